/*
 * Takes the shell's open requests in tests without opening anything. Each of the three open
 * methods appends its verb and path to a list and reports success. A test can compare calls() with
 * an expected list, since Call compares member by member, and clear() it between steps.
 */
#pragma once

#include "platform/shell.h"

#include <QList>
#include <QString>

namespace selvin::test {

// Records what would have been opened instead of opening it.
class RecordingShell final : public Shell {
public:
    enum class Verb { TextEditor, Folder, System };
    struct Call {
        Verb verb;
        QString path;
        bool operator==(const Call &) const = default;
    };

    bool openInTextEditor(const QString &path) override { mCalls.append({Verb::TextEditor, path}); return true; }
    bool openFolder(const QString &path) override { mCalls.append({Verb::Folder, path}); return true; }
    bool openWithSystem(const QString &path) override { mCalls.append({Verb::System, path}); return true; }

    const QList<Call> &calls() const { return mCalls; }
    void clear() { mCalls.clear(); }

private:
    QList<Call> mCalls;
};

} // namespace selvin::test
