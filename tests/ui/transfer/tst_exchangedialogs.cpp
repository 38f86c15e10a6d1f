/*
 * Drives the export and import dialogs with Qt Test against a real game database built in a
 * temporary folder. Before each test, init() builds a fresh Env. Env writes fixture rows, writes
 * and loads default settings, opens the database, places the item, monster and skill tabs in a tab
 * widget, and builds both dialogs over one shared context. Tests find controls by object name
 * through Env::on, ex and im, then act on them with clicks, key events or setText. They check the
 * setup fields, the settings file, the files written to an export folder, the rows read back from
 * the database file, the recorded shell calls and the texts the scripted prompter received. Hooks
 * on the watching prompter run when a message is shown, so a test can look at dialog state at that
 * moment.
 */
#include "db/gamedatabase.h"
#include "suits/suitrecords.h"
#include "db/rowset.h"
#include "transfer/exportdialog.h"
#include "transfer/importdialog.h"
#include "fixtures/gamedatabase.h"
#include "main/appcontext.h"
#include "main/directoryedit.h"
#include "platform/clock.h"
#include "platform/errorlog.h"
#include "platform/settingsstore.h"
#include "platform/setup.h"
#include "support/filebytes.h"
#include "support/progressseen.h"
#include "support/recordingshell.h"
#include "support/scriptedprompter.h"
#include "support/watchingprompter.h"
#include "grid/datagrid.h"
#include "tables/tabletab.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace selvin;
using namespace Qt::StringLiterals;
using selvin::test::gbk;
using selvin::test::readBytes;
using Verb = selvin::test::RecordingShell::Verb;

namespace {

// Builds a fixture row with ClassID and Name columns for the item and monster tables; the skill
// row uses SkillName, so the constructor writes that one out in full.
test::RowValues row(const QString &id, const QString &name)
{
    return {{u"ClassID"_s, id}, {u"Name"_s, name}};
}

// A server with two items, a monster and a skill, the three table tabs over it, and both dialogs.
struct Env {
    // Declared first because members are initialised in declaration order, and root, settingsFile
    // and the error log path are computed from this folder.
    QTemporaryDir dir;
    QString root = dir.filePath(u"Mirserver"_s);
    QString settingsFile = dir.filePath(u"settings.ini"_s);
    // Path of the database file returned by makeServerRoot; tests query it directly with selectAll
    // to see what really reached the table.
    QString file;
    // Tests compare the raw bytes of settingsFile before and after an action to prove nothing was
    // written.
    SettingsStore store{settingsFile};
    TSetup setup;
    TSuite suite;
    GameDatabase database;
    // Records every message text; the context never sees it directly, only through the watcher
    // below.
    test::ScriptedPrompter prompter;
    // Handed to the context instead of the prompter, so each message passes its onMessage hook,
    // where tests inspect dialogs mid-run.
    test::WatchingPrompter watcher{prompter};
    // Records open requests so exportAfterActions can compare verb and path.
    test::RecordingShell shell;
    // A fixed clock keeps any time the code reads the same on every run.
    FixedClock clock{QDateTime(QDate(2026, 12, 13), QTime(5, 0))};
    ErrorLog log{dir.filePath(u"errors.log"_s)};
    // Built after every member it refers to, which the declaration order above guarantees.
    ui::AppContext context{store, setup, suite, database, watcher, shell, clock, log, false, {}};
    // Filled by reportError; exportAfterActions expects one entry after a failed write and none
    // otherwise.
    QStringList errors;
    QTabWidget pages;
    // Indexed by size_t(GameTable); the tabs are parented to pages, which deletes them.
    std::array<ui::TableTab *, 3> tabs{};
    // The dialogs are declared after pages and tabs, so they are destroyed before the tabs they
    // were given.
    std::unique_ptr<ui::ExportDialog> exporter;
    std::unique_ptr<ui::ImportDialog> importer;

    Env()
    {
        // Empty messages are dropped, so only real reports are counted in errors.
        context.reportError = [this](const QString &message) {
            if (!message.isEmpty())
                errors << message;
        };
        file = test::makeServerRoot(root);
        // A refused fixture row aborts the whole run with qFatal, since every test depends on
        // these four rows.
        if (!test::insertRows(file, u"item"_s, {row(u"1"_s, u"木剑"_s), row(u"2"_s, u"屠龙"_s)})
            || !test::insertRows(file, u"monster"_s, {row(u"200000"_s, u"骷髅"_s)})
            || !test::insertRows(file, u"skill"_s, {{{u"ClassID"_s, u"100000"_s}, {u"SkillName"_s, u"火球术"_s}}}))
            qFatal("fixture rows refused");
        // Defaults are written and then loaded into setup; tests change setup fields afterwards
        // and before showing a dialog.
        WriteDefaultSettings(store);
        LoadSettings(store, setup);
        if (database.OpenDatabase(root, setup, store, {}) != GameDatabase::OpenResult::Opened)
            qFatal("database did not open");
        // Tabs are added in enum order, so the page index equals int(table) only while Item,
        // Monster and Skill are 0, 1 and 2. The importer callback below and the tabs array both
        // rely on that.
        for (GameTable table : {GameTable::Item, GameTable::Monster, GameTable::Skill}) {
            tabs[size_t(table)] = new ui::TableTab(context, table, &pages);
            pages.addTab(tabs[size_t(table)], tableName(table));
        }
        exporter = std::make_unique<ui::ExportDialog>(context, tabs);
        // Only the importer gets a callback; it moves the main pages to the chosen table.
        importer = std::make_unique<ui::ImportDialog>(context, tabs, [this](GameTable table) {
            pages.setCurrentIndex(int(table));
        });
    }

    // findChild searches all descendants by object name; a missing control stops the run with its
    // name instead of crashing on a null pointer later.
    template<typename T> T *on(QWidget *dialog, const QString &name) const
    {
        T *widget = dialog->findChild<T *>(name);
        if (!widget)
            qFatal("no control %s", qPrintable(name));
        return widget;
    }
    template<typename T> T *ex(const QString &name) const { return on<T>(exporter.get(), name); }
    template<typename T> T *im(const QString &name) const { return on<T>(importer.get(), name); }
    // Two levels that do not exist yet, so a successful export has to create them.
    QString exportFolder() const { return dir.filePath(u"导出/新建"_s); }
    // A missing key reads as "?" and a missing number as -1, so an absent value cannot be mistaken
    // for an empty one or for zero.
    QString stored(const QString &name) const { return store.RegReadString(settingsKey(), name, {}).value_or(u"?"_s); }
    qint32 storedNumber(const QString &name) const { return store.RegReadInteger(settingsKey(), name, -1).value_or(-1); }
};

// Titles are sorted so the comparison does not depend on child order; the expected lists are
// written in that sorted order.
QStringList groupTitles(QWidget *dialog)
{
    QStringList titles;
    for (QGroupBox *box : dialog->findChildren<QGroupBox *>())
        titles << box->title();
    titles.sort();
    return titles;
}

// Any widget that is neither a button nor a label yields an empty string, so a wrong control type
// fails the comparison.
QString textOf(QWidget *widget)
{
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return button->text();
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    return {};
}

} // namespace

// Each slot tests one behaviour of the two dialogs on a fresh Env; the _data slots feed rows to
// their namesake.
class ExchangeDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void controlsCarryTheirCaptions_data();
    void controlsCarryTheirCaptions();
    void exportShowFillsFromSetupAndStoresNothing();
    void exportHeadAndTailFollowTheAddMode_data();
    void exportHeadAndTailFollowTheAddMode();
    void exportOptionsAreStoredAsTheyChange();
    void exportRunsWithTheDialogsChoices();
    void exportAfterActions_data();
    void exportAfterActions();
    void exportOfEverythingShowsTheSearchAgain();
    void exportShowsItsProgress();
    void importStartFollowsTheText_data();
    void importStartFollowsTheText();
    void importCtrlASelectsAll();
    void importTableRadiosSwitchTheTab();
    void importAddsRowsAndCannotCloseMeanwhile();
    void importRefusesEscapeWithAWordAndDropsClicks();
    void importShowsAReportItCannotWrite();
    void importOfABigPasteAddsEveryRow();

private:
    // Replaced by init before every test function and every data row, so no clicks or settings
    // carry over between them.
    std::unique_ptr<Env> mEnv;
};

void ExchangeDialogsTest::init()
{
    mEnv = std::make_unique<Env>();
}

void ExchangeDialogsTest::controlsCarryTheirCaptions_data()
{
    // Object names and expected captions alternate in the list: name at even positions, text right
    // after.
    QTest::addColumn<bool>("exportDialog");
    QTest::addColumn<QStringList>("namesAndTexts");
    QTest::addColumn<QStringList>("groups");
    QTest::newRow("export") << true
                            << QStringList{u"RadioButton1"_s, u"不附加"_s, u"RadioButton2"_s, u"数据首附加"_s,
                                           u"RadioButton3"_s, u"数据尾附加"_s, u"RadioButton4"_s, u"数据首尾附加"_s,
                                           u"Button1"_s, u"清空"_s, u"Button2"_s, u"清空"_s,
                                           u"RadioButton5"_s, u"当前数据"_s, u"RadioButton6"_s, u"名字"_s,
                                           u"RadioButton7"_s, u"全部"_s, u"RadioButton8"_s, u"Text"_s,
                                           u"RadioButton9"_s, u"CSV"_s, u"DataType1"_s, u"SQLite"_s,
                                           u"DataType2"_s, u"DBC"_s, u"RadioButton10"_s, u"物品数据库"_s,
                                           u"RadioButton11"_s, u"怪物数据库"_s, u"RadioButton12"_s, u"技能数据库"_s,
                                           u"CheckBox1"_s, u"导出后关闭窗口"_s, u"CheckBox2"_s, u"导出后打开"_s,
                                           u"Button3"_s, u"开始导出"_s}
                            << QStringList{u"导出"_s, u"导出数据"_s, u"导出目录（留空则保存至程序同目录下）"_s,
                                           u"导出类型"_s, u"导出选项"_s, u"文本数据类型"_s, u"附加数据"_s, u"预留"_s};
    QTest::newRow("import") << false
                            << QStringList{u"CheckBox1"_s, u"导入前清空"_s, u"RadioButton1"_s, u"物品数据库"_s,
                                           u"RadioButton2"_s, u"怪物数据库"_s, u"RadioButton3"_s, u"技能数据库"_s,
                                           u"RadioButton4"_s, u"SQLite"_s, u"RadioButton5"_s, u"DBC"_s,
                                           u"Button1"_s, u"开始导入"_s}
                            << QStringList{u"导入数据库"_s, u"导入数据类型"_s, u"设置"_s};
}

void ExchangeDialogsTest::controlsCarryTheirCaptions()
{
    QFETCH(bool, exportDialog);
    QFETCH(QStringList, namesAndTexts);
    QFETCH(QStringList, groups);
    Env &env = *mEnv;
    // The cast gives both branches of the conditional one type, QDialog.
    QDialog *dialog = exportDialog ? static_cast<QDialog *>(env.exporter.get()) : env.importer.get();
    QCOMPARE(dialog->objectName(), exportDialog ? u"TForm2"_s : u"TForm3"_s);
    QCOMPARE(dialog->windowTitle(), exportDialog ? u"导出数据"_s : u"导入"_s);
    // Steps two at a time over the name and caption pairs; on() aborts if a name is not found.
    for (qsizetype i = 0; i < namesAndTexts.size(); i += 2)
        QCOMPARE(textOf(env.on<QWidget>(dialog, namesAndTexts[i])), namesAndTexts[i + 1]);
    QCOMPARE(groupTitles(dialog), groups);
    dialog->show();
    // Size limits and modality are checked after the window is really exposed, not just
    // constructed.
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // The export dialog has a fixed size and blocks; the import window neither.
    QCOMPARE(dialog->minimumSize() == dialog->maximumSize(), exportDialog);
    QCOMPARE(dialog->isModal(), exportDialog);
    if (exportDialog) {
        // Design-time choices; the head and tail boxes sit after their labels.
        QVERIFY(env.ex<QRadioButton>(u"DataType1"_s)->isChecked());
        QVERIFY(env.ex<QRadioButton>(u"RadioButton10"_s)->isChecked());
        QCOMPARE(env.ex<ui::DirectoryEdit>(u"JvDirectoryEdit1"_s)->text(), QString());
        QCOMPARE(env.ex<ui::DirectoryEdit>(u"JvDirectoryEdit1"_s)->lineEdit()->placeholderText(), u"留空则保存至程序同目录下"_s);
        // The caption is found through its buddy, which proves the label is tied to the box and
        // not merely near it.
        for (const auto &[edit, label] : {std::pair{u"Edit1"_s, u"数据首："_s}, std::pair{u"Edit2"_s, u"数据尾："_s}}) {
            QLabel *caption = nullptr;
            for (QLabel *l : dialog->findChildren<QLabel *>())
                if (l->buddy() == env.ex<QLineEdit>(edit))
                    caption = l;
            QVERIFY(caption);
            QCOMPARE(caption->text(), label);
        }
    } else {
        QVERIFY(env.im<QRadioButton>(u"RadioButton4"_s)->isChecked());
        auto *memo = env.im<QPlainTextEdit>(u"Memo1"_s);
        QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
        QVERIFY(memo->horizontalScrollBar()->isVisible());
        QVERIFY(memo->verticalScrollBar()->isVisible());
        QVERIFY(env.im<QProgressBar>(u"ProgressBar1"_s)->isVisible());
    }
}

// The stored values come in at every showing, and the filling itself writes nothing back.
void ExchangeDialogsTest::exportShowFillsFromSetupAndStoresNothing()
{
    Env &env = *mEnv;
    // Each value maps to a control by offset. AddMode 2 checks RadioButton3 (mode plus 1), OutMode
    // 1 checks RadioButton6 (5 plus mode), and OutType 1 checks RadioButton9 (8 plus type).
    env.setup.AddMode = 2;
    env.setup.AddStart = u"give "_s;
    env.setup.Addend = u" 1"_s;
    env.setup.OutMode = 1;
    env.setup.OutType = 1;
    env.setup.OutClose = true;
    env.setup.OutOpenFile = true;
    // Snapshot taken before show, so any write caused by filling the dialog shows up as a byte
    // difference.
    const QByteArray before = readBytes(env.settingsFile);
    env.exporter->show();
    QVERIFY(env.ex<QRadioButton>(u"RadioButton3"_s)->isChecked());
    QCOMPARE(env.ex<QLineEdit>(u"Edit1"_s)->text(), u"give "_s);
    QCOMPARE(env.ex<QLineEdit>(u"Edit2"_s)->text(), u" 1"_s);
    QVERIFY(env.ex<QRadioButton>(u"RadioButton6"_s)->isChecked());
    QVERIFY(env.ex<QRadioButton>(u"RadioButton9"_s)->isChecked());
    QVERIFY(env.ex<QCheckBox>(u"CheckBox1"_s)->isChecked());
    QVERIFY(env.ex<QCheckBox>(u"CheckBox2"_s)->isChecked());
    QCOMPARE(readBytes(env.settingsFile), before);

    // The two check boxes are initial states only: a tick is neither stored nor kept.
    env.ex<QCheckBox>(u"CheckBox1"_s)->click();
    // Both boxes are unticked here, yet after hide and show they are ticked again from setup, and
    // the file is unchanged.
    env.ex<QCheckBox>(u"CheckBox2"_s)->click();
    env.exporter->hide();
    env.exporter->show();
    QVERIFY(env.ex<QCheckBox>(u"CheckBox1"_s)->isChecked());
    QVERIFY(env.ex<QCheckBox>(u"CheckBox2"_s)->isChecked());
    QCOMPARE(readBytes(env.settingsFile), before);
}

void ExchangeDialogsTest::exportHeadAndTailFollowTheAddMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("head");
    QTest::addColumn<bool>("tail");
    // Row names give AddMode and which of the head and tail boxes should be enabled.
    QTest::newRow("0 neither") << 0 << false << false;
    QTest::newRow("1 head") << 1 << true << false;
    QTest::newRow("2 tail") << 2 << false << true;
    QTest::newRow("3 both") << 3 << true << true;
}

// As shown and as clicked: each box with its "清空".
void ExchangeDialogsTest::exportHeadAndTailFollowTheAddMode()
{
    QFETCH(int, mode);
    QFETCH(bool, head);
    QFETCH(bool, tail);
    Env &env = *mEnv;
    auto check = [&] {
        QCOMPARE(env.ex<QLineEdit>(u"Edit1"_s)->isEnabled(), head);
        QCOMPARE(env.ex<QPushButton>(u"Button1"_s)->isEnabled(), head);
        QCOMPARE(env.ex<QLineEdit>(u"Edit2"_s)->isEnabled(), tail);
        QCOMPARE(env.ex<QPushButton>(u"Button2"_s)->isEnabled(), tail);
    };
    env.setup.AddMode = mode;
    env.exporter->show();
    check();
    // First clicks another mode so the next click is a real change. Mode 3 goes to RadioButton1
    // and the rest to RadioButton4; for mode 1 that means RadioButton4, then RadioButton2. The
    // enabling is then checked as set by the click, not just by show.
    env.ex<QRadioButton>(u"RadioButton%1"_s.arg(mode == 3 ? 1 : 4))->click();
    env.ex<QRadioButton>(u"RadioButton%1"_s.arg(mode + 1))->click();
    check();
}

void ExchangeDialogsTest::exportOptionsAreStoredAsTheyChange()
{
    Env &env = *mEnv;
    env.exporter->show();
    // RadioButton4 gives AddMode 3, RadioButton7 gives OutMode 2, and RadioButton9 gives OutType
    // 1, as the comparisons below expect.
    env.ex<QRadioButton>(u"RadioButton4"_s)->click();
    env.ex<QRadioButton>(u"RadioButton7"_s)->click();
    env.ex<QRadioButton>(u"RadioButton9"_s)->click();
    env.ex<QLineEdit>(u"Edit1"_s)->setText(u"给 "_s);
    env.ex<QLineEdit>(u"Edit2"_s)->clear();
    // Typed key by key, so the stored value is the result of successive edits, ending in " 1".
    QTest::keyClicks(env.ex<QLineEdit>(u"Edit2"_s), u" 1"_s);
    QCOMPARE(env.setup.AddMode, 3);
    QCOMPARE(env.setup.OutMode, 2);
    QCOMPARE(env.setup.OutType, 1);
    QCOMPARE(env.setup.AddStart, u"给 "_s);
    QCOMPARE(env.setup.Addend, u" 1"_s);
    QCOMPARE(env.storedNumber(u"AddMode"_s), 3);
    QCOMPARE(env.storedNumber(u"OutMode"_s), 2);
    QCOMPARE(env.storedNumber(u"OutType"_s), 1);
    QCOMPARE(env.stored(u"AddStart"_s), u"给 "_s);
    QCOMPARE(env.stored(u"Addend"_s), u" 1"_s);

    // "清空" empties its box, and the empty text is stored.
    env.ex<QPushButton>(u"Button1"_s)->click();
    QCOMPARE(env.ex<QLineEdit>(u"Edit1"_s)->text(), QString());
    QCOMPARE(env.setup.AddStart, QString());
    QCOMPARE(env.stored(u"AddStart"_s), QString());
    // Clearing the head box leaves the stored tail text alone.
    QCOMPARE(env.stored(u"Addend"_s), u" 1"_s);
}

// Every choice of the dialog reaches the file: table, names only, head and tail, type, folder.
void ExchangeDialogsTest::exportRunsWithTheDialogsChoices()
{
    Env &env = *mEnv;
    env.exporter->show();
    // Head and tail mode with names only writes 物品_名字.TXT: each name wrapped in the head and tail
    // texts, lines joined by CRLF with none after the last, GBK encoded.
    env.ex<ui::DirectoryEdit>(u"JvDirectoryEdit1"_s)->setText(env.exportFolder());
    env.ex<QRadioButton>(u"RadioButton4"_s)->click();
    env.ex<QLineEdit>(u"Edit1"_s)->setText(u"give "_s);
    env.ex<QLineEdit>(u"Edit2"_s)->setText(u" 1"_s);
    env.ex<QRadioButton>(u"RadioButton6"_s)->click();
    env.ex<QPushButton>(u"Button3"_s)->click();
    QCOMPARE(env.prompter.texts(), QStringList{u"导出完成!"_s});
    QCOMPARE(readBytes(env.exportFolder() + u"/物品_名字.TXT"_s), gbk(u"give 木剑 1\r\ngive 屠龙 1"_s));

    // The monster table in "DBC" lines of type "CSV": 28 fields, each followed by a comma.
    env.prompter.clear();
    // The table is chosen from code here; RadioButton5, RadioButton9 and DataType2 then choose
    // current data, CSV and DBC.
    env.exporter->chooseTable(GameTable::Monster);
    env.ex<QRadioButton>(u"RadioButton5"_s)->click();
    env.ex<QRadioButton>(u"RadioButton9"_s)->click();
    env.ex<QRadioButton>(u"DataType2"_s)->click();
    env.ex<QPushButton>(u"Button3"_s)->click();
    QCOMPARE(env.prompter.texts(), QStringList{u"导出完成!"_s});
    const QByteArray line = readBytes(env.exportFolder() + u"/怪物.CSV"_s);
    // The line's content is printed when the check fails.
    QVERIFY2(line.startsWith(gbk(u"骷髅,"_s)) && line.endsWith(',') && line.count(',') == 28, line.constData());
}

void ExchangeDialogsTest::exportAfterActions_data()
{
    QTest::addColumn<int>("outType");
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("close");
    QTest::addColumn<bool>("failing");
    QTest::newRow("text, open and close") << 0 << true << true << false;
    QTest::newRow("csv, open") << 1 << true << false << false;
    QTest::newRow("neither") << 0 << false << false << false;
    QTest::newRow("failed write stays open") << 0 << true << true << true;
}

void ExchangeDialogsTest::exportAfterActions()
{
    QFETCH(int, outType);
    QFETCH(bool, open);
    QFETCH(bool, close);
    QFETCH(bool, failing);
    Env &env = *mEnv;
    // A file where the folder should be: the folder cannot be made.
    const QString folder = failing ? env.dir.filePath(u"占位"_s) : env.exportFolder();
    if (failing)
        QVERIFY(test::writeBytes(folder, "x"));
    env.setup.OutType = outType;
    env.setup.OutOpenFile = open;
    env.setup.OutClose = close;
    env.exporter->show();
    env.ex<ui::DirectoryEdit>(u"JvDirectoryEdit1"_s)->setText(folder);
    env.ex<QPushButton>(u"Button3"_s)->click();

    // The shell is expected to get the path with native separators: CSV files go to the System
    // verb, text files to TextEditor.
    const QString path = QDir::toNativeSeparators(folder + (outType == 1 ? u"/物品.CSV"_s : u"/物品.TXT"_s));
    QList<test::RecordingShell::Call> opened;
    if (open && !failing)
        opened << test::RecordingShell::Call{outType == 1 ? Verb::System : Verb::TextEditor, path};
    QCOMPARE(env.shell.calls(), opened);
    // The dialog stays open when closing was not asked for, and also when the write failed even if
    // it was.
    QCOMPARE(env.exporter->isVisible(), !close || failing);
    // Exactly one message either way: the completion text, or one starting with "Error:".
    QCOMPARE(env.prompter.texts().size(), 1);
    QCOMPARE(env.prompter.texts().first().startsWith(u"Error:"_s), failing);
    QCOMPARE(env.errors.size(), failing ? 1 : 0);
}

// "全部" writes the rows the search text hides, and the grid shows that search text again.
void ExchangeDialogsTest::exportOfEverythingShowsTheSearchAgain()
{
    Env &env = *mEnv;
    ui::DataGrid *grid = env.tabs[0]->grid();
    grid->searchBox()->setFocus();
    // The search text filters the grid down to one of the two item rows.
    QTest::keyClicks(grid->searchBox(), u"2"_s); // ClassID 2
    QCOMPARE(env.tabs[0]->rows().recordCount(), 1);
    env.setup.OutMode = 2;
    env.exporter->show();
    env.ex<ui::DirectoryEdit>(u"JvDirectoryEdit1"_s)->setText(env.exportFolder());
    env.ex<QPushButton>(u"Button3"_s)->click();
    // One CRLF means two lines, since lines are joined without a trailing break; both rows were
    // written despite the filter.
    QCOMPARE(readBytes(env.exportFolder() + u"/物品.TXT"_s).count("\r\n"), 1);
    // After the export the filter is back in the box and still hides one row.
    QCOMPARE(grid->searchText(), u"2"_s);
    QCOMPARE(env.tabs[0]->rows().recordCount(), 1);
}

void ExchangeDialogsTest::exportShowsItsProgress()
{
    Env &env = *mEnv;
    // Created before the click so it watches for the whole run; its labels are compared
    // afterwards.
    test::ProgressSeen seen;
    env.exporter->show();
    env.ex<ui::DirectoryEdit>(u"JvDirectoryEdit1"_s)->setText(env.exportFolder());
    // Starts true, so the final check also fails if the hook never ran.
    bool progressAtMessage = true;
    env.watcher.onMessage = [&](const QString &) {
        progressAtMessage = env.exporter->findChild<QProgressDialog *>(u"RunProgress"_s) != nullptr;
    };
    env.ex<QPushButton>(u"Button3"_s)->click();
    QCOMPARE(seen.labels, QStringList{u"正在导出…"_s});
    QCOMPARE(env.prompter.texts(), QStringList{u"导出完成!"_s});
    QVERIFY(!progressAtMessage); // closed before the message shows
}

void ExchangeDialogsTest::importStartFollowsTheText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("empty") << QString() << false;
    // Spaces, tabs, line breaks and a control character count as no content.
    QTest::newRow("blanks and control characters") << u" \t\r\n\x01 "_s << false;
    QTest::newRow("a value") << u"\n item;木剑\n"_s << true;
}

void ExchangeDialogsTest::importStartFollowsTheText()
{
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    Env &env = *mEnv;
    env.importer->show();
    auto *start = env.im<QPushButton>(u"Button1"_s);
    // On show the memo is empty, so start is disabled before any text is set.
    QVERIFY(!start->isEnabled());
    env.im<QPlainTextEdit>(u"Memo1"_s)->setPlainText(text);
    QCOMPARE(start->isEnabled(), enabled);
    // Switching the data type to DBC leaves the enabled state as the text decided.
    env.im<QRadioButton>(u"RadioButton5"_s)->click();
    QCOMPARE(start->isEnabled(), enabled);
}

void ExchangeDialogsTest::importCtrlASelectsAll()
{
    Env &env = *mEnv;
    env.importer->show();
    QVERIFY(QTest::qWaitForWindowExposed(env.importer.get()));
    auto *memo = env.im<QPlainTextEdit>(u"Memo1"_s);
    memo->setPlainText(u"item;木剑\nitem;屠龙"_s);
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    // QTextCursor::selectedText returns line breaks as U+2029, so the full two-line text shows up
    // that way.
    QCOMPARE(memo->textCursor().selectedText(), u"item;木剑\u2029item;屠龙"_s);
}

void ExchangeDialogsTest::importTableRadiosSwitchTheTab()
{
    Env &env = *mEnv;
    env.importer->show();
    // RadioButton3 picks the skill table, which the callback maps to page 2.
    env.im<QRadioButton>(u"RadioButton3"_s)->click();
    QCOMPARE(env.pages.currentIndex(), 2);
    QCOMPARE(env.importer->chosenTable(), GameTable::Skill);
    env.im<QRadioButton>(u"RadioButton2"_s)->click();
    QCOMPARE(env.pages.currentIndex(), 1);
    // Choosing for the main window does not move it.
    env.importer->chooseTable(GameTable::Item);
    QCOMPARE(env.pages.currentIndex(), 1);
}

// The rows land in the chosen table and its grid; while the run lasts the window stays and no
// second run can start.
void ExchangeDialogsTest::importAddsRowsAndCannotCloseMeanwhile()
{
    Env &env = *mEnv;
    env.importer->show();
    QVERIFY(QTest::qWaitForWindowExposed(env.importer.get()));
    // Three lines, one blank: the bar counts all three, but only two rows are added. They get
    // ClassIDs 3 and 4 after the fixture's 2, and ClassName Item_ plus that id.
    env.im<QPlainTextEdit>(u"Memo1"_s)->setPlainText(u"item;新剑\r\n\r\nitem;新盾"_s);
    bool checked = false;
    // The guard keeps the checks to the first message shown during the run; close and reject must
    // both leave the window up while running.
    env.watcher.onMessage = [&](const QString &) {
        if (checked)
            return;
        checked = true;
        QVERIFY(env.importer->running());
        QVERIFY(!env.im<QPushButton>(u"Button1"_s)->isEnabled());
        env.importer->close();
        env.importer->reject();
        QVERIFY(env.importer->isVisible());
    };
    env.im<QPushButton>(u"Button1"_s)->click();
    // Proves the hook ran, and so that the checks inside it were made.
    QVERIFY(checked);
    QCOMPARE(env.prompter.texts(), QStringList{u"导入完成！"_s});
    QCOMPARE(test::selectAll(env.file, u"select ClassID, ClassName, Name from item order by ClassID"_s),
             (QList<QStringList>{{u"1"_s, QString(), u"木剑"_s}, {u"2"_s, QString(), u"屠龙"_s},
                                 {u"3"_s, u"Item_3"_s, u"新剑"_s}, {u"4"_s, u"Item_4"_s, u"新盾"_s}}));
    QCOMPARE(env.tabs[0]->rows().recordCount(), 4);
    auto *bar = env.im<QProgressBar>(u"ProgressBar1"_s);
    QCOMPARE(bar->maximum(), 3);
    QCOMPARE(bar->value(), 3);
    QVERIFY(!env.importer->running());
    QVERIFY(env.im<QPushButton>(u"Button1"_s)->isEnabled());
    // Once the run is over close succeeds and the window hides.
    QVERIFY(env.importer->close());
    QVERIFY(!env.importer->isVisible());
}

// Escape while the rows go in does not stop the import and does not close the window once it
// is over: the window says why at once. A click meanwhile is dropped, not done afterwards.
void ExchangeDialogsTest::importRefusesEscapeWithAWordAndDropsClicks()
{
    Env &env = *mEnv;
    env.importer->show();
    QVERIFY(QTest::qWaitForWindowExposed(env.importer.get()));
    auto *text = env.im<QPlainTextEdit>(u"Memo1"_s);
    text->setPlainText(u"item;新剑"_s);
    auto *emptyFirst = env.im<QCheckBox>(u"CheckBox1"_s);
    QString said;
    env.watcher.onMessage = [&](const QString &) {
        if (auto *note = env.importer->findChild<QLabel *>(u"BusyNote"_s); note && note->isVisible())
            said = note->text();
    };
    // Typed and clicked as the import starts; they reach the window while it paints.
    QCoreApplication::postEvent(text, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    const QPoint box = emptyFirst->rect().center();
    QCoreApplication::postEvent(emptyFirst, new QMouseEvent(QEvent::MouseButtonPress, box, emptyFirst->mapToGlobal(box),
                                                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(emptyFirst, new QMouseEvent(QEvent::MouseButtonRelease, box, emptyFirst->mapToGlobal(box),
                                                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    env.im<QPushButton>(u"Button1"_s)->click();
    // Delivers anything still queued after the click returns, so a click that was kept rather than
    // dropped would show in the checkbox state.
    QCoreApplication::processEvents();
    QCOMPARE(said, u"正在导入，导入完成前不能停止或关闭"_s);
    QCOMPARE(env.prompter.texts(), QStringList{u"导入完成！"_s});
    QCOMPARE(test::selectAll(env.file, u"select Name from item where ClassID=3"_s), QList<QStringList>{{u"新剑"_s}});
    QVERIFY(env.importer->isVisible());
    // The note is hidden again once the import is over.
    QVERIFY(!env.im<QLabel>(u"BusyNote"_s)->isVisible());
    // Still unticked: the posted click was dropped, not replayed after the run.
    QVERIFY(!emptyFirst->isChecked());
}

// The lines of 导入错误.txt reach the user in a window when the file cannot be written.
void ExchangeDialogsTest::importShowsAReportItCannotWrite()
{
    Env &env = *mEnv;
    const QString plainFile = env.dir.filePath(u"not a folder"_s);
    QVERIFY(test::writeBytes(plainFile, "x"));
    // The report folder would sit below a plain file, so 导入错误.txt cannot be written.
    env.importer->setReportFolder(plainFile + u"/报告"_s);
    env.importer->show();
    QVERIFY(QTest::qWaitForWindowExposed(env.importer.get()));
    // The third field "x" is refused for Source, but the row itself is still added, giving three
    // item rows in the end.
    env.im<QPlainTextEdit>(u"Memo1"_s)->setPlainText(u"item;新剑;x"_s);
    QString shown;
    QTimer poll; // stops with the test, whatever happens
    // The click does not return until the run is over, so the timer can only fire inside an event
    // loop started during it. Accepting the report window lets the import go on.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QDialog *>(widget);
            if (dialog && dialog->objectName() == u"UnwrittenReport" && dialog->isVisible()) {
                shown = dialog->findChild<QPlainTextEdit *>()->toPlainText();
                dialog->accept();
            }
        }
    });
    poll.start(10);
    env.im<QPushButton>(u"Button1"_s)->click();
    poll.stop();
    QCOMPARE(shown, u"第 1 行：字段 Source 不能接受值“x”，该字段未写入"_s);
    // Two messages in order: the write failure, then completion.
    QCOMPARE(env.prompter.texts().size(), 2);
    QVERIFY(env.prompter.texts().at(0).startsWith(u"导入错误.txt 无法写入："_s));
    QCOMPARE(env.prompter.texts().at(1), u"导入完成！"_s);
    QCOMPARE(env.tabs[0]->rows().recordCount(), 3);
}

// A paste of a few MB is kept aside by the box, and every one of its rows goes in.
void ExchangeDialogsTest::importOfABigPasteAddsEveryRow()
{
    Env &env = *mEnv;
    env.importer->show();
    QVERIFY(QTest::qWaitForWindowExposed(env.importer.get()));
    QString text;
    QStringList names;
    const QString padding(1000, u'剑');
    // Each line is "item;", 1000 padding characters, the line number and CRLF, about 1010
    // characters. The loop stops at two million characters, about 1980 lines.
    for (int line = 0; text.size() < 2'000'000; ++line) {
        names << padding + QString::number(line);
        text += u"item;"_s + names.last() + u"\r\n"_s;
    }
    QApplication::clipboard()->setText(text);
    auto *memo = env.im<QPlainTextEdit>(u"Memo1"_s);
    memo->setFocus();
    memo->paste();
    // The box itself holds under 200,000 characters, far below the paste, yet the import below
    // must still see every line.
    QVERIFY(memo->document()->characterCount() < 200'000);
    env.im<QPushButton>(u"Button1"_s)->click();
    QCOMPARE(env.prompter.texts(), QStringList{u"导入完成！"_s});
    QList<QStringList> expected;
    for (const QString &name : std::as_const(names))
        expected << QStringList{name};
    // ClassID above 2 skips the fixture rows; ordering by ClassID gives the order the lines were
    // pasted in.
    QCOMPARE(test::selectAll(env.file, u"select Name from item where ClassID > 2 order by ClassID"_s), expected);
}

// QTEST_MAIN creates the QApplication the widgets need and runs every private slot, calling init
// before each one.
QTEST_MAIN(ExchangeDialogsTest)
#include "tst_exchangedialogs.moc"
