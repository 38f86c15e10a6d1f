#pragma once

#include "platform/prompter.h"
#include "platform/shell.h"

class QWidget;

namespace selvin::ui {

// Questions and messages as message boxes over a parent window.
class MessageBoxPrompter final : public Prompter {
public:
    explicit MessageBoxPrompter(QWidget *parent) : mParent(parent) {}
    void message(const QString &text, const QString &caption, Icon icon) override;
    bool askYesNo(const QString &text, const QString &caption, Icon icon) override;
    bool askOkCancel(const QString &text, const QString &caption, Icon icon) override;

private:
    QWidget *mParent;
};

// The desktop: Notepad on Windows, the desktop's text editor and file manager elsewhere.
class DesktopShell final : public Shell {
public:
    // The prompter asks what Notepad would ask itself: whether to create a missing file.
    explicit DesktopShell(Prompter &prompter) : mPrompter(prompter) {}
    bool openInTextEditor(const QString &path) override;
    bool openFolder(const QString &path) override;
    bool openWithSystem(const QString &path) override;

private:
    Prompter &mPrompter;
};

} // namespace selvin::ui
