/*
 * Appends time-stamped lines to an error log and chooses where output files go: the program folder
 * when writable, else the user's documents folder.
 */
#include "platform/errorlog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace selvin {

QString ErrorLog::defaultFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Selvin/selvin.log");
}

void ErrorLog::append(const QString &message) const
{
    // The folder is created first so the first message in a fresh data folder can be written; if
    // the file still won't open, the message is dropped.
    QDir().mkpath(QFileInfo(mFile).absolutePath());
    QFile file(mFile);
    if (!file.open(QIODevice::Append | QIODevice::WriteOnly))
        return;
    // One UTF-8 line per call, with the local time in ISO form before the message.
    const QString line = QDateTime::currentDateTime().toString(Qt::ISODate) + u' ' + message + u'\n';
    file.write(line.toUtf8());
}

QString programOutputFolder()
{
    const QString folder = QCoreApplication::applicationDirPath();
    if (!folder.isEmpty() && QFileInfo(folder).isWritable())
        return folder;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

} // namespace selvin
