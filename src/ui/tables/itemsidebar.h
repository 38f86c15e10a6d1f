#pragma once

#include <QHash>
#include <QWidget>

class QCheckBox;
class QTableView;

namespace selvin {
class RowSet;
class ItemCategoryFilters;
}

namespace selvin::ui {

// RzSizePanel1: the item record view (DBVertGridEh1) above the category check boxes on the
// pages 装备类 and 触发类.
class ItemSidebar : public QWidget {
    Q_OBJECT
public:
    ItemSidebar(RowSet &items, QWidget *parent = nullptr);

    QTableView *recordView() const { return mRecordView; }
    // Puts every check box in line with the checked categories.
    void showChecked(const ItemCategoryFilters &filters);
    // Every column of the record view 125 pixels wide (each toggle of the panel).
    void resetRecordColumnWidths();

signals:
    void categoryClicked(const QString &caption);
    void valueRefused(const QString &reason);

private:
    QTableView *mRecordView;
    QHash<QString, QCheckBox *> mBoxes;
};

} // namespace selvin::ui
