/*
 * Wraps the suits RowSet together with TSuite, checking typed values before they reach a cell. It
 * adds, copies and deletes suits while keeping Cout, the next suit number, in step. The RowSet's
 * row signals set TSuite.Save unless mQuiet is above zero. reload and save raise mQuiet and quiet
 * the history, so their own row changes are neither edits nor undo steps. Each command holds a
 * SuitStep, so all its row changes form one history step.
 */
#include "suits/suitediting.h"

#include "suits/suitcategories.h"
#include "db/cellvalue.h"
#include "suits/suitrecords.h"
#include "db/rowset.h"
#include "platform/gbkcodec.h"
#include "platform/setup.h"
#include "suits/suittable.h"

namespace selvin {
namespace {

const QString kNewHint() { return QStringLiteral("套装已激活."); }

// Pairs each caption with its condition, in suitCategories order.
QList<CategoryFilters::Category> suitCategoryConditions()
{
    QList<CategoryFilters::Category> list;
    for (const SuitCategory &category : suitCategories())
        list.append({category.caption, category.condition});
    return list;
}

} // namespace

SuitCategoryFilters::SuitCategoryFilters() : CategoryFilters(suitCategoryConditions()) {}

bool TZFieldSeach(RowSet &suits, const SuitCategoryFilters &filters, TSetup &setup, QString *error)
{
    return filters.applyTo(suits, setup.TZFieldSeach, error);
}

QString slotNameRefusal(const QString &name)
{
    // A character without a code counts as the one "?" it would be written as.
    qsizetype size = 0;
    // Counts the bytes the name takes in GBK, one character at a time; "屠龙" counts 4. A character
    // GBK cannot encode counts 1.
    for (qsizetype i = 0; i < name.size(); ++i) {
        // A surrogate pair is encoded as one character; a high surrogate at the very end stands
        // alone.
        const qsizetype n = name.at(i).isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const std::optional<QByteArray> bytes = gbk::encodeStrict(QStringView(name).mid(i, n));
        size += bytes ? bytes->size() : 1;
        // Skips the low surrogate that was already counted with its pair.
        i += n - 1;
    }
    if (size <= SuitSlotBytes)
        return QString();
    return QStringLiteral("物品名称最多%1个字节（一个汉字占2个字节），“%2”有%3个字节。")
        .arg(SuitSlotBytes)
        .arg(name)
        .arg(size);
}

QString suitValueRefusal(int column, const QString &text)
{
    // Slot columns are checked by byte width only. A column outside the table gives no refusal.
    if (column >= SuitColumn::FirstSlot && column <= SuitColumn::LastSlot)
        return slotNameRefusal(text);
    if (column < 0 || column >= SuitColumn::Count)
        return QString();
    const RowSetColumn &target = suitTableColumns().at(column);
    // Other columns are parsed by their declared type; only a value that type refuses yields a
    // message.
    if (!cellValueOf(target.declaredType, text).refused())
        return QString();
    return cellRefusalText(target.name, target.declaredType, text);
}

SuitEdits::SuitEdits(RowSet &suits, TSuite &suite, QObject *parent)
    : QObject(parent), mSuits(suits), mSuite(suite), mHistory(suits, suite)
{
    // Filter, search and reopening replace the shown rows wholesale and change no data, so
    // only the row-level signals count; commands that work with notifications suspended
    // set the flag themselves.
    const auto changed = [this] {
        if (mQuiet == 0)
            markModified();
    };
    connect(&mSuits, &RowSet::rowChanged, this, changed);
    connect(&mSuits, &RowSet::rowsInserted, this, changed);
    connect(&mSuits, &RowSet::rowsRemoved, this, changed);
}

bool SuitEdits::isModified() const
{
    return mSuite.Save;
}

void SuitEdits::markModified()
{
    mSuite.Save = true;
}

void SuitEdits::reload(const std::function<void()> &load)
{
    ++mQuiet;
    mHistory.beginQuiet();
    load();
    mHistory.endQuiet();
    --mQuiet;
    // The flag is cleared after the quiet section ends, and the history then starts from the
    // loaded table.
    mSuite.Save = false;
    mHistory.clear();
}

bool SuitEdits::save(const std::function<bool()> &write)
{
    const bool wasModified = mSuite.Save;
    ++mQuiet; // renumbering the rows while saving is no edit
    mHistory.beginQuiet();
    const bool ok = write();
    mHistory.endQuiet();
    --mQuiet;
    // On failure the flag keeps its earlier value. The history is rebased on the table as it now
    // is rather than cleared, so undo still works without recording the save's changes as a step.
    mSuite.Save = ok ? false : wasModified;
    if (ok)
        mHistory.clear();
    else
        mHistory.rebase();
    return ok;
}

bool SuitEdits::setCell(int column, const QString &text, QString *error)
{
    // The check runs before the row is touched, so a refused value leaves the cell and the flag
    // unchanged.
    const QString refusal = suitValueRefusal(column, text);
    if (!refusal.isEmpty()) {
        if (error)
            *error = refusal;
        return false;
    }
    if (!mSuits.setText(column, text, error))
        return false;
    if (!mSuits.post(error))
        return false;
    markModified();
    return true;
}

bool SuitEdits::newSuit(QString *error)
{
    // The step lives until return, so every change below is one New step, also on an early
    // failure.
    const SuitStep step(mHistory, SuitStepKind::New);
    // The cursor moves to the last row before appending when rows exist; an empty table appends at
    // once.
    if ((mSuits.recordCount() > 0 && !mSuits.last(error)) || !mSuits.append(error))
        return false;
    // The suit gets the current Cout, which is counted up only after the post succeeds: Cout 120
    // gives suit 120, then Cout 121.
    mSuits.setText(SuitColumn::Number, QString::number(mSuite.Cout));
    mSuits.setText(SuitColumn::Name, QStringLiteral("待编辑"));
    mSuits.setText(SuitColumn::ItemColor, QStringLiteral("215"));
    mSuits.setText(SuitColumn::AbilColor, QStringLiteral("215"));
    mSuits.setText(SuitColumn::ClientShow, QStringLiteral("1"));
    mSuits.setText(SuitColumn::CalcByPercent, QStringLiteral("1"));
    mSuits.setText(SuitColumn::Hint, kNewHint());
    if (!mSuits.post(error))
        return false;
    ++mSuite.Cout;
    markModified();
    return true;
}

bool SuitEdits::duplicateSuit(QString *error)
{
    const int source = mSuits.currentRow();
    // Without a current row nothing is copied, and error is left untouched.
    if (source < 0)
        return false;
    // A pending edit of the source is posted first, so the copied texts include it.
    if (!mSuits.post(error))
        return false;
    const SuitStep step(mHistory, SuitStepKind::Duplicate);
    const QStringList values = mSuits.rowTexts(source);
    const RowSet::Bookmark keep = mSuits.bookmark();
    // While notifications are suspended the constructor's handler does not run, which is why this
    // command sets the flag itself at the end.
    mSuits.suspendNotifications();
    bool ok = mSuits.append(error);
    if (ok) {
        mSuits.setText(SuitColumn::Number, QString::number(mSuite.Cout));
        // Name through the last slot are copied as they are; colours and attributes that are empty
        // become "0".
        for (int c = SuitColumn::Name; c <= SuitColumn::LastSlot; ++c)
            mSuits.setText(c, values.at(c));
        for (int c = SuitColumn::ItemColor; c <= SuitColumn::LastAttribute; ++c)
            mSuits.setText(c, values.at(c).isEmpty() ? QStringLiteral("0") : values.at(c));
        mSuits.setText(SuitColumn::Skills, values.at(SuitColumn::Skills));
        mSuits.setText(SuitColumn::Hint,
                       values.at(SuitColumn::Hint).isEmpty() ? kNewHint() : values.at(SuitColumn::Hint));
        ok = mSuits.post(error);
        // A failed post cancels the appended row, so no half-filled suit stays in the table.
        if (!ok)
            mSuits.cancel();
    }
    if (ok)
        ++mSuite.Cout;
    // The source row becomes current again whether or not the copy succeeded.
    mSuits.gotoBookmark(keep);
    mSuits.resumeNotifications();
    if (ok)
        markModified();
    return ok;
}

bool SuitEdits::deleteSuits(const QList<int> &marked, QString *error)
{
    QList<int> rows = marked;
    // With nothing marked the current row is deleted; with no current row either, the call
    // succeeds without a step.
    if (rows.isEmpty() && mSuits.currentRow() >= 0)
        rows << mSuits.currentRow();
    if (rows.isEmpty())
        return true;
    const SuitStep step(mHistory, SuitStepKind::Delete);
    if (!mSuits.deleteRows(rows, error))
        return false;
    // Cout drops by the number of rows passed: three marked rows take Cout 120 to 117.
    mSuite.Cout -= int(rows.size());
    markModified();
    return true;
}

} // namespace selvin
