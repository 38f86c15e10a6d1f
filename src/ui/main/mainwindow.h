#pragma once

#include "main/appcontext.h"
#include "db/rowset.h"
#include "main/guiservices.h"
#include "suits/suitediting.h"
#include "suits/suitsfile.h"
#include "suits/suitskills.h"
#include "platform/clock.h"

#include <QMainWindow>

#include <array>

class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;

namespace selvin::ui {

class BatchDialog;
class ChangelogView;
class DirectoryEdit;
class DropRateTab;
class ExportDialog;
class ImportDialog;
class KeywordDialog;
class QuickOpenTab;
class SuitTab;
class TableTab;
class UndoControls;

// TForm1: the frame of the editor. It assembles the tabs, runs the start-up sequence when
// first shown, and reports the errors no command handled in its status bar.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(SettingsStore settings, QWidget *parent = nullptr);
    // Says and asks everything through `prompter` instead of message boxes: for runs that no
    // one watches, which must not stop on a box nobody closes.
    MainWindow(SettingsStore settings, Prompter &prompter, QWidget *parent = nullptr);
    ~MainWindow() override;

    AppContext &context() { return mContext; }
    TableTab *tableTab(GameTable table) const { return mTableTabs[size_t(table)]; }
    DirectoryEdit *rootField() const { return mRootField; }
    DropRateTab *dropRateTab() const { return mDropRateTab; }
    SuitTab *suitTab() const { return mSuitTab; }
    QuickOpenTab *quickOpenTab() const { return mQuickOpenTab; }
    QMenu *tableMenu() const { return mTableMenu; }
    ExportDialog *exportDialog() const { return mExportDialog; }
    ImportDialog *importDialog() const { return mImportDialog; }
    // The status bar's note of a table being read ("正在读取 …"); hidden when none is.
    QLabel *loadProgressLabel() const { return mLoadProgress; }

    // Runs once, on the first show; public so tests can run it on a hidden window.
    void runStartup();
    // The choose-database command (N2, Button3) with the file already chosen.
    void openChosenDatabase(const QString &file);
    void reportError(const QString &message);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    MainWindow(SettingsStore settings, Prompter *prompter, QWidget *parent);
    void buildMenu();
    QWidget *buildTopBar();
    void buildPages();
    void buildTableMenu();
    TableTab *activeTableTab() const;
    void replaceKeywords();
    void openExport();
    void openImport();
    void onRootChanged(const QString &text);
    void onPageChanged(int index);
    void chooseDatabaseFile();
    void openBackups();
    GameDatabase::OpenSteps openSteps(bool withSuits);
    QString commitOpenEditors();
    bool refusedBeforeReopen();
    // False when the suits file was found but could not be read or filled whole.
    bool loadSuits();
    void showLoadProgress(GameTable table, qint64 done, qint64 total);
    // Commands that need whole tables wait while a table is read.
    void showLoadState();
    bool saveSuits();

    // Shared state of the run.
    SettingsStore mSettings;
    TSetup mSetup;
    TSuite mSuite;
    RowSet mSuitTable{QStringLiteral("SuitTable")};
    SuitsFile mSuitsFile{mSetup, mSuite, mSuitTable};
    SuitEdits mSuitEdits{mSuitTable, mSuite};
    SkillCatalog mSkillCatalog; // read once, the first time the suits tab shows
    GameDatabase mDatabase;
    UndoControls *mUndoControls = nullptr;
    MessageBoxPrompter mBoxes{this};
    Prompter &mPrompter; // mBoxes unless one was given
    DesktopShell mShell{mPrompter};
    SystemClock mClock;
    ErrorLog mErrorLog;
    AppContext mContext;

    DirectoryEdit *mRootField = nullptr;
    QTabWidget *mPages = nullptr;
    QMenu *mTableMenu = nullptr;
    std::array<TableTab *, 3> mTableTabs{};
    DropRateTab *mDropRateTab = nullptr;
    SuitTab *mSuitTab = nullptr;
    BatchDialog *mBatchDialog = nullptr;
    KeywordDialog *mKeywordDialog = nullptr;
    ExportDialog *mExportDialog = nullptr;
    ImportDialog *mImportDialog = nullptr;
    ChangelogView *mChangelog = nullptr;
    QuickOpenTab *mQuickOpenTab = nullptr;
    QLabel *mLoadProgress = nullptr;
    QPushButton *mImportButton = nullptr;
    QPushButton *mExportButton = nullptr;
    bool mStarted = false;
};

} // namespace selvin::ui
