/*
 * Tests FileBatch, which stages writes to many paths and applies them together on commit. Staging
 * creates a temporary file beside the target, and pending() returns the staged bytes. A second
 * write to the same file replaces the first. Discarding the batch or destroying it leaves the tree
 * exactly as it was. Commit reports a failure for each path that cannot be written and still
 * applies the others. Further cases cover permissions kept on commit, symbolic links written
 * through to their targets, and TextFile::save staging into a batch.
 */
#include "platform/filebatch.h"
#include "support/filebytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace selvin;
using selvin::test::readBytes;
using selvin::test::snapshot;

namespace {

// Writes that must work for the test to mean anything.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    // QVERIFY returns from this helper only: the failure is recorded, but the calling test keeps
    // running.
    QVERIFY(test::writeBytes(path, bytes));
}

} // namespace

class TestFileBatch : public QObject {
    Q_OBJECT

private slots:
    void commitReplacesByteExact();
    void rewriteKeepsOneTempAndPendingSeesIt();
    void abandonedBatchChangesNothing_data();
    void abandonedBatchChangesNothing();
    void failedRenamesLeaveTargetsAndOthersCommit();
    void refusedWrites();
    void permissionsKept();
    void linkReplacedThrough();
    void textFileSavesIntoBatch();
};

void TestFileBatch::commitReplacesByteExact()
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("骷髅.txt"));
    const QString sub = dir.filePath(QStringLiteral("通用"));
    QVERIFY(QDir().mkpath(sub));
    const QString b = sub + QStringLiteral("/药品.txt");
    const QString fresh = dir.filePath(QStringLiteral("新.txt"));
    const QString shorter = dir.filePath(QStringLiteral("短.txt"));
    writeBytes(a, "old a\r\n");
    writeBytes(b, "old b\r\n");
    // shorter holds 5000 bytes and is rewritten empty, so commit must truncate the file rather
    // than write over its start.
    writeBytes(shorter, QByteArray(5000, 'x'));

    // An explicit length of 11 keeps the zero bytes, which would otherwise end the literal early.
    const QByteArray binary("\xFF\xFE" "1\x00/\x00" "\r\n\x00\x81\x20", 11);
    FileBatch batch;
    QVERIFY(batch.write(a, binary));
    QVERIFY(batch.write(b, "1/20\tb\r\n"));
    QVERIFY(batch.write(fresh, "new\r\n"));
    QVERIFY(batch.write(shorter, QByteArray()));
    QCOMPARE(batch.size(), 4);
    // Staging must not touch the target before commit.
    QCOMPARE(readBytes(a), QByteArray("old a\r\n")); // nothing replaced before the commit

    QList<TextFileError> failures;
    QVERIFY(batch.commit(&failures));
    QVERIFY(failures.isEmpty());
    // A successful commit leaves the batch empty and forgets its paths.
    QVERIFY(batch.isEmpty());
    QVERIFY(!batch.isPending(a));

    const QMap<QString, QByteArray> expected = {
        {QStringLiteral("骷髅.txt"), binary},   {QStringLiteral("通用/"), QByteArray()},
        {QStringLiteral("通用/药品.txt"), "1/20\tb\r\n"}, {QStringLiteral("新.txt"), "new\r\n"},
        {QStringLiteral("短.txt"), QByteArray()},
    };
    // Comparing the whole tree also shows that no temporary file is left after commit.
    QCOMPARE(snapshot(dir.path()), expected);

    // A new file gets the permissions any new file gets, not those of a private temp file.
    const QString plain = dir.filePath(QStringLiteral("plain"));
    writeBytes(plain, "x");
    // The new file is compared with one written directly in the same folder.
    QCOMPARE(QFileInfo(fresh).permissions(), QFileInfo(plain).permissions());
}

void TestFileBatch::rewriteKeepsOneTempAndPendingSeesIt()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    writeBytes(path, "0");
    FileBatch batch;
    QVERIFY(!batch.isPending(path));
    QVERIFY(!batch.pending(path));

    QVERIFY(batch.write(path, "first"));
    QCOMPARE(batch.pending(path), std::optional<QByteArray>("first"));
    // The /./ spelling names the same file, so it replaces the first write instead of adding a
    // second entry.
    QVERIFY(batch.write(dir.path() + QStringLiteral("/./a.txt"), "second")); // same file, other spelling
    QCOMPARE(batch.size(), 1);
    QCOMPARE(batch.pending(path), std::optional<QByteArray>("second"));

    // Hidden is included so that a temporary file with a leading dot would still be counted.
    const QStringList entries = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(entries.size(), 2);
    const QString temp = entries.at(0) == QStringLiteral("a.txt") ? entries.at(1) : entries.at(0);
    // The one temporary file is named after its target plus a dot and a suffix. Because it does
    // not end in .txt, it cannot be mistaken for a text file.
    QVERIFY2(temp.startsWith(QStringLiteral("a.txt.")) && !temp.endsWith(QStringLiteral(".txt")), qPrintable(temp));
    // Staging twice still leaves the target's own bytes unchanged.
    QCOMPARE(readBytes(path), QByteArray("0"));

    QVERIFY(batch.commit());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.txt")});
    QCOMPARE(readBytes(path), QByteArray("second"));
}

void TestFileBatch::abandonedBatchChangesNothing_data()
{
    QTest::addColumn<bool>("explicitDiscard");
    QTest::newRow("discard") << true;
    QTest::newRow("destructor") << false;
}

void TestFileBatch::abandonedBatchChangesNothing()
{
    QFETCH(bool, explicitDiscard);
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("sub"))));
    writeBytes(dir.filePath(QStringLiteral("a.txt")), "a");
    writeBytes(dir.filePath(QStringLiteral("sub/b.txt")), "b");
    const QMap<QString, QByteArray> before = snapshot(dir.path());
    {
        FileBatch batch;
        QVERIFY(batch.write(dir.filePath(QStringLiteral("a.txt")), "changed"));
        QVERIFY(batch.write(dir.filePath(QStringLiteral("a.txt")), "changed again"));
        QVERIFY(batch.write(dir.filePath(QStringLiteral("sub/b.txt")), "changed"));
        QVERIFY(batch.write(dir.filePath(QStringLiteral("sub/new.txt")), "new"));
        // Staging already changes the tree, because temporary files exist on disk before commit;
        // abandoning the batch must remove them.
        QVERIFY(snapshot(dir.path()) != before);
        if (explicitDiscard) {
            batch.discard();
            QVERIFY(batch.isEmpty());
            QCOMPARE(snapshot(dir.path()), before);
            // After a discard there is nothing to apply, so commit succeeds.
            QVERIFY(batch.commit()); // nothing left to do
        }
    }
    // In the destructor row, leaving this scope alone must restore the tree.
    QCOMPARE(snapshot(dir.path()), before);
}

void TestFileBatch::failedRenamesLeaveTargetsAndOthersCommit()
{
    QTemporaryDir dir;
    const QString gone = dir.filePath(QStringLiteral("gone"));
    QVERIFY(QDir().mkpath(gone));
    const QString inGone = gone + QStringLiteral("/a.txt");
    const QString becomesFolder = dir.filePath(QStringLiteral("b.txt"));
    const QString kept = dir.filePath(QStringLiteral("c.txt"));
    writeBytes(inGone, "a");
    writeBytes(becomesFolder, "b");
    writeBytes(kept, "c");

    FileBatch batch;
    QVERIFY(batch.write(inGone, "new a"));
    QVERIFY(batch.write(becomesFolder, "new b"));
    QVERIFY(batch.write(kept, "new c"));
    // Between the run and its commit the folder disappears and a file turns into a folder.
    QVERIFY(QDir(gone).removeRecursively());
    QVERIFY(QFile::remove(becomesFolder));
    QVERIFY(QDir().mkpath(becomesFolder + QStringLiteral("/inside")));

    QList<TextFileError> failures;
    // Commit returns false when any path fails, yet c.txt below still receives its new bytes.
    QVERIFY(!batch.commit(&failures));
    QCOMPARE(failures.size(), 2);
    // In this case the failures come back in the order the writes were staged.
    QCOMPARE(failures.at(0).path, inGone);
    QCOMPARE(failures.at(1).path, becomesFolder);
    for (const TextFileError &failure : failures)
        QVERIFY2(failure.reason.startsWith(QStringLiteral("无法写入文件：")), qPrintable(failure.reason));

    const QMap<QString, QByteArray> expected = {
        {QStringLiteral("b.txt/"), QByteArray()},
        {QStringLiteral("b.txt/inside/"), QByteArray()},
        {QStringLiteral("c.txt"), "new c"},
    };
    // The missing folder stays missing, b.txt stays a folder, c.txt is replaced, and no temporary
    // file survives the failed entries.
    QCOMPARE(snapshot(dir.path()), expected);
}

void TestFileBatch::refusedWrites()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("folder.txt"));
    QVERIFY(QDir().mkpath(folder));
    const QString staged = dir.filePath(QStringLiteral("staged.txt"));
    writeBytes(staged, "old");

    FileBatch batch;
    QVERIFY(batch.write(staged, "staged"));
    QString reason;
    // A folder standing at the target is refused while staging, and the reason is filled in.
    QVERIFY(!batch.write(folder, "x", &reason));
    QVERIFY(reason.startsWith(QStringLiteral("无法写入文件：")));
    // A path whose parent folder is missing is refused as well, and nothing is staged for it.
    QVERIFY(!batch.write(dir.filePath(QStringLiteral("missing/a.txt")), "x", &reason));
    QVERIFY(!batch.isPending(folder));
    QCOMPARE(batch.size(), 1);

    // A failed rewrite drops what the path had staged: the file stays as it was.
    QVERIFY(QFile::remove(staged));
    QVERIFY(QDir().mkpath(staged));
    // The staged path has turned into a folder, so the rewrite fails and drops the earlier staged
    // entry, leaving the batch empty.
    QVERIFY(!batch.write(staged, "again", &reason));
    QVERIFY(batch.isEmpty());
    QVERIFY(batch.commit());
    QCOMPARE(snapshot(dir.path()),
             (QMap<QString, QByteArray>{{QStringLiteral("folder.txt/"), QByteArray()},
                                        {QStringLiteral("staged.txt/"), QByteArray()}}));
}

void TestFileBatch::permissionsKept()
{
#ifdef Q_OS_WIN
    QSKIP("file modes are a POSIX matter");
#endif
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.txt"));
    writeBytes(path, "old");
    // The mode adds execute bits for owner and others, which a freshly created file would not get,
    // so losing them would show.
    const QFile::Permissions mode =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther;
    QVERIFY(QFile::setPermissions(path, mode));
    // The mode is read back rather than taken from the request, in case the file system adjusts
    // the requested bits.
    const QFile::Permissions before = QFileInfo(path).permissions();

    FileBatch batch;
    QVERIFY(batch.write(path, "new"));
    QVERIFY(batch.commit());
    QCOMPARE(readBytes(path), QByteArray("new"));
    QCOMPARE(QFileInfo(path).permissions(), before);
}

void TestFileBatch::linkReplacedThrough()
{
#ifdef Q_OS_WIN
    QSKIP("links need privileges on Windows");
#endif
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("real"))));
    const QString real = dir.filePath(QStringLiteral("real/a.txt"));
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    writeBytes(real, "old");
    QVERIFY(QFile::link(real, link));

    FileBatch batch;
    QVERIFY(batch.write(link, "via link"));
    // Staging is keyed by the file the link resolves to, so the real path sees the entry.
    QVERIFY(batch.isPending(real)); // one file, whichever name reaches it
    QVERIFY(batch.write(real, "direct"));
    QCOMPARE(batch.size(), 1);
    QList<TextFileError> failures;
    QVERIFY(batch.commit(&failures));
    // The link stays a link: commit writes into its target instead of replacing the link with a
    // plain file.
    QVERIFY(QFileInfo(link).isSymbolicLink());
    QCOMPARE(readBytes(real), QByteArray("direct"));
}

void TestFileBatch::textFileSavesIntoBatch()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    writeBytes(path, "old");
    FileBatch batch;

    // The emoji cannot be encoded as GBK, so save fails, names the path and stages nothing.
    const TextFile unencodable({QStringLiteral("emoji \U0001F600")}, TextEncoding::Gbk);
    TextFileError error;
    QVERIFY(!unencodable.save(batch, path, FinalLineBreak::Yes, &error));
    QCOMPARE(error.path, path);
    QVERIFY(!error.reason.isEmpty());
    QVERIFY(batch.isEmpty());

    const TextFile file({QStringLiteral("1/5\t屠龙"), QString()}, TextEncoding::Utf8Bom);
    QVERIFY(file.save(batch, path, FinalLineBreak::No));
    // pending() returns exactly the bytes that encode() produces for the same line-break choice.
    QCOMPARE(batch.pending(path), file.encode(FinalLineBreak::No));
    QVERIFY(batch.commit());
    QCOMPARE(readBytes(path), *file.encode(FinalLineBreak::No));
}

QTEST_GUILESS_MAIN(TestFileBatch)
#include "tst_filebatch.moc"
