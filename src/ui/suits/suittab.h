#pragma once

#include "main/appcontext.h"
#include "suits/suitskills.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;

namespace selvin {
class RowSet;
class SuitEdits;
class SuitsFile;
}

namespace selvin::ui {

class DataGrid;
class RecordView;
class SuitGridArea;
class SuitKeywordDialog;
class SuitPanel;
class SuitSkillGrid;

// TabSheet5: the suits of the suits file as a grid, with the side panel (file commands,
// record view, editors of the current suit and its skills), the category filter and the
// navigator.
class SuitTab : public QWidget {
    Q_OBJECT
public:
    SuitTab(AppContext &context, SuitEdits &edits, const SuitsFile &file, const SkillCatalog &catalog,
            QWidget *parent = nullptr);

    SuitPanel *panel() const { return mPanel; }
    SuitGridArea *gridArea() const { return mArea; }
    DataGrid *suitsGrid() const;
    SuitSkillGrid *skillGrid() const { return mSkills; }
    SuitKeywordDialog *keywordDialog() const;
    RecordView *recordView() const { return mRecordView; }
    // The suits file text of the custom-file field as last loaded.
    QString customFile() const { return mLoadedFile; }
    // Shows why the table holds only part of the file; empty: the whole file.
    void setIncomplete(const QString &reason);
    // Refreshes the side panel, the items line and the skill grid from the current suit and
    // gives the skill commands to it.
    void showCurrentSuit();

    // Before any load of the suits: the panel stops writing and 新增技能 goes away until a
    // suit is chosen again.
    void prepareForLoad();
    // After a load or a save: no category is checked, every suit shows.
    void clearCategories();
    // Hands open cell editors (suits grid, record view, skill grid) to their tables and posts
    // a pending edit; the refusal of a text the table cannot take, else empty.
    QString settleEdits();

    // 导出 to a chosen file: the suits file as last loaded or saved.
    bool exportTo(const QString &path);

    // 撤销 / 重做 of the suits history (also Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z in this tab), the
    // open editors' texts handed to the table first.
    void undo();
    void redo();
    QPushButton *undoButton() const { return mUndo; }
    QPushButton *redoButton() const { return mRedo; }

signals:
    // The suits are to be read again (the custom file in customFile(), empty: the default).
    void loadRequested();
    // 保存数据 or Ctrl+S, the open editors' texts handed to the table first.
    void saveRequested();

private:
    QWidget *buildFileGroup();
    QWidget *buildSideButtons();
    void buildRecordView();
    void commitFileField();
    void browseFile();
    void clearFile();
    void reloadFile();
    void exportFile();
    void openText();
    bool keepUnsavedChanges();
    void refreshPanel();
    void followCurrentSuit();
    bool showsCurrentSuit() const;
    void requestSave();
    void showSidePanel(bool hidden);
    void stepHistory(bool back);
    void showHistory();

    AppContext &mContext;
    SuitEdits &mEdits;
    const SuitsFile &mFile;
    RowSet &mSuits;
    QString mLoadedFile;
    QSplitter *mSplitter = nullptr;
    QWidget *mSide = nullptr;
    QLineEdit *mFileField = nullptr;
    RecordView *mRecordView = nullptr;
    SuitPanel *mPanel = nullptr;
    SuitSkillGrid *mSkills = nullptr;
    QPushButton *mAddSkill = nullptr;
    QPushButton *mUndo = nullptr;
    QPushButton *mRedo = nullptr;
    QLabel *mIncompleteHint = nullptr;
    SuitGridArea *mArea = nullptr;
};

} // namespace selvin::ui
