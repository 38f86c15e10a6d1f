/*
 * Defines find-versions, which checks that its one positional argument is a folder, lists the
 * installations findInstallations reports directly below it and prints each as an escaped path and
 * escaped version name separated by a TAB.
 */
#include "commands.h"

#include "quickopen/versionsearch.h"

#include <QDir>
#include <QFileInfo>

namespace selvin::cli {
namespace {

int runFindVersions(Context &context, const CommandLine &line)
{
    // An empty argument refuses with the usage; a non-empty one that is no folder is refused below
    // with its path named.
    const QString dir = line.arguments().constFirst();
    if (dir.isEmpty())
        return line.refuse(context);
    const QFileInfo folder(dir);
    if (!folder.isDir()) {
        context.err << QStringLiteral("folder not found: ") << QDir::toNativeSeparators(dir) << Qt::endl;
        return Refused;
    }
    const QString searched = QDir::toNativeSeparators(folder.absoluteFilePath());
    const QStringList found =
        findInstallations(searched.endsWith(QDir::separator()) ? searched : searched + QDir::separator());
    // Both fields are escaped so that a TAB or line break inside a path or name cannot split one
    // installation over two lines.
    for (const QString &installation : found)
        context.out << escapedPath(installation) << u'\t' << escapedField(versionName(installation)) << Qt::endl;
    return Success;
}

} // namespace

Command findVersionsCommand()
{
    return {
        QStringLiteral("find-versions"),
        QStringLiteral("list the server installations directly below DIR"),
        Command::Shown::None,
        QStringLiteral("DIR"),
        {},
        1,
        QStringLiteral("Lists every folder directly below DIR whose Config.ini has a [GameConf]\n"
                       "GameName that is not blank: one full path a line, in the order the file\n"
                       "system gives them, then a TAB and the version name. Deeper folders are not\n"
                       "searched. A backslash, TAB, line break or other control character in a\n"
                       "folder name or a version name is printed as \\\\, \\t, \\n (\\r) or \\xHH, so\n"
                       "every line stays one installation.\n"),
        {{Success, QStringLiteral("listed")}, {Refused, QStringLiteral("DIR is no folder")}},
        QString(),
        runFindVersions,
    };
}

} // namespace selvin::cli
