#pragma once

#include "db/gamedatabase.h"
#include "suits/suitcategories.h"
#include "main/appcontext.h"
#include "suits/suitediting.h"

#include <QWidget>

class QCheckBox;
class QLabel;

namespace selvin {
class RowSet;
}

namespace selvin::ui {

class DataGrid;
class SuitKeywordDialog;
class SuitTableModel;

// The suits area of the suits tab: the items line, the suits grid with its context menu,
// the category check boxes, the navigator and the view switches.
class SuitGridArea : public QWidget {
    Q_OBJECT
public:
    SuitGridArea(AppContext &context, SuitEdits &edits, QWidget *parent = nullptr);

    DataGrid *grid() const { return mGrid; }
    SuitKeywordDialog *keywordDialog() const { return mKeywordDialog; }
    const SuitCategoryFilters &categoryFilters() const { return mFilters; }

    // Loading and saving switch the categories off: every suit shows again.
    void clearCategories();
    // The 17 slot texts of the current suit, each followed by ",".
    void showItemsLine();

    // The commands of the grid and the navigator.
    void pressNavigator(selvin::NavigatorButton button);
    void newSuit();
    void duplicateSuit();
    void deleteWithGridKey();
    void replaceKeywords();
    // Posts a typed edit of the current suit; done, the panel shows the suit again.
    void postPendingEdit();

signals:
    void cellClicked();
    void upDownReleased();
    // The side panel is to show the current suit again (after a post or a delete).
    void currentSuitChanged();
    void sidePanelHidden(bool hidden);

private:
    QWidget *buildCategories();
    QWidget *buildBottomStrip();
    void buildMenu();
    void layOutColumns();
    void toggleCategory(const QString &caption);
    void applyCategories();
    void applySearch(const QString &text);
    void showCurrentAfter(bool done, const QString &error);
    bool commitOpenEditor();
    void report(const QString &error);

    AppContext &mContext;
    SuitEdits &mEdits;
    RowSet &mSuits;
    SuitCategoryFilters mFilters;
    QLabel *mItemsLine = nullptr;
    DataGrid *mGrid = nullptr;
    SuitTableModel *mModel = nullptr;
    SuitKeywordDialog *mKeywordDialog = nullptr;
    QList<QCheckBox *> mCategoryBoxes;
    QCheckBox *mHideItems = nullptr;
};

} // namespace selvin::ui
