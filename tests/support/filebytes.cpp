#include "support/filebytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

namespace selvin::test {

QByteArray gbk(const QString &text)
{
    QStringEncoder encoder("windows-936");
    return encoder.encode(text);
}

QByteArray gbkCrlf(const QString &text)
{
    QString crlf = text;
    return gbk(crlf.replace(u'\n', QStringLiteral("\r\n")));
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : entries) {
        const QString path = dir.filePath(name);
        if (QFileInfo(path).isDir()) {
            const QMap<QString, QByteArray> inner = snapshot(path);
            for (auto it = inner.cbegin(); it != inner.cend(); ++it)
                files.insert(name + u'/' + it.key(), it.value());
            files.insert(name + u'/', QByteArray());
        } else {
            files.insert(name, readBytes(path));
        }
    }
    return files;
}

} // namespace selvin::test
