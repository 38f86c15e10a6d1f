/*
 * Encodes, reads and writes test files byte for byte. Text goes through the strict GBK encoder,
 * and files are read and written whole. snapshot walks a folder into a map from relative path to
 * bytes, so two states of a tree can be compared in one step. On Windows, snapshot and noRunLeft
 * both leave out the writer lock's file that a released writer leaves in the run folder.
 */
#include "support/filebytes.h"

#include "platform/gbkcodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace selvin::test {

QByteArray gbk(const QString &text)
{
    // A character without a code is a fault of the test, shown as bytes no reader takes.
    return gbk::encodeStrict(text).value_or(QByteArrayLiteral("\xFF<not GBK>"));
}

QByteArray gbkCrlf(const QString &text)
{
    // replace works in place, so the text is copied first; "a\nb" becomes "a\r\nb" before
    // encoding.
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
    // The mkpath result is not checked, because a folder that could not be made shows up as the
    // open failing. The result is true only when every byte was written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

namespace {

QMap<QString, QByteArray> everyEntry(const QString &folder)
{
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : entries) {
        const QString path = dir.filePath(name);
        // Entries of a subfolder come back prefixed with its name, so a nested file reads as
        // "sub/inner.txt". The folder itself is kept as "sub/" with no bytes, so an empty folder
        // still shows in the map.
        if (QFileInfo(path).isDir()) {
            const QMap<QString, QByteArray> inner = everyEntry(path);
            for (auto it = inner.cbegin(); it != inner.cend(); ++it)
                files.insert(name + u'/' + it.key(), it.value());
            files.insert(name + u'/', QByteArray());
        } else {
            files.insert(name, readBytes(path));
        }
    }
    return files;
}

} // namespace

QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files = everyEntry(folder);
#ifdef Q_OS_WIN
    const QString lockFile = QStringLiteral(".selvin-runs/writer.lck");
    QStringList runFolders;
    for (auto it = files.begin(); it != files.end();) {
        if (it.key() == lockFile || it.key().endsWith(u'/' + lockFile)) {
            // Chopping the lock's name leaves the run folder's key with its slash, the way folder
            // keys are stored: ".selvin-runs/writer.lck" gives ".selvin-runs/".
            runFolders.append(it.key().chopped(QStringLiteral("writer.lck").size()));
            it = files.erase(it);
        } else {
            ++it;
        }
    }
    for (const QString &runFolder : std::as_const(runFolders)) {
        const QStringList keys = files.keys();
        // Any other key that starts with the folder's key is something inside it. When there is
        // none, the folder entry goes too: {".selvin-runs/", ".selvin-runs/writer.lck", "a.txt"}
        // leaves only "a.txt".
        const bool othersInside = std::any_of(keys.cbegin(), keys.cend(), [&](const QString &key) {
            return key != runFolder && key.startsWith(runFolder);
        });
        if (!othersInside)
            files.remove(runFolder);
    }
#endif
    return files;
}

bool noRunLeft(const QString &runFolder)
{
#ifdef Q_OS_WIN
    QStringList left = QDir(runFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    left.removeAll(QStringLiteral("writer.lck"));
    return left.isEmpty();
#else
    return !QFileInfo::exists(runFolder);
#endif
}

} // namespace selvin::test
