#pragma once

#include "main/appcontext.h"
#include "suits/suitskills.h"

#include <QWidget>

namespace selvin {
class SuitEdits;
}

namespace selvin::ui {

class DataGrid;
class SkillAddDialog;

// The current suit's skills below the side panel's editors: the skill grid with its
// context menu and picker, and the add dialog. Every command stores the skills into 技能
// of the suit that is current in the suits table.
class SuitSkillGrid : public QWidget {
    Q_OBJECT
public:
    SuitSkillGrid(AppContext &context, SuitEdits &edits, const SkillCatalog &catalog, QWidget *parent = nullptr);

    // Lists the skills of the current suit's 技能 text.
    void showCurrentSuit();
    // The context menu is given when a suit is chosen and taken away by the reloads.
    void setMenuAttached(bool attached);
    bool isMenuAttached() const { return mMenuAttached; }
    // 新增技能 and 添加技能: the add dialog, modal.
    void openAddDialog();

    DataGrid *grid() const { return mGrid; }
    SkillAddDialog *addDialog() const { return mAddDialog; }
    RowSet &skills() { return mSkills; }

private:
    AppContext &mContext;
    SuitEdits &mEdits;
    const SkillCatalog &mCatalog;
    RowSet mSkills{QStringLiteral("SuitSkillTable")};
    DataGrid *mGrid = nullptr;
    SkillAddDialog *mAddDialog = nullptr;
    bool mMenuAttached = false;
};

} // namespace selvin::ui
