/*
 * Tests writeFileAtomically and FileBatch where a write must leave every file whole. The cases are
 * a full file system, targets that cannot be written, and the owner and mode of a replaced file.
 * rewriteReadFile must also refuse when the file changed after its stamp was taken. Tests with a
 * Writer column run once per write path through writeWith, which reduces both paths to one success
 * flag and the first failure's reason.
 */
#include "platform/filebatch.h"
#include "platform/filereading.h"
#include "platform/filewriter.h"
#include "support/filebytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#ifdef Q_OS_LINUX
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace selvin;
using namespace selvin::test;

namespace {

enum class Writer { Single, Batch };

// Writes through either path; the reason of the first failure comes back.
bool writeWith(Writer writer, const QStringList &paths, const QByteArray &bytes, QString *error)
{
    if (writer == Writer::Single) {
        bool ok = true;
        for (const QString &path : paths) {
            QString why;
            // Later paths are still attempted, but only the first failure's reason is kept.
            if (!writeFileAtomically(path, bytes, &why) && ok) {
                ok = false;
                *error = why;
            }
        }
        return ok;
    }
    FileBatch batch;
    bool ok = true;
    for (const QString &path : paths) {
        QString why;
        if (!batch.write(path, bytes, &why) && ok) {
            ok = false;
            *error = why;
        }
    }
    QList<TextFileError> failures;
    // The commit reason is used only if every path was staged without error, and then it is the
    // first failure listed.
    if (!batch.commit(&failures) && ok) {
        ok = false;
        *error = failures.first().reason;
    }
    return ok;
}

void addWriterRows()
{
    QTest::addColumn<Writer>("writer");
    QTest::newRow("single") << Writer::Single;
    QTest::newRow("batch") << Writer::Batch;
}

QStringList entries(const QString &folder)
{
    // Hidden files are included so that a leftover temporary file shows up. Sorting by name lets
    // two listings compare equal.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class TestFileWriter : public QObject {
    Q_OBJECT

private slots:
    void fullDiskKeepsOldFiles_data();
    void fullDiskKeepsOldFiles();
    void refusedTargetsNamed();
    void ownerAndModeKept_data();
    void ownerAndModeKept();
    void rewritesOnlyWhatWasRead_data();
    void rewritesOnlyWhatWasRead();
};

void TestFileWriter::fullDiskKeepsOldFiles_data()
{
    addWriterRows();
}

// A file system of 2 MB, nearly full: the new content cannot fit, in one file or over many.
void TestFileWriter::fullDiskKeepsOldFiles()
{
#ifndef Q_OS_LINUX
    QSKIP("needs a small tmpfs");
#else
    QFETCH(Writer, writer);
    if (::geteuid() != 0)
        QSKIP("mounting a small file system needs root");
    QTemporaryDir dir;
    const QString mountPoint = dir.filePath(QStringLiteral("small"));
    QVERIFY(QDir().mkpath(mountPoint));
    // The 2 MB limit is set at mount time. Mounting needs root, which is checked above.
    if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=2m") != 0)
        QSKIP("cannot mount a tmpfs here");
    // The destructor detaches the mount on every exit, including an early return from a failed
    // QVERIFY.
    struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(mountPoint)};

    QStringList paths;
    for (int i = 0; i < 40; ++i) {
        const QString path = mountPoint + QStringLiteral("/怪物%1.txt").arg(i);
        QVERIFY(writeBytes(path, QByteArray(4000, char('a' + i % 26))));
        paths.append(path);
    }
    // The filler takes 1200 KiB, and the 40 files of about 4 KB add some more, leaving roughly 690
    // KiB free. Forty replacements of 64 KiB need 2560 KiB, so some writes must fail.
    QVERIFY(writeBytes(mountPoint + QStringLiteral("/filler"), QByteArray(1200 * 1024, 'f')));
    const QStringList before = entries(mountPoint);

    QString reason;
    QVERIFY(!writeWith(writer, paths, QByteArray(64 * 1024, 'n'), &reason));
    // The reason is a fixed prefix followed by the system's text for ENOSPC.
    QCOMPARE(reason, QStringLiteral("无法写入文件：") + qt_error_string(ENOSPC));
    // Each file is whole: old or, where it fitted, new; never cut; no temporary file stays.
    int replaced = 0;
    for (int i = 0; i < paths.size(); ++i) {
        const QByteArray bytes = readBytes(paths.at(i));
        if (bytes == QByteArray(64 * 1024, 'n'))
            ++replaced;
        else
            QCOMPARE(bytes, QByteArray(4000, char('a' + i % 26)));
    }
    // At least one file must still hold its old bytes, or the disk was not really full.
    QVERIFY(replaced < paths.size());
    // The same names exist as before, so no temporary file survived.
    QCOMPARE(entries(mountPoint), before);
#endif
}

void TestFileWriter::refusedTargetsNamed()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("folder.txt"));
    QVERIFY(QDir().mkpath(folder));
    QString reason;
    QVERIFY(!writeFileAtomically(folder, "x", &reason));
    // A folder standing at the target gets a fixed reason instead of a system error text.
    QCOMPARE(reason, QStringLiteral("无法写入文件：同名的文件夹已存在"));
    QVERIFY(!writeFileAtomically(dir.filePath(QStringLiteral("missing/a.txt")), "x", &reason));
#ifdef Q_OS_WIN
    // Windows reports a missing parent folder with its own error code, while POSIX reports ENOENT.
    const int missingFolder = ERROR_PATH_NOT_FOUND;
#else
    const int missingFolder = ENOENT;
#endif
    QCOMPARE(reason, QStringLiteral("无法写入文件：") + qt_error_string(missingFolder));
    // Neither failed attempt left a file behind.
    QCOMPARE(entries(dir.path()), QStringList());
}

void TestFileWriter::ownerAndModeKept_data()
{
    addWriterRows();
}

void TestFileWriter::ownerAndModeKept()
{
#ifndef Q_OS_UNIX
    QSKIP("owners and modes are a POSIX matter");
#else
    QFETCH(Writer, writer);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("骷髅.txt"));
    QVERIFY(writeBytes(path, "old"));
    const QByteArray native = QFile::encodeName(path);
    // Another user's private file, as a server keeps some; only root can make one.
    const bool asRoot = ::geteuid() == 0;
    if (asRoot)
        QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
    // 0640 lets the owner read and write, the group read, and others nothing.
    QCOMPARE(::chmod(native.constData(), 0640), 0);

    QString reason;
    QVERIFY2(writeWith(writer, {path}, "new", &reason), qPrintable(reason));
    QCOMPARE(readBytes(path), QByteArray("new"));
    struct stat after;
    QCOMPARE(::stat(native.constData(), &after), 0);
    // Masking with 07777 compares only the permission bits, not the file type.
    QCOMPARE(after.st_mode & 07777, mode_t(0640));
    if (!asRoot)
        QSKIP("the owner check needs root");
    QCOMPARE(after.st_uid, uid_t(65534));
    QCOMPARE(after.st_gid, gid_t(65534));
#endif
}

void TestFileWriter::rewritesOnlyWhatWasRead_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("written");
    QTest::newRow("unchanged") << QString() << true;
    QTest::newRow("other bytes, same size and time") << QStringLiteral("same size") << false;
    QTest::newRow("same bytes, touched") << QStringLiteral("touched") << false;
    QTest::newRow("removed") << QStringLiteral("removed") << false;
    QTest::newRow("made while missing at the read") << QStringLiteral("made") << false;
}

// Another program's change between the read and the rewrite is never written over.
void TestFileWriter::rewritesOnlyWhatWasRead()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, written);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("drop.txt"));
    // In the made row no file exists at the read, so the stamp records its absence.
    if (meanwhile != QLatin1String("made"))
        QVERIFY(writeBytes(path, "1/10 a\r\n"));
    FileStamp stamp = FileStamp::of(path, readRegularFile(path));
    QFile file(path);
    if (meanwhile == QLatin1String("same size") || meanwhile == QLatin1String("touched")) {
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QDateTime modified = file.fileTime(QFileDevice::FileModificationTime);
        // The replacement is also 8 bytes long, so the size cannot reveal the change.
        if (meanwhile == QLatin1String("same size"))
            QVERIFY(file.write("1/99 a\r\n") == 8);
        file.close();
        QVERIFY(file.open(QIODevice::ReadWrite));
        // In the same size row the original time is restored, so only the content differs. In the
        // touched row the bytes stay the same and the time moves back 5 seconds.
        QVERIFY(file.setFileTime(meanwhile == QLatin1String("same size") ? modified : modified.addSecs(-5),
                                 QFileDevice::FileModificationTime));
        file.close();
    } else if (meanwhile == QLatin1String("removed")) {
        QVERIFY(file.remove());
    } else if (meanwhile == QLatin1String("made")) {
        QVERIFY(writeBytes(path, "other\r\n"));
    }
    // Whatever is on disk now must remain if the rewrite is refused.
    const QByteArray before = readBytes(path);

    QString reason;
    const RewriteResult result = rewriteReadFile(dir.path(), path, "new\r\n", stamp, &reason);
    QCOMPARE(result, written ? RewriteResult::Written : RewriteResult::ChangedElsewhere);
    QCOMPARE(readBytes(path), written ? QByteArray("new\r\n") : before);
    if (written) // the stamp follows the write: the next rewrite goes ahead
        QCOMPARE(rewriteReadFile(dir.path(), path, "newer\r\n", stamp), RewriteResult::Written);
    else
        QVERIFY2(reason.contains(QDir::toNativeSeparators(path)) && reason.contains(QStringLiteral("已被其他程序修改")),
                 qPrintable(reason));
}

QTEST_GUILESS_MAIN(TestFileWriter)
#include "tst_filewriter.moc"
