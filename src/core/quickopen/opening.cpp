/*
 * Opens a folder or file through the Shell after checking that it exists, with two kinds of
 * failure: a missing path is told to the user at once through the Prompter and gives an empty
 * result, while a path the desktop refused comes back as message text for the caller to show.
 */
#include "quickopen/opening.h"

#include "platform/prompter.h"
#include "platform/shell.h"

#include <QDir>
#include <QFileInfo>

namespace selvin {
namespace {

void sayMissing(Prompter &prompter, const QString &shownPath, const QString &what)
{
    // shownPath is the path the user recognises, which may differ from the resolved path that was
    // checked.
    prompter.message(QDir::toNativeSeparators(shownPath) + QStringLiteral("\r\n") + what, QStringLiteral("打开错误"),
                     Prompter::Icon::Information);
}

} // namespace

QString openFolderOrSay(const QString &folder, const QString &shownPath, Prompter &prompter, Shell &shell)
{
    // An empty path is caught first so that QFileInfo never resolves it.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        sayMissing(prompter, shownPath, QStringLiteral("目录不存在，打开失败！"));
        return {};
    }
    if (!shell.openFolder(folder))
        return QStringLiteral("无法打开目录：") + QDir::toNativeSeparators(folder);
    return {};
}

QString openFileOrSay(const QString &file, const QString &shownPath, FileOpening how, Prompter &prompter,
                      Shell &shell)
{
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        sayMissing(prompter, shownPath, QStringLiteral("文件不存在，打开失败！"));
        return {};
    }
    // Any value other than FileOpening::System opens the file in the text editor.
    const bool opened = how == FileOpening::System ? shell.openWithSystem(file) : shell.openInTextEditor(file);
    if (!opened)
        return QStringLiteral("无法打开文件：") + QDir::toNativeSeparators(file);
    return {};
}

} // namespace selvin
