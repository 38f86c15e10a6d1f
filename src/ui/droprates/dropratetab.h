#pragma once

#include "platform/filereading.h"
#include "platform/textfile.h"

#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace selvin {
class RowSet;
class RowSetModel;
struct RateAdjustment;
}

namespace selvin::ui {

struct AppContext;
class BulkAddDialog;
class CurrentRowLink;
class DataGrid;
class MonsterMarks;

// The drop-rate tab (TabSheet4): the monster list, the shown monster's drop file with the
// tree of its includes, the batch rate adjustment and the bulk file operations.
class DropRateTab : public QWidget {
    Q_OBJECT
public:
    explicit DropRateTab(AppContext &context, QWidget *parent = nullptr);

    DataGrid *monsterList() const { return mList; }
    MonsterMarks *marks() const { return mMarks; }
    QTreeWidget *includeTree() const { return mTree; }
    QPlainTextEdit *pane() const { return mPane; }
    BulkAddDialog *bulkAddDialog();

    // The shown monster (the frame caption) and the file the pane writes to; empty when none.
    const QString &shownMonster() const { return mShownMonster; }
    const QString &currentFile() const { return mCurrentFile; }

    // A click on a name cell of the list.
    void ShowDropFile(int row);
    // A click on a node: its file into the pane, when it exists.
    void showNodeFile(QTreeWidgetItem *node);
    void openNodeFile(QTreeWidgetItem *node);
    // A double click on the list: offer to create the missing file, then open it.
    void createOrOpenDropFile(int row);
    void openMapEventScript();
    void openMonItemsFolder();

    // The values of the batch group as one adjustment.
    RateAdjustment adjustment() const;
    void adjustRates(bool all);
    void createEmptyDropFiles();
    void deleteOrphanDropFiles();
    void showBulkAddDialog();

    // After a command changed files: the pane re-reads its current file (quietly), or
    // empties when it is gone. The tree stays as it was.
    void rereadPane();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildQuickOpenGroup();
    QWidget *buildAdjustGroup();
    QWidget *buildOtherGroup();
    RowSet &rows() const;
    QString serverRoot() const;
    QString monsterName(int row) const;
    void onRowsReopened();
    void followCurrentRow();
    void onPaneChanged();
    // Writes the pane's text to its file; false (reported) when it cannot, or nothing to write.
    // asked: Ctrl+S, which may wait for another writer; a keystroke's write does not.
    bool writePane(bool asked = false);
    void rebuildTree();
    void clearTree();
    // Loads a file into the pane; false (reported, pane untouched) when it cannot be read.
    // A file that does not decode without loss is shown as well as it decodes, read-only.
    bool loadIntoPane(const QString &path);
    // An empty hint makes the pane editable; any other makes it read-only and shows why.
    void setPaneHint(const QString &readOnlyHint);
    std::optional<QStringList> wholeMonsterTable() const;

    AppContext &mContext;
    RowSetModel *mModel = nullptr;
    DataGrid *mList = nullptr;
    MonsterMarks *mMarks = nullptr;
    QMenu *mListMenu = nullptr;
    QGroupBox *mFrame = nullptr;
    QTreeWidget *mTree = nullptr;
    QPlainTextEdit *mPane = nullptr;
    QLabel *mPaneHint = nullptr;
    QDoubleSpinBox *mValue = nullptr;
    QComboBox *mOperation = nullptr;
    QSpinBox *mLow = nullptr;
    QSpinBox *mHigh = nullptr;
    QCheckBox *mIntervalOnly = nullptr;
    QCheckBox *mIncludeCalls = nullptr;
    BulkAddDialog *mBulkAdd = nullptr;

    QString mShownMonster;
    QString mCurrentFile;
    TextEncoding mEncoding = TextEncoding::Gbk; // of the file last loaded into the pane
    FileStamp mStamp;            // the pane's file as read or last written
    bool mReloadOffered = false; // once per file shown: a refused write asks to re-read it
    bool mPaneLoading = false;
    bool mTreeBuilding = false;
    CurrentRowLink *mListLink = nullptr;
};

} // namespace selvin::ui
