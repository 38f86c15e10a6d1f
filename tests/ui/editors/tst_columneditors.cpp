/*
 * Drives the item table's AniCount drop-down editor and the monster table's Race button inside a
 * throwaway server root. Each test checks what the pane shows, which file bytes and table values
 * each button sequence leaves behind, and what the prompter and shell recorded. Every test builds
 * a Server, which creates the root and database, opens one table view and builds its TableTab.
 * Pressing a column's ellipsis then acts on the first row. Editor controls are found by object
 * name under the dialog, so the control helpers only work once a press has created it.
 */
#include "common/serverlayout.h"
#include "db/rowset.h"
#include "editors/humanoidconfig.h"
#include "fixtures/gamedatabase.h"
#include "main/appcontext.h"
#include "platform/clock.h"
#include "platform/errorlog.h"
#include "platform/settingsstore.h"
#include "platform/setup.h"
#include "support/filebytes.h"
#include "support/recordingshell.h"
#include "support/scriptedprompter.h"
#include "grid/datagrid.h"
#include "tables/tabletab.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace selvin;
using selvin::test::gbkCrlf;
using selvin::test::readBytes;
using selvin::test::writeBytes;

namespace {

// A script encoded by gbkCrlf with two sections. Section 261 is the one the pane shows for the
// standard item, since Reserved 1 * 256 + AniCount 5 = 261. Section 300 exists so that moving the
// item onto it clashes.
const QByteArray kTrigger = gbkCrlf(QStringLiteral("; 触发\n[@StdModeFunc261]\n{\n#IF\nCHECKLEVEL 10\n}\n\n"
                                                  "[@StdModeFunc300]\n#ACT\nGIVE 金条 1\n"));

// A server root with an item and a monster table, their tabs built on a shared context whose
// errors are collected instead of shown.
struct Server {
    // Owns every file the test writes. The members below build paths from it and must be declared
    // after it, since members are initialised in declaration order.
    QTemporaryDir dir;
    // Path returned by makeServerRoot; it stays empty until open() runs, so itemValue only means
    // something after that.
    QString database;
    SettingsStore store{dir.filePath(QStringLiteral("settings.ini"))};
    TSetup setup;
    TSuite suite;
    GameDatabase games;
    test::ScriptedPrompter prompter;
    test::RecordingShell shell;
    // Gives the context one constant time for every run.
    FixedClock clock{QDateTime(QDate(2026, 12, 13), QTime(4, 0))};
    ErrorLog log{dir.filePath(QStringLiteral("errors.log"))};
    QStringList errors;
    // The context holds every service above by reference, so they must outlive it. The callback
    // collects each non-empty error message, which lets tests count reported errors with
    // errors.size().
    ui::AppContext context{store, setup, suite, games, prompter, shell, clock, log, false,
                           [this](const QString &message) {
                               if (!message.isEmpty())
                                   errors << message;
                           }};
    // Created only by a successful open(); pressEllipsis, dropDown and the control helpers all
    // dereference it.
    std::unique_ptr<ui::TableTab> tab;

    // Steps run in order: make the root, insert rows, open the connection, run extraSql when
    // given, and open the table view. The || chain stops at the first failure and returns false
    // before any tab exists.
    bool open(GameTable table, const QList<test::RowValues> &rows, const QString &extraSql = QString())
    {
        const QString root = dir.filePath(QStringLiteral("Mirserver"));
        database = test::makeServerRoot(root);
        // setup.Path feeds ServerLayout, so triggerFile and monUseItemsFolder resolve inside this
        // temporary root.
        setup.Path = QDir::toNativeSeparators(root);
        if (database.isEmpty() || !test::insertRows(database, tableName(table), rows) || !games.connection().open(database)
            || (!extraSql.isEmpty() && !games.connection().exec(extraSql))
            || !games.view(table).openTable(games.connection(), tableName(table)))
            return false;
        tab = std::make_unique<ui::TableTab>(context, table);
        tab->ApplyColumnLayout();
        return true;
    }
    // The item table with one row, the trigger file (none when empty), and the row's AniCount button pressed.
    bool openOnItem(const test::RowValues &row, const QByteArray &trigger, const QString &extraSql = QString())
    {
        // The file is written after the table opens but before the press, so the editor reads it
        // as it opens. An empty trigger writes nothing, which leaves the script file absent.
        if (!open(GameTable::Item, {row}, extraSql) || (!trigger.isEmpty() && !writeBytes(triggerFile(), trigger)))
            return false;
        pressEllipsis(QStringLiteral("AniCount"));
        return true;
    }
    QString triggerFile() const { return ServerLayout(setup.Path).triggerScript(); }
    QString itemValue(const QString &column) const
    {
        // Reads straight from the database file rather than the view, so only posted values show.
        // value(0).value(0) gives an empty string when the query returns no row.
        return test::selectAll(database, QStringLiteral("SELECT \"%1\" FROM item").arg(column)).value(0).value(0);
    }
    // The ellipsis button of a column in the first row.
    void pressEllipsis(const QString &column)
    {
        // Emits the grid's signal directly, as a click on the button would, with row 0 and the
        // column's index in the row set; the tab's handler decides what opens.
        RowSet &rows = games.view(tab->table());
        emit tab->grid()->ellipsisClicked(0, rows.columnIndex(column));
    }
    // Null until an editor has been opened on this tab, and control() and memo() need it non-null.
    QDialog *dropDown() const { return tab->findChild<QDialog *>(QStringLiteral("TDropDownForm3")); }
    template <typename T> T *control(const char *name) const
    {
        return dropDown()->findChild<T *>(QString::fromLatin1(name));
    }
    void click(const char *button) const { QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton); }
    QString memo() const { return control<QPlainTextEdit>("Memo1")->toPlainText(); }
};

// One item row whose StdMode, AniCount and Reserved select the case. StdMode 2 opens the editor in
// these tests and 31 does not. Reserved 1 with AniCount 5 points at section 261.
test::RowValues item(int stdMode, int aniCount, int reserved)
{
    return {{QStringLiteral("ClassID"), QStringLiteral("1")},     {QStringLiteral("Name"), QStringLiteral("回城石")},
            {QStringLiteral("StdMode"), QString::number(stdMode)}, {QStringLiteral("AniCount"), QString::number(aniCount)},
            {QStringLiteral("Reserved"), QString::number(reserved)}};
}

} // namespace

class ColumnEditorsTest : public QObject {
    Q_OBJECT
private slots:
    void dropDownShowsTheItemsSection();
    void spinModifySaveWritesTheFileAndPostsTheItem();
    void notOpenedOnOtherItems();
    void conflictShownInTheLabel();
    void unchangedPaneClosesWithoutWriting();
    void fileChangedAfterModifyIsNotWritten();
    void refusedItemLeavesTheFileAsItWas();
    void missingTriggerFileIsReported();
    void raceButton_data();
    void raceButton();
};

void ColumnEditorsTest::dropDownShowsTheItemsSection()
{
    Server server;
    QVERIFY(server.openOnItem(item(2, 5, 1), kTrigger));

    QDialog *dropDown = server.dropDown();
    QVERIFY(dropDown && dropDown->isVisible());
    QCOMPARE(dropDown->windowTitle(), QStringLiteral("触发号"));
    QCOMPARE(dropDown->size(), QSize(704, 484));
    // No close, minimise or maximise buttons, so the pane's own buttons are the only way out.
    QVERIFY(!(dropDown->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint)));
    QCOMPARE(server.control<QGroupBox>("GroupBox1")->title(), QStringLiteral("当前选择的物品：回城石"));
    auto *spin = server.control<QSpinBox>("RzSpinEdit1");
    QCOMPARE(spin->value(), 5);
    // The 0..255 range matches the AniCount limit stated in Label3.
    QCOMPARE(std::pair(spin->minimum(), spin->maximum()), std::pair(0, 255));
    const QList<std::pair<const char *, QString>> buttons = {
        {"Button3", QStringLiteral("修改")}, {"Button1", QStringLiteral("保存")},
        {"Button2", QStringLiteral("取消")}, {"Button4", QStringLiteral("打开QF文本")}};
    for (const auto &[name, text] : buttons)
        QCOMPARE(server.control<QPushButton>(name)->text(), text);
    // Button1 starts disabled because nothing has been prepared yet.
    QVERIFY(!server.control<QPushButton>("Button1")->isEnabled());
    QCOMPARE(server.control<QLabel>("Label2")->text(), QStringLiteral("错误提示："));
    // The pane shows only section 261, without the file's braces and blank lines, and nothing from
    // the other section.
    QCOMPARE(server.memo(), QStringLiteral("[@StdModeFunc261]\n#IF\nCHECKLEVEL 10"));
    QCOMPARE(server.control<QGroupBox>("GroupBox2")->title(), QStringLiteral("说明"));
    QCOMPARE(server.control<QLabel>("Label3")->text(),
             QStringLiteral("1. Reserved>0时，将自动计算StdModeFuncXX触发号，公式: XX = Reserved * 256 + AniCount\n"
                            "2. Reserved=255时，物品双击不消失，适合做永久传送石类物品\n\n注意: AniCount段为0~255"));
    QCOMPARE(server.control<QLabel>("Label3")->palette().color(QPalette::WindowText), QColor(Qt::red));
    QVERIFY(server.errors.isEmpty());

    // Button4 hands the trigger file to the shell's text-editor verb; RecordingShell records the
    // call rather than launching anything.
    server.click("Button4");
    QCOMPARE(server.shell.calls(), (QList<test::RecordingShell::Call>{
                                       {test::RecordingShell::Verb::TextEditor, server.triggerFile()}}));
    // Button2 closes the pane and leaves the file byte for byte as it was.
    server.click("Button2");
    QVERIFY(!dropDown->isVisible());
    QCOMPARE(readBytes(server.triggerFile()), kTrigger);
}

void ColumnEditorsTest::spinModifySaveWritesTheFileAndPostsTheItem()
{
    Server server;
    QVERIFY(server.openOnItem(item(2, 5, 1), kTrigger));

    // The spin rewrites the header in the pane at once: 1 * 256 + 6 = 262.
    server.control<QSpinBox>("RzSpinEdit1")->setValue(6);
    QCOMPARE(server.memo(), QStringLiteral("[@StdModeFunc262]\n#IF\nCHECKLEVEL 10"));
    QVERIFY(!server.control<QPushButton>("Button1")->isEnabled());
    server.click("Button3");
    QVERIFY(server.control<QPushButton>("Button1")->isEnabled());
    QCOMPARE(readBytes(server.triggerFile()), kTrigger); // "修改" only prepares

    // A pane edited after "修改" is not what was prepared: "保存" waits for the next "修改".
    server.control<QPlainTextEdit>("Memo1")->appendPlainText(QStringLiteral("#ACT"));
    QVERIFY(!server.control<QPushButton>("Button1")->isEnabled());
    server.click("Button3");
    QVERIFY(server.control<QPushButton>("Button1")->isEnabled());

    // Save closes the pane and replaces only the old section with the prepared pane text under its
    // new header. It keeps the comment line and section 300, and posts AniCount 6 to the row.
    server.click("Button1");
    QVERIFY(!server.dropDown()->isVisible());
    QCOMPARE(readBytes(server.triggerFile()),
             gbkCrlf(QStringLiteral(
                 "; 触发\n[@StdModeFunc262]\n#IF\nCHECKLEVEL 10\n#ACT\n\n[@StdModeFunc300]\n#ACT\nGIVE 金条 1\n")));
    QCOMPARE(server.itemValue(QStringLiteral("AniCount")), QStringLiteral("6"));
    QCOMPARE(server.itemValue(QStringLiteral("Reserved")), QStringLiteral("1"));
    // The row edit has been posted, not left open.
    QVERIFY(!server.games.UniStdItems().isEditing());
    QVERIFY(server.prompter.shown().isEmpty() && server.errors.isEmpty());

    // The next opening starts afresh on the stored value.
    server.pressEllipsis(QStringLiteral("AniCount"));
    QCOMPARE(server.control<QSpinBox>("RzSpinEdit1")->value(), 6);
    // The pane is read back from the saved file, so the added #ACT line is there.
    QCOMPARE(server.memo(), QStringLiteral("[@StdModeFunc262]\n#IF\nCHECKLEVEL 10\n#ACT"));
    QVERIFY(!server.control<QPushButton>("Button1")->isEnabled());
}

void ColumnEditorsTest::notOpenedOnOtherItems()
{
    Server server;
    // StdMode 31 opens no editor, and the press changes nothing in the row.
    QVERIFY(server.openOnItem(item(31, 3, 0), kTrigger));
    QVERIFY(!server.dropDown() || !server.dropDown()->isVisible());
    QCOMPARE(server.itemValue(QStringLiteral("AniCount")), QStringLiteral("3"));
}

void ColumnEditorsTest::conflictShownInTheLabel()
{
    Server server;
    QVERIFY(server.openOnItem(item(2, 5, 1), kTrigger));
    server.control<QSpinBox>("RzSpinEdit1")->setValue(44); // 44 + 256 = 300
    server.click("Button3");
    // Button3 stops on an existing section with the target number; the pane stays open and Button1
    // stays disabled.
    QCOMPARE(server.control<QLabel>("Label2")->text(), QStringLiteral("提示：该[@StdModeFunc300]段已存在!"));
    QVERIFY(!server.control<QPushButton>("Button1")->isEnabled());
    QVERIFY(server.dropDown()->isVisible());

    // A new opening shows the label as it starts.
    server.click("Button2");
    server.pressEllipsis(QStringLiteral("AniCount"));
    QCOMPARE(server.control<QLabel>("Label2")->text(), QStringLiteral("错误提示："));
}

void ColumnEditorsTest::unchangedPaneClosesWithoutWriting()
{
    Server server;
    QVERIFY(server.openOnItem(item(2, 5, 1), kTrigger));
    // With spin and pane untouched, Button3 closes the pane instead of enabling Button1, and
    // neither the file nor the row changes.
    server.click("Button3");
    QVERIFY(!server.dropDown()->isVisible());
    QCOMPARE(readBytes(server.triggerFile()), kTrigger);
    QVERIFY(!server.games.UniStdItems().isEditing());
}

void ColumnEditorsTest::fileChangedAfterModifyIsNotWritten()
{
    Server server;
    QVERIFY(server.openOnItem(item(2, 5, 1), kTrigger));
    server.control<QSpinBox>("RzSpinEdit1")->setValue(6);
    server.click("Button3");
    // An outside edit made between the prepare and save steps.
    const QByteArray edited = kTrigger + gbkCrlf(QStringLiteral("; 记事本里加的\n"));
    QVERIFY(writeBytes(server.triggerFile(), edited));
    server.click("Button1");

    // Save notices the file no longer matches what was prepared and shows one prompt. It writes
    // neither the file nor the row, and disables Button1 so a fresh Button3 is needed.
    QCOMPARE(server.prompter.shown().size(), 1);
    QVERIFY(server.dropDown()->isVisible());
    QVERIFY(!server.control<QPushButton>("Button1")->isEnabled());
    QCOMPARE(readBytes(server.triggerFile()), edited);
    QCOMPARE(server.itemValue(QStringLiteral("AniCount")), QStringLiteral("5"));
}

// The file and the row are one run: a row the database refuses leaves the file as it was.
void ColumnEditorsTest::refusedItemLeavesTheFileAsItWas()
{
    Server server;
    // The SQL trigger aborts every UPDATE on item, so posting the row fails.
    QVERIFY(server.openOnItem(
        item(2, 5, 1), kTrigger,
        QStringLiteral("CREATE TRIGGER lock BEFORE UPDATE ON item BEGIN SELECT RAISE(ABORT, 'locked'); END;")));
    server.control<QSpinBox>("RzSpinEdit1")->setValue(6);
    server.click("Button3");
    server.click("Button1");

    QCOMPARE(readBytes(server.triggerFile()), kTrigger);
    QCOMPARE(server.itemValue(QStringLiteral("AniCount")), QStringLiteral("5"));
    QVERIFY(!server.games.UniStdItems().isEditing());
    QVERIFY(server.dropDown()->isVisible());
    // The single prompt carries the database's message and ends with the line saying the script
    // file was left unchanged.
    QCOMPARE(server.prompter.shown().size(), 1);
    const QString message = server.prompter.texts().value(0);
    QVERIFY2(message.contains(QStringLiteral("locked")) && message.endsWith(QStringLiteral("QF文本未作修改。")),
             qPrintable(message));
}

void ColumnEditorsTest::missingTriggerFileIsReported()
{
    Server server;
    // With no file the pane still shows the header for 0 * 256 + 5 = 5, and the failed read counts
    // as one error.
    QVERIFY(server.openOnItem(item(2, 5, 0), QByteArray()));
    QCOMPARE(server.memo(), QStringLiteral("[@StdModeFunc5]"));
    QCOMPARE(server.errors.size(), 1);

    // A missing file is reported through the prompter with its native path and never reaches the
    // shell.
    server.click("Button4");
    QCOMPARE(server.prompter.texts(),
             QStringList{QDir::toNativeSeparators(server.triggerFile()) + QStringLiteral("\r\n文件不存在，打开失败！")});
    QCOMPARE(server.prompter.shown().value(0).caption, QStringLiteral("打开错误"));
    QVERIFY(server.shell.calls().isEmpty());

    server.control<QPlainTextEdit>("Memo1")->setPlainText(QStringLiteral("[@StdModeFunc5]\nGIVE 金条 1"));
    // Preparing against the missing file reports a second error, keeps Button1 disabled and
    // creates no file.
    server.click("Button3");
    QCOMPARE(server.errors.size(), 2);
    QVERIFY(!server.control<QPushButton>("Button1")->isEnabled());
    QVERIFY(!QFileInfo::exists(server.triggerFile()));
}

void ColumnEditorsTest::raceButton_data()
{
    // race is the monster's Race and exists writes the config file first. answer is the queued
    // reply, questions the expected prompt count, and opened whether the file reaches the shell.
    QTest::addColumn<int>("race");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("opened");
    const QString name = QStringLiteral("战士分身");
    // Races 59 and 62 are outside the pair 60 and 61, so the press asks nothing and makes no
    // folder.
    QTest::newRow("59 nothing") << 59 << name << false << true << 0 << false;
    QTest::newRow("62 nothing") << 62 << name << false << true << 0 << false;
    QTest::newRow("60 created after Yes") << 60 << name << false << true << 1 << true;
    QTest::newRow("61 No leaves the folder only") << 61 << name << false << false << 1 << false;
    QTest::newRow("60 existing file opened") << 60 << name << true << true << 0 << true;
    // A name with a path separator is reported as one error with no question, though the folder
    // for race 60 is still made.
    QTest::newRow("name leading out reported") << 60 << QStringLiteral("../外面") << false << true << 0 << false;
}

void ColumnEditorsTest::raceButton()
{
    QFETCH(int, race);
    QFETCH(QString, name);
    QFETCH(bool, exists);
    QFETCH(bool, answer);
    QFETCH(int, questions);
    QFETCH(bool, opened);

    Server server;
    QVERIFY(server.open(GameTable::Monster, {{{QStringLiteral("ClassID"), QStringLiteral("200000")},
                                              {QStringLiteral("Name"), name},
                                              {QStringLiteral("Race"), QString::number(race)}}}));
    const QString folder = ServerLayout(server.setup.Path).monUseItemsFolder();
    const QString file = folder + u'/' + name + QStringLiteral(".txt");
    if (exists)
        QVERIFY(writeBytes(file, "[INFO]"));
    // The reply is queued in advance so the question returns at once.
    server.prompter.queueAnswers({answer});
    server.pressEllipsis(QStringLiteral("Race"));

    QCOMPARE(server.prompter.shown().size(), questions);
    if (questions)
        QCOMPARE(server.prompter.shown().value(0).caption, QStringLiteral("人型怪配置创建"));
    // The folder is made for races 60 and 61 whatever the answer is.
    QCOMPARE(QFileInfo::exists(folder), race == 60 || race == 61);
    // With no earlier file, the content is humanoidTemplateBytes after a Yes; otherwise readBytes
    // reports the absent file with its <missing> marker.
    QCOMPARE(readBytes(file), exists ? QByteArray("[INFO]") : opened ? humanoidTemplateBytes() : QByteArray("<missing>"));
    QCOMPARE(server.shell.calls().size(), opened ? 1 : 0);
    QCOMPARE(server.errors.size(), name.contains(u'/') ? 1 : 0);
    // The race button leaves no dialog child on the tab.
    QVERIFY(!server.tab->findChild<QDialog *>());
    // The button never changes the stored Race.
    QCOMPARE(test::selectAll(server.database, QStringLiteral("SELECT Race FROM monster")).value(0).value(0),
             QString::number(race));
}

QTEST_MAIN(ColumnEditorsTest)
#include "tst_columneditors.moc"
