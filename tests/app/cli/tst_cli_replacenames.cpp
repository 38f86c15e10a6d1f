/*
 * Runs selvin-cli replace-names end to end on a fresh server for each data row. init fills the
 * database with two items and two monsters, writes three monster drop files and writes keyword and
 * replacement lists in several encodings. replaceNames then runs the command with the row's
 * arguments. Each row states the exit status, the texts expected in either output stream, whether
 * one backup folder appears, the names read back in ClassID order and the sorted drop-file names.
 * Refused rows expect names, files and backups to stay as init left them.
 */
#include "fixtures/gamedatabase.h"
#include "fixtures/cliserver.h"
#include "support/filebytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace selvin;
using selvin::test::gbk;
using selvin::test::readBytes;
using selvin::test::writeBytes;

namespace {

// Drop files sit in this folder under the server root, one per monster, named after the monster
// with .txt; with --move-drop-files a renamed monster's file is renamed too.
const QString kMonItems = QStringLiteral("Mir200/Envir/MonItems/");

// Builds one row for test::insertRows with only ClassID, written as decimal text, and Name.
test::RowValues named(int id, const QString &name)
{
    return {{QStringLiteral("ClassID"), QString::number(id)}, {QStringLiteral("Name"), name}};
}

} // namespace

// selvin-cli replace-names run as a user would: exit statuses, printed texts, the names in
// the database, the backup and the drop files afterwards.
class CliReplaceNamesTest : public QObject {
    Q_OBJECT
private slots:
    // Qt calls init before every data row of replaceNames, so each row starts on a new CliServer
    // with untouched rows and files; assigning mServer releases the previous row's server.
    void init();
    void replaceNames_data();
    void replaceNames();

private:
    std::unique_ptr<test::CliServer> mServer;
};

void CliReplaceNamesTest::init()
{
    mServer = std::make_unique<test::CliServer>();
    const QString root = mServer->root();
    QVERIFY(mServer->isValid());
    const QString database = mServer->database();
    // Items 1 and 2 and monsters 200000 and 200001; the names query orders by ClassID, so the
    // expected name lists follow this order.
    QVERIFY(test::insertRows(database, QStringLiteral("item"),
                             {named(1, QStringLiteral("屠龙")), named(2, QStringLiteral("裁决"))}));
    QVERIFY(test::insertRows(database, QStringLiteral("monster"),
                             {named(200000, QStringLiteral("骷髅")), named(200001, QStringLiteral("蜘蛛"))}));
    QVERIFY(writeBytes(root + u'/' + kMonItems + QStringLiteral("骷髅.txt"), "skeleton"));
    QVERIFY(writeBytes(root + u'/' + kMonItems + QStringLiteral("蜘蛛.txt"), "spider"));
    // 蜘蛛王.txt already exists, so when 蜘蛛 becomes 蜘蛛王 with --move-drop-files that drop file has
    // nowhere to go.
    QVERIFY(writeBytes(root + u'/' + kMonItems + QStringLiteral("蜘蛛王.txt"), "spider king"));
    // The two lists in different encodings: GBK without a mark, UTF-8 without a mark.
    QVERIFY(writeBytes(root + QStringLiteral("/monster-keywords.txt"), gbk(QStringLiteral("骷髅\r\n\r\n蜘蛛\r\n"))));
    // The monster keywords hold a blank line between the two names, yet the successful monster
    // rows pair them with these two replacements, so blank lines must not count as entries.
    QVERIFY(writeBytes(root + QStringLiteral("/monster-replacements.txt"), QStringLiteral("骷髅王\n蜘蛛王\n").toUtf8()));
    // No final line break here while the replacements end with one; the items row still expects
    // both names replaced.
    QVERIFY(writeBytes(root + QStringLiteral("/item-keywords.txt"), gbk(QStringLiteral("屠龙\r\n裁决"))));
    QVERIFY(writeBytes(root + QStringLiteral("/item-replacements.txt"), gbk(QStringLiteral("屠龙刀\r\n裁决之杖\r\n"))));
    // UTF-16 without a mark, as some editors save it.
    const QString keywords = QStringLiteral("骷髅\r\n蜘蛛\r\n");
    // Copies the raw UTF-16 code units, two bytes each in the machine's byte order, so the file
    // has no byte order mark to announce its encoding.
    QVERIFY(writeBytes(root + QStringLiteral("/utf16-keywords.txt"),
                       QByteArray(reinterpret_cast<const char *>(keywords.utf16()), keywords.size() * 2)));
    // Seven bytes, one of them a NUL, so the list must be refused as not text before anything is
    // replaced.
    QVERIFY(writeBytes(root + QStringLiteral("/has-nul.txt"), QByteArray("\xF6\xBC\xF7\xC3\0\r\n", 7)));
    // Only spaces, tabs and line breaks, which must read as no keywords at all.
    QVERIFY(writeBytes(root + QStringLiteral("/blank.txt"), " \r\n\t\r\n"));
    // A one-line list, used where only the count of entries matters.
    QVERIFY(writeBytes(root + QStringLiteral("/one.txt"), "X\r\n"));
}

void CliReplaceNamesTest::replaceNames_data()
{
    QTest::addColumn<QString>("args"); // ROOT stands for the server root
    QTest::addColumn<bool>("withDatabase");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("printed"); // each on stdout or stderr
    // backup: whether exactly one folder appears under Mud2/DB/Back after the run.
    QTest::addColumn<bool>("backup");
    // Expected Name values in ClassID order; not compared when the row removes the database.
    QTest::addColumn<QStringList>("itemNames");
    QTest::addColumn<QStringList>("monsterNames");
    QTest::addColumn<QStringList>("dropFiles"); // MonItems after the run, sorted

    const QStringList items{QStringLiteral("屠龙"), QStringLiteral("裁决")};
    const QStringList monsters{QStringLiteral("骷髅"), QStringLiteral("蜘蛛")};
    // The drop files as init writes them, in the order QDir's name sort returns them; rows that
    // move nothing expect this list.
    const QStringList files{QStringLiteral("蜘蛛.txt"), QStringLiteral("蜘蛛王.txt"), QStringLiteral("骷髅.txt")};
    const QStringList renamedMonsters{QStringLiteral("骷髅王"), QStringLiteral("蜘蛛王")};
    const QString monsterLists =
        QStringLiteral("--keywords ROOT/monster-keywords.txt --replacements ROOT/monster-replacements.txt");
    const QString refusedUsage = QStringLiteral("usage: selvin-cli [--root DIR] replace-names");

    QTest::newRow("items") << QStringLiteral("replace-names --table item --keywords ROOT/item-keywords.txt "
                                             "--replacements ROOT/item-replacements.txt")
                           << true << 0 << QStringList{QStringLiteral("替换完成！")} << true
                           << QStringList{QStringLiteral("屠龙刀"), QStringLiteral("裁决之杖")} << monsters << files;
    // Without --move-drop-files the monsters are renamed but every drop file keeps its old name.
    QTest::newRow("monsters, drop files stay") << QStringLiteral("replace-names --table monster ") + monsterLists << true
                                               << 0 << QStringList{QStringLiteral("替换完成！")} << true << items
                                               << renamedMonsters << files;
    // With --move-drop-files 骷髅.txt becomes 骷髅王.txt, but 蜘蛛.txt would become 蜘蛛王.txt, which
    // exists: that file stays, its path is printed and the status is 1, while the names and the
    // backup are still changed and made.
    QTest::newRow("monsters, one drop file cannot move")
        << QStringLiteral("replace-names --table monster --move-drop-files ") + monsterLists << true << 1
        << QStringList{QStringLiteral("替换完成！"),
                       QStringLiteral("\nROOT/") + kMonItems + QStringLiteral("蜘蛛.txt  目标文件已存在")}
        << true << items << renamedMonsters
        << QStringList{QStringLiteral("蜘蛛.txt"), QStringLiteral("蜘蛛王.txt"), QStringLiteral("骷髅王.txt")};
    // Same results as the plain monster row, so the unmarked UTF-16 list must be read as the same
    // two keywords.
    QTest::newRow("keywords in utf-16 without a mark")
        << QStringLiteral("replace-names --table monster --keywords ROOT/utf16-keywords.txt "
                          "--replacements ROOT/monster-replacements.txt")
        << true << 0 << QStringList{QStringLiteral("替换完成！")} << true << items << renamedMonsters << files;
    // Status 2 with no backup and nothing renamed; only the tail of the path is checked, as the
    // message names the file.
    QTest::newRow("keywords with a nul byte")
        << QStringLiteral("replace-names --table monster --keywords ROOT/has-nul.txt --replacements ROOT/one.txt") << true
        << 2 << QStringList{QStringLiteral("nul.txt"), QStringLiteral("文件含有NUL字节，不是文本文件")} << false << items
        << monsters << files;
    QTest::newRow("blank keywords") << QStringLiteral("replace-names --table item --keywords ROOT/blank.txt "
                                                      "--replacements ROOT/item-replacements.txt")
                                    << true << 2 << QStringList{QStringLiteral("替换的数据为空！")} << false << items
                                    << monsters << files;
    // Two monster keywords against the single line of one.txt.
    QTest::newRow("counts differ") << QStringLiteral("replace-names --table monster --keywords "
                                                     "ROOT/monster-keywords.txt --replacements ROOT/one.txt")
                                   << true << 2 << QStringList{QStringLiteral("替换的数据数量不相等！")} << false
                                   << items << monsters << files;
    // The database file is deleted before the run, so the name lists are left empty and not
    // compared.
    QTest::newRow("no database") << QStringLiteral("replace-names --table monster ") + monsterLists << false << 2
                                 << QStringList{QStringLiteral("no game database")} << false << QStringList()
                                 << QStringList() << files;
    QTest::newRow("unreadable list") << QStringLiteral("replace-names --table item --keywords ROOT/none.txt "
                                                       "--replacements ROOT/one.txt")
                                     << true << 2 << QStringList{QStringLiteral("文件不存在")} << false << items
                                     << monsters << files;
    // A table other than item or monster, here skill, gets the usage line and status 2.
    QTest::newRow("skill table") << QStringLiteral("replace-names --table skill ") + monsterLists << true << 2
                                 << QStringList{refusedUsage} << false << items << monsters << files;
    // --move-drop-files is refused with the item table, since the drop files live under monster
    // names.
    QTest::newRow("drop files of items") << QStringLiteral("replace-names --table item --move-drop-files ")
            + monsterLists << true << 2 << QStringList{refusedUsage} << false << items << monsters << files;
    QTest::newRow("no replacements") << QStringLiteral("replace-names --table item --keywords ROOT/one.txt") << true
                                     << 2 << QStringList{refusedUsage} << false << items << monsters << files;
    // The help text gives the synopsis and explains exit status 1.
    QTest::newRow("help") << QStringLiteral("help replace-names") << true << 0
                          << QStringList{QStringLiteral("--keywords FILE --replacements FILE [--move-drop-files]"),
                                         QStringLiteral("1 done but some drop files not moved")}
                          << false << items << monsters << files;
}

void CliReplaceNamesTest::replaceNames()
{
    QFETCH(QString, args);
    QFETCH(bool, withDatabase);
    QFETCH(int, status);
    QFETCH(QStringList, printed);
    QFETCH(bool, backup);
    QFETCH(QStringList, itemNames);
    QFETCH(QStringList, monsterNames);
    QFETCH(QStringList, dropFiles);
    const QString root = mServer->root();
    const QString database = mServer->database();
    // QFile::remove must succeed, otherwise the no-database row would run against the full
    // database.
    if (!withDatabase)
        QVERIFY(QFile::remove(database));

    // ROOT is replaced before splitting on single spaces, so this holds only while the root path
    // contains no space.
    const test::CliRun run = mServer->run(args.replace(QStringLiteral("ROOT"), root).split(u' '));
    const QString &out = run.out;
    const QString &err = run.err;
    QVERIFY2(run.endedWith(status), qPrintable(run.describe()));
    for (QString text : printed) {
        if (text.contains(QStringLiteral("ROOT"))) // a path: printed with the system's separators
            text = QDir::toNativeSeparators(text.replace(QStringLiteral("ROOT"), root));
        // A text passes if either stream contains it, as the rows do not say which stream carries
        // it.
        QVERIFY2(out.contains(text) || err.contains(text), qPrintable(text + QStringLiteral(" not in: ") + out + err));
    }

    // Only folders count as backups; a Back folder that does not exist yields an empty list, which
    // matches rows expecting none.
    const QStringList backups = QDir(root + QStringLiteral("/Mud2/DB/Back")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(backups.size(), backup ? 1 : 0);
    // Only the 关键字_ prefix of the backup folder's name is checked.
    if (backup)
        QVERIFY(backups.first().startsWith(QStringLiteral("关键字_")));
    // Reads one table's Name column in ClassID order; row.value(0) is the single selected column.
    auto names = [&database](const char *table) {
        QStringList result;
        for (const QStringList &row :
             test::selectAll(database, QStringLiteral("SELECT Name FROM %1 ORDER BY ClassID").arg(QLatin1String(table))))
            result.append(row.value(0));
        return result;
    };
    // Without a database there are no rows to read.
    if (withDatabase) {
        QCOMPARE(names("item"), itemNames);
        QCOMPARE(names("monster"), monsterNames);
    }
    QCOMPARE(QDir(root + u'/' + kMonItems).entryList(QDir::Files, QDir::Name), dropFiles);
    // In every row 蜘蛛.txt keeps its bytes: no row renames it, and in the move row its target
    // already exists.
    QCOMPARE(readBytes(root + u'/' + kMonItems + QStringLiteral("蜘蛛.txt")), QByteArray("spider"));
}

QTEST_GUILESS_MAIN(CliReplaceNamesTest)
#include "tst_cli_replacenames.moc"
