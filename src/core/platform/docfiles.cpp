/*
 * Resolves the path of a shipped document: first beside the program, then in ../share/doc/selvin
 * relative to the program folder; documentationFile supplies the running program's folder.
 */
#include "platform/docfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace selvin {

QString documentationFile(const QString &name)
{
    return documentationFileFor(QCoreApplication::applicationDirPath(), name);
}

QString documentationFileFor(const QString &programFolder, const QString &name)
{
    const QDir folder(programFolder);
    const QString beside = folder.filePath(name);
    if (QFileInfo(beside).isFile())
        return beside;
    // cleanPath folds the "..", so program folder "/opt/x/bin" gives
    // "/opt/x/share/doc/selvin/README.md".
    const QString installed = QDir::cleanPath(folder.filePath(QStringLiteral("../share/doc/selvin/") + name));
    if (QFileInfo(installed).isFile())
        return installed;
    // The path beside the program is returned even when no file is there.
    return beside;
}

} // namespace selvin
