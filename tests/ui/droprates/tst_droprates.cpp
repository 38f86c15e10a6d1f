/*
 * Tests the drop-rate tab against a real server folder. Each test builds its own Env, which writes
 * a temporary server root with a monster table and a few drop files, opens the database and shows
 * the tab. The tab is then driven with simulated clicks and keys. Results are judged by the bytes
 * on disk, the texts the scripted prompter recorded, the paths the recording shell was asked to
 * open, and the errors passed to the context's report hook. Questions are answered Yes unless a
 * test queues other answers first.
 */
#include "db/gamedatabase.h"
#include "support/filebytes.h"
#include "suits/suitrecords.h"
#include "db/rowset.h"
#include "db/rowsetmodel.h"
#include "db/sqliteconnection.h"
#include "droprates/bulkadddialog.h"
#include "droprates/dropfile.h"
#include "droprates/dropratetab.h"
#include "droprates/monsternamegrid.h"
#include "droprates/monsternames.h"
#include "fixtures/gamedatabase.h"
#include "main/appcontext.h"
#include "main/mainwindow.h"
#include "platform/clock.h"
#include "platform/errorlog.h"
#include "platform/settingsstore.h"
#include "platform/setup.h"
#include "platform/textfile.h"
#include "support/recordingshell.h"
#include "support/scriptedprompter.h"
#include "support/watchingprompter.h"
#include "grid/datagrid.h"
#include "grid/gridview.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <optional>

using namespace selvin;
using selvin::test::gbk;
using selvin::test::readBytes;
using selvin::test::writeBytes;
using selvin::test::RowValues;
using selvin::test::ScriptedPrompter;
using Verb = selvin::test::RecordingShell::Verb;

namespace {

// Takes a UTF-16 literal as its code units, so the non-ASCII names and captions do not depend on
// how narrow string literals are encoded.
QString u(const char16_t *text)
{
    return QString::fromUtf16(text);
}




// The monsters of every test, in table order.
const QStringList Monsters = {u(u"骷髅"), u(u"A\\B"), u(u"空怪"), u(u"无爆率"), QStringLiteral("Orc"), u(u"坏文件")};

// A server with a monster table, a few drop files and the tab over it, shown.
struct Env {
    // Members are built in declaration order and destroyed in reverse. The folder comes first
    // because the paths below are taken from it. The tab comes last, so it is destroyed before the
    // context and everything the context refers to.
    QTemporaryDir dir;
    QString root = dir.filePath(QStringLiteral("Mirserver"));
    SettingsStore store{dir.filePath(QStringLiteral("settings.ini"))};
    TSetup setup;
    TSuite suite;
    GameDatabase database;
    ScriptedPrompter prompter;
    test::WatchingPrompter watcher{prompter};
    test::RecordingShell shell;
    FixedClock clock{QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))};
    ErrorLog log{dir.filePath(QStringLiteral("errors.log"))};
    // The context gets the watcher rather than the prompter, so a test can hook onMessage while
    // the scripted prompter still answers and records everything.
    ui::AppContext context{store, setup, suite, database, watcher, shell, clock, log, false, {}};
    QStringList errors;
    std::unique_ptr<ui::DropRateTab> tab;

    Env()
    {
        // Replaces the context's report hook after construction; tests count these messages to
        // tell a quiet run from a reported failure.
        context.reportError = [this](const QString &message) { errors << message; };
        // makeServerRoot returns the database file that insertRows fills. ClassIDs run from 100 in
        // the order of Monsters, so "A\\B" is 101, which refusedPostOnMovingTheListIsReported and
        // dialogResetsOnEveryShowing rely on.
        const QString file = test::makeServerRoot(root);
        QList<RowValues> rows;
        for (int i = 0; i < Monsters.size(); ++i)
            rows << RowValues{{QStringLiteral("ClassID"), QString::number(100 + i)}, {QStringLiteral("Name"), Monsters[i]}};
        if (!test::insertRows(file, QStringLiteral("monster"), rows))
            qFatal("monster rows refused");
        // The fixture's files cover each case the tab tells apart. "骷髅" includes a file under 公共
        // that exists, "空怪" has an empty file, "无爆率" gets no file at all, and "坏文件" holds bytes
        // that do not decode.
        writeBytes(dropFile(u(u"骷髅")), gbk(u(u";骷髅\r\n#CALL [\\公共\\低级.txt]\r\n1/10 金币\r\n")));
        writeBytes(dropFile(u(u"A\\B")), gbk(u(u"1/5 木剑\r\n")));
        writeBytes(dropFile(u(u"空怪")), QByteArray());
        writeBytes(dropFile(QStringLiteral("Orc")), gbk(u(u"1/3 Orc牙\r\n")));
        writeBytes(dropFile(u(u"坏文件")), QByteArray("1/2 \x81\x20\r\n")); // no GBK character
        writeBytes(monItems() + u(u"/公共/低级.txt"), gbk(u(u"1/100 屠龙\r\n")));
        // The database opens only after the rows and files are in place, and the tab is built
        // after that, so its list starts with all six monsters.
        if (database.OpenDatabase(root, setup, store, {}) != GameDatabase::OpenResult::Opened)
            qFatal("database did not open");
        tab = std::make_unique<ui::DropRateTab>(context);
        tab->resize(1232, 700);
        tab->show();
        // The clicks below go to positions taken from visualRect, which only hold for a shown,
        // laid-out window.
        if (!QTest::qWaitForWindowExposed(tab.get()))
            qFatal("tab not shown");
    }

    // Paths as the tab gives them: with the system's separators.
    QString monItems() const { return QDir::toNativeSeparators(root + QStringLiteral("/Mir200/Envir/MonItems")); }
    // relative starts with a slash: "/sub.txt" gives the native MonItems path followed by the
    // separator and sub.txt.
    QString underMonItems(const QString &relative) const { return QDir::toNativeSeparators(monItems() + relative); }
    // DropFileName gives the file name for a monster; for the backslash monster the tree shows
    // that file as "A-B.txt".
    QString dropFile(const QString &name) const { return underMonItems(u'/' + DropFileName(name)); }
    ui::DataGrid *list() const { return tab->monsterList(); }
    QTableView *listView() const { return list()->tableView(); }
    QTreeWidget *tree() const { return tab->includeTree(); }
    QPlainTextEdit *pane() const { return tab->pane(); }
    QLabel *paneHint() const { return find<QLabel>(QStringLiteral("PaneHint")); }
    // Types into the list's search box, or clears it for an empty text.
    void search(const QString &text) const
    {
        // Escape in the search box empties it, as listShowsTheNamesWithMarksAndMenu checks. Typing
        // therefore starts from a blank box, and an empty text just leaves it cleared.
        list()->searchBox()->setFocus();
        QTest::keyClick(list()->searchBox(), Qt::Key_Escape);
        QTest::keyClicks(list()->searchBox(), text);
    }
    template<typename T> T *find(const QString &name) const { return tab->findChild<T *>(name); }

    // The column is found by its header because every column but Name is hidden. A name the search
    // does not show gives an invalid index, so rowOf returns -1 for it.
    QModelIndex nameCell(const QString &name) const
    {
        QAbstractItemModel *model = listView()->model();
        for (int c = 0; c < model->columnCount(); ++c) {
            if (model->headerData(c, Qt::Horizontal).toString() != QLatin1String("Name"))
                continue;
            for (int r = 0; r < model->rowCount(); ++r) {
                if (model->index(r, c).data().toString() == name)
                    return model->index(r, c);
            }
        }
        return {};
    }
    int rowOf(const QString &name) const { return nameCell(name).row(); }
    // markedRows counts rows of the shown model, so marks that a search hides are not listed here;
    // tab->marks()->markedNames() includes those.
    QStringList markedNames() const
    {
        QAbstractItemModel *model = listView()->model();
        int name = 0;
        while (name < model->columnCount() && model->headerData(name, Qt::Horizontal).toString() != QLatin1String("Name"))
            ++name;
        QStringList names;
        for (int row : list()->markedRows())
            names << listView()->model()->index(row, name).data().toString();
        return names;
    }
    // A failing QVERIFY returns from this helper only, and the failure is still recorded for the
    // test. scrollTo comes first so the cell's centre lies inside the viewport.
    void clickName(const QString &name) const
    {
        const QModelIndex cell = nameCell(name);
        QVERIFY(cell.isValid());
        listView()->scrollTo(cell);
        QTest::mouseClick(listView()->viewport(), Qt::LeftButton, {}, listView()->visualRect(cell).center());
    }
    // The single click makes the row current first, as it would be before a user's double click.
    void doubleClickName(const QString &name) const
    {
        const QModelIndex cell = nameCell(name);
        QVERIFY(cell.isValid());
        listView()->scrollTo(cell);
        const QPoint at = listView()->visualRect(cell).center();
        QTest::mouseClick(listView()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(listView()->viewport(), Qt::LeftButton, {}, at);
    }
    // Only the root and its direct children are listed, with children indented by two spaces, e.g.
    // {"骷髅.txt", "  低级.txt"}. An empty tree gives an empty list.
    QStringList treeLabels() const
    {
        QStringList labels;
        if (tree()->topLevelItemCount() == 0)
            return labels;
        QTreeWidgetItem *root = tree()->topLevelItem(0);
        labels << root->text(0);
        for (int i = 0; i < root->childCount(); ++i)
            labels << QStringLiteral("  ") + root->child(i)->text(0);
        return labels;
    }
    void clickNode(QTreeWidgetItem *node) const
    {
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualItemRect(node).center());
    }
    // Types at the end of the pane as a user would.
    void typeAtEnd(const QString &text) const
    {
        pane()->setFocus();
        pane()->moveCursor(QTextCursor::End);
        // Each key arrives as a separate edit, and the file is written at every change, so typed
        // text reaches the disk without Ctrl+S. Lines are joined with Return: "a\nb" types a,
        // Return, b, and a trailing "\n" ends with a Return.
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(pane(), Qt::Key_Return);
            QTest::keyClicks(pane(), lines[i]);
        }
    }
};

} // namespace

// QTest runs the private slots in declaration order, and each _data function feeds the slot of the
// same name. Every test makes its own Env, so no state carries from one test to the next.
class DropRatesTest : public QObject {
    Q_OBJECT
private slots:
    void controlsCarryTheirCaptions_data();
    void controlsCarryTheirCaptions();
    void adjustControlsStartAsDescribed();
    void listShowsTheNamesWithMarksAndMenu();

    void refusedPostOnMovingTheListIsReported();
    void clickingANameShowsItsFileAndTree_data();
    void clickingANameShowsItsFileAndTree();
    void paneTakesNoTypingItCannotKeep_data();
    void paneTakesNoTypingItCannotKeep();
    void typingWritesTheFileExactly_data();
    void typingWritesTheFileExactly();
    void paneOnlyShowsWhatItCannotKeep_data();
    void paneOnlyShowsWhatItCannotKeep();
    void typedIncludeRebuildsTheTree();
    void ctrlSWritesThePaneAgain();
    void nodeClickMakesTheIncludedFileCurrent();
    void nodeDoubleClickOpensTheFileOrSaysWhy_data();
    void nodeDoubleClickOpensTheFileOrSaysWhy();
    void treeRefusesToCollapse();

    void listDoubleClickOffersToCreate_data();
    void listDoubleClickOffersToCreate();
    void quickOpenTellsAMissingTarget_data();
    void quickOpenTellsAMissingTarget();

    void adjustRunsOnMarksAndRereadsThePane();
    void adjustAllClearsMarksOnlyAfterARun();
    void marksOutliveARefreshOfTheList();
    void marksBelongToMonstersNotToShownRows();
    void spaceMarksTheCurrentRow();
    void runShowsItsResultBeforeTheClosingMessage();
    void bulkButtonsWorkOnTheListAndTheTable();

    void dialogResetsOnEveryShowing();
    void dialogAddsNamesWithoutRepeats();
    void dialogMarksOutliveItsSearch();
    void dialogRunsTheBulkAdd();

    void tabFollowsTheMonsterTableWhenBroughtToFront();
};

// The dialog's rows get a "TForm4." prefix because the tab and the dialog both have a Button5
// ("调整当前" and "取消"), and row names must differ.
void DropRatesTest::controlsCarryTheirCaptions_data()
{
    QTest::addColumn<bool>("inDialog");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    const QList<std::pair<const char16_t *, const char16_t *>> tab = {
        {u"Button20", u"QMapEvent文本"}, {u"Button21", u"MonItems目录"},
        {u"CheckBox24", u"仅区间调整"}, {u"CheckBox33", u"包含Call"},
        {u"Button5", u"调整当前"}, {u"Button10", u"调整全部"},
        {u"Button8", u"一键创建空爆率"}, {u"Button7", u"一键删除无怪物主爆率"}, {u"Button6", u"批量增加爆率"},
    };
    for (const auto &[name, text] : tab)
        QTest::newRow(QString::fromUtf16(name).toLatin1()) << false << u(name) << u(text);
    const QList<std::pair<const char16_t *, const char16_t *>> dialog = {
        {u"RadioButton1", u"追加"}, {u"RadioButton2", u"覆盖"}, {u"RadioButton3", u"新增"},
        {u"Button1", u"执行添加"}, {u"Button2", u"添加"}, {u"Button3", u"全选"}, {u"Button4", u"反选"},
        {u"Button5", u"取消"},
    };
    for (const auto &[name, text] : dialog)
        QTest::newRow(("TForm4." + QString::fromUtf16(name)).toLatin1()) << true << u(name) << u(text);
}

void DropRatesTest::controlsCarryTheirCaptions()
{
    QFETCH(bool, inDialog);
    QFETCH(QString, name);
    QFETCH(QString, text);
    Env env;
    // The cast gives both arms of ?: one type. findChild then looks only below that owner, so the
    // dialog's Button5 is never confused with the tab's.
    QWidget *owner = inDialog ? static_cast<QWidget *>(env.tab->bulkAddDialog()) : env.tab.get();
    // QAbstractButton covers push buttons, check boxes and radio buttons with a single lookup.
    auto *button = owner->findChild<QAbstractButton *>(name);
    QVERIFY2(button, qPrintable(name));
    QCOMPARE(button->text(), text);
}

void DropRatesTest::adjustControlsStartAsDescribed()
{
    Env env;
    QCOMPARE(env.tab->objectName(), QStringLiteral("TabSheet4"));
    QStringList groups;
    for (const QGroupBox *group : env.tab->findChildren<QGroupBox *>())
        groups << group->title();
    QVERIFY(groups.contains(u(u"快速打开")));
    QVERIFY(groups.contains(u(u"批量调整（怪物名可右键全选、反选、取消）")));
    QVERIFY(groups.contains(u(u"其他")));
    // GroupBox4 has no title until a monster is shown; clickingANameShowsItsFileAndTree then
    // expects the monster's name there.
    QCOMPARE(env.find<QGroupBox>(QStringLiteral("GroupBox4"))->title(), QString());

    auto *value = env.find<QDoubleSpinBox>(QStringLiteral("RzSpinEdit1"));
    QVERIFY(value);
    QCOMPARE(value->decimals(), 2);
    QCOMPARE(value->minimum(), 0.0);
    QCOMPARE(value->maximum(), 1000000.0);
    QCOMPARE(value->value(), 0.0);
    for (const char *name : {"RzSpinEdit2", "RzSpinEdit3"}) {
        auto *bound = env.find<QSpinBox>(QString::fromLatin1(name));
        QVERIFY2(bound, name);
        QCOMPARE(bound->minimum(), 1);
        QCOMPARE(bound->maximum(), 1000000);
        QCOMPARE(bound->value(), 2);
    }
    auto *operation = env.find<QComboBox>(QStringLiteral("ComboBox1"));
    QVERIFY(operation && !operation->isEditable());
    QStringList items;
    for (int i = 0; i < operation->count(); ++i)
        items << operation->itemText(i);
    // The items must come in this order: later tests pick 乘 with setCurrentIndex(2).
    QCOMPARE(items, (QStringList{u(u"加"), u(u"减"), u(u"乘"), u(u"除"), u(u"等于")}));
    QCOMPARE(operation->currentText(), u(u"加"));
    QStringList labels;
    for (const QLabel *label : env.tab->findChildren<QLabel *>())
        labels << label->text();
    QVERIFY(labels.contains(u(u"爆率：")));
    QVERIFY(labels.contains(u(u"区间：")));
    QVERIFY(labels.contains(QStringLiteral("-")));
    QVERIFY(!env.find<QCheckBox>(QStringLiteral("CheckBox24"))->isChecked());
    QVERIFY(!env.find<QCheckBox>(QStringLiteral("CheckBox33"))->isChecked());

    QPlainTextEdit *pane = env.find<QPlainTextEdit>(QStringLiteral("Memo1"));
    QCOMPARE(pane, env.pane());
    QCOMPARE(pane->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(pane->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(pane->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(env.find<QTreeWidget>(QStringLiteral("TreeView1")), env.tree());
    QCOMPARE(env.tree()->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The tree stands at the pane's left.
    QVERIFY(env.tree()->mapTo(env.tab.get(), QPoint()).x() < pane->mapTo(env.tab.get(), QPoint()).x());

    ui::BulkAddDialog *dialog = env.tab->bulkAddDialog();
    QCOMPARE(dialog->objectName(), QStringLiteral("TForm4"));
    QCOMPARE(dialog->windowTitle(), u(u"爆率添加"));
    QCOMPARE(dialog->size(), QSize(1115, 591));
    QVERIFY(dialog->isModal());
    QCOMPARE(dialog->findChild<QRadioButton *>(QStringLiteral("RadioButton1"))->toolTip(),
             u(u"爆率文件存在时，追加数据\n爆率文件不存在时，创建并增加"));
    QCOMPARE(dialog->findChild<QRadioButton *>(QStringLiteral("RadioButton2"))->toolTip(),
             u(u"无论爆率文件是否存在，内容均替换为爆率内容"));
    QCOMPARE(dialog->findChild<QRadioButton *>(QStringLiteral("RadioButton3"))->toolTip(),
             u(u"爆率文件存在时跳过\n爆率文件不存在时，创建并保存爆率内容"));
    QStringList dialogGroups;
    for (const QGroupBox *group : dialog->findChildren<QGroupBox *>())
        dialogGroups << group->title();
    dialogGroups.sort();
    // The titles are sorted so the order findChildren returns plays no part; two groups carry the
    // same title.
    QCOMPARE(dialogGroups, (QStringList{u(u"怪物名字"), u(u"怪物名字"), u(u"爆率内容")}));
    QVERIFY(dialog->findChild<QPlainTextEdit *>(QStringLiteral("Memo1")));
    QVERIFY(dialog->findChild<QPlainTextEdit *>(QStringLiteral("Memo2")));
}

void DropRatesTest::listShowsTheNamesWithMarksAndMenu()
{
    Env env;
    ui::DataGrid *list = env.list();
    QCOMPARE(list->objectName(), QStringLiteral("DBGridEh4"));
    QVERIFY(list->isReadOnly());
    QVERIFY(list->hasRowCheckMarks());
    QCOMPARE(list->emptyText(), u(u"暂无任何数据"));
    QVERIFY(list->searchBox());
    QAbstractItemModel *model = list->model();
    QCOMPARE(model->rowCount(), Monsters.size());
    QStringList shown;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (!list->isColumnHidden(c)) {
            shown << model->headerData(c, Qt::Horizontal).toString();
            // Every visible column must be 200 wide, and the next check requires that Name is the
            // only visible column.
            QCOMPARE(list->columnWidth(c), 200);
        }
    }
    QCOMPARE(shown, QStringList{QStringLiteral("Name")});
    QVERIFY(!(model->flags(env.nameCell(u(u"骷髅"))) & Qt::ItemIsEditable));

    // Search filters on the name while typing.
    list->searchBox()->setFocus();
    // Filtering ignores case: "or" matches "Orc" and none of the other five names.
    QTest::keyClicks(list->searchBox(), QStringLiteral("or"));
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(env.nameCell(QStringLiteral("Orc")).row(), 0);
    QTest::keyClick(list->searchBox(), Qt::Key_Escape);
    QCOMPARE(model->rowCount(), Monsters.size());

    auto *menu = env.tab->findChild<QMenu *>(QStringLiteral("PopupMenu2"));
    QVERIFY(menu);
    QStringList entries;
    for (QAction *action : menu->actions())
        entries << (action->isSeparator() ? QStringLiteral("|") : action->objectName() + u'=' + action->text());
    QCOMPARE(entries, (QStringList{u(u"q1=全  选"), QStringLiteral("|"), u(u"N4=反  选"), QStringLiteral("|"), u(u"N6=取  消")}));

    // The separators sit at indices 1 and 3, so the three entries are at 0, 2 and 4.
    QAction *markAll = menu->actions().at(0);
    QAction *invert = menu->actions().at(2);
    QAction *clear = menu->actions().at(4);
    list->setMarkedRows({1, 3});
    env.listView()->setCurrentIndex(env.nameCell(u(u"空怪")));
    // Inverting {1, 3} over six rows gives {0, 2, 4, 5}. The current row must stay on 空怪, and
    // painting must be back on after the change.
    invert->trigger();
    QCOMPARE(list->markedRows(), (QList<int>{0, 2, 4, 5}));
    QCOMPARE(list->currentRow(), env.rowOf(u(u"空怪")));
    QVERIFY(list->updatesEnabled());
    markAll->trigger();
    QCOMPARE(list->markedRows().size(), Monsters.size());
    clear->trigger();
    QVERIFY(list->markedRows().isEmpty());
}

void DropRatesTest::refusedPostOnMovingTheListIsReported()
{
    Env env;
    RowSet &monsters = env.database.UniMonster1();
    env.clickName(Monsters[0]);
    QCOMPARE(monsters.currentRow(), env.rowOf(Monsters[0]));
    // The next monster's number: the post on leaving the row breaks uniqueness.
    QVERIFY(monsters.setText(monsters.columnIndex(QStringLiteral("ClassID")), QStringLiteral("101")));
    env.clickName(Monsters[2]);
    // The refused post reaches the context's report hook exactly once, with the database's UNIQUE
    // message in its text.
    QCOMPARE(env.errors.size(), 1);
    QVERIFY2(env.errors.first().contains(QStringLiteral("UNIQUE")), qPrintable(env.errors.first()));
    // The edit is kept and the list shows its row again.
    QVERIFY(monsters.isEditing());
    QCOMPARE(monsters.currentRow(), env.rowOf(Monsters[0]));
    QCOMPARE(env.listView()->currentIndex().row(), env.rowOf(Monsters[0]));
}

void DropRatesTest::clickingANameShowsItsFileAndTree_data()
{
    QTest::addColumn<QString>("monster");
    QTest::addColumn<QByteArray>("bytes"); // replaces the fixture's file when not null
    QTest::addColumn<QString>("paneText");
    QTest::addColumn<QStringList>("tree");
    // The pane shows CR LF ends as "\n". The tree has the file's own name as its root and each
    // include by the last part of its path.
    QTest::newRow("include") << u(u"骷髅") << QByteArray() << u(u";骷髅\n#CALL [\\公共\\低级.txt]\n1/10 金币\n")
                             << QStringList{u(u"骷髅.txt"), u(u"  低级.txt")};
    QTest::newRow("backslash name") << u(u"A\\B") << QByteArray() << u(u"1/5 木剑\n") << QStringList{u(u"A-B.txt")};
    QTest::newRow("empty file") << u(u"空怪") << QByteArray() << QString() << QStringList{u(u"空怪.txt")};
    // Lower-case #call counts, and repeated includes stay separate nodes. A line without brackets
    // gives an empty label, shown as two spaces, and a lone CR ends a line in the pane.
    QTest::newRow("repeats, lower case, no brackets, no grandchildren")
        << QStringLiteral("Orc") << gbk(u(u"#call [\\x\\y.txt]\r\n#CALL [a.txt]\r\n#CALL [a.txt]\n#CALL 无括号\r ;x"))
        << u(u"#call [\\x\\y.txt]\n#CALL [a.txt]\n#CALL [a.txt]\n#CALL 无括号\n ;x")
        << QStringList{QStringLiteral("Orc.txt"), QStringLiteral("  y.txt"), QStringLiteral("  a.txt"),
                       QStringLiteral("  a.txt"), QStringLiteral("  ")};
    // A file of only comments and blank lines leaves the tree without even a root.
    QTest::newRow("comments and empty lines only") << QStringLiteral("Orc") << gbk(u(u";a\r\n\r\n;b\r\n"))
                                                   << u(u";a\n\n;b\n") << QStringList{};
    // The UTF-8 mark is dropped from the shown text, and since the file has no final break, none
    // is shown.
    QTest::newRow("utf-8 with mark") << QStringLiteral("Orc") << QByteArray("\xEF\xBB\xBF") + u(u"1/7 龍").toUtf8()
                                     << u(u"1/7 龍") << QStringList{QStringLiteral("Orc.txt")};
}

void DropRatesTest::clickingANameShowsItsFileAndTree()
{
    QFETCH(QString, monster);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, paneText);
    QFETCH(QStringList, tree);
    Env env;
    // QByteArray() is null while an empty file's bytes are not, so only rows that give bytes
    // replace the fixture's file.
    if (!bytes.isNull())
        writeBytes(env.dropFile(monster), bytes);
    // This is read before the click, so the last check proves that showing a file leaves its bytes
    // alone.
    const QByteArray before = readBytes(env.dropFile(monster));
    env.clickName(monster);
    QCOMPARE(env.pane()->toPlainText(), paneText);
    QCOMPARE(env.treeLabels(), tree);
    QCOMPARE(env.find<QGroupBox>(QStringLiteral("GroupBox4"))->title(), monster);
    QCOMPARE(env.tab->currentFile(), env.dropFile(monster));
    if (!tree.isEmpty()) {
        QTreeWidgetItem *root = env.tree()->topLevelItem(0);
        QCOMPARE(root->data(0, Qt::UserRole).toString(), env.dropFile(monster));
        // A root with children has to be expanded; a root without any is not checked.
        QVERIFY(root->childCount() == 0 || root->isExpanded());
    }
    // Showing writes nothing.
    QCOMPARE(readBytes(env.dropFile(monster)), before);
    QVERIFY(env.errors.isEmpty());
}

void DropRatesTest::paneTakesNoTypingItCannotKeep_data()
{
    QTest::addColumn<QString>("monster");
    QTest::addColumn<QString>("paneText");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("reported");
    // A monster without a drop file is not reported as an error; the hint tells the user how to
    // create one.
    QTest::newRow("no file") << u(u"无爆率") << QString() << u(u"只读：该怪物还没有爆率文件，双击怪物名可创建") << false;
    // The pane shows the replacement character where the bytes failed to decode, and this case is
    // also reported with the file's path.
    QTest::newRow("bytes that do not decode")
        << u(u"坏文件") << u(u"1/2 \uFFFD \n") << u(u"只读：文件含有无法识别的字节，显示的内容不完整，请用文本编辑器修改")
        << true;
}

void DropRatesTest::paneTakesNoTypingItCannotKeep()
{
    QFETCH(QString, monster);
    QFETCH(QString, paneText);
    QFETCH(QString, hint);
    QFETCH(bool, reported);
    Env env;
    // Before any monster is shown there is nothing to write to either.
    QVERIFY(env.pane()->isReadOnly());
    QVERIFY(env.paneHint()->isVisible());

    const QByteArray before = readBytes(env.dropFile(monster));
    // Showing an editable file first proves that the read-only state comes from the monster
    // clicked next, not from the pane's starting state.
    env.clickName(u(u"骷髅"));
    QVERIFY(!env.pane()->isReadOnly());
    QVERIFY(!env.paneHint()->isVisible());
    env.clickName(monster);
    QCOMPARE(env.pane()->toPlainText(), paneText);
    QVERIFY(env.pane()->isReadOnly());
    QVERIFY(env.paneHint()->isVisible());
    QCOMPARE(env.paneHint()->text(), hint);
    QCOMPARE(env.errors.size(), reported ? 1 : 0);
    if (reported)
        QVERIFY(env.errors.first().contains(env.dropFile(monster)));
    // Typing is refused where it shows, not taken and dropped: the pane and the file stay.
    env.typeAtEnd(QStringLiteral("1/1 x"));
    QCOMPARE(env.pane()->toPlainText(), paneText);
    QCOMPARE(readBytes(env.dropFile(monster)), before);
}

void DropRatesTest::typingWritesTheFileExactly_data()
{
    QTest::addColumn<QString>("monster");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("typed"); // at the end of the pane
    QTest::addColumn<QByteArray>("expected");
    // Bytes are written exactly as the pane holds them: with no typed break, the file gets no
    // final CR LF.
    QTest::newRow("empty file, one line") << u(u"空怪") << QByteArray() << QStringLiteral("1/5 ab")
                                          << QByteArray("1/5 ab");
    QTest::newRow("empty file, line and break") << u(u"空怪") << QByteArray() << QStringLiteral("1/5 ab\n")
                                                << QByteArray("1/5 ab\r\n");
    // Typing after the final break appends to the GBK file without adding a break of its own.
    QTest::newRow("gbk, after the final break") << u(u"A\\B") << QByteArray() << QStringLiteral("1/9 cd")
                                                << gbk(u(u"1/5 木剑\r\n1/9 cd"));
    // Lone LF and lone CR ends in the existing text are all written back as CR LF once anything is
    // typed.
    QTest::newRow("lf and cr ends become cr lf") << QStringLiteral("Orc") << gbk(u(u"1/1 金\n1/2 银\r1/3 铜\n"))
                                                 << QStringLiteral("x") << gbk(u(u"1/1 金\r\n1/2 银\r\n1/3 铜\r\nx"));
    QTest::newRow("utf-8 keeps its mark") << QStringLiteral("Orc") << QByteArray("\xEF\xBB\xBF") + u(u"1/7 龍\r\n").toUtf8()
                                          << QStringLiteral("1/8 e\n")
                                          << QByteArray("\xEF\xBB\xBF") + u(u"1/7 龍\r\n1/8 e\r\n").toUtf8();
    // The pane must not hand back its own stand-ins for these characters.
    QTest::newRow("utf-8: no-break space and line separator kept")
        << QStringLiteral("Orc") << QByteArray("\xEF\xBB\xBF") + u(u"1/7 屠龙\u00A0刀\r\n1/8 a\u2028b\r\n").toUtf8()
        << QStringLiteral("x") << QByteArray("\xEF\xBB\xBF") + u(u"1/7 屠龙\u00A0刀\r\n1/8 a\u2028b\r\nx").toUtf8();
    // The lengths are given because these literals hold zero bytes that would otherwise end them.
    // The 2-byte mark plus 10 bytes for "1/2 a" make 12, and the typed b adds 2 for 14.
    QTest::newRow("utf-16 keeps its mark") << QStringLiteral("Orc") << QByteArray("\xFF\xFE" "1\0/\0" "2\0 \0a\0", 12)
                                           << QStringLiteral("b")
                                           << QByteArray("\xFF\xFE" "1\0/\0" "2\0 \0a\0b\0", 14);
}

void DropRatesTest::typingWritesTheFileExactly()
{
    QFETCH(QString, monster);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, typed);
    QFETCH(QByteArray, expected);
    Env env;
    if (!bytes.isNull())
        writeBytes(env.dropFile(monster), bytes);
    // There is no Ctrl+S here: the bytes checked are the ones written while typing.
    env.clickName(monster);
    env.typeAtEnd(typed);
    QCOMPARE(readBytes(env.dropFile(monster)), expected);
    QVERIFY(env.errors.isEmpty());
}

void DropRatesTest::paneOnlyShowsWhatItCannotKeep_data()
{
    QTest::addColumn<QString>("character");
    QTest::newRow("paragraph separator") << u(u"\u2029");
    QTest::newRow("frame mark") << u(u"\uFDD0");
}

void DropRatesTest::paneOnlyShowsWhatItCannotKeep()
{
    QFETCH(QString, character);
    Env env;
    // The text document reads these as its own line breaks, so writing back would change them.
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + (u(u"1/7 a") + character + u(u"b\r\n")).toUtf8();
    writeBytes(env.dropFile(QStringLiteral("Orc")), bytes);
    env.clickName(QStringLiteral("Orc"));
    QVERIFY(env.pane()->isReadOnly());
    QCOMPARE(env.paneHint()->text(), u(u"只读：文件含有编辑框无法原样保存的分隔字符，请用文本编辑器修改"));
    QCOMPARE(env.errors.size(), 1);
    QVERIFY(env.errors.first().contains(QDir::toNativeSeparators(env.dropFile(QStringLiteral("Orc")))));
    env.typeAtEnd(QStringLiteral("x"));
    env.pane()->appendPlainText(QStringLiteral("y")); // not even a change made by code is written
    // Neither typing, a change made by code, nor Ctrl+S may write this file, so its bytes stay as
    // first written.
    QTest::keyClick(env.pane(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(readBytes(env.dropFile(QStringLiteral("Orc"))), bytes);

    // The next file is editable again.
    env.clickName(u(u"A\\B"));
    QVERIFY(!env.pane()->isReadOnly());
    QVERIFY(!env.paneHint()->isVisible());
    env.typeAtEnd(QStringLiteral("x"));
    QCOMPARE(readBytes(env.dropFile(u(u"A\\B"))), gbk(u(u"1/5 木剑\r\nx")));
}

void DropRatesTest::typedIncludeRebuildsTheTree()
{
    Env env;
    env.clickName(u(u"空怪"));
    // The empty file still shows its root, with no children.
    QCOMPARE(env.treeLabels(), QStringList{u(u"空怪.txt")});
    env.typeAtEnd(QStringLiteral(";note\n#CALL [sub.txt]"));
    QCOMPARE(env.treeLabels(), (QStringList{u(u"空怪.txt"), QStringLiteral("  sub.txt")}));
    // An include without a leading backslash also resolves under MonItems.
    QCOMPARE(env.tree()->topLevelItem(0)->child(0)->data(0, Qt::UserRole).toString(), env.underMonItems(QStringLiteral("/sub.txt")));
    QVERIFY(env.tree()->topLevelItem(0)->isExpanded());
    // The empty file has no mark and the typed text is ASCII, so its bytes are the typed text with
    // CR LF ends and no final break.
    QCOMPARE(readBytes(env.dropFile(u(u"空怪"))), QByteArray(";note\r\n#CALL [sub.txt]"));
}

// The file is written at every change; Ctrl+S writes it again, but never over what another
// program put there since: that is refused and a re-read offered, once per keystroke run and
// again at each Ctrl+S. The key belongs to the pane, not to a shortcut of the window.
void DropRatesTest::ctrlSWritesThePaneAgain()
{
    Env env;
    // Shortcuts fire only in the active window, so the window must be active before Ctrl+S is
    // sent.
    env.tab->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(env.tab.get()));
    // A window-level Save shortcut with a spy on it shows whether Ctrl+S reached the window or
    // stayed with the pane.
    QShortcut windowSave(QKeySequence::Save, env.tab.get());
    QSignalSpy windowSaves(&windowSave, &QShortcut::activated);
    env.tree()->setFocus();
    QTest::keyClick(env.tree(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(windowSaves.size(), 1); // the window's shortcut is live elsewhere

    env.clickName(QStringLiteral("Orc"));
    env.typeAtEnd(QStringLiteral("x"));
    const QByteArray typed = gbk(u(u"1/3 Orc牙\r\nx"));
    QCOMPARE(readBytes(env.dropFile(QStringLiteral("Orc"))), typed);
    // In the pane, Ctrl+S belongs to the pane. The window's count stays at 1, and the file,
    // already written by typing, keeps the same bytes.
    QTest::keyClick(env.pane(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(readBytes(env.dropFile(QStringLiteral("Orc"))), typed);
    QCOMPARE(windowSaves.size(), 1);
    QVERIFY(env.errors.isEmpty());

    const QByteArray other("1/1 other\r\n");
    writeBytes(env.dropFile(QStringLiteral("Orc")), other);
    // The No answers the offer to re-read the file. Once the queue is empty, later questions get
    // Yes.
    env.prompter.queueAnswers({false});
    env.typeAtEnd(QStringLiteral("y"));
    env.typeAtEnd(QStringLiteral("z")); // asked once: a No keeps typing possible
    QCOMPARE(readBytes(env.dropFile(QStringLiteral("Orc"))), other);
    QCOMPARE(env.pane()->toPlainText(), u(u"1/3 Orc牙\nxyz"));
    QCOMPARE(env.prompter.texts().size(), 1);
    QVERIFY2(env.prompter.texts().first().contains(u(u"已被其他程序修改")), qPrintable(env.prompter.texts().first()));
    // Both refused keystrokes are reported, though the question came only once.
    QCOMPARE(env.errors.size(), 2);
    QVERIFY(env.errors.first().contains(QDir::toNativeSeparators(env.dropFile(QStringLiteral("Orc")))));

    // A new Ctrl+S asks again, and Yes re-reads the other program's text into the pane without
    // writing anything.
    env.prompter.queueAnswers({true});
    QTest::keyClick(env.pane(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(env.prompter.texts().size(), 2);
    QCOMPARE(readBytes(env.dropFile(QStringLiteral("Orc"))), other);
    QCOMPARE(env.pane()->toPlainText(), QStringLiteral("1/1 other\n"));
    env.typeAtEnd(QStringLiteral("w")); // the file re-read is written again
    QCOMPARE(readBytes(env.dropFile(QStringLiteral("Orc"))), QByteArray("1/1 other\r\nw"));
}

void DropRatesTest::nodeClickMakesTheIncludedFileCurrent()
{
    Env env;
    const QString included = env.underMonItems(u(u"/公共/低级.txt"));
    const QByteArray monsterBytes = readBytes(env.dropFile(u(u"骷髅")));
    env.clickName(u(u"骷髅"));
    QTreeWidgetItem *root = env.tree()->topLevelItem(0);
    // child(0) is 低级.txt, the only include in 骷髅's file.
    env.clickNode(root->child(0));
    QCOMPARE(env.pane()->toPlainText(), u(u"1/100 屠龙\n"));
    QCOMPARE(env.tab->currentFile(), included);
    QCOMPARE(readBytes(included), gbk(u(u"1/100 屠龙\r\n"))); // a click writes nothing

    // Typing goes into the included file; the tree keeps the monster's file as its root.
    env.typeAtEnd(QStringLiteral("#CALL [k.txt]\n"));
    // The typed break is written as CR LF like the file's own lines, and the file stays GBK.
    QCOMPARE(readBytes(included), gbk(u(u"1/100 屠龙\r\n#CALL [k.txt]\r\n")));
    QCOMPARE(readBytes(env.dropFile(u(u"骷髅"))), monsterBytes);
    QCOMPARE(env.treeLabels(), (QStringList{u(u"骷髅.txt"), QStringLiteral("  k.txt")}));

    // The node of a missing file changes nothing; the root brings the monster's file back.
    root = env.tree()->topLevelItem(0);
    // The tree was rebuilt by typing, so root was fetched anew above. k.txt does not exist, so
    // clicking its node leaves the included file current and its text in the pane.
    env.clickNode(root->child(0));
    QCOMPARE(env.tab->currentFile(), included);
    QCOMPARE(env.pane()->toPlainText(), u(u"1/100 屠龙\n#CALL [k.txt]\n"));
    env.clickNode(root);
    QCOMPARE(env.tab->currentFile(), env.dropFile(u(u"骷髅")));
    QCOMPARE(env.pane()->toPlainText(), u(u";骷髅\n#CALL [\\公共\\低级.txt]\n1/10 金币\n"));

    // A double click opens the node's file, whether or not it exists.
    env.shell.clear();
    // Clearing first leaves the list holding only what the double click below opens.
    env.clickNode(root->child(0));
    QTest::mouseDClick(env.tree()->viewport(), Qt::LeftButton, {}, env.tree()->visualItemRect(root->child(0)).center());
    QCOMPARE(env.shell.calls(), (QList<test::RecordingShell::Call>{{Verb::TextEditor, env.underMonItems(QStringLiteral("/k.txt"))}}));
    QVERIFY(env.errors.isEmpty());
}

void DropRatesTest::nodeDoubleClickOpensTheFileOrSaysWhy_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("opened"); // below MonItems; empty when nothing may open
    QTest::addColumn<QString>("said");   // the reason shown when nothing opens
    QTest::newRow("missing inside the root") << u(u"#CALL [\\缺\\少.txt]") << u(u"/缺/少.txt") << QString();
    // Three steps up from MonItems reach the server root itself; four leave it, as a drive path
    // does. Both are refused, and the reason, with the reference as written, goes to the report
    // hook.
    QTest::newRow("leaves the root") << u(u"#CALL [..\\..\\..\\..\\外.txt]") << QString()
                                     << u(u"包含的文件在服务端目录之外，拒绝打开：..\\..\\..\\..\\外.txt");
    QTest::newRow("drive") << u(u"#CALL [C:\\外.txt]") << QString() << u(u"包含的文件在服务端目录之外，拒绝打开：C:\\外.txt");
    // Without brackets there is no file name to open at all.
    QTest::newRow("no reference") << u(u"#CALL 无括号") << QString() << u(u"包含行没有写出文件名，无法打开");
}

void DropRatesTest::nodeDoubleClickOpensTheFileOrSaysWhy()
{
    QFETCH(QString, line);
    QFETCH(QString, opened);
    QFETCH(QString, said);
    Env env;
    // Orc's file becomes the single include line, so the root's first child is that include's
    // node.
    writeBytes(env.dropFile(QStringLiteral("Orc")), gbk(line + QStringLiteral("\r\n")));
    env.clickName(QStringLiteral("Orc"));
    QTreeWidgetItem *node = env.tree()->topLevelItem(0)->child(0);
    const QPoint at = env.tree()->visualItemRect(node).center();
    // The click makes the node current first. Opening, whether refused or not, must leave the
    // monster's file current.
    QTest::mouseClick(env.tree()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(env.tree()->viewport(), Qt::LeftButton, {}, at);
    QList<test::RecordingShell::Call> opens;
    if (!opened.isEmpty())
        opens.append({Verb::TextEditor, env.underMonItems(opened)});
    QCOMPARE(env.shell.calls(), opens);
    // Reasons go through the report hook, not the prompter.
    QCOMPARE(env.errors, said.isEmpty() ? QStringList() : QStringList{said});
    QCOMPARE(env.tab->currentFile(), env.dropFile(QStringLiteral("Orc")));
}

void DropRatesTest::treeRefusesToCollapse()
{
    Env env;
    env.clickName(u(u"骷髅"));
    QTreeWidgetItem *root = env.tree()->topLevelItem(0);
    QVERIFY(root->isExpanded());
    env.tree()->setCurrentItem(root);
    env.tree()->setFocus();
    // Neither the Left key, a double click, nor a direct collapseItem call may fold the root, so
    // its includes stay in view.
    QTest::keyClick(env.tree(), Qt::Key_Left);
    QVERIFY(root->isExpanded());
    QTest::mouseDClick(env.tree()->viewport(), Qt::LeftButton, {}, env.tree()->visualItemRect(root).center());
    QVERIFY(root->isExpanded());
    env.tree()->collapseItem(root);
    QVERIFY(root->isExpanded());
}

void DropRatesTest::listDoubleClickOffersToCreate_data()
{
    QTest::addColumn<QString>("monster");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("opened");
    QTest::newRow("missing, yes") << u(u"无爆率") << true << true << true;
    QTest::newRow("missing, no") << u(u"无爆率") << false << true << false;
    // An existing file opens without a question, and the queued answer is left unused.
    QTest::newRow("existing") << u(u"A\\B") << true << false << true;
}

void DropRatesTest::listDoubleClickOffersToCreate()
{
    QFETCH(QString, monster);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(bool, opened);
    Env env;
    const QString path = env.dropFile(monster);
    const QByteArray before = readBytes(path);
    // Only a missing file asks, and this one queued answer is the reply.
    env.prompter.queueAnswers({answer});
    env.doubleClickName(monster);
    if (asked) {
        QCOMPARE(env.prompter.shown().size(), 1);
        const ScriptedPrompter::Shown &question = env.prompter.shown().first();
        QCOMPARE(question.kind, ScriptedPrompter::Shown::Kind::YesNo);
        QCOMPARE(question.text, u(u"爆率文件不存在是否创建？"));
        QCOMPARE(question.caption, u(u"爆率文件创建"));
        QCOMPARE(question.icon, Prompter::Icon::Question);
        // Yes creates an empty file, which reads as empty bytes; No leaves it missing, which reads
        // as "<missing>".
        QCOMPARE(readBytes(path), answer ? QByteArray("") : QByteArray("<missing>"));
    } else {
        QVERIFY(env.prompter.shown().isEmpty());
        QCOMPARE(readBytes(path), before);
    }
    QList<test::RecordingShell::Call> opens;
    if (opened)
        opens.append({Verb::TextEditor, path});
    QCOMPARE(env.shell.calls(), opens);
    // A file created here is shown at once and takes typing; without one the pane stays read-only.
    const bool hasFile = !asked || answer;
    QCOMPARE(env.tab->currentFile(), hasFile ? path : QString());
    QCOMPARE(env.pane()->isReadOnly(), !hasFile);
    if (hasFile) {
        const QByteArray shown = readBytes(path);
        env.typeAtEnd(QStringLiteral("1/2 y"));
        // The new or existing file takes the typed text right after its current bytes.
        QCOMPARE(readBytes(path), shown + "1/2 y");
    }
}

void DropRatesTest::quickOpenTellsAMissingTarget_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("present");
    QTest::newRow("QMapEvent present") << QStringLiteral("Button20") << true;
    QTest::newRow("QMapEvent missing") << QStringLiteral("Button20") << false;
    QTest::newRow("MonItems present") << QStringLiteral("Button21") << true;
    QTest::newRow("MonItems missing") << QStringLiteral("Button21") << false;
}

void DropRatesTest::quickOpenTellsAMissingTarget()
{
    QFETCH(QString, button);
    QFETCH(bool, present);
    Env env;
    // Button20 opens QMapEvent-0.txt under Market_Def in the text editor; Button21 opens the
    // MonItems folder.
    const bool file = button == QLatin1String("Button20");
    const QString target = file ? QDir::toNativeSeparators(env.root + QStringLiteral("/Mir200/Envir/Market_Def/QMapEvent-0.txt"))
                               : env.monItems();
    // The fixture has no QMapEvent file but does have MonItems, so "present" writes the file and
    // "missing" removes the folder.
    if (file && present)
        writeBytes(target, QByteArray("[@x]\r\n"));
    if (!file && !present)
        QVERIFY(QDir(target).removeRecursively());
    QTest::mouseClick(env.find<QPushButton>(button), Qt::LeftButton);
    if (present) {
        QVERIFY(env.prompter.shown().isEmpty());
        QCOMPARE(env.shell.calls(), (QList<test::RecordingShell::Call>{{file ? Verb::TextEditor : Verb::Folder, target}}));
        return;
    }
    QVERIFY(env.shell.calls().isEmpty());
    QCOMPARE(env.prompter.shown().size(), 1);
    const ScriptedPrompter::Shown &shown = env.prompter.shown().first();
    QCOMPARE(shown.kind, ScriptedPrompter::Shown::Kind::Message);
    // The message names the target, with a trailing separator for a folder, then CR LF and the
    // reason.
    const QString expected = file ? QDir::toNativeSeparators(target) + u(u"\r\n文件不存在，打开失败！")
                                  : QDir::toNativeSeparators(target) + QDir::separator() + u(u"\r\n目录不存在，打开失败！");
    QCOMPARE(shown.text, expected);
    QCOMPARE(shown.caption, u(u"打开错误"));
    QCOMPARE(shown.icon, Prompter::Icon::Information);
}

void DropRatesTest::adjustRunsOnMarksAndRereadsThePane()
{
    Env env;
    // 2 with 乘 doubles the second number of each rate: "1/5" becomes "1/10" and "1/3" becomes
    // "1/6", and the space after the rate becomes a tab.
    env.find<QDoubleSpinBox>(QStringLiteral("RzSpinEdit1"))->setValue(2);
    env.find<QComboBox>(QStringLiteral("ComboBox1"))->setCurrentIndex(2); // 乘
    env.clickName(u(u"A\\B"));
    // Only A\\B and Orc are marked, and A\\B is also the file shown in the pane.
    env.list()->setMarkedRows({env.rowOf(u(u"A\\B")), env.rowOf(QStringLiteral("Orc"))});
    const QByteArray skeleton = readBytes(env.dropFile(u(u"骷髅")));
    const int current = env.list()->currentRow();
    QTest::mouseClick(env.find<QPushButton>(QStringLiteral("Button5")), Qt::LeftButton);

    QCOMPARE(readBytes(env.dropFile(u(u"A\\B"))), gbk(u(u"1/10\t木剑\r\n")));
    QCOMPARE(readBytes(env.dropFile(QStringLiteral("Orc"))), gbk(u(u"1/6\tOrc牙\r\n")));
    QCOMPARE(readBytes(env.dropFile(u(u"骷髅"))), skeleton); // not marked
    // The pane shows the file as the run left it, without writing it again.
    QCOMPARE(env.pane()->toPlainText(), u(u"1/10\t木剑\n"));
    QCOMPARE(env.treeLabels(), QStringList{u(u"A-B.txt")});
    // Adjusting the marked rows keeps the marks, the current row and painting as they were.
    QCOMPARE(env.list()->markedRows(), (QList<int>{env.rowOf(u(u"A\\B")), env.rowOf(QStringLiteral("Orc"))}));
    QVERIFY(env.list()->updatesEnabled());
    QCOMPARE(env.list()->currentRow(), current);
    // The closing message counts the files: both marked monsters' files changed.
    QVERIFY(env.prompter.texts().contains(u(u"调整爆率完成!\n已修改 2 个文件，0 个文件失败。")));
}

void DropRatesTest::adjustAllClearsMarksOnlyAfterARun()
{
    Env env;
    // Without the undecodable file the run reports nothing, so no report lands next to the test.
    QVERIFY(QFile::remove(env.dropFile(u(u"坏文件"))));
    // 1 with the default 加 adds one: Orc's "1/3" becomes "1/4" and A\\B's "1/5" becomes "1/6".
    env.find<QDoubleSpinBox>(QStringLiteral("RzSpinEdit1"))->setValue(1);
    const QList<int> marks{env.rowOf(QStringLiteral("Orc"))};
    env.list()->setMarkedRows(marks);
    const QByteArray orc = readBytes(env.dropFile(QStringLiteral("Orc")));

    env.prompter.queueAnswers({false}); // cancelled at the question
    QTest::mouseClick(env.find<QPushButton>(QStringLiteral("Button10")), Qt::LeftButton);
    // A run cancelled at the question leaves the marks and files untouched and painting on.
    QCOMPARE(env.list()->markedRows(), marks);
    QCOMPARE(readBytes(env.dropFile(QStringLiteral("Orc"))), orc);
    QVERIFY(env.list()->updatesEnabled());

    // With the queue empty the question is answered Yes, and only a run that went through clears
    // the marks.
    QTest::mouseClick(env.find<QPushButton>(QStringLiteral("Button10")), Qt::LeftButton);
    QVERIFY(env.list()->markedRows().isEmpty());
    QCOMPARE(readBytes(env.dropFile(QStringLiteral("Orc"))), gbk(u(u"1/4\tOrc牙\r\n")));
    QCOMPARE(readBytes(env.dropFile(u(u"A\\B"))), gbk(u(u"1/6\t木剑\r\n")));
    QVERIFY(env.list()->updatesEnabled());
    QVERIFY(env.shell.calls().isEmpty());
}

void DropRatesTest::marksOutliveARefreshOfTheList()
{
    Env env;
    RowSet &rows = env.database.UniMonster1();
    // Marks go to 骷髅, 空怪 and Orc; after the refresh they are read back by name.
    env.list()->setMarkedRows({env.rowOf(u(u"骷髅")), env.rowOf(u(u"空怪")), env.rowOf(QStringLiteral("Orc"))});
    QString error;
    QVERIFY2(rows.refresh(&error), qPrintable(error));
    QCOMPARE(env.markedNames(), (QStringList{u(u"骷髅"), u(u"空怪"), QStringLiteral("Orc")}));

    // A monster deleted meanwhile takes its mark with it; the rows after it keep theirs.
    QVERIFY(env.database.connection().exec(QStringLiteral("delete from monster where Name = '空怪'")));
    QVERIFY2(rows.refresh(&error), qPrintable(error));
    QCOMPARE(env.list()->model()->rowCount(), Monsters.size() - 1);
    QCOMPARE(env.markedNames(), (QStringList{u(u"骷髅"), QStringLiteral("Orc")}));

    // "调整当前" works on the marks that stayed.
    env.find<QDoubleSpinBox>(QStringLiteral("RzSpinEdit1"))->setValue(2);
    env.find<QComboBox>(QStringLiteral("ComboBox1"))->setCurrentIndex(2); // 乘
    const QByteArray other = readBytes(env.dropFile(u(u"A\\B")));
    QTest::mouseClick(env.find<QPushButton>(QStringLiteral("Button5")), Qt::LeftButton);
    // Only the rate line changes; the comment and include lines keep their text.
    QCOMPARE(readBytes(env.dropFile(u(u"骷髅"))), gbk(u(u";骷髅\r\n#CALL [\\公共\\低级.txt]\r\n1/20\t金币\r\n")));
    QCOMPARE(readBytes(env.dropFile(QStringLiteral("Orc"))), gbk(u(u"1/6\tOrc牙\r\n")));
    QCOMPARE(readBytes(env.dropFile(u(u"A\\B"))), other);

    // A search keeps the marks of the rows it leaves.
    env.list()->setSearchText(QStringLiteral("or"));
    emit env.list()->searchTextChanged(QStringLiteral("or"));
    // markedNames lists only shown rows, so 骷髅 is absent here even though its mark is kept, as
    // marksBelongToMonstersNotToShownRows shows.
    QCOMPARE(env.markedNames(), QStringList{QStringLiteral("Orc")});
    QVERIFY(env.errors.isEmpty());
}

void DropRatesTest::marksBelongToMonstersNotToShownRows()
{
    Env env;
    env.find<QDoubleSpinBox>(QStringLiteral("RzSpinEdit1"))->setValue(2);
    env.find<QComboBox>(QStringLiteral("ComboBox1"))->setCurrentIndex(2); // 乘
    const QByteArray other = readBytes(env.dropFile(u(u"A\\B")));
    env.list()->setMarkedRows({env.rowOf(u(u"骷髅"))});
    // With "or", only Orc is shown, at row 0, and 骷髅's row is gone from the view.
    env.search(QStringLiteral("or"));
    QCOMPARE(env.list()->model()->rowCount(), 1);
    // Marking the one shown row adds Orc to the hidden 骷髅 mark instead of replacing it.
    env.list()->setMarkedRows({env.rowOf(QStringLiteral("Orc"))});
    QCOMPARE(env.tab->marks()->markedNames(), (QStringList{u(u"骷髅"), QStringLiteral("Orc")}));

    // "调整当前" while the search hides one of them adjusts both.
    QTest::mouseClick(env.find<QPushButton>(QStringLiteral("Button5")), Qt::LeftButton);
    // Both marked files changed though only Orc was on screen, while the unmarked A\\B stays as it
    // was.
    QCOMPARE(readBytes(env.dropFile(u(u"骷髅"))), gbk(u(u";骷髅\r\n#CALL [\\公共\\低级.txt]\r\n1/20\t金币\r\n")));
    QCOMPARE(readBytes(env.dropFile(QStringLiteral("Orc"))), gbk(u(u"1/6\tOrc牙\r\n")));
    QCOMPARE(readBytes(env.dropFile(u(u"A\\B"))), other);

    // Cleared, the search shows both marked; a refresh keeps them.
    env.search(QString());
    QCOMPARE(env.markedNames(), (QStringList{u(u"骷髅"), QStringLiteral("Orc")}));
    env.search(QStringLiteral("or"));
    // A refresh while the search hides 骷髅 must not drop its mark.
    QVERIFY(env.database.UniMonster1().refresh());
    env.search(QString());
    QCOMPARE(env.markedNames(), (QStringList{u(u"骷髅"), QStringLiteral("Orc")}));

    // "反  选" turns over the rows shown; "取  消" removes every mark, the hidden ones too.
    auto *menu = env.tab->findChild<QMenu *>(QStringLiteral("PopupMenu2"));
    env.search(QStringLiteral("or"));
    // Inverting with only Orc shown unmarks Orc and leaves the hidden 骷髅 marked.
    menu->actions().at(2)->trigger();
    env.search(QString());
    QCOMPARE(env.markedNames(), QStringList{u(u"骷髅")});
    env.search(QStringLiteral("or"));
    // Clearing with only Orc shown removes the hidden 骷髅 mark as well.
    menu->actions().at(4)->trigger();
    env.search(QString());
    QVERIFY(env.list()->markedRows().isEmpty());
    QVERIFY(env.tab->marks()->markedNames().isEmpty());
    QVERIFY(env.errors.isEmpty());
}

void DropRatesTest::spaceMarksTheCurrentRow()
{
    Env env;
    QTableView *view = env.listView();
    view->setFocus();
    view->setCurrentIndex(env.nameCell(QStringLiteral("Orc")));
    // Orc is row 4. Down moves to 坏文件 at row 5, and a second Space there takes its mark off again
    // while the current row stays put.
    QTest::keyClick(view, Qt::Key_Space);
    QCOMPARE(env.markedNames(), QStringList{QStringLiteral("Orc")});
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Space);
    QCOMPARE(env.markedNames(), (QStringList{QStringLiteral("Orc"), u(u"坏文件")}));
    QTest::keyClick(view, Qt::Key_Space);
    QCOMPARE(env.markedNames(), QStringList{QStringLiteral("Orc")});
    QCOMPARE(env.list()->currentRow(), env.rowOf(u(u"坏文件")));
    // Ctrl+A still selects every row.
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A leaves all six rows in markedRows.
    QCOMPARE(env.list()->markedRows().size(), Monsters.size());
}

void DropRatesTest::runShowsItsResultBeforeTheClosingMessage()
{
    Env env;
    QVERIFY(QFile::remove(env.dropFile(u(u"坏文件")))); // no report next to the test
    env.find<QDoubleSpinBox>(QStringLiteral("RzSpinEdit1"))->setValue(2);
    env.find<QComboBox>(QStringLiteral("ComboBox1"))->setCurrentIndex(2); // 乘
    env.clickName(u(u"A\\B"));
    env.list()->setMarkedRows({env.rowOf(QStringLiteral("Orc"))});
    struct Seen {
        QString pane;
        QList<int> marks;
        bool painting = false;
    };
    std::optional<Seen> seen;
    // The hook runs as the closing message shows, before the scripted prompter records it. It
    // captures the pane, the marks and painting as the user sees them at that moment.
    env.watcher.onMessage = [&](const QString &text) {
        if (text.startsWith(u(u"调整爆率完成!")))
            seen = Seen{env.pane()->toPlainText(), env.list()->markedRows(), env.list()->updatesEnabled()};
    };
    // "调整全部" with a search that shows one monster adjusts every monster of the list.
    env.search(QStringLiteral("or"));
    // Only Orc is shown, yet 调整全部 changes A\\B and 骷髅 too; the question before the run gets the
    // default Yes.
    QTest::mouseClick(env.find<QPushButton>(QStringLiteral("Button10")), Qt::LeftButton);
    QVERIFY(seen);
    // The pane already shows A\\B as the run left it when the message appears.
    QCOMPARE(seen->pane, u(u"1/10\t木剑\n"));
    QVERIFY(seen->marks.isEmpty());
    QVERIFY(seen->painting);
    QCOMPARE(readBytes(env.dropFile(u(u"A\\B"))), gbk(u(u"1/10\t木剑\r\n")));
    QCOMPARE(readBytes(env.dropFile(u(u"骷髅"))), gbk(u(u";骷髅\r\n#CALL [\\公共\\低级.txt]\r\n1/20\t金币\r\n")));
    env.search(QString());
    // Every mark is gone afterwards, shown or hidden.
    QVERIFY(env.tab->marks()->markedNames().isEmpty());
}

void DropRatesTest::bulkButtonsWorkOnTheListAndTheTable()
{
    Env env;
    // 一键创建空爆率: the monsters without a file get an empty one.
    QTest::mouseClick(env.find<QPushButton>(QStringLiteral("Button8")), Qt::LeftButton);
    // Only 无爆率 lacked a file, so it got an empty one, and the files already present are left as
    // they were.
    QCOMPARE(readBytes(env.dropFile(u(u"无爆率"))), QByteArray(""));
    QCOMPARE(readBytes(env.dropFile(u(u"骷髅"))), gbk(u(u";骷髅\r\n#CALL [\\公共\\低级.txt]\r\n1/10 金币\r\n")));
    QVERIFY(env.list()->updatesEnabled());

    // 一键删除无怪物主爆率 judges by the whole table, not the rows the search leaves.
    writeBytes(env.underMonItems(u(u"/孤儿.txt")), QByteArray("1/1 x\r\n"));
    // 孤儿.txt matches no monster in the table, and the search narrows the list to Orc before the
    // button is pressed.
    env.list()->setSearchText(QStringLiteral("Orc"));
    emit env.list()->searchTextChanged(QStringLiteral("Orc"));
    QCOMPARE(env.list()->model()->rowCount(), 1);
    // Although only Orc is shown, every monster's file survives, as does the included file in the
    // 公共 subfolder; only the orphan goes.
    QTest::mouseClick(env.find<QPushButton>(QStringLiteral("Button7")), Qt::LeftButton);
    QVERIFY(!QFileInfo::exists(env.underMonItems(u(u"/孤儿.txt"))));
    for (const QString &monster : Monsters)
        QVERIFY2(QFileInfo::exists(env.dropFile(monster)), qPrintable(monster));
    QVERIFY(QFileInfo::exists(env.underMonItems(u(u"/公共/低级.txt"))));
}

void DropRatesTest::dialogResetsOnEveryShowing()
{
    Env env;
    ui::BulkAddDialog *dialog = env.tab->bulkAddDialog();
    dialog->show();
    // The picker holds its own copy of the tab's six rows.
    QCOMPARE(dialog->picker()->model()->rowCount(), Monsters.size());
    dialog->contentBox()->setPlainText(QStringLiteral("1/1 a"));
    dialog->nameBox()->setPlainText(QStringLiteral("Orc"));
    dialog->findChild<QRadioButton *>(QStringLiteral("RadioButton2"))->setChecked(true);
    QCOMPARE(dialog->mode(), BulkAddMode::Overwrite);
    dialog->picker()->setMarkedRows({1, 2});
    dialog->hide();

    // A new showing clears the content and the names and goes back to Append, but keeps the
    // picker's marks.
    dialog->show();
    QCOMPARE(dialog->contentBox()->toPlainText(), QString());
    QCOMPARE(dialog->nameBox()->toPlainText(), QString());
    QVERIFY(dialog->findChild<QRadioButton *>(QStringLiteral("RadioButton1"))->isChecked());
    QCOMPARE(dialog->mode(), BulkAddMode::Append);
    QCOMPARE(dialog->picker()->markedRows(), (QList<int>{1, 2}));
    dialog->hide();

    // The tab's list re-read (as when the tab comes to the front): the copy is taken anew at
    // the next showing and keeps the marks of the monsters still there.
    QVERIFY(env.database.connection().exec(QStringLiteral("delete from monster where ClassID = 101")));
    // ClassID 101 is A\\B at row 1. With it gone, 空怪 moves from row 2 to row 1, so the marks {1,
    // 2} become {1}.
    QVERIFY(env.database.UniMonster1().refresh());
    dialog->show();
    QCOMPARE(dialog->picker()->model()->rowCount(), Monsters.size() - 1);
    QCOMPARE(dialog->picker()->markedRows(), QList<int>{1});
    // The Name column index is taken from the tab's list and used on the picker's model.
    QCOMPARE(dialog->picker()->model()->index(1, env.nameCell(u(u"空怪")).column()).data().toString(), u(u"空怪"));
    dialog->hide();

    // The picker's search is its own: the tab's list keeps every row.
    dialog->show();
    dialog->picker()->searchBox()->setFocus();
    // The picker's filter leaves the tab's five rows alone.
    QTest::keyClicks(dialog->picker()->searchBox(), QStringLiteral("orc"));
    QCOMPARE(dialog->picker()->model()->rowCount(), 1);
    QCOMPARE(env.list()->model()->rowCount(), Monsters.size() - 1);
    dialog->hide();
}

void DropRatesTest::dialogAddsNamesWithoutRepeats()
{
    Env env;
    ui::BulkAddDialog *dialog = env.tab->bulkAddDialog();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    ui::DataGrid *picker = dialog->picker();
    QAbstractItemModel *model = picker->model();
    // Searches the picker's own model, not the tab's list, for the Name cell holding the given
    // name.
    auto rowOf = [model](const QString &name) {
        for (int c = 0; c < model->columnCount(); ++c) {
            for (int r = 0; r < model->rowCount(); ++r) {
                if (model->headerData(c, Qt::Horizontal).toString() == QLatin1String("Name")
                    && model->index(r, c).data().toString() == name)
                    return model->index(r, c);
            }
        }
        return QModelIndex();
    };
    // "ORC" is already there, so the marked Orc is not added again: names are compared ignoring
    // case. The others are added in row order, 骷髅 before A\\B.
    dialog->nameBox()->setPlainText(QStringLiteral("ORC"));
    picker->setMarkedRows({rowOf(QStringLiteral("Orc")).row(), rowOf(u(u"骷髅")).row(), rowOf(u(u"A\\B")).row()});
    auto *add = dialog->findChild<QPushButton *>(QStringLiteral("Button2"));
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(dialog->nameBox()->toPlainText(), u(u"ORC\n骷髅\nA\\B"));
    // A second click finds all three names present and adds nothing.
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(dialog->nameBox()->toPlainText(), u(u"ORC\n骷髅\nA\\B"));

    // A double click adds the row's name after a final line break without a blank line.
    dialog->nameBox()->setPlainText(u(u"骷髅\n"));
    const QModelIndex empty = rowOf(u(u"空怪"));
    QTableView *view = picker->tableView();
    view->scrollTo(empty);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(empty).center());
    // The double click adds 空怪 after "骷髅\n" with no blank line; a second double click finds it
    // there and adds nothing.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(empty).center());
    QCOMPARE(dialog->nameBox()->toPlainText(), u(u"骷髅\n空怪"));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(empty).center());
    QCOMPARE(dialog->nameBox()->toPlainText(), u(u"骷髅\n空怪"));

    // The mark buttons.
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("Button5")), Qt::LeftButton);
    // In the dialog, Button5 clears every mark and Button3 marks all six.
    QVERIFY(picker->markedRows().isEmpty());
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("Button3")), Qt::LeftButton);
    QCOMPARE(picker->markedRows().size(), Monsters.size());
    picker->setMarkedRows({0});
    // Button4 inverts: {0} over six rows gives {1, 2, 3, 4, 5}.
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("Button4")), Qt::LeftButton);
    QCOMPARE(picker->markedRows(), (QList<int>{1, 2, 3, 4, 5}));
    // The mark buttons leave the current row on 空怪, where the double click put it.
    QCOMPARE(picker->currentRow(), empty.row());
    dialog->hide();
}

void DropRatesTest::dialogMarksOutliveItsSearch()
{
    Env env;
    ui::BulkAddDialog *dialog = env.tab->bulkAddDialog();
    dialog->show();
    ui::DataGrid *picker = dialog->picker();
    // Gives the row of a name among the picker's shown rows, or -1 when the search hides it.
    auto rowOf = [picker](const QString &name) {
        const QStringList shown = *monsterNames(*static_cast<RowSetModel *>(picker->model())->rowSet(), MonsterRows::Shown);
        return int(shown.indexOf(name));
    };
    picker->setMarkedRows({rowOf(u(u"骷髅"))});
    picker->searchBox()->setFocus();
    QTest::keyClicks(picker->searchBox(), QStringLiteral("orc"));
    // With "orc" typed, Orc is row 0, so this adds its mark next to the hidden 骷髅 mark.
    picker->setMarkedRows({rowOf(QStringLiteral("Orc"))});
    // Button2 adds the names of every mark, hidden ones included.
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("Button2")), Qt::LeftButton);
    QCOMPARE(dialog->nameBox()->toPlainText(), u(u"骷髅\nOrc"));
    QTest::keyClick(picker->searchBox(), Qt::Key_Escape);
    QCOMPARE(picker->markedRows(), (QList<int>{rowOf(u(u"骷髅")), rowOf(QStringLiteral("Orc"))}));

    // Taken anew after the tab's list changed, the copy keeps the marks hidden by the search.
    QTest::keyClicks(picker->searchBox(), QStringLiteral("orc"));
    // The search stays typed while the dialog is hidden and the tab's list is refreshed. The new
    // copy must still hold both marks once the search is cleared.
    dialog->hide();
    QVERIFY(env.database.UniMonster1().refresh());
    dialog->show();
    QTest::keyClick(picker->searchBox(), Qt::Key_Escape);
    QCOMPARE(picker->markedRows(), (QList<int>{rowOf(u(u"骷髅")), rowOf(QStringLiteral("Orc"))}));
    dialog->hide();
}

void DropRatesTest::dialogRunsTheBulkAdd()
{
    Env env;
    env.clickName(u(u"A\\B"));
    // Button6 shows the dialog modally; the run happens inside.
    bool shownModal = false;
    // Button6 runs the dialog modally, so the click below does not return until it closes. The
    // zero timer fires inside the dialog's own loop, fills the dialog in, runs the add and closes
    // it.
    QTimer::singleShot(0, env.tab.get(), [&] {
        ui::BulkAddDialog *dialog = env.tab->bulkAddDialog();
        shownModal = dialog->isVisible() && QApplication::activeModalWidget() == dialog;
        dialog->contentBox()->setPlainText(QStringLiteral("1/1 x"));
        // 新怪 has no table row, yet the default Append mode creates its file, while A\\B's existing
        // file is appended to.
        dialog->nameBox()->setPlainText(u(u"新怪\nA\\B"));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
        dialog->reject();
    });
    QTest::mouseClick(env.find<QPushButton>(QStringLiteral("Button6")), Qt::LeftButton);
    QVERIFY(shownModal);
    // The content is written with CR LF and a final break: "1/1 x" becomes "1/1 x\r\n".
    QCOMPARE(readBytes(env.dropFile(u(u"新怪"))), QByteArray("1/1 x\r\n"));
    QCOMPARE(readBytes(env.dropFile(u(u"A\\B"))), gbk(u(u"1/5 木剑\r\n1/1 x\r\n")));
    // The pane follows the file the run changed.
    QCOMPARE(env.pane()->toPlainText(), u(u"1/5 木剑\n1/1 x\n"));
}

void DropRatesTest::tabFollowsTheMonsterTableWhenBroughtToFront()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("Mirserver"));
    const QString settings = dir.filePath(QStringLiteral("settings.ini"));
    const QString database = test::makeServerRoot(root);
    QVERIFY(test::insertRows(database, QStringLiteral("monster"),
                             {{{QStringLiteral("ClassID"), QStringLiteral("1")}, {QStringLiteral("Name"), u(u"鸡")}}}));
    {
        // The block ends before the window opens, so this store is gone before MainWindow reads
        // the same settings file.
        SettingsStore store(settings);
        WriteDefaultSettings(store);
        TSetup setup;
        SavePath(store, setup, root);
    }
    ui::MainWindow window{SettingsStore(settings)};
    window.runStartup();
    auto *pages = window.findChild<QTabWidget *>(QStringLiteral("PageControl1"));
    // The drop-rate tab is the fourth page of PageControl1.
    QCOMPARE(pages->widget(3), static_cast<QWidget *>(window.dropRateTab()));
    QCOMPARE(pages->tabText(3), u(u"爆率设置"));
    QCOMPARE(pages->widget(3)->objectName(), QStringLiteral("TabSheet4"));
    ui::DataGrid *list = window.dropRateTab()->monsterList();
    QCOMPARE(list->model()->rowCount(), 1);
    pages->setCurrentIndex(3);
    // 鸡 is marked while the tab shows, then the tab is switched away so the next insert happens
    // behind its back.
    list->setMarkedRows({0});
    pages->setCurrentIndex(0);

    // A monster added behind the list's back shows once the tab comes to the front.
    QVERIFY(test::insertRows(database, QStringLiteral("monster"),
                             {{{QStringLiteral("ClassID"), QStringLiteral("2")}, {QStringLiteral("Name"), u(u"鹿")}}}));
    // Bringing the tab back re-reads the table: 鹿 appears and the mark stays on 鸡 in row 0.
    pages->setCurrentIndex(3);
    QCOMPARE(list->model()->rowCount(), 2);
    // The marks stay with their monsters.
    QCOMPARE(list->markedRows(), QList<int>{0});
    QStringList shown;
    for (int c = 0; c < list->model()->columnCount(); ++c) {
        if (!list->isColumnHidden(c))
            shown << list->model()->headerData(c, Qt::Horizontal).toString();
    }
    QCOMPARE(shown, QStringList{QStringLiteral("Name")});
}

// QTEST_MAIN creates the application object the widgets need and runs every slot.
QTEST_MAIN(DropRatesTest)
#include "tst_droprates.moc"
