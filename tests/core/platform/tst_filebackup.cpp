/*
 * Checks backupFile, whose backup must keep the bytes the source had when the backup was taken.
 * The source is first replaced atomically and then edited in place, and the backup must still read
 * the old bytes. A backup is expected to be a hard link on POSIX and a copy on Windows. A source
 * that already has a second name must be copied instead. A missing source fails with its path in
 * the error and leaves no target.
 */
#include "platform/filebackup.h"
#include "platform/filewriter.h"
#include "support/filebytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

using namespace selvin;
using selvin::test::readBytes;
using selvin::test::writeBytes;

namespace {

// Writes into the file itself, as an editor that does not replace files would.
bool editInPlace(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Success requires every byte to be written, not just the open to succeed.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

// A backup keeps the content of the moment it was taken, whatever happens to the source next.
class FileBackupTest : public QObject {
    Q_OBJECT
private slots:
    void backupOutlivesTheRewrite()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("套装.txt"));
        const QString target = dir.filePath(QStringLiteral("备份.txt"));
        QVERIFY(writeBytes(source, "old"));
        const BackupKind kind = backupFile(source, target, nullptr);
#ifdef Q_OS_WIN
        QCOMPARE(kind, BackupKind::Copied);
#else
        QCOMPARE(kind, BackupKind::Linked);
#endif
        // The atomic write comes before the in-place edit, so the edit lands on the replacing file
        // while the backup must still read old.
        QVERIFY(writeFileAtomically(source, "new"));
        QVERIFY(editInPlace(source, "edited"));
        QCOMPARE(readBytes(target), QByteArray("old"));
        QCOMPARE(readBytes(source), QByteArray("edited"));
    }

    void fileWithAnotherNameIsCopied()
    {
#ifdef Q_OS_WIN
        QSKIP("second names of a file are made here on POSIX systems only");
#else
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("a.txt"));
        const QString other = dir.filePath(QStringLiteral("b.txt"));
        const QString target = dir.filePath(QStringLiteral("backup.txt"));
        QVERIFY(writeBytes(source, "old"));
        // link() gives the same file a second name, b.txt, and returns 0 on success.
        QCOMPARE(::link(QFile::encodeName(source).constData(), QFile::encodeName(other).constData()), 0);
        // A link here would share content with b.txt, so a copy is expected instead.
        QCOMPARE(backupFile(source, target, nullptr), BackupKind::Copied);
        // Editing through the other name changes the shared file in place; the copied backup must
        // not see it.
        QVERIFY(editInPlace(other, "edited through the other name"));
        QCOMPARE(readBytes(target), QByteArray("old"));
#endif
    }

    void missingSourceFailsNamingIt()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("missing.txt"));
        const QString target = dir.filePath(QStringLiteral("backup.txt"));
        QString error;
        QCOMPARE(backupFile(source, target, &error), BackupKind::Failed);
        // The path may appear with either separator style in the message.
        QVERIFY2(error.contains(source) || error.contains(QDir::toNativeSeparators(source)), qPrintable(error));
        QVERIFY(!QFile::exists(target));
    }
};

QTEST_GUILESS_MAIN(FileBackupTest)
#include "tst_filebackup.moc"
