#pragma once

#include "common/progress.h"
#include "db/fielddictionary.h"
#include "tables/duplicatefilter.h"
#include "tables/itemcategoryfilter.h"
#include "tables/tablework.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QMenu;
class QPushButton;
class QSplitter;
class QTimer;

namespace selvin {
class RowSet;
class RowSetModel;
}

namespace selvin::ui {

struct AppContext;
class BatchDialog;
class DataGrid;
class ItemSidebar;
class Navigator;

// One of the three table tabs: a strip of options on top, the grid (with the item sidebar
// on the item tab), and the class option, navigator and duplicate filter below.
class TableTab : public QWidget {
    Q_OBJECT
public:
    TableTab(AppContext &context, GameTable table, QWidget *parent = nullptr);

    GameTable table() const { return mTable; }
    RowSet &rows() const;
    DataGrid *grid() const { return mGrid; }
    ItemSidebar *sidebar() const { return mSidebar; }
    const ItemCategoryFilters &categoryFilters() const { return mFilters; }

    // Start-up: the stored options into the check boxes (the loading flag keeps them quiet).
    void setOptionsFromSetup();
    void ApplyColumnLayout();
    void ApplyCaptions();
    // Queues ApplyCaptions after the current event when this table's captions are on.
    void queueCaptionsIfOn();

    // The grid's context menu (PopupMenu1, shared by the table tabs).
    void setContextMenu(QMenu *menu);

    // The item category commands.
    void toggleCategory(const QString &caption);
    void showAll();

    // Hands an open cell editor's text to the view before a command reads it; false when the
    // text was refused (it stays in its editor, the reason in the status bar).
    bool commitOpenEditor();
    // Reports a refused write; one refused because the table changed elsewhere offers a re-read.
    void reportWriteError(const QString &error);
    // What a table command of this tab works on.
    TableWork work(ProgressFn progress = {});
    // After a command that set the view's search text aside and put it back.
    void showSearchTextOfView();

    // While the view's rows still arrive, the commands that need the whole table wait.
    void setLoading(bool loading);

    // The table commands of the tab.
    void pressDuplicateFilter();
    void renumber();
    void duplicateCurrentRow();
    // N8: the selected cells of the focused column through the batch dialog, or the plain
    // message why the selection cannot be changed.
    void changeSelectedValues(BatchDialog &dialog);

private:
    QWidget *buildTopStrip();
    QWidget *buildBottomStrip();
    void onClassOptionToggled(bool on);
    void onCaptionsOptionToggled(bool on);
    void onSidebarToggled(bool on);
    void postOnMovement();
    void onSearchTyped(const QString &text);
    void applySearch(const QString &text);
    void searchShownColumns();
    bool &classOption() const;
    bool &captionsOption() const;
    QString columnCaption(int column) const;

    AppContext &mContext;
    GameTable mTable;
    RowSetModel *mModel = nullptr;
    DataGrid *mGrid = nullptr;
    ItemSidebar *mSidebar = nullptr;
    QSplitter *mSplitter = nullptr;
    QCheckBox *mCaptionsBox = nullptr;
    QCheckBox *mClassBox = nullptr;
    QCheckBox *mSidebarBox = nullptr;
    Navigator *mNavigator = nullptr;
    QComboBox *mDuplicateChoice = nullptr;
    QPushButton *mDuplicateButton = nullptr;
    QPushButton *mSortButton = nullptr;
    DuplicateFilterButton mDuplicateFilter;
    ItemCategoryFilters mFilters;
    QTimer *mSearchPause = nullptr;
    QString mTypedSearch;
};

} // namespace selvin::ui
