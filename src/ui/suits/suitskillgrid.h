#pragma once

#include "db/rowset.h"
#include "main/appcontext.h"
#include "suits/suitskills.h"

#include <QSet>
#include <QWidget>

#include <optional>

class QAction;
class QMenu;

namespace selvin {
class SuitEdits;
}

namespace selvin::ui {

class DataGrid;
class SkillAddDialog;
class SkillPicker;

// The current suit's skills below the side panel's editors: the skill grid with its
// context menu and picker, and the add dialog. Every command stores the skills into 技能
// of the suit that is current in the suits table.
class SuitSkillGrid : public QWidget {
    Q_OBJECT
public:
    SuitSkillGrid(AppContext &context, SuitEdits &edits, const SkillCatalog &catalog, QWidget *parent = nullptr);

    // Lists the skills of the current suit's 技能 text.
    void showCurrentSuit();
    // After the current suit moved or changed wholesale: lists its skills, unless the grid
    // already lists this suit with skills typed or picked that leaving the grid will store.
    void followCurrentSuit();
    // Whether the listed skills are those of the current suit: only then is 技能 written.
    bool showsCurrentSuit() const;
    // The context menu is given when a suit is chosen and taken away by the reloads.
    void setMenuAttached(bool attached);
    bool isMenuAttached() const { return mMenuAttached; }
    // 新增技能 and 添加技能: the add dialog, modal.
    void openAddDialog();
    // What leaving the grid does (a typed value committed, the skills stored), for the
    // commands that run while the focus is still in it, such as closing the window.
    void settle();

    DataGrid *grid() const { return mGrid; }
    QMenu *menu() const { return mMenu; }
    SkillAddDialog *addDialog() const { return mAddDialog; }
    SkillPicker *picker() const { return mPicker; }
    RowSet &skills() { return mSkills; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layOutColumns();
    // 技能 of the current suit; nullopt without a current suit.
    std::optional<QString> currentSuitSkills() const;
    void showMenu(QWidget *view, const QPoint &at);
    void addSkill(const SuitSkillChoice &choice);
    void deleteSkills();
    void clearSkills();
    bool appendAtEnd();
    void dropDownPicker(int row);
    void takePick(const QString &skillId);
    void storeOnLeaving();
    void report(const QString &error);

    AppContext &mContext;
    SuitEdits &mEdits;
    const SkillCatalog &mCatalog;
    RowSet mSkills{QStringLiteral("SuitSkillTable")};
    DataGrid *mGrid = nullptr;
    QMenu *mMenu = nullptr;
    QAction *mDeleteAction = nullptr;
    SkillAddDialog *mAddDialog = nullptr;
    SkillPicker *mPicker = nullptr;
    QSet<qint32> mPresent; // SuitSkillIds, rebuilt each time the add dialog opens
    int mPickRow = -1;
    bool mMenuAttached = false;
    // The table changed since it was listed: only then does leaving the grid store it, so
    // looking at a suit never rewrites (or, after a malformed text, cuts) its 技能.
    bool mEdited = false;
    // The suit listed (its bookmark), nullopt for none.
    std::optional<RowSet::Bookmark> mSuit;
};

} // namespace selvin::ui
