#include "support/filebytes.h"

#include "platform/gbkcodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace selvin::test {

QByteArray gbk(const QString &text)
{
    // A character without a code is a fault of the test, shown as bytes no reader takes.
    return gbk::encodeStrict(text).value_or(QByteArrayLiteral("\xFF<not GBK>"));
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
