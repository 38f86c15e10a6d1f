#include "suits/suithistory.h"

#include "db/rowset.h"
#include "suits/suitrecords.h"
#include "suits/suittable.h"

#include <QLocale>

namespace selvin {

namespace {

// Equal texts, and NULL only where the other is NULL.
bool sameRow(const QStringList &a, const QStringList &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype c = 0; c < a.size(); ++c) {
        if (a.at(c) != b.at(c) || a.at(c).isNull() != b.at(c).isNull())
            return false;
    }
    return true;
}

QString rowCount(qsizetype rows)
{
    return QLocale(QLocale::English).toString(qlonglong(rows));
}

// The rows of after that differ from before at the same place (tables of the same size).
QList<int> changedRows(const QList<QStringList> &before, const QList<QStringList> &after)
{
    QList<int> rows;
    for (int r = 0; r < after.size() && r < before.size(); ++r) {
        if (!sameRow(before.at(r), after.at(r)))
            rows << r;
    }
    return rows;
}

// The first row where two tables part, for the current row after an undo or redo.
int firstDifference(const QList<QStringList> &a, const QList<QStringList> &b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (int r = 0; r < common; ++r) {
        if (!sameRow(a.at(r), b.at(r)))
            return r;
    }
    return int(common);
}

} // namespace

SuitHistory::SuitHistory(RowSet &suits, TSuite &suite, QObject *parent)
    : QObject(parent), mSuits(suits), mSuite(suite)
{
    mStates.append(current());
    connect(&mSuits, &RowSet::rowChanged, this, &SuitHistory::noteChange);
    connect(&mSuits, &RowSet::rowsInserted, this, &SuitHistory::noteChange);
    connect(&mSuits, &RowSet::rowsRemoved, this, &SuitHistory::noteChange);
    // A command that ran with notifications suspended ends with this one.
    connect(&mSuits, &RowSet::rowsReplaced, this, &SuitHistory::noteChange);
}

SuitHistory::State SuitHistory::current() const
{
    State state{mSuits.isOpen() ? mSuits.storedRowTexts() : QList<QStringList>(), mSuite.Cout};
    if (mStates.isEmpty())
        return state;
    // Rows that did not change share their texts with the state before: at the same place,
    // or at the same distance from the end when rows were added or removed before them.
    const QList<QStringList> &last = mStates.at(mIndex).rows;
    const qsizetype shift = state.rows.size() - last.size();
    for (qsizetype r = 0; r < state.rows.size(); ++r) {
        QStringList &row = state.rows[r];
        if (r < last.size() && sameRow(row, last.at(r)))
            row = last.at(r);
        else if (r - shift >= 0 && r - shift < last.size() && sameRow(row, last.at(r - shift)))
            row = last.at(r - shift);
    }
    return state;
}

void SuitHistory::noteChange()
{
    if (mQuiet > 0 || mDepth > 0 || mRestoring)
        return;
    State now = current();
    const State &before = mStates.at(mIndex);
    if (now.nextNumber == before.nextNumber && now.rows.size() == before.rows.size()
        && changedRows(before.rows, now.rows).isEmpty())
        return;
    const QString name = stepName(mKind, before, now);
    mStates.resize(mIndex + 1);
    mNames.resize(mIndex);
    mStates.append(std::move(now));
    mNames.append(name);
    ++mIndex;
    emit changed();
}

QString SuitHistory::stepName(SuitStepKind kind, const State &before, const State &after) const
{
    const qsizetype added = after.rows.size() - before.rows.size();
    if (kind == SuitStepKind::Edit && added > 0)
        kind = SuitStepKind::New;
    if (kind == SuitStepKind::Edit && added < 0)
        kind = SuitStepKind::Delete;
    switch (kind) {
    case SuitStepKind::New:
        return QStringLiteral("新增 套装");
    case SuitStepKind::Duplicate:
        return after.rows.isEmpty() ? QStringLiteral("复制 套装")
                                    : QStringLiteral("复制 套装 %1").arg(after.rows.constLast().value(SuitColumn::Name));
    case SuitStepKind::Delete:
        return QStringLiteral("删除 套装（%1 行）").arg(rowCount(-added));
    case SuitStepKind::KeywordReplace:
        return QStringLiteral("关键字替换 套装（%1 行）").arg(rowCount(changedRows(before.rows, after.rows).size()));
    case SuitStepKind::Edit:
        break;
    }
    const QList<int> rows = changedRows(before.rows, after.rows);
    if (rows.size() != 1)
        return QStringLiteral("修改 套装（%1 行）").arg(rowCount(rows.size()));
    const QStringList &old = before.rows.at(rows.first());
    const QStringList &now = after.rows.at(rows.first());
    QStringList columns;
    for (int c = 0; c < now.size() && c < suitTableColumns().size(); ++c) {
        if (old.value(c) != now.at(c) || old.value(c).isNull() != now.at(c).isNull())
            columns << suitTableColumns().at(c).name;
    }
    return QStringLiteral("修改 套装 %1 的 %2").arg(old.value(SuitColumn::Name), columns.join(QStringLiteral("、")));
}

bool SuitHistory::undo()
{
    if (!canUndo())
        return false;
    restore(mIndex - 1);
    return true;
}

bool SuitHistory::redo()
{
    if (!canRedo())
        return false;
    restore(mIndex + 1);
    return true;
}

void SuitHistory::restore(int index)
{
    const State &from = mStates.at(mIndex);
    const State &to = mStates.at(index);
    const int row = firstDifference(from.rows, to.rows);
    mRestoring = true;
    mSuits.cancel();
    mSuits.replaceStoredRows(to.rows);
    mSuite.Cout = to.nextNumber;
    mSuite.Save = true;
    // With a filter or a search the shown rows are not the stored ones; the current row then
    // stays where it was.
    if (mSuits.recordCount() == to.rows.size() && mSuits.recordCount() > 0)
        mSuits.setCurrentRow(std::min(row, mSuits.recordCount() - 1));
    mRestoring = false;
    mIndex = index;
    emit changed();
}

void SuitHistory::clear()
{
    const bool had = !mNames.isEmpty();
    mNames.clear();
    mStates = {current()};
    mIndex = 0;
    if (had)
        emit changed();
}

void SuitHistory::rebase()
{
    mStates[mIndex] = current();
}

void SuitHistory::beginStep(SuitStepKind kind)
{
    if (mDepth++ == 0)
        mKind = kind;
}

void SuitHistory::endStep()
{
    if (--mDepth > 0)
        return;
    noteChange();
    mKind = SuitStepKind::Edit;
}

} // namespace selvin
