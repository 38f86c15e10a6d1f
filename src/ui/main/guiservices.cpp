/*
 * Implements the Prompter with QMessageBox and the Shell with QDesktopServices. Every prompt goes
 * through ask, which runs a modal box with the mapped icon and returns the button pressed.
 * askYesNo and askOkCancel return true only for Yes or OK, so any other way of closing the box
 * counts as a no. DesktopShell opens files and folders through the desktop's URL handler, and text
 * files in Notepad on Windows.
 */
#include "main/guiservices.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

namespace selvin::ui {
namespace {

QMessageBox::Icon boxIcon(Prompter::Icon icon)
{
    switch (icon) {
    case Prompter::Icon::Information: return QMessageBox::Information;
    case Prompter::Icon::Warning: return QMessageBox::Warning;
    case Prompter::Icon::Error: return QMessageBox::Critical;
    case Prompter::Icon::Question: return QMessageBox::Question;
    case Prompter::Icon::None: break;
    }
    // None, and any value outside the enum, gets no icon.
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton ask(QWidget *parent, const QString &text, const QString &caption, Prompter::Icon icon,
                                QMessageBox::StandardButtons buttons)
{
    QMessageBox box(boxIcon(icon), caption, text, buttons, parent);
    // For a box built from standard buttons, exec returns the StandardButton value of the button
    // that closed it.
    return QMessageBox::StandardButton(box.exec());
}

} // namespace

void MessageBoxPrompter::message(const QString &text, const QString &caption, Icon icon)
{
    ask(mParent, text, caption, icon, QMessageBox::Ok);
}

bool MessageBoxPrompter::askYesNo(const QString &text, const QString &caption, Icon icon)
{
    return ask(mParent, text, caption, icon, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool MessageBoxPrompter::askOkCancel(const QString &text, const QString &caption, Icon icon)
{
    return ask(mParent, text, caption, icon, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

bool DesktopShell::openInTextEditor(const QString &path)
{
#ifdef Q_OS_WIN
    // On Windows, Notepad is started detached with the path as its only argument, without checking
    // whether the file exists; true means the process started.
    return QProcess::startDetached(QStringLiteral("notepad.exe"), {path});
#else
    // Desktop editors refuse a file that does not exist; Notepad offers to create it.
    if (!QFileInfo::exists(path)) {
        if (!mPrompter.askYesNo(path + QStringLiteral("\r\n") + QObject::tr("文件不存在，是否创建新文件？"),
                                QObject::tr("提示"), Prompter::Icon::Question))
            return true;
        QFile file(path);
        // NewOnly fails if the file appeared in the meantime, so an existing file is never
        // truncated.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            mPrompter.message(path + QStringLiteral("\r\n") + QObject::tr("无法创建文件：") + file.errorString(),
                              QObject::tr("提示"), Prompter::Icon::Error);
            return true;
        }
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
#endif
}

bool DesktopShell::openFolder(const QString &path)
{
    // Both openFolder and openWithSystem hand a local file URL to the desktop handler and return
    // openUrl's result.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool DesktopShell::openWithSystem(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace selvin::ui
