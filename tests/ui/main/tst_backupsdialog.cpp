/*
 * Exercises the backups dialog reached from the main window, against a server root built afresh in
 * a temporary folder for each test. init fills the item table with three rows, takes a database
 * backup under a fixed clock, then deletes all but one row so the live data differs from the
 * backup, and adds a suits-file backup; each test therefore starts with two backups listed, the
 * database one first. startWindow starts the window with the scripted prompter, openDialog clicks
 * the window's backups button, and choose selects a row by the end of its location. Prompter
 * answers are queued before the click that asks, and the recorded messages are read afterwards.
 */
#include "common/databasebackup.h"
#include "db/rowset.h"
#include "fixtures/gamedatabase.h"
#include "grid/datagrid.h"
#include "main/backupsdialog.h"
#include "main/mainwindow.h"
#include "support/filebytes.h"
#include "support/recordingshell.h"
#include "support/scriptedprompter.h"
#include "tables/tabletab.h"
#include "ui/main/startedwindow.h"

#include <QAbstractItemModel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace selvin;

namespace {

// Folder name the database backup in init receives: the reason text followed by the fixed clock's
// time, so tests can select that row and build paths into it.
const QString kSaved = QStringLiteral("排序_2026年01月02日10时20分30秒");

// One row per name with only the Name column set; every other column takes the table's default.
QList<test::RowValues> items(const QStringList &names)
{
    QList<test::RowValues> rows;
    for (const QString &name : names)
        rows << test::RowValues{{QStringLiteral("Name"), name}};
    return rows;
}

// A missing cell item gives an empty string, so the list always has rowCount entries and an
// entry's index is its row.
QStringList column(const QTableWidget *table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << (table->item(row, column) ? table->item(row, column)->text() : QString());
    return texts;
}

} // namespace

// The backups window as the operator uses it from the main window.
class BackupsDialogTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void listsTheBackupsAndRestoresOneIntoTheViews();
    void damagedBackupIsRefusedInAMessage();
    void opensTheChosenBackupsFolder();
    void restoreAsksBeforeTheHistoryOfAnotherDatabaseGoes();

private:
    std::unique_ptr<ui::MainWindow> startWindow();
    ui::BackupsDialog *openDialog(ui::MainWindow &window);
    bool choose(ui::BackupsDialog &dialog, const QString &name);

    // Optional so that init can emplace a new temporary folder per test function; emplace destroys
    // the previous folder, and its files, first.
    std::optional<QTemporaryDir> mDir;
    QString mRoot;
    QString mDatabase;
    test::ScriptedPrompter mPrompter;
};

void BackupsDialogTest::init()
{
    mDir.emplace();
    // Moves the error log's data folder into the temporary folder, so the window writes nothing
    // into the user's own.
    test::keepDataFolderIn(mDir->path());
    mPrompter.clear();
    mRoot = mDir->filePath(QStringLiteral("Mirserver"));
    // makeServerRoot returns the database file inside the root; that path is queried directly
    // later to see whether a restore changed it.
    mDatabase = test::makeServerRoot(mRoot);
    QVERIFY(test::insertRows(mDatabase, QStringLiteral("item"),
                             items({QStringLiteral("木剑"), QStringLiteral("铁剑"), QStringLiteral("短剑")})));
    // BackupDatabase returns an error text, empty on success; the fixed clock makes the backup's
    // folder name equal kSaved, and the backup holds all three rows.
    QVERIFY(BackupDatabase(BackupReason::Renumber, mRoot,
                           FixedClock(QDateTime(QDate(2026, 1, 2), QTime(10, 20, 30))))
                .isEmpty());
    QString error;
    // Leaves only one live row, so a restore shows as the count going from 1 back to 3.
    test::selectAll(mDatabase, QStringLiteral("DELETE FROM item WHERE Name <> '木剑'"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // A suits backup of 3000 bytes whose name carries an earlier time, so it lists below the
    // database backup; 3000 / 1024 = 2.93 is why its size reads "2.9 KB".
    QVERIFY(test::writeBytes(mRoot + QStringLiteral("/Mir200/Envir/SuitBack/套装备份_2025年12月01日10时20分30秒.txt"),
                             QByteArray(3000, 'x')));
}

// Writes default settings naming mRoot and passes mPrompter, so every message the window or dialog
// shows is recorded and answered from the queue.
std::unique_ptr<ui::MainWindow> BackupsDialogTest::startWindow()
{
    const QString settingsFile = mDir->filePath(QStringLiteral("settings.ini"));
    SettingsStore store(settingsFile);
    WriteDefaultSettings(store);
    TSetup setup;
    SavePath(store, setup, mRoot);
    auto window = std::make_unique<ui::MainWindow>(SettingsStore(settingsFile), mPrompter);
    window->runStartup();
    return window;
}

ui::BackupsDialog *BackupsDialogTest::openDialog(ui::MainWindow &window)
{
    auto *button = window.findChild<QPushButton *>(QStringLiteral("BackupsButton"));
    // Returning null lets the caller's QVERIFY(dialog) fail the test instead of dereferencing a
    // missing button.
    if (!button)
        return nullptr;
    button->click();
    // The click is expected to create the dialog as a child of the window; findChild returns the
    // first one it meets.
    return window.findChild<ui::BackupsDialog *>();
}

bool BackupsDialogTest::choose(ui::BackupsDialog &dialog, const QString &name)
{
    // Location holds the full path, so matching its end lets a folder name or just a file suffix
    // pick a row; the first matching row wins and false means none matched.
    const QStringList places = column(dialog.table(), ui::BackupsDialog::Location);
    for (int row = 0; row < places.size(); ++row) {
        if (places[row].endsWith(name)) {
            dialog.table()->selectRow(row);
            return true;
        }
    }
    return false;
}

void BackupsDialogTest::listsTheBackupsAndRestoresOneIntoTheViews()
{
    auto window = startWindow();
    RowSet &view = window->context().database.UniStdItems();
    // Before any restore the view holds the one row init left.
    QCOMPARE(view.recordCount(), 1);
    ui::BackupsDialog *dialog = openDialog(*window);
    QVERIFY(dialog);
    QTableWidget *table = dialog->table();
    // Newest backup first: the database backup's time is later than the suits file's.
    QCOMPARE(column(table, ui::BackupsDialog::Time),
             QStringList({QStringLiteral("2026年01月02日10时20分30秒"), QStringLiteral("2025年12月01日10时20分30秒")}));
    QCOMPARE(column(table, ui::BackupsDialog::Reason), QStringList({QStringLiteral("排序"), QStringLiteral("套装备份")}));
    QCOMPARE(column(table, ui::BackupsDialog::Kind), QStringList({QStringLiteral("数据库"), QStringLiteral("套装文件")}));
    QCOMPARE(table->item(1, ui::BackupsDialog::Size)->text(), QStringLiteral("2.9 KB"));
    // Item and skill counts are read from inside the backup: three item rows existed when it was
    // taken, and no skills.
    QCOMPARE(table->item(0, ui::BackupsDialog::ItemRows)->text(), QStringLiteral("3"));
    QCOMPARE(table->item(0, ui::BackupsDialog::SkillRows)->text(), QStringLiteral("0"));

    auto *restore = dialog->findChild<QPushButton *>(QStringLiteral("RestoreButton"));
    QVERIFY(choose(*dialog, QStringLiteral("套装备份_2025年12月01日10时20分30秒.txt")));
    // A suits-file backup is not restorable here, so the button stays disabled until the database
    // backup is chosen.
    QVERIFY(!restore->isEnabled());
    QVERIFY(choose(*dialog, kSaved));
    QVERIFY(restore->isEnabled());

    // No keeps everything as it is.
    mPrompter.queueAnswers({false});
    restore->click();
    QCOMPARE(mPrompter.shown().size(), 1);
    QCOMPARE(mPrompter.shown().constFirst().kind, test::ScriptedPrompter::Shown::Kind::YesNo);
    QCOMPARE(test::selectAll(mDatabase, QStringLiteral("SELECT count(*) FROM item")).value(0).value(0),
             QStringLiteral("1"));

    // With the record cleared and nothing queued, the second restore goes ahead and yields two
    // messages: the question and a report that begins with 已从.
    mPrompter.clear();
    QVERIFY(choose(*dialog, kSaved));
    restore->click();
    QCOMPARE(mPrompter.shown().size(), 2);
    QVERIFY2(mPrompter.shown().at(1).text.startsWith(QStringLiteral("已从")), qPrintable(mPrompter.texts().join(u'\n')));
    // The views show the restored rows, and the list the state the restore saved.
    QCOMPARE(view.recordCount(), 3);
    QCOMPARE(window->tableTab(GameTable::Item)->grid()->model()->rowCount(), 3);
    // The restore first saved the live state as a new backup with reason 恢复, so the list grows to
    // three and that new top row counts the one live item row.
    QCOMPARE(table->rowCount(), 3);
    QVERIFY(table->item(0, ui::BackupsDialog::Reason)->text() == QStringLiteral("恢复"));
    QCOMPARE(table->item(0, ui::BackupsDialog::ItemRows)->text(), QStringLiteral("1"));
}

void BackupsDialogTest::damagedBackupIsRefusedInAMessage()
{
    // Replaces the backup's database file with 5100 bytes of text (17 characters repeated 300
    // times), so the listing shows the read error in the item-rows column instead of a count.
    QVERIFY(test::writeBytes(mRoot + QStringLiteral("/Mud2/DB/Back/") + kSaved + QStringLiteral("/DataTable_HeroDB.db"),
                             QByteArray("no database here ").repeated(300)));
    auto window = startWindow();
    ui::BackupsDialog *dialog = openDialog(*window);
    QVERIFY(dialog);
    QVERIFY(dialog->table()->item(0, ui::BackupsDialog::ItemRows)->text().startsWith(QStringLiteral("不是可读的数据库")));
    QVERIFY(choose(*dialog, kSaved));
    dialog->findChild<QPushButton *>(QStringLiteral("RestoreButton"))->click();
    // Question, then the refusal; the live data keeps its one row and no new backup row is added.
    QCOMPARE(mPrompter.shown().size(), 2);
    QVERIFY2(mPrompter.shown().at(1).text.startsWith(QStringLiteral("无法恢复备份：备份不是可读的数据库")),
             qPrintable(mPrompter.shown().at(1).text));
    QCOMPARE(window->context().database.UniStdItems().recordCount(), 1);
    QCOMPARE(dialog->table()->rowCount(), 2);
}

void BackupsDialogTest::opensTheChosenBackupsFolder()
{
    auto window = startWindow();
    // A copy of the window's context with the recording shell in place of the real one, so folder
    // openings are recorded instead of performed; the dialog is built directly with no parent.
    test::RecordingShell shell;
    ui::AppContext &shared = window->context();
    ui::AppContext context{shared.settings, shared.setup,    shared.suite, shared.database, shared.prompter,
                           shell,           shared.clock,    shared.errorLog, false,        {}};
    ui::BackupsDialog dialog(context, {});
    auto *open = dialog.findChild<QPushButton *>(QStringLiteral("OpenFolderButton"));
    // Nothing is selected yet, so there is no folder to open.
    QVERIFY(!open->isEnabled());
    QVERIFY(choose(dialog, kSaved));
    open->click();
    // A suits file backup opens the folder it lies in.
    QVERIFY(choose(dialog, QStringLiteral(".txt")));
    open->click();
    // Expected paths use native separators: the database backup opens its own folder, the
    // suits-file backup the folder that holds it.
    const QString root = QDir::toNativeSeparators(mRoot);
    QCOMPARE(shell.calls(),
             (QList<test::RecordingShell::Call>{
                 {test::RecordingShell::Verb::Folder, root + QDir::toNativeSeparators(QStringLiteral("/Mud2/DB/Back/")) + kSaved},
                 {test::RecordingShell::Verb::Folder,
                  root + QDir::toNativeSeparators(QStringLiteral("/Mir200/Envir/SuitBack"))}}));
}

void BackupsDialogTest::restoreAsksBeforeTheHistoryOfAnotherDatabaseGoes()
{
    // The window is switched to another database and one edit is posted there, giving a single
    // history step; the restore still targets the root's database.
    auto window = startWindow();
    // A database chosen by hand, not the root's, with one step in its history.
    const QString other = test::makeServerRoot(mDir->filePath(QStringLiteral("Other")));
    QVERIFY(test::insertRows(other, QStringLiteral("item"), items({QStringLiteral("木剑")})));
    window->openChosenDatabase(other);
    RowSet &view = window->context().database.UniStdItems();
    QVERIFY(view.setCurrentRow(0) && view.setText(view.columnIndex(QStringLiteral("Name")), QStringLiteral("铁剑"))
            && view.post());
    QCOMPARE(window->context().database.history().stepCount(), 1);

    ui::BackupsDialog *dialog = openDialog(*window);
    QVERIFY(dialog && choose(*dialog, kSaved));
    mPrompter.clear();
    // Yes to replacing the database, then No at the history question, which stops the restore: the
    // history keeps its step and the root's database still has one row.
    mPrompter.queueAnswers({true, false}); // replace the database: yes; drop the history: no
    dialog->findChild<QPushButton *>(QStringLiteral("RestoreButton"))->click();
    QCOMPARE(mPrompter.texts().size(), 2);
    QCOMPARE(mPrompter.texts().at(1), QStringLiteral("恢复备份将清空操作历史（1 步），之后无法再撤销。是否继续？"));
    QCOMPARE(window->context().database.history().stepCount(), 1);
    QCOMPARE(test::selectAll(mDatabase, QStringLiteral("SELECT count(*) FROM item")).value(0).value(0),
             QStringLiteral("1"));
}

QTEST_MAIN(BackupsDialogTest)
#include "tst_backupsdialog.moc"
