/*
 * Derives a caption and an extension from a path dropped on a user button, stores the button
 * through SaveCustomButton, and on a click decides how the stored path opens. The helpers split
 * paths on both "/" and the native separator.
 */
#include "quickopen/userbuttons.h"

#include "platform/setup.h"
#include "quickopen/opening.h"

#include <QDir>
#include <QFileInfo>

namespace selvin {
namespace {

// The last part of a path: "\" separates too on Windows, where dropped paths use it.
QString lastPart(QString path)
{
    // Trailing separators are dropped, but a path of one character stays whole. So on Windows
    // "C:\dir\" gives "dir", while "/" stays "/".
    while (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(QDir::separator())))
        path.chop(1);
    // With no separator both searches return -1, so mid(0) gives the whole string.
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(QDir::separator()));
    return path.mid(cut + 1);
}

} // namespace

QString userTargetExtension(const QString &path)
{
    const QString part = lastPart(path);
    const qsizetype dot = part.lastIndexOf(u'.');
    // The extension keeps its dot: "a.tar.gz" gives ".gz", and a name like ".ini" is all
    // extension.
    return dot < 0 ? QString() : part.mid(dot);
}

QString userTargetName(const QString &path)
{
    QString name = lastPart(path);
    const QString extension = userTargetExtension(path);
    // remove deletes every match, so "a.txt.txt" becomes "a".
    if (!extension.isEmpty())
        name.remove(extension, Qt::CaseSensitive);
    return name;
}

QString dropOnUserButton(SettingsStore &store, TSetup &setup, int number, const QStringList &droppedPaths)
{
    // A button number outside 1 to kQuickOpenButtonCount is ignored just like an empty drop.
    if (droppedPaths.isEmpty() || number < 1 || number > kQuickOpenButtonCount)
        return {};
    const QString path = droppedPaths.first();
    const QString name = userTargetName(path);
    SaveCustomButton(store, setup, number, path, name);
    return name;
}

QString openUserTarget(const QString &path, Prompter &prompter, Shell &shell)
{
    // The folder test comes first, so a folder whose name has a dot opens as a folder.
    if (!path.isEmpty() && QFileInfo(path).isDir())
        return openFolderOrSay(path, path, prompter, shell);
    const QString extension = userTargetExtension(path);
    if (extension.isEmpty())
        return {};
    const bool program = extension.compare(QLatin1String(".exe"), Qt::CaseInsensitive) == 0
                         || extension.compare(QLatin1String(".chm"), Qt::CaseInsensitive) == 0;
    return openFileOrSay(path, path, program ? FileOpening::System : FileOpening::TextEditor, prompter, shell);
}

} // namespace selvin
