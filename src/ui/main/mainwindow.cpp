#include "main/mainwindow.h"

#include "common/version.h"
#include "droprates/dropratetab.h"
#include "transfer/exportdialog.h"
#include "transfer/importdialog.h"
#include "main/aboutdialog.h"
#include "main/backupsdialog.h"
#include "main/changelogview.h"
#include "main/directoryedit.h"
#include "main/undocontrols.h"
#include "quickopen/quickopentab.h"
#include "suits/suittab.h"
#include "platform/docfiles.h"
#include "platform/runjournal.h"
#include "tables/batchdialog.h"
#include "grid/datagrid.h"
#include "grid/gridview.h"
#include "tables/keyworddialog.h"
#include "tables/tabletab.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace selvin::ui {
namespace {

// Long enough to read a database's reason, short enough not to hang over later work.
constexpr int kErrorShownMs = 10000;

} // namespace

MainWindow::MainWindow(SettingsStore settings, QWidget *parent) : MainWindow(std::move(settings), nullptr, parent) {}

MainWindow::MainWindow(SettingsStore settings, Prompter &prompter, QWidget *parent)
    : MainWindow(std::move(settings), &prompter, parent)
{
}

MainWindow::MainWindow(SettingsStore settings, Prompter *prompter, QWidget *parent)
    : QMainWindow(parent),
      mSettings(std::move(settings)),
      mPrompter(prompter ? *prompter : mBoxes),
      mContext{mSettings, mSetup, mSuite, mDatabase, mPrompter, mShell, mClock, mErrorLog, false, {}}
{
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(mainWindowTitle());
    mContext.reportError = [this](const QString &message) { reportError(message); };
    mSettings.setProblemHandler([this](const QString &message) { reportError(message); });

    buildMenu();
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addWidget(buildTopBar());
    buildPages();
    layout->addWidget(mPages, 1);
    setCentralWidget(central);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    // Beside the messages, not one of them: an error stays readable while a table loads.
    mLoadProgress = new QLabel(statusBar());
    mLoadProgress->setObjectName(QStringLiteral("LoadProgress"));
    statusBar()->addPermanentWidget(mLoadProgress);
    mLoadProgress->hide();
    mDatabase.setReadInBackground(true);
    connect(&mDatabase, &GameDatabase::loadProgress, this, &MainWindow::showLoadProgress);
    connect(&mDatabase, &GameDatabase::loadingChanged, this, &MainWindow::showLoadState);
    connect(&mDatabase, &GameDatabase::loadFinished, this, &MainWindow::showLoadState);
    connect(&mDatabase, &GameDatabase::loadFailed, this, [this](const QString &error) {
        reportError(error);
        showLoadState();
    });

    resize(1232, 731 + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

}

MainWindow::~MainWindow()
{
    // The tabs (and an open cell editor committing into them) go before the views they show.
    delete takeCentralWidget();
}

void MainWindow::buildMenu()
{
    QMenu *open = menuBar()->addMenu(tr("打开文件"));
    open->setObjectName(QStringLiteral("N1"));
    QAction *choose = open->addAction(tr("选择指定数据库"));
    choose->setObjectName(QStringLiteral("N2"));
    connect(choose, &QAction::triggered, this, &MainWindow::chooseDatabaseFile);
    QAction *backups = open->addAction(tr("备份与恢复…"));
    backups->setObjectName(QStringLiteral("BackupsAction"));
    connect(backups, &QAction::triggered, this, &MainWindow::openBackups);

    mUndoControls = new UndoControls(*this, mDatabase.history(), mPrompter, [this] { return commitOpenEditors(); },
                                     [this](const QString &message) { reportError(message); });

    QMenu *help = menuBar()->addMenu(tr("帮助"));
    help->setObjectName(QStringLiteral("HelpMenu"));
    QAction *readme = help->addAction(tr("使用说明"));
    connect(readme, &QAction::triggered, this, [this] {
        const QString file = documentationFile(QStringLiteral("README.md"));
        if (!mShell.openWithSystem(file))
            reportError(tr("无法打开使用说明：") + QDir::toNativeSeparators(file));
    });

    QAction *about = menuBar()->addAction(tr("关于本工具"));
    about->setObjectName(QStringLiteral("d3"));
    connect(about, &QAction::triggered, this, [this] { AboutDialog(this).exec(); });
}

QWidget *MainWindow::buildTopBar()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(tr("版本路径："), panel);
    mRootField = new DirectoryEdit(panel);
    mRootField->setObjectName(QStringLiteral("JvDirectoryEdit1"));
    mRootField->setMinimumWidth(360);
    label->setBuddy(mRootField->lineEdit());
    auto *openFile = new QPushButton(tr("打开文件"), panel);
    openFile->setObjectName(QStringLiteral("Button3"));
    auto *backups = new QPushButton(tr("备份"), panel);
    backups->setObjectName(QStringLiteral("BackupsButton"));
    auto *importData = new QPushButton(tr("导入数据"), panel);
    importData->setObjectName(QStringLiteral("Button1"));
    auto *exportData = new QPushButton(tr("导出数据"), panel);
    exportData->setObjectName(QStringLiteral("Button2"));
    mImportButton = importData;
    mExportButton = exportData;
    layout->addWidget(label);
    layout->addWidget(mRootField, 1);
    layout->addWidget(openFile);
    layout->addWidget(backups);
    layout->addStretch(1);
    layout->addWidget(importData);
    layout->addWidget(exportData);
    connect(openFile, &QPushButton::clicked, this, &MainWindow::chooseDatabaseFile);
    connect(backups, &QPushButton::clicked, this, &MainWindow::openBackups);
    connect(importData, &QPushButton::clicked, this, &MainWindow::openImport);
    connect(exportData, &QPushButton::clicked, this, &MainWindow::openExport);
    connect(mRootField, &DirectoryEdit::textChanged, this, &MainWindow::onRootChanged);
    return panel;
}

void MainWindow::buildPages()
{
    mTableMenu = new QMenu(this);
    mTableMenu->setObjectName(QStringLiteral("PopupMenu1"));
    mPages = new QTabWidget(this);
    mPages->setObjectName(QStringLiteral("PageControl1"));
    const GameTable tables[] = {GameTable::Item, GameTable::Monster, GameTable::Skill};
    const QString captions[] = {tr("物品数据库"), tr("怪物数据库"), tr("技能数据库")};
    for (int i = 0; i < 3; ++i) {
        mTableTabs[size_t(i)] = new TableTab(mContext, tables[i], mPages);
        mTableTabs[size_t(i)]->setContextMenu(mTableMenu);
        mPages->addTab(mTableTabs[size_t(i)], captions[i]);
    }
    buildTableMenu();
    mExportDialog = new ExportDialog(mContext, mTableTabs, this);
    mImportDialog = new ImportDialog(mContext, mTableTabs, [this](GameTable table) {
        mPages->setCurrentWidget(tableTab(table));
    }, this);
    mDropRateTab = new DropRateTab(mContext, mPages);
    mPages->addTab(mDropRateTab, tr("爆率设置"));
    mSuitTab = new SuitTab(mContext, mSuitEdits, mSuitsFile, mSkillCatalog, mPages);
    mPages->addTab(mSuitTab, tr("套装修改"));
    connect(mSuitTab, &SuitTab::loadRequested, this, &MainWindow::loadSuits);
    connect(mSuitTab, &SuitTab::saveRequested, this, &MainWindow::saveSuits);

    mQuickOpenTab = new QuickOpenTab(mContext, mPages);
    mPages->addTab(mQuickOpenTab, tr("快速打开"));

    mChangelog = new ChangelogView(mPages);
    mPages->addTab(mChangelog, tr("更新日志"));
    connect(mPages, &QTabWidget::currentChanged, this, &MainWindow::onPageChanged);
}

// PopupMenu1, shared by the three table grids; its commands act on the tab in front.
void MainWindow::buildTableMenu()
{
    mBatchDialog = new BatchDialog(this);
    mKeywordDialog = new KeywordDialog(*tableTab(GameTable::Item), *tableTab(GameTable::Monster), this);
    QAction *duplicate = mTableMenu->addAction(tr("复制添加该行数据(&F1)"));
    duplicate->setObjectName(QStringLiteral("f1"));
    connect(duplicate, &QAction::triggered, this, [this] {
        if (TableTab *tab = activeTableTab())
            tab->duplicateCurrentRow();
    });
    QAction *batch = mTableMenu->addAction(tr("批量增减数据"));
    batch->setObjectName(QStringLiteral("N8"));
    connect(batch, &QAction::triggered, this, [this] {
        if (TableTab *tab = activeTableTab())
            tab->changeSelectedValues(*mBatchDialog);
    });
    QAction *replace = mTableMenu->addAction(tr("关键字替换"));
    replace->setObjectName(QStringLiteral("N13"));
    connect(replace, &QAction::triggered, this, &MainWindow::replaceKeywords);
    // Each of them works on the whole table of the tab in front.
    connect(mTableMenu, &QMenu::aboutToShow, this, [this, duplicate, batch, replace] {
        const TableTab *tab = activeTableTab();
        const bool whole = !tab || !tab->rows().isLoading();
        for (QAction *action : {duplicate, batch, replace})
            action->setEnabled(whole);
    });
}

TableTab *MainWindow::activeTableTab() const
{
    const QWidget *page = mPages->currentWidget();
    for (TableTab *tab : mTableTabs) {
        if (tab == page)
            return tab;
    }
    return nullptr;
}

// The skill table has no keyword replace.
void MainWindow::replaceKeywords()
{
    TableTab *tab = activeTableTab();
    if (!tab || tab->table() == GameTable::Skill || !tab->commitOpenEditor())
        return;
    mKeywordDialog->chooseTable(tab->table());
    mKeywordDialog->exec();
}

// On the other tabs the dialogs keep the table chosen last.
void MainWindow::openExport()
{
    if (TableTab *tab = activeTableTab())
        mExportDialog->chooseTable(tab->table());
    mExportDialog->exec();
}

void MainWindow::openImport()
{
    if (TableTab *tab = activeTableTab())
        mImportDialog->chooseTable(tab->table());
    mImportDialog->show();
    mImportDialog->raise();
    mImportDialog->activateWindow();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The window goes on screen first; the start-up runs from the event loop after it.
    if (!mStarted) {
        mStarted = true;
        QTimer::singleShot(0, this, &MainWindow::runStartup);
    }
}

void MainWindow::showLoadProgress(GameTable table, qint64 done, qint64 total)
{
    const QString captions[] = {tr("物品表"), tr("怪物表"), tr("技能表")};
    const QLocale grouped(QLocale::English, QLocale::UnitedStates); // "1,000,000" in any locale
    mLoadProgress->setText(tr("正在读取 %1 %2 / %3 行")
                               .arg(perTable(table, captions[0], captions[1], captions[2]),
                                    grouped.toString(done), grouped.toString(total)));
    mLoadProgress->show();
}

void MainWindow::showLoadState()
{
    bool anyLoading = false;
    for (TableTab *tab : mTableTabs) {
        const bool loading = tab->rows().isLoading();
        tab->setLoading(loading);
        anyLoading = anyLoading || loading;
    }
    mImportButton->setEnabled(!anyLoading);
    mExportButton->setEnabled(!anyLoading);
    if (!anyLoading) {
        mLoadProgress->clear();
        mLoadProgress->hide();
    }
}

GameDatabase::OpenSteps MainWindow::openSteps(bool withSuits)
{
    GameDatabase::OpenSteps steps;
    steps.layoutColumns = [this] {
        for (TableTab *tab : mTableTabs)
            tab->ApplyColumnLayout();
    };
    if (withSuits)
        steps.loadSuits = [this] {
            // The database stays open: the suits are only reported.
            if (!loadSuits())
                mContext.prompter.message(tr("读取套装数据失败！"));
        };
    // A hand-chosen file gets its captions back too: its fresh grids have lost them.
    steps.applyCaptions = [this] {
        for (TableTab *tab : mTableTabs)
            tab->queueCaptionsIfOn();
    };
    return steps;
}

void MainWindow::runStartup()
{
    mStarted = true;
    mContext.loading = true;                                                       // 1
    LoadSettings(mSettings, mSetup, [this](const QString &root) { mRootField->setText(root); }); // 2
    for (TableTab *tab : mTableTabs)                                               // 3
        tab->setOptionsFromSetup();
    mRootField->setText(mSetup.Path);                                              // 4
    reportError(recoverInterruptedRuns(mSetup.Path).summary()); // a run cut short by a crash
    mQuickOpenTab->loadFromSetup();                                                // 5, 6
    mQuickOpenTab->showVersionLabels();                                            // 7
    // 8: the suits section store is created here by the suits editor.
    QString error;                                                                 // 9
    mDatabase.OpenDatabase(mRootField->text(), mSetup, mSettings, openSteps(true), &error);
    reportError(error);
    mContext.loading = false;                                                      // 10
    mChangelog->reload();                                                          // 11
}

bool MainWindow::loadSuits()
{
    mSuitTab->prepareForLoad(); // also on a root change, before the table goes
    mSuitsFile.setCustomText(mSuitTab->customFile());
    QString error;
    bool loaded = false;
    mSuitEdits.reload([&] { loaded = mSuitsFile.reload(mPrompter, &error); });
    reportError(error);
    mSuitTab->clearCategories();
    mSuitTab->setIncomplete(mSuitsFile.report().incompleteReason());
    if (!mSuitsFile.report().droppedSummary.isEmpty()) // what a save will not keep, said once
        statusBar()->showMessage(mSuitsFile.report().droppedSummary, kErrorShownMs);
    // A missing file has said so itself.
    return loaded || !mSuitsFile.report().found;
}

// False when the suits stay unsaved: the window then stays open.
bool MainWindow::saveSuits()
{
    QString error;
    SuitsSaveResult result = SuitsSaveResult::Failed;
    const bool saved = mSuitEdits.save([&] {
        result = mSuitsFile.saveSuitsFile(mPrompter, mClock, &error);
        return result == SuitsSaveResult::Saved;
    });
    if (result == SuitsSaveResult::ChangedElsewhere) {
        // No keeps the table as edited, still unsaved.
        if (mPrompter.askYesNo(error + tr("\n是否重新载入套装文件？表格中未保存的修改将丢失。"), tr("文件已被修改"),
                               Prompter::Icon::Question))
            loadSuits();
        return false;
    }
    reportError(error);
    mSuitTab->clearCategories();
    return saved;
}

void MainWindow::onRootChanged(const QString &text)
{
    if (mSetup.Mode != 1)
        return;
    if (refusedBeforeReopen())
        return;
    // Asked only when the text leads to a database: a root typed key by key passes many that
    // do not, and those leave the open database and its history alone. Looked up only when
    // there is a history to lose: the open below resolves the root again.
    if (mDatabase.history().stepCount() > 0 && GameDatabase::databaseOfRoot(text)
        && !mUndoControls->mayDropHistory(tr("更换版本路径"))) {
        const QSignalBlocker still(mRootField); // the open database stays, and so does its path
        mRootField->setText(mSetup.Path);
        return;
    }
    reportError(recoverInterruptedRuns(text).summary()); // this server's files whole before they are read
    QString error;
    mDatabase.OpenDatabase(text, mSetup, mSettings, openSteps(true), &error);
    reportError(error);
}

QString MainWindow::commitOpenEditors()
{
    QStringList refusals;
    for (TableTab *tab : mTableTabs) {
        const QString refusal = tab->grid()->tableView()->commitOpenEditor();
        if (!refusal.isEmpty())
            refusals << refusal;
    }
    // A suit typed into the suits grid counts before the close prompt asks about the suits.
    const QString suits = mSuitTab->settleEdits();
    if (!suits.isEmpty())
        refusals << suits;
    return refusals.join(QStringLiteral("；"));
}

// A cell text the column cannot take stays in its editor: the reopen waits for it.
bool MainWindow::refusedBeforeReopen()
{
    const QString refusal = commitOpenEditors();
    if (refusal.isEmpty())
        return false;
    reportError(GameDatabase::reopenRefusedText(refusal));
    return true;
}

void MainWindow::openBackups()
{
    // A restore settles the open edits first and then reopens the views as a root change does.
    // The history goes without a question when its steps were taken on the database being
    // replaced; a database chosen by hand elsewhere loses its history only when the user agrees.
    const auto showsRootDatabase = [this] {
        const std::optional<QString> file = GameDatabase::databaseOfRoot(mSetup.Path);
        return file && QFileInfo(*file).absoluteFilePath().compare(
                           QFileInfo(mDatabase.connection().file()).absoluteFilePath(), Qt::CaseInsensitive) == 0;
    };
    auto *dialog = new BackupsDialog(mContext,
                                     {[this, showsRootDatabase] {
                                          return !refusedBeforeReopen()
                                                 && (showsRootDatabase() || mUndoControls->mayDropHistory(tr("恢复备份")));
                                      },
                                      [this] {
                                          mDatabase.history().clear();
                                          onRootChanged(mSetup.Path);
                                      }},
                                     this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void MainWindow::chooseDatabaseFile()
{
    QFileDialog dialog(this, tr("选择指定数据库"));
    dialog.setNameFilter(QStringLiteral("TessikSQLite(*.db)"));
    dialog.setDefaultSuffix(QStringLiteral("db"));
    dialog.selectFile(QStringLiteral("DataTable_HeroDB.db"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    openChosenDatabase(dialog.selectedFiles().first());
}

void MainWindow::openChosenDatabase(const QString &file)
{
    if (refusedBeforeReopen() || !mUndoControls->mayDropHistory(tr("打开其他数据库")))
        return;
    QString error;
    mDatabase.openChosenFile(file, openSteps(false), &error);
    reportError(error);
}

void MainWindow::onPageChanged(int index)
{
    // Pages are told apart by their widget: their order is the window's, not a rule.
    const QWidget *page = mPages->widget(index);
    mUndoControls->setKeysActive(page != mSuitTab);
    if (page == mDropRateTab) {
        if (mDatabase.UniMonster1().isOpen()) {
            QString error;
            if (!mDatabase.UniMonster1().refresh(&error))
                reportError(error);
        }
    } else if (page == mSuitTab) {
        if (mSkillCatalog.isEmpty() && mDatabase.connection().isOpen()) {
            QString error;
            if (!FillSkillCatalog(mDatabase.connection(), mSkillCatalog, &error))
                reportError(error);
        }
    } else if (page == mChangelog) {
        mChangelog->reload();
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (mImportDialog->running()) { // its rows are going into a table
        event->ignore();
        return;
    }
    // Asked before the open edits are posted: those the close saves, it does not take away.
    if (!mUndoControls->mayDropHistory(tr("关闭程序"))) {
        event->ignore();
        return;
    }
    // Table edits first: the user may still keep the window to mend a refused one.
    const QString refusal = commitOpenEditors();
    if (!refusal.isEmpty()
        && !mPrompter.askYesNo(GameDatabase::discardEditsQuestion(refusal), tr("提示"), Prompter::Icon::Question)) {
        event->ignore();
        return;
    }
    if (!mDatabase.settleEditsBeforeClose(mPrompter)) {
        event->ignore();
        return;
    }
    if (mSuite.Save) {
        if (mPrompter.askYesNo(tr("套装已修改，尚未保存，是否开始保存"), tr("提示"), Prompter::Icon::Question)
            && !saveSuits()) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

void MainWindow::reportError(const QString &message)
{
    if (message.isEmpty())
        return;
    // One refusal can come back from several paths of one gesture (a click moves the current
    // row, then posts): while it is still shown it is the same failure, logged once.
    const bool repeated = statusBar()->currentMessage() == message;
    statusBar()->showMessage(message, kErrorShownMs);
    if (!repeated)
        mErrorLog.append(message);
}

} // namespace selvin::ui
