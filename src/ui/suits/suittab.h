#pragma once

#include "main/appcontext.h"
#include "suits/suitskills.h"

#include <QWidget>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;

namespace selvin {
class RowSet;
class SuitEdits;
}

namespace selvin::ui {

class DataGrid;
class SuitKeywordDialog;
class SuitPanel;
class SuitSkillGrid;

// TabSheet5: the suits of the suits file as a grid, with the side panel of editors for the
// current suit, the file commands, the category filter and the navigator.
class SuitTab : public QWidget {
    Q_OBJECT
public:
    SuitTab(AppContext &context, SuitEdits &edits, const SkillCatalog &catalog, QWidget *parent = nullptr);

    SuitPanel *panel() const { return mPanel; }
    DataGrid *suitsGrid() const { return mSuitsGrid; }
    SuitSkillGrid *skillGrid() const { return mSkills; }
    SuitKeywordDialog *keywordDialog() const { return mKeywordDialog; }
    // The suits file text of the custom-file field as last loaded.
    QString customFile() const { return mLoadedFile; }
    // Shows why the table holds only part of the file; empty: the whole file.
    void setIncomplete(const QString &reason);
    // Refreshes the side panel, the items line and the skill grid from the current suit.
    void showCurrentSuit();

signals:
    // The suits are to be read again (the custom file in customFile(), empty: the default).
    void loadRequested();
    void saveRequested();

private:
    QWidget *buildFileGroup();
    QWidget *buildSideButtons();
    QWidget *buildSuitsArea();
    QWidget *buildCategories();
    void commitFileField();
    void browseFile();
    void clearFile();
    void reloadFile();
    bool keepUnsavedChanges();
    void dropTableForLoad();
    void showItemsLine();

    AppContext &mContext;
    SuitEdits &mEdits;
    RowSet &mSuits;
    QString mLoadedFile;
    QSplitter *mSplitter = nullptr;
    QWidget *mSide = nullptr;
    QLineEdit *mFileField = nullptr;
    SuitPanel *mPanel = nullptr;
    SuitSkillGrid *mSkills = nullptr;
    QPushButton *mAddSkill = nullptr;
    QLabel *mItemsLine = nullptr;
    QLabel *mIncompleteHint = nullptr;
    DataGrid *mSuitsGrid = nullptr;
    SuitKeywordDialog *mKeywordDialog = nullptr;
};

} // namespace selvin::ui
