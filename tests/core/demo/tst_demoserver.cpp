/*
 * Builds a demo server installation with makeDemoServer and checks it through ServerLayout. In the
 * database it checks that every item category has rows, the title items, the humanoid monsters and
 * monster names that contain a backslash. Among the files it checks that drop files decode, use
 * three encodings and have existing includes, that the trigger script has a section for every item
 * the trigger editor opens, and that the other named files load or exist. A second test checks
 * that a folder that already holds a file is refused with an error.
 */
#include "common/serverlayout.h"
#include "tables/categories.h"
#include "db/sqliteconnection.h"
#include "demo/demoserver.h"
#include "editors/triggerscript.h"
#include "platform/textfile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace selvin;

class DemoServerTest : public QObject {
    Q_OBJECT
private slots:
    void writesACompleteInstallation();
    void refusesAFolderInUse();
};

void DemoServerTest::writesACompleteInstallation()
{
    QTemporaryDir dir;
    // makeDemoServer is given a subfolder that does not yet exist, unlike the refusal test, which
    // passes a folder with a file in it.
    const QString root = dir.filePath(QStringLiteral("Mirserver"));
    DemoServerSummary summary;
    QString error;
    QVERIFY2(makeDemoServer(root, &summary, &error), qPrintable(error));
    QVERIFY(summary.items >= 900 && summary.monsters >= 450 && summary.skills >= 180);
    QCOMPARE(summary.suits, 30);

    const ServerLayout layout(root);
    SqliteConnection db;
    QVERIFY(db.open(layout.database()));
    // Every item category has rows.
    for (const ItemCategory &category : itemCategories()) {
        // Each category's condition is an SQL WHERE fragment appended as it stands; a count of
        // zero fails with the category's caption.
        auto count = db.prepare(QStringLiteral("SELECT count(*) FROM item WHERE ") + category.condition);
        QVERIFY(count && count->step());
        QVERIFY2(count->columnInt64(0) > 0, qPrintable(category.caption));
    }
    // Title items carry one of the three demo titles, whatever grade or round they got.
    auto titles = db.prepare(QStringLiteral(
        "SELECT DISTINCT rtrim(substr(Name, instr(Name, '称号')), '0123456789') FROM item WHERE StdMode=51"));
    QSet<QString> titleNames;
    while (titles->step())
        titleNames.insert(titles->columnText(0));
    QCOMPARE(titleNames, (QSet<QString>{QStringLiteral("称号·勇者"), QStringLiteral("称号·霸主"), QStringLiteral("称号·王者")}));
    auto humanoids = db.prepare(QStringLiteral("SELECT count(*) FROM monster WHERE Race IN (60, 61)"));
    QVERIFY(humanoids->step() && humanoids->columnInt64(0) > 0);
    // The C++ escape leaves one backslash in the SQL, where a quoted backslash is literal; at
    // least two monster names must contain one.
    auto backslash = db.prepare(QStringLiteral("SELECT count(*) FROM monster WHERE instr(Name, '\\') > 0"));
    QVERIFY(backslash->step() && backslash->columnInt64(0) >= 2);

    // Drop files decode, use all three encodings, and their includes exist.
    QSet<int> encodings;
    const QStringList files = QDir(layout.monItemsFolder()).entryList({QStringLiteral("*.txt")}, QDir::Files);
    // The number of .txt files must equal the count the summary reports.
    QCOMPARE(files.size(), summary.dropFiles);
    QVERIFY(files.contains(QStringLiteral("守卫-东门.txt")));
    for (const QString &name : files) {
        TextFileError failure;
        const std::optional<TextFile> file = TextFile::load(layout.monItemsFolder() + u'/' + name, &failure);
        QVERIFY2(file, qPrintable(failure.describe()));
        encodings.insert(int(file->encoding));
        // Only #CALL lines are checked, in any letter case; the text between [ and ] has its
        // backslashes turned to slashes and is appended to the MonItems path, and that file must
        // exist.
        for (const QString &line : file->lines) {
            if (!line.startsWith(QStringLiteral("#CALL"), Qt::CaseInsensitive))
                continue;
            QString reference = line.section(u'[', 1).section(u']', 0, 0);
            QVERIFY2(QFileInfo::exists(layout.monItemsFolder() + reference.replace(u'\\', u'/')), qPrintable(line));
        }
    }
    QCOMPARE(encodings.size(), 3);

    // Every item the trigger editor opens on finds its section, Reserved counted in.
    const std::optional<TextFile> trigger = TextFile::load(layout.triggerScript());
    QVERIFY(trigger);
    auto triggerItems = db.prepare(QStringLiteral("SELECT Name, StdMode, AniCount, Reserved FROM item"));
    int aboveByte = 0;
    while (triggerItems->step()) {
        // Items the editor would not open are skipped; for the rest, the trigger number built from
        // AniCount and Reserved must find a non-empty section.
        const int aniCount = int(triggerItems->columnInt64(2)), reserved = int(triggerItems->columnInt64(3));
        if (!isTriggerEditable(int(triggerItems->columnInt64(1)), aniCount))
            continue;
        QVERIFY2(!ReadTriggerSection(trigger->lines, TriggerNumber(aniCount, reserved)).isEmpty(),
                 qPrintable(triggerItems->columnText(0)));
        aboveByte += reserved > 0;
    }
    // At least one checked item has Reserved above zero, so the Reserved part of the number is
    // used at least once.
    QVERIFY(aboveByte > 0);

    for (const QString &path : {layout.suitsFile(), layout.triggerScript(), layout.configIni(),
                                layout.monUseItemsFolder() + QStringLiteral("/战士分身.txt")})
        QVERIFY2(TextFile::load(path), qPrintable(path));
    // Each quick-open file must exist at the path belowVersion gives for it.
    for (const QString &file : ServerLayout::QuickOpenFiles)
        QVERIFY2(QFileInfo::exists(layout.belowVersion(file)), qPrintable(file));
}

void DemoServerTest::refusesAFolderInUse()
{
    QTemporaryDir dir;
    QFile keep(dir.filePath(QStringLiteral("keep.txt")));
    QVERIFY(keep.open(QIODevice::WriteOnly));
    keep.close();
    QString error;
    // A folder holding any file is refused with false and a non-empty error; a null summary is
    // accepted.
    QVERIFY(!makeDemoServer(dir.path(), nullptr, &error));
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(DemoServerTest)
#include "tst_demoserver.moc"
