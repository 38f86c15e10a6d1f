#pragma once

#include "db/rowset.h"

#include <QObject>

namespace selvin::ui {

struct AppContext;
class TableTab;
class TriggerDropDown;

// The drop-down editors behind the grids' ellipsis buttons: the trigger number editor on the
// item grid's AniCount column and the humanoid monster file on the monster grid's Race column.
class ColumnEditors : public QObject {
    Q_OBJECT
public:
    ColumnEditors(AppContext &context, TableTab &tab);

    // Created on the first opening; nullptr before and on the other grids.
    TriggerDropDown *triggerDropDown() const { return mTrigger; }

private:
    void onEllipsisClicked(int row, int column);
    void openTriggerEditor(int row);
    void openHumanoidConfig(int row);

    AppContext &mContext;
    TableTab &mTab;
    TriggerDropDown *mTrigger = nullptr;
    RowSet::Bookmark mItem = -1; // the row the trigger editor opened on
};

} // namespace selvin::ui
