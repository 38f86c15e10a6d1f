#pragma once

#include "platform/prompter.h"
#include "platform/shell.h"

#include <QTextStream>

namespace selvin::cli {

// Running a command is its confirmation: every question is answered Yes, and both the
// question and the answer are printed so the run can be read back. A script reads standard
// output, so it gets only a command's closing messages: questions, warnings and errors go to
// standard error, and so does every message of a command whose output is a listing.
class ConsolePrompter final : public Prompter {
public:
    ConsolePrompter(QTextStream &out, QTextStream &err) : mOut(out), mErr(err) {}
    void message(const QString &text, const QString &caption, Icon icon) override;
    bool askYesNo(const QString &text, const QString &caption, Icon icon) override;
    bool askOkCancel(const QString &text, const QString &caption, Icon icon) override;

    // For a listing command: standard output carries the listing alone.
    void keepOutputForListing() { mListing = true; }

private:
    QTextStream &mOut;
    QTextStream &mErr;
    bool mListing = false;
};

// A command line opens nothing; it names what the editor would have opened.
class ConsoleShell final : public Shell {
public:
    explicit ConsoleShell(QTextStream &out) : mOut(out) {}
    bool openInTextEditor(const QString &path) override;
    bool openFolder(const QString &path) override;
    bool openWithSystem(const QString &path) override;

private:
    QTextStream &mOut;
};

} // namespace selvin::cli
