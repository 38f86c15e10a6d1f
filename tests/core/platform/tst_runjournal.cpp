#include "platform/filebatch.h"
#include "platform/filestaging.h"
#include "platform/runjournal.h"
#include "platform/serverpath.h"
#include "support/childprocess.h"
#include "support/filebytes.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace selvin;
using namespace selvin::test;

namespace {

constexpr int kFiles = 5;

QString dropPath(const QString &root, int i)
{
    // Two folders, as a run over MonItems and the included files below it has.
    return root + (i % 2 ? QStringLiteral("/MonItems/公共/共享%1.txt") : QStringLiteral("/MonItems/怪物%1.txt")).arg(i);
}

QByteArray oldBytes(int i)
{
    return "1/" + QByteArray::number(10 + i) + " old\r\n";
}

QByteArray newBytes(int i)
{
    return "1/" + QByteArray::number(30 + i) + " new\r\n";
}

void makeServer(const QString &root)
{
    for (int i = 0; i < kFiles; ++i)
        QVERIFY(writeBytes(dropPath(root, i), oldBytes(i)));
}

} // namespace

class TestRunJournal : public QObject {
    Q_OBJECT

private slots:
    void killedRunEndsWholeAtNextStart_data();
    void killedRunEndsWholeAtNextStart();
    void liveRunLeftAlone();
    void strayTempsGoWhenOldAndOwnerless();
    void journalMovesOnlyItsOwnTemps();
    void runWithoutItsRecordDoesNotStart_data();
    void runWithoutItsRecordDoesNotStart();
    void recordsActOnlyInsideTheRoot();
    void backupGoesOnlyWhileASecondName();
    void plantedCrossRecordsActOnlyInsideTheRoot();
    void caseRenameKilledBetweenItsStepsEndsAtNextStart();
};

void TestRunJournal::killedRunEndsWholeAtNextStart_data()
{
    QTest::addColumn<int>("stopAfterRenames"); // -1: killed before its commit
    QTest::addColumn<bool>("happened");
    QTest::newRow("files written, no journal") << -1 << false;
    QTest::newRow("journal, no rename") << 0 << true;
    QTest::newRow("journal, some renames") << 2 << true;
    QTest::newRow("journal, every rename") << kFiles << true;
}

// A process killed between the phases of its run; the next start gives the bytes of a run
// that was never started or of one that ran to its end, and nothing else stays behind.
void TestRunJournal::killedRunEndsWholeAtNextStart()
{
#ifndef Q_OS_UNIX
    QSKIP("kills a child process");
#else
    QFETCH(int, stopAfterRenames);
    QFETCH(bool, happened);
    QTemporaryDir expectedDir;
    QTemporaryDir dir;
    const QString root = dir.path();
    makeServer(root);
    makeServer(expectedDir.path());
    const QMap<QString, QByteArray> before = snapshot(root);
    {
        FileBatch batch(runFolderOf(expectedDir.path()));
        for (int i = 0; i < kFiles; ++i)
            QVERIFY(batch.write(dropPath(expectedDir.path(), i), newBytes(i)));
        QVERIFY(batch.commit());
    }
    const QMap<QString, QByteArray> uninterrupted = snapshot(expectedDir.path());
    QVERIFY(uninterrupted != before);

    const int status = runInChild([&] {
        FileBatch batch(runFolderOf(root));
        for (int i = 0; i < kFiles; ++i) {
            if (!batch.write(dropPath(root, i), newBytes(i)))
                return 3;
        }
        if (stopAfterRenames < 0)
            stopChildNow();
        // The child stops part-way; reaching the end is the failure, whatever commit says.
        static_cast<void>(batch.commit(nullptr, [&](qsizetype renamed, qsizetype) {
            if (renamed == stopAfterRenames)
                stopChildNow();
        }));
        return 4;
    });
    QCOMPARE(status, 0);
    QVERIFY(snapshot(root) != (happened ? uninterrupted : before)); // traces of the run are there

    const RecoveryResult result = recoverInterruptedRuns(root);
    QVERIFY2(result.failures.isEmpty(), qPrintable(result.summary()));
    QCOMPARE(snapshot(root), happened ? uninterrupted : before);
    QCOMPARE(result.filesReplaced, happened ? kFiles - stopAfterRenames : 0);
    if (happened && stopAfterRenames < kFiles)
        QCOMPARE(result.summary(), QStringLiteral("上次中断的批量写入已完成，共替换%1个文件").arg(kFiles - stopAfterRenames));
    else if (!happened)
        QCOMPARE(result.summary(), QStringLiteral("已清除残留的临时文件%1个").arg(kFiles));

    // Done once: the next start has nothing to say.
    QCOMPARE(recoverInterruptedRuns(root).summary(), QString());
#endif
}

// Another process's run in progress: its files and temporary files are its own.
void TestRunJournal::liveRunLeftAlone()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    makeServer(root);
    FileBatch batch(runFolderOf(root));
    for (int i = 0; i < kFiles; ++i)
        QVERIFY(batch.write(dropPath(root, i), newBytes(i)));
    const QMap<QString, QByteArray> during = snapshot(root);

    const RecoveryResult result = recoverInterruptedRuns(root);
    QCOMPARE(result.summary(), QString());
    QCOMPARE(snapshot(root), during);

    QVERIFY(batch.commit());
    for (int i = 0; i < kFiles; ++i)
        QCOMPARE(readBytes(dropPath(root, i)), newBytes(i));
    QVERIFY(noRunLeft(runFolderOf(root))); // a finished run leaves the root as it was
}

// A temporary file no run accounts for (a single write that was killed) goes once it is old;
// a recent one may belong to a write in progress.
void TestRunJournal::strayTempsGoWhenOldAndOwnerless()
{
#ifndef Q_OS_UNIX
    QSKIP("kills a child process");
#else
    QTemporaryDir dir;
    const QString root = dir.path();
    makeServer(root);
    const QString oldStray = root + QStringLiteral("/MonItems/怪物0.txt.selvin-abc-0.tmp");
    const QString freshStray = root + QStringLiteral("/MonItems/怪物2.txt.selvin-def-0.tmp");
    QVERIFY(writeBytes(oldStray, "cut"));
    QVERIFY(writeBytes(freshStray, "in progress"));
    QFile old(oldStray);
    QVERIFY(old.open(QIODevice::ReadWrite));
    QVERIFY(old.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    old.close();

    // A killed run that wrote into the same folder leads the clean-up there.
    QCOMPARE(runInChild([&] {
                 FileBatch batch(runFolderOf(root));
                 if (!batch.write(dropPath(root, 4), newBytes(4)))
                     return 3;
                 stopChildNow();
             }),
             0);

    const RecoveryResult result = recoverInterruptedRuns(root);
    QCOMPARE(result.tempsRemoved, 2);
    QVERIFY(!QFileInfo::exists(oldStray));
    QCOMPARE(readBytes(freshStray), QByteArray("in progress"));
    QCOMPARE(readBytes(dropPath(root, 4)), oldBytes(4));
#endif
}

// A journal is a file below the server root like any other: one that names anything but its
// own run's temporary files beside their targets moves nothing.
void TestRunJournal::journalMovesOnlyItsOwnTemps()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    makeServer(root);
    const QString elsewhere = root + QStringLiteral("/other/secret.txt");
    QVERIFY(writeBytes(elsewhere, "keep"));
    const QString ownTemp = dropPath(root, 0) + QStringLiteral(".selvin-abc-0.tmp");
    QVERIFY(writeBytes(ownTemp, "new"));
    QVERIFY(writeBytes(runFolderOf(root) + QStringLiteral("/abc.journal"),
                       "selvin-run 1\n" + ownTemp.toUtf8() + '\t' + dropPath(root, 0).toUtf8() + '\n'
                           + elsewhere.toUtf8() + '\t' + dropPath(root, 2).toUtf8() + '\n'));
    const QMap<QString, QByteArray> before = snapshot(root);

    const RecoveryResult result = recoverInterruptedRuns(root);
    QCOMPARE(result.filesReplaced, 0);
    QCOMPARE(result.failures.size(), 1);
    QCOMPARE(result.failures.first().reason, QStringLiteral("写入记录无效"));
    QCOMPARE(snapshot(root), before);
}

// A root where the run folder cannot be made (a file holds its name, as an unwritable root
// would refuse it): a kill could neither be finished nor cleaned up, so nothing is staged.
void TestRunJournal::runWithoutItsRecordDoesNotStart_data()
{
    QTest::addColumn<bool>("linkOut"); // else a file stands in place of the run folder
    QTest::newRow("a file in place of the run folder") << false;
    QTest::newRow("the run folder a link out of the root") << true;
}

void TestRunJournal::runWithoutItsRecordDoesNotStart()
{
    QFETCH(bool, linkOut);
#ifndef Q_OS_UNIX
    if (linkOut)
        QSKIP("symbolic links");
#endif
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString root = dir.path();
    makeServer(root);
    if (linkOut)
        QVERIFY(QFile::link(outside.path(), runFolderOf(root)));
    else
        QVERIFY(writeBytes(runFolderOf(root), "not a folder"));
    const QMap<QString, QByteArray> before = snapshot(root);

    FileBatch batch(runFolderOf(root));
    for (int i = 0; i < kFiles; ++i) {
        QString reason;
        QVERIFY(!batch.write(dropPath(root, i), newBytes(i), &reason));
        QVERIFY2(reason.startsWith(QStringLiteral("无法建立写入记录，未做任何修改：")), qPrintable(reason));
        QVERIFY2(reason.contains(QDir::toNativeSeparators(runFolderOf(root))), qPrintable(reason));
    }
    QVERIFY(batch.isEmpty());
    QCOMPARE(snapshot(root), before); // not one temporary file
    QVERIFY(batch.commit());
    QCOMPARE(snapshot(root), before);
    QVERIFY(QDir(outside.path()).isEmpty());
}

// Records planted in the run folder that name files outside the root, directly or through a
// link: the pairs inside are finished, the others refused and reported, nothing outside moves.
void TestRunJournal::recordsActOnlyInsideTheRoot()
{
    QTemporaryDir dir;
    QTemporaryDir outsideDir;
    const QString root = dir.path();
    const QString outside = outsideDir.path();
    makeServer(root);
    const QString victim = outside + QStringLiteral("/victim.txt");
    const QString linked = root + QStringLiteral("/MonItems/linked");
    QVERIFY(writeBytes(victim, "keep"));
#ifdef Q_OS_WIN
    const bool links = false; // a link is a shortcut there: only the direct pair leads out
#else
    const bool links = true;
    QVERIFY(QFile::link(outside, linked));
#endif
    const QString ownTemp = dropPath(root, 0) + QStringLiteral(".selvin-abc-0.tmp");
    const QString outsideTemp = victim + QStringLiteral(".selvin-abc-1.tmp");
    QVERIFY(writeBytes(ownTemp, "new"));
    QVERIFY(writeBytes(outsideTemp, "planted"));
    const QString throughLink = linked + QStringLiteral("/victim.txt");
    QVERIFY(writeBytes(runFolderOf(root) + QStringLiteral("/abc.journal"),
                       "selvin-run 1\n" + ownTemp.toUtf8() + '\t' + dropPath(root, 0).toUtf8() + '\n'
                           + outsideTemp.toUtf8() + '\t' + victim.toUtf8() + '\n'
                           + (links ? (throughLink + QStringLiteral(".selvin-abc-1.tmp")).toUtf8() + '\t'
                                          + throughLink.toUtf8() + '\n'
                                    : QByteArray())));
    QVERIFY(writeBytes(runFolderOf(root) + QStringLiteral("/abc.dirs"), outside.toUtf8() + '\n'));
    const QMap<QString, QByteArray> outsideBefore = snapshot(outside);

    const RecoveryResult result = recoverInterruptedRuns(root);
    QCOMPARE(result.filesReplaced, 1);
    QCOMPARE(readBytes(dropPath(root, 0)), QByteArray("new"));
    QCOMPARE(snapshot(outside), outsideBefore);
    QCOMPARE(result.failures.size(), links ? 3 : 2); // the pairs and the folder to clean
    for (const TextFileError &failure : result.failures)
        QCOMPARE(failure.reason, outsideRootReason());
    QVERIFY2(result.summary().contains(QStringLiteral("无法完成上次中断的批量写入：") + QDir::toNativeSeparators(victim)),
             qPrintable(result.summary()));
    QVERIFY(!QFileInfo::exists(runFolderOf(root) + QStringLiteral("/abc.journal"))); // reported once
}

// A dead run's backup goes only while it is still a second name of its file; once the file
// was replaced (or the backup was copied) it is the old content's only name and stays.
void TestRunJournal::backupGoesOnlyWhileASecondName()
{
#ifndef Q_OS_UNIX
    QSKIP("backups are second names only here");
#else
    QTemporaryDir dir;
    const QString root = dir.path();
    makeServer(root);
    const QString secondName = dropPath(root, 0) + QStringLiteral(".bak");
    const QString copy = dropPath(root, 2) + QStringLiteral(".bak");
    QCOMPARE(::link(QFile::encodeName(dropPath(root, 0)).constData(), QFile::encodeName(secondName).constData()), 0);
    QVERIFY(writeBytes(copy, oldBytes(2)));
    QVERIFY(writeBytes(runFolderOf(root) + QStringLiteral("/abc.links"),
                       secondName.toUtf8() + '\t' + dropPath(root, 0).toUtf8() + '\n' + copy.toUtf8() + '\t'
                           + dropPath(root, 2).toUtf8() + '\n'));

    const RecoveryResult result = recoverInterruptedRuns(root);
    QCOMPARE(result.backupsRemoved, 1);
    QVERIFY(!QFileInfo::exists(secondName));
    QCOMPARE(readBytes(dropPath(root, 0)), oldBytes(0));
    QCOMPARE(readBytes(copy), oldBytes(2));
    QVERIFY(!QFileInfo::exists(runFolderOf(root)));
#endif
}

QTEST_GUILESS_MAIN(TestRunJournal)
// A record of a run over the database and files is a file below the root too: a database or a
// file step outside it, or a step between folders, is reported and never acted on.
void TestRunJournal::plantedCrossRecordsActOnlyInsideTheRoot()
{
#ifdef Q_OS_WIN
    QSKIP("symbolic links need rights on Windows");
#endif
    QTemporaryDir dir;
    QTemporaryDir outsideDir;
    const QString root = dir.path();
    const QString outside = outsideDir.path();
    makeServer(root);
    QVERIFY(writeBytes(outside + QStringLiteral("/a.txt"), "outside"));
    QVERIFY(QFile::link(outside, root + QStringLiteral("/MonItems/linked")));
    const QByteArray inRoot = dropPath(root, 0).toUtf8();
    const QByteArray renamed = (root + QStringLiteral("/MonItems/renamed.txt")).toUtf8();
    // Nothing to ask the database: the file steps would go ahead, were they inside.
    QVERIFY(writeBytes(runFolderOf(root) + QStringLiteral("/abc.cross"),
                       "selvin-cross 1\nlabel\tx\ndatabase\t\t\t\nfile\t"
                           + (root + QStringLiteral("/MonItems/linked/a.txt")).toUtf8() + '\t'
                           + (root + QStringLiteral("/MonItems/linked/b.txt")).toUtf8() + '\n'));
    // A database outside: whether it committed is not asked, the step stays undone.
    QVERIFY(writeBytes(runFolderOf(root) + QStringLiteral("/def.cross"),
                       "selvin-cross 1\nlabel\tx\ndatabase\t" + (outside + QStringLiteral("/x.db")).toUtf8()
                           + "\tmonster\tName\nrow\t1\told\tnew\nfile\t" + inRoot + '\t' + renamed + '\n'));
    // A step out of its folder.
    QVERIFY(writeBytes(runFolderOf(root) + QStringLiteral("/ghi.cross"),
                       "selvin-cross 1\nlabel\tx\ndatabase\t\t\t\nfile\t" + inRoot + '\t'
                           + (root + QStringLiteral("/elsewhere.txt")).toUtf8() + '\n'));
    const QMap<QString, QByteArray> outsideBefore = snapshot(outside);

    const RecoveryResult result = recoverInterruptedRuns(root);
    QCOMPARE(snapshot(outside), outsideBefore);
    QCOMPARE(readBytes(dropPath(root, 0)), oldBytes(0));
    QVERIFY(!QFileInfo::exists(QString::fromUtf8(renamed)));
    QCOMPARE(result.failures.size(), 3);
    QCOMPARE(result.failures.at(0).reason.contains(outsideRootReason())
                 + result.failures.at(1).reason.contains(outsideRootReason())
                 + result.failures.at(2).reason.contains(outsideRootReason()),
             2);
}

// Where a case-only rename takes two steps, a kill between them leaves the file under the
// name it passes through: the next start finishes the rename.
void TestRunJournal::caseRenameKilledBetweenItsStepsEndsAtNextStart()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    const QString from = root + QStringLiteral("/MonItems/骷髅a.txt");
    const QString to = root + QStringLiteral("/MonItems/骷髅A.txt");
    QVERIFY(writeBytes(staging::caseStepPath(to), oldBytes(0)));
    QVERIFY(writeBytes(runFolderOf(root) + QStringLiteral("/abc.cross"),
                       "selvin-cross 1\nlabel\tx\ndatabase\t\t\t\nfile\t" + from.toUtf8() + '\t' + to.toUtf8() + '\n'));

    const RecoveryResult result = recoverInterruptedRuns(root);
    QVERIFY2(result.failures.isEmpty(), qPrintable(result.summary()));
    QVERIFY2(result.summary().contains(QStringLiteral("补做文件1个")), qPrintable(result.summary()));
    QCOMPARE(snapshot(root + QStringLiteral("/MonItems")), (QMap<QString, QByteArray>{{QStringLiteral("骷髅A.txt"), oldBytes(0)}}));
}

#include "tst_runjournal.moc"
