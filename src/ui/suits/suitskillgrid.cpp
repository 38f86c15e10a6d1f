#include "suits/suitskillgrid.h"

#include "db/rowset.h"
#include "suits/skilladddialog.h"
#include "suits/suitediting.h"
#include "tables/datagrid.h"

#include <QVBoxLayout>

namespace selvin::ui {

SuitSkillGrid::SuitSkillGrid(AppContext &context, SuitEdits &edits, const SkillCatalog &catalog, QWidget *parent)
    : QWidget(parent), mContext(context), mEdits(edits), mCatalog(catalog)
{
    setObjectName(QStringLiteral("SuitSkillPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    openSuitSkillTable(mSkills);
    mGrid = new DataGrid(QStringLiteral("SuitesSkillGrid"), this);
    mGrid->setMinimumHeight(120);
    layout->addWidget(mGrid);
    mAddDialog = new SkillAddDialog(this);
}

void SuitSkillGrid::showCurrentSuit()
{
    QString error;
    const RowSet &suits = mEdits.suits();
    const int row = suits.currentRow();
    const int column = suits.columnIndex(QStringLiteral("技能"));
    if (!LoadSuitSkills(mSkills, row >= 0 && column >= 0 ? suits.text(row, column) : QString(), &error)
        && mContext.reportError)
        mContext.reportError(error);
}

void SuitSkillGrid::setMenuAttached(bool attached)
{
    mMenuAttached = attached;
}

void SuitSkillGrid::openAddDialog()
{
    mAddDialog->exec();
}

} // namespace selvin::ui
