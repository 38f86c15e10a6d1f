/*
 * Implements find-versions, which lists the server installations directly below a given folder
 * together with their version names. runFindVersions checks for exactly one non-empty argument
 * that names a folder. It then passes that folder's absolute native path, with a trailing
 * separator, to findInstallations. Each result is printed as the escaped path, a TAB and the
 * escaped versionName, one line per installation.
 */
#include "commands.h"

#include "quickopen/versionsearch.h"

#include <QDir>
#include <QFileInfo>

namespace selvin::cli {
namespace {

const QString kUsage = QStringLiteral("selvin-cli find-versions DIR");

int runFindVersions(Context &context, const QStringList &args)
{
    // Zero arguments, two or more, or a single empty one print the usage and refuse.
    if (args.size() != 1 || args.first().isEmpty())
        return refuse(context, kUsage);
    const QFileInfo folder(args.first());
    if (!folder.isDir()) {
        context.err << QStringLiteral("folder not found: ") << QDir::toNativeSeparators(args.first()) << Qt::endl;
        return Refused;
    }
    const QString searched = QDir::toNativeSeparators(folder.absoluteFilePath());
    const QStringList found =
        findInstallations(searched.endsWith(QDir::separator()) ? searched : searched + QDir::separator());
    // Both fields are escaped so that a TAB or line break inside a name cannot split one
    // installation over two lines or shift its columns.
    for (const QString &installation : found)
        context.out << escapedPath(installation) << u'\t' << escapedField(versionName(installation)) << Qt::endl;
    return Success;
}

} // namespace

Command findVersionsCommand()
{
    return {QStringLiteral("find-versions"), QStringLiteral("list the server installations directly below DIR"),
            kUsage + QStringLiteral("\n\n"
                                    "Lists every folder directly below DIR whose Config.ini has a [GameConf]\n"
                                    "GameName that is not blank: one full path a line, in the order the file\n"
                                    "system gives them, then a TAB and the version name. Deeper folders are not\n"
                                    "searched. A backslash, TAB, line break or other control character in a\n"
                                    "folder name or a version name is printed as \\\\, \\t, \\n (\\r) or \\xHH, so\n"
                                    "every line stays one installation. Exit 0; 2 when DIR is no folder.\n"),
            runFindVersions};
}

} // namespace selvin::cli
