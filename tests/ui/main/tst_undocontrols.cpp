/*
 * Tests that the main window's undo and redo actions follow database edits and that Ctrl+Z and
 * Ctrl+Y reach them only where they should. The first test posts one cell edit through the item
 * tab's row set. It then checks that an open cell editor keeps Ctrl+Z for itself, that the grid's
 * keys undo and redo the step, and that the suits page's own shortcut takes the keys there. The
 * second test types a new server root into the root field and checks that the history prompt
 * appears only once the text leads to a database, and that answering "no" keeps the history.
 */
#include "db/rowset.h"
#include "fixtures/gamedatabase.h"
#include "grid/datagrid.h"
#include "grid/gridview.h"
#include "main/directoryedit.h"
#include "main/mainwindow.h"
#include "suits/suittab.h"
#include "support/scriptedprompter.h"
#include "tables/tabletab.h"
#include "ui/main/startedwindow.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace selvin;
using namespace Qt::StringLiterals;

namespace {

// The cell editor F2 opened in the grid.
QLineEdit *openEditor(ui::GridView *grid)
{
    // F2 opens the editor. The grid may own hidden line edits as well, so the first visible one is
    // returned; nullptr makes the caller's QVERIFY fail.
    QTest::keyClick(grid, Qt::Key_F2);
    for (QLineEdit *editor : grid->findChildren<QLineEdit *>()) {
        if (editor->isVisible())
            return editor;
    }
    return nullptr;
}

} // namespace

class UndoControlsTest : public QObject {
    Q_OBJECT

private slots:
    void ctrlZUndoesACellEditInTheGrid();
    void typedRootAsksAboutTheHistoryOnlyWhereADatabaseIs();
};

void UndoControlsTest::ctrlZUndoesACellEditInTheGrid()
{
    // Each test builds its own server root, with the data folder kept in the temporary dir, so the
    // settings file and the database go away with dir.
    QTemporaryDir dir;
    test::keepDataFolderIn(dir.path());
    const QString root = dir.filePath(u"Mirserver"_s);
    const QString database = test::makeServerRoot(root);
    QVERIFY(test::insertRows(database, u"item"_s,
                             {{{u"ClassID"_s, u"1040"_s}, {u"Name"_s, u"木剑"_s}},
                              {{u"ClassID"_s, u"1041"_s}, {u"Name"_s, u"短剑"_s}}}));
    auto window = test::startedWindow(dir.filePath(u"settings.ini"_s), root);
    window->show();
    // Key shortcuts reach only widgets in the active window, so the test waits for activation
    // before any key click.
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    ui::TableTab *tab = window->tableTab(GameTable::Item);
    ui::GridView *grid = tab->grid()->tableView();
    auto *undo = window->findChild<QAction *>(u"UndoAction"_s);
    QVERIFY(undo);
    // Nothing has been posted yet, so the history is empty and undo starts disabled.
    QVERIFY(!undo->isEnabled());

    const int name = tab->rows().columnIndex(u"Name"_s);
    const QModelIndex cell = grid->model()->index(0, name);
    grid->setCurrentIndex(cell);
    // setData changes the row set only; post writes the edit to the database, and undo is checked
    // after that.
    QVERIFY(grid->model()->setData(cell, u"铁剑"_s)); // as the cell editor commits
    QVERIFY(tab->rows().post());
    QCOMPARE(grid->model()->data(cell).toString(), u"铁剑"_s);
    QVERIFY(undo->isEnabled());
    // The action's text names the single step: the Name column of item 1040.
    QCOMPARE(undo->text(), u"撤销 修改 物品 1040 的 Name"_s);

    // An open cell editor keeps Ctrl+Z to itself: the database stays as it is.
    QLineEdit *editor = openEditor(grid);
    QVERIFY(editor);
    QVERIFY(editor->hasFocus());
    QTest::keyClicks(editor, u"x"_s);
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    auto *redo = window->findChild<QAction *>(u"RedoAction"_s);
    // Had the typed "x" been posted and then undone, redo would be enabled here.
    QVERIFY(!redo->isEnabled()); // no undo ran, not even of the editor's text posted first
    QVERIFY(editor->isVisible());
    QCOMPARE(test::selectAll(database, u"SELECT Name FROM item WHERE ClassID=1040"_s).value(0).value(0), u"铁剑"_s);
    // Escape drops the "x" without posting it, so the history still holds the one step undone
    // next.
    QTest::keyClick(editor, Qt::Key_Escape);

    // One Ctrl+Z undoes that step in both the grid and the table, which leaves undo disabled and
    // redo naming the same step.
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(grid->model()->data(cell).toString(), u"木剑"_s);
    QCOMPARE(test::selectAll(database, u"SELECT Name FROM item WHERE ClassID=1040"_s).value(0).value(0), u"木剑"_s);
    QVERIFY(!undo->isEnabled());
    QCOMPARE(redo->text(), u"重做 修改 物品 1040 的 Name"_s);
    QTest::keyClick(grid, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(grid->model()->data(cell).toString(), u"铁剑"_s);

    // The suits page has its own history on these keys; there the database's keys give way.
    auto *pages = window->findChild<QTabWidget *>(u"PageControl1"_s);
    pages->setCurrentWidget(window->suitTab());
    // Focus goes inside the suits tab so that its shortcut's context applies to the next key
    // click.
    window->suitTab()->setFocus();
    auto *suitsUndo = window->suitTab()->findChild<QAction *>(u"SuitsUndoShortcut"_s);
    QVERIFY(suitsUndo);
    QSignalSpy suitsUndone(suitsUndo, &QAction::triggered);
    QTest::keyClick(window->suitTab(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(suitsUndone.count(), 1);
    // The suits shortcut fired once and the table still holds the redone value.
    QCOMPARE(test::selectAll(database, u"SELECT Name FROM item WHERE ClassID=1040"_s).value(0).value(0), u"铁剑"_s);
    pages->setCurrentWidget(tab);
    grid->setFocus();
    // Back on the grid, the database's Ctrl+Z works again.
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(test::selectAll(database, u"SELECT Name FROM item WHERE ClassID=1040"_s).value(0).value(0), u"木剑"_s);
}

void UndoControlsTest::typedRootAsksAboutTheHistoryOnlyWhereADatabaseIs()
{
    QTemporaryDir dir;
    test::keepDataFolderIn(dir.path());
    const QString root = dir.filePath(u"Mirserver"_s);
    const QString database = test::makeServerRoot(root);
    QVERIFY(test::insertRows(database, u"item"_s, {{{u"ClassID"_s, u"1040"_s}, {u"Name"_s, u"木剑"_s}}}));
    const QString other = dir.filePath(u"Other"_s);
    // A second root with its own database, whose item table has no rows.
    QVERIFY(!test::makeServerRoot(other).isEmpty());
    test::ScriptedPrompter prompter;
    auto window = test::startedWindow(dir.filePath(u"settings.ini"_s), root, &prompter);
    RowSet &items = window->tableTab(GameTable::Item)->rows();
    // One posted edit gives exactly one history step.
    QVERIFY(items.setCurrentRow(0) && items.setText(items.columnIndex(u"Name"_s), u"铁剑"_s) && items.post());
    QCOMPARE(window->context().database.history().stepCount(), 1);

    // Every text on the way to the other root leads to no database and asks nothing; the
    // last one does, and "no" keeps the database and its history.
    QLineEdit *field = window->rootField()->lineEdit();
    // Cleared first so that each typed key builds the other root's path one character at a time.
    field->clear();
    // One answer is queued: "no".
    prompter.queueAnswers({false});
    QTest::keyClicks(field, other);
    // Exactly one prompt appears, naming the step count of 1; no text typed before the full path
    // asked anything.
    QCOMPARE(prompter.texts(), QStringList{u"更换版本路径将清空操作历史（1 步），之后无法再撤销。是否继续？"_s});
    QCOMPARE(window->context().database.history().stepCount(), 1);
    // The row set still shows the first root's single row.
    QCOMPARE(items.totalCount(), 1); // the other root's item table is empty
}

QTEST_MAIN(UndoControlsTest)
#include "tst_undocontrols.moc"
