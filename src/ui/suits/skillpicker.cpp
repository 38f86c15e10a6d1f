/*
 * A popup frame around a SkillList with its search box hidden. dropDown reloads the skills, places
 * the popup at a global point and focuses the list. A double click hides the popup and emits
 * picked with that row's SkillID, unless the id is empty.
 */
#include "suits/skillpicker.h"

#include "suits/skilllist.h"
#include "grid/gridview.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace selvin::ui {

SkillPicker::SkillPicker(SqliteConnection &db, QWidget *parent) : QFrame(parent, Qt::Popup), mDb(db)
{
    setObjectName(QStringLiteral("TDropDownForm200"));
    setFrameShape(QFrame::StyledPanel);
    setFixedSize(230, 260);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    mList = new SkillList(QStringLiteral("SkillPickList"), this);
    mList->searchBox()->hide();
    layout->addWidget(mList);
    connect(mList->tableView(), &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        const QString id = mList->skillId(index.row());
        // The popup hides even when the id is empty, so any double click closes it.
        hide();
        if (!id.isEmpty())
            emit picked(id);
    });
}

bool SkillPicker::dropDown(const QPoint &at, QString *error)
{
    // The popup shows even when reload fails; the failure only goes back to the caller.
    const bool ok = mList->reload(mDb, error);
    move(at);
    show();
    mList->setFocus();
    return ok;
}

} // namespace selvin::ui
