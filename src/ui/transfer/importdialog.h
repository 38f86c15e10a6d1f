#pragma once

#include "db/fielddictionary.h"

#include <QDialog>
#include <QElapsedTimer>

#include <array>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace selvin::ui {

struct AppContext;
class ImportTextBox;
class TableTab;

// TForm3 "导入": adds the rows of pasted text to a table. Shown without blocking the main
// window; created once, it keeps its text and options between uses. While an import runs it
// cannot be closed and cannot start another.
class ImportDialog : public QDialog {
    Q_OBJECT
public:
    // showTable brings a table's tab to the front of the main window.
    ImportDialog(AppContext &context, const std::array<TableTab *, 3> &tabs,
                 std::function<void(GameTable)> showTable, QWidget *parent = nullptr);

    // The table the next import fills (the main window picks the one in front).
    void chooseTable(GameTable table);
    GameTable chosenTable() const;
    bool running() const { return mRunning; }

    // "开始导入".
    void startImport();
    // Where 导入错误.txt goes; the program's output folder until set.
    void setReportFolder(const QString &folder) { mReportFolder = folder; }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void enableStart();
    void showProgress(int done, int total);
    // Escape or closing while an import runs: the import goes on, and the window says so.
    void refuseToStop();

    AppContext &mContext;
    std::array<TableTab *, 3> mTabs;
    ImportTextBox *mText = nullptr;
    QCheckBox *mEmptyFirst = nullptr;
    QButtonGroup *mTable = nullptr;
    QButtonGroup *mLayout = nullptr;
    QPushButton *mStart = nullptr;
    QProgressBar *mProgress = nullptr;
    QLabel *mBusyNote = nullptr;
    QElapsedTimer mSincePaint;
    QString mReportFolder;
    bool mRunning = false;
};

} // namespace selvin::ui
