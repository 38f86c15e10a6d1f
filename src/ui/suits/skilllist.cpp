/*
 * A read-only grid over an in-memory RowSet with two columns, SkillID and SkillName, filled from
 * the skill table. The id column stays hidden and the search filters on the name column only.
 * layOut runs again whenever the row set resets its columns, because that reset drops the header
 * settings. reload reopens the set, reads every row between suspend and resume, and applies the
 * current search text again.
 */
#include "suits/skilllist.h"

#include "db/rowsetmodel.h"
#include "db/sqliteconnection.h"
#include "grid/gridview.h"

namespace selvin::ui {
namespace {

// Positions in both the RowSet and the query's select list, which name the same two columns in the
// same order.
constexpr int IdColumn = 0;
constexpr int NameColumn = 1;

QList<RowSetColumn> listColumns()
{
    return {{QStringLiteral("SkillID"), QStringLiteral("INTEGER"), ValueKind::Any},
            {QStringLiteral("SkillName"), QStringLiteral("TEXT"), ValueKind::Any}};
}

} // namespace

SkillList::SkillList(const QString &name, QWidget *parent) : DataGrid(name, parent)
{
    // Opened empty at construction, so the model has its columns before any reload.
    mRows.openMemory(listColumns());
    auto *model = new RowSetModel(&mRows, this);
    model->setReadOnly(true);
    setModel(model);
    setReadOnly(true);
    setEmptyText(tr("暂无数据"));
    tableView()->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView()->setSelectionMode(QAbstractItemView::SingleSelection);
    // Reopening resets the model, and with it the header's widths and hidden columns.
    connect(&mRows, &RowSet::columnsReset, this, &SkillList::layOut);
    layOut();
    connect(this, &DataGrid::searchTextChanged, this,
            [this](const QString &text) { mRows.setSearch(text, {NameColumn}); });
}

void SkillList::layOut()
{
    setColumnHidden(IdColumn, true);
    setColumnTitle(NameColumn, tr("技能名称"));
    setColumnWidth(NameColumn, 194);
}

bool SkillList::reload(SqliteConnection &db, QString *error)
{
    // Reopening drops the rows read earlier; if prepare then fails, the list is left empty.
    mRows.openMemory(listColumns());
    const std::unique_ptr<SqliteStatement> query = db.prepare(QStringLiteral("select SkillID,SkillName from skill"));
    if (!query) {
        if (error)
            *error = db.lastError();
        return false;
    }
    mRows.suspendNotifications();
    while (query->step())
        mRows.appendRowTexts({query->columnText(IdColumn), query->columnText(NameColumn)});
    mRows.resumeNotifications();
    // A step that stops with an error keeps the rows appended before it, and reload returns false.
    const bool ok = !query->failed();
    if (!ok && error)
        *error = db.lastError();
    // The search box's text is applied again to the freshly read rows.
    mRows.setSearch(searchText(), {NameColumn});
    return ok;
}

QString SkillList::skillId(int row) const
{
    // Rows out of range give an empty string, which SkillPicker treats as nothing picked.
    return row >= 0 && row < mRows.recordCount() ? mRows.text(row, IdColumn) : QString();
}

QString SkillList::skillName(int row) const
{
    return row >= 0 && row < mRows.recordCount() ? mRows.text(row, NameColumn) : QString();
}

} // namespace selvin::ui
