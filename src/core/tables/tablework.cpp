/*
 * Holds the per-table numbering settings and the helpers that bulk table commands share.
 * ViewWorkScope clears a view's search text, and its category filter when one is given, for the
 * life of a command, then puts both back. The describe and message functions turn a row or an
 * SQLite error into the text shown to the user.
 */
#include "tables/tablework.h"

#include "db/gamedatabase.h"
#include "db/rowset.h"
#include "db/sqliteconnection.h"
#include "platform/prompter.h"
#include "tables/bulkrun.h"

#include <QDir>

#include <sqlite3.h>

#include <utility>

namespace selvin {

const TableNumbering &numberingOf(GameTable table)
{
    static const TableNumbering item{0, QStringLiteral("Item_"), 3};
    static const TableNumbering monster{200000, QStringLiteral("mon_"), 3};
    static const TableNumbering skill{100000, QStringLiteral("Skill_"), 5};
    return perTable(table, item, monster, skill);
}

// The search text and its columns are saved before they are cleared. Notifications stay suspended
// until finish resumes them.
ViewWorkScope::ViewWorkScope(RowSet &view, QString categoryFilter, bool reread)
    : mView(view), mCategoryFilter(std::move(categoryFilter)), mSavedSearch(view.searchText()),
      mSavedSearchColumns(view.searchColumns()), mReread(reread)
{
    mView.suspendNotifications();
    mView.setSearch(QString());
    if (!mCategoryFilter.isEmpty()) {
        mView.setFilter(QString());
        mView.setFiltered(false);
    }
}

ViewWorkScope::~ViewWorkScope()
{
    finish();
}

// mFinished makes a second call, such as the destructor after an explicit finish, do nothing. Only
// a refresh (mReread) can return a non-empty error.
QString ViewWorkScope::finish()
{
    if (mFinished)
        return {};
    mFinished = true;
    QString error;
    mView.cancel(); // a command that stopped half-way leaves no edit behind
    if (mReread)
        mView.refresh(&error);
    else
        mView.forgetReadVersion();
    mView.setSearch(mSavedSearch, mSavedSearchColumns);
    if (!mCategoryFilter.isEmpty()) {
        mView.setFilter(mCategoryFilter);
        mView.setFiltered(true);
    }
    // The view is always left on its first row, not on the row that was current before.
    mView.first();
    mView.resumeNotifications();
    return error;
}

QString describeRow(const RowSet &view, int row)
{
    if (row < 0 || row >= view.recordCount())
        return {};
    const int key = view.columnIndex(QStringLiteral("ClassID"));
    const int name = view.columnIndex(nameColumnOf(view));
    // Without a ClassID column the row's 1-based position stands in, so view row 0 reads "ClassID
    // 1".
    return describeRowValues(key >= 0 ? view.text(row, key) : QString::number(row + 1),
                             name >= 0 ? view.text(row, name) : QString(), name >= 0);
}

QString nameColumnOf(const RowSet &view)
{
    // Falls back to "SkillName" without checking that it exists. describeRow then finds index -1
    // and omits the name.
    return view.columnIndex(QStringLiteral("Name")) >= 0 ? QStringLiteral("Name") : QStringLiteral("SkillName");
}

QString describeRowValues(const QString &classId, const QString &name, bool hasName)
{
    QString text = QStringLiteral("ClassID ") + classId;
    if (hasName)
        text += QStringLiteral("（") + name + QStringLiteral("）");
    return text;
}

QString refusedRunMessage(const QString &row, const QString &reason)
{
    return QStringLiteral("数据库拒绝了 %1：%2\n本次操作的所有修改均已撤销。").arg(row, reason);
}

QString stoppedRunMessage(const SqliteConnection &db, const QString &row)
{
    // Constraint, type mismatch and too-big errors count as the database refusing that row. Any
    // other code is reported as the database stopping the run.
    switch (db.lastErrorCode()) {
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_TOOBIG:
        return refusedRunMessage(row, db.lastError());
    default:
        return databaseStoppedRunMessage(db, db.lastError());
    }
}

} // namespace selvin
