/*
 * Builds the item side panel: a record view of the items row set above a tab widget with one page
 * of category check boxes for equipment and one for triggers. A click on a box emits only its
 * caption. The owner decides the category state and pushes it back through showChecked, which
 * looks boxes up by caption in mBoxes.
 */
#include "tables/itemsidebar.h"

#include "tables/categories.h"
#include "db/recordviewmodel.h"
#include "tables/itemcategoryfilter.h"
#include "grid/recordview.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace selvin::ui {

ItemSidebar::ItemSidebar(RowSet &items, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RzSizePanel1"));
    setMaximumWidth(321);
    mRecordView = new RecordView(this);
    mRecordView->setObjectName(QStringLiteral("DBVertGridEh1"));
    auto *model = new RecordViewModel(&items, mRecordView);
    mRecordView->setModel(model);
    mRecordView->setColumnWidth(0, 100);
    // Refusals from the record view's model are forwarded unchanged as this widget's valueRefused.
    connect(model, &RecordViewModel::valueRefused, this, &ItemSidebar::valueRefused);

    auto *pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("RzPageControl1"));
    QWidget *pageFor[2] = {new QWidget(pages), new QWidget(pages)};
    pageFor[0]->setObjectName(QStringLiteral("TabSheetEquipment"));
    pageFor[1]->setObjectName(QStringLiteral("TabSheetTrigger"));
    QGridLayout *grids[2] = {new QGridLayout(pageFor[0]), new QGridLayout(pageFor[1])};
    int placed[2] = {0, 0};
    int number = 0;
    // Boxes go three to a row in catalogue order, counted per page. For example, the fifth box on
    // a page (placed 4) lands in row 4/3 = 1, column 4%3 = 1. Object names are numbered across
    // both pages.
    for (const ItemCategory &category : itemCategories()) {
        const int page = category.page == CategoryPage::Equipment ? 0 : 1;
        auto *box = new QCheckBox(category.caption, pageFor[page]);
        box->setObjectName(QStringLiteral("CategoryBox%1").arg(++number));
        const QString caption = category.caption;
        // The filter, not the click, decides the box's state.
        connect(box, &QCheckBox::clicked, this, [this, caption] { emit categoryClicked(caption); });
        grids[page]->addWidget(box, placed[page] / 3, placed[page] % 3);
        ++placed[page];
        // Keyed by caption; a repeated caption keeps only the later box in the hash.
        mBoxes.insert(caption, box);
    }
    for (QGridLayout *grid : grids)
        grid->setRowStretch(grid->rowCount(), 1);
    pages->addTab(pageFor[0], pageCaption(CategoryPage::Equipment));
    pages->addTab(pageFor[1], pageCaption(CategoryPage::Trigger));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mRecordView, 3);
    layout->addWidget(pages, 2);
}

void ItemSidebar::showChecked(const ItemCategoryFilters &filters)
{
    // Sets each box from the filters, so a click that the filter did not accept is reverted here.
    for (auto it = mBoxes.cbegin(); it != mBoxes.cend(); ++it)
        it.value()->setChecked(filters.isChecked(it.key()));
}

void ItemSidebar::resetRecordColumnWidths()
{
    // Columns 0 and 1 both become 125 wide, replacing the 100 that the constructor gave column 0.
    for (int c = 0; c < 2; ++c)
        mRecordView->setColumnWidth(c, 125);
}

} // namespace selvin::ui
