/*
 * Loads the skill catalogue from the game database and moves one suit's skill list between its
 * "id,level,power,resist|..." text and a four-column memory table. The add, delete and clear
 * actions first change that table and then write the table's whole text back into the current suit
 * through StoreSuitSkills. This keeps the suit's 技能 cell in step with the table. The catalogue is
 * only read here after it is filled, to name skills and to tell unknown ids.
 */
#include "suits/suitskills.h"

#include "common/texthelpers.h"
#include "db/rowset.h"
#include "db/sqliteconnection.h"
#include "platform/prompter.h"
#include "suits/suitediting.h"
#include "suits/suittable.h"

namespace selvin {

bool FillSkillCatalog(SqliteConnection &db, SkillCatalog &catalog, QString *error)
{
    // A non-empty catalogue counts as already loaded, so an empty skill table in the database is
    // queried again on every call.
    if (!catalog.isEmpty())
        return true;
    const std::unique_ptr<SqliteStatement> query = db.prepare(QStringLiteral("select SkillID,SkillName from skill"));
    if (!query) {
        if (error)
            *error = db.lastError();
        return false;
    }
    while (query->step()) {
        // Ids that are not integers, are negative, exceed qint32 or were already seen are skipped,
        // so the first row with an id wins: rows (5,"A") then (5,"B") keep "A".
        const std::optional<qint64> id = query->columnIfInteger(0);
        if (!id || *id < 0 || *id > std::numeric_limits<qint32>::max() || catalog.contains(qint32(*id)))
            continue;
        catalog.insert(qint32(*id), TSkillData{qint32(*id), query->columnText(1)});
    }
    // step() returns false both at the last row and on an error, so failed() is what tells a
    // finished query from a broken one.
    if (query->failed()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    return true;
}

void openSuitSkillTable(RowSet &skills)
{
    const QString number = QString::fromLatin1(SuitColumnType::UInt32);
    skills.openMemory({
        {QStringLiteral("技能名称"), QString::fromLatin1(SuitColumnType::Int32), ValueKind::Integer},
        {QStringLiteral("效果"), number, ValueKind::Integer},
        {QStringLiteral("威力"), number, ValueKind::Integer},
        {QStringLiteral("抗伤"), number, ValueKind::Integer},
    });
}

bool LoadSuitSkills(RowSet &skills, const QString &text, QString *error)
{
    // Reopening empties the table, so a load replaces the rows rather than appending to them.
    openSuitSkillTable(skills);
    // Notifications stay off while rows are appended; the break below only leaves the loop, so
    // they are always resumed.
    skills.suspendNotifications();
    QStringView rest = text;
    bool ok = true;
    while (!rest.isEmpty()) {
        const TokenSpan entry = NextToken(rest, u"|");
        rest = entry.rest;
        // Empty entries are skipped, such as the one between "||" or after a trailing '|'.
        if (entry.token.isEmpty())
            continue;
        QStringList values;
        QStringView numbers = entry.token;
        // Exactly four numbers are read from each entry; text after the fourth one is not looked
        // at.
        for (int i = 0; i < 4; ++i) {
            const TokenSpan number = NextToken(numbers, u",");
            numbers = number.rest;
            bool isNumber = false;
            const qint64 value = number.token.toLongLong(&isNumber);
            // The first value (the skill id) must fit qint32 and may be negative; the other three
            // must fit quint32. For "7,-1,0,0" the level fails, so reading stops and the earlier
            // entries stay.
            if (!isNumber || (i == 0 ? value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max()
                                     : value < 0 || value > std::numeric_limits<quint32>::max())) {
                ok = false;
                break;
            }
            // The numbers are written back in canonical form, so "007" is stored as "7".
            values << QString::number(value);
        }
        if (!ok) {
            if (error)
                *error = QStringLiteral("技能数据有误：%1").arg(entry.token);
            break;
        }
        skills.appendRowTexts(values);
    }
    skills.resumeNotifications();
    skills.first();
    return ok;
}

QString suitSkillText(const RowSet &skills)
{
    QStringList pieces;
    // Rows are joined with ',' and then '|', which is the form LoadSuitSkills reads; a table with
    // no rows gives an empty text.
    for (int row = 0; row < skills.recordCount(); ++row)
        pieces << skills.rowTexts(row).join(QLatin1Char(','));
    return pieces.join(QLatin1Char('|'));
}

bool StoreSuitSkills(const RowSet &skills, SuitEdits &edits, QString *error)
{
    // With no current suit nothing is written and no reason is set; callers see false with an
    // empty error.
    if (edits.suits().currentRow() < 0)
        return false;
    return edits.setCell(SuitColumn::Skills, suitSkillText(skills), error);
}

bool isUnknownSkill(const SkillCatalog &catalog, qint32 id)
{
    return !catalog.contains(id);
}

QString suitSkillCaption(const SkillCatalog &catalog, qint32 id)
{
    const auto found = catalog.constFind(id);
    return found == catalog.constEnd() ? QString::number(id) : found->Name;
}

QSet<qint32> suitSkillIds(const RowSet &skills)
{
    QSet<qint32> ids;
    // toInt gives 0 for an empty or non-numeric cell, so such a row counts as id 0.
    for (int row = 0; row < skills.recordCount(); ++row)
        ids.insert(skills.text(row, SuitSkillColumn::Skill).toInt());
    return ids;
}

bool AddSuitSkill(RowSet &skills, QSet<qint32> &present, const SuitSkillChoice &choice, SuitEdits &edits,
                  Prompter &prompter)
{
    QString refusal;
    // Only the first check that fails is reported: with 13 skills present and a repeated id, the
    // limit message is shown.
    if (present.size() >= MaxSuitSkills)
        refusal = QStringLiteral("一个套装最多可添加13个技能！");
    else if (TrimBlanks(choice.fieldText).isEmpty())
        refusal = QStringLiteral("技能名称不能为空！");
    else if (present.contains(choice.id))
        refusal = QStringLiteral("该技能已添加，请不要重复添加！");
    if (!refusal.isEmpty()) {
        prompter.message(refusal);
        return false;
    }
    skills.appendRowTexts({QString::number(choice.id), QString::number(choice.level), QString::number(choice.power),
                           QString::number(choice.resist)});
    present.insert(choice.id);
    QString error;
    // A store that fails without a reason (no current suit) still counts as added; the new row and
    // its id stay in place.
    if (!StoreSuitSkills(skills, edits, &error) && !error.isEmpty()) {
        prompter.message(error);
        return false;
    }
    return true;
}

bool DeleteSuitSkills(RowSet &skills, const QList<int> &marked, SuitEdits &edits, QString *error)
{
    QList<int> rows = marked;
    // With nothing marked, the current row is deleted; with neither, the empty list goes to
    // deleteRows.
    if (rows.isEmpty() && skills.currentRow() >= 0)
        rows << skills.currentRow();
    // A failed deletion returns before storing, so the suit's skill text is left as it was.
    if (!skills.deleteRows(rows, error))
        return false;
    return StoreSuitSkills(skills, edits, error);
}

bool ClearSuitSkills(RowSet &skills, SuitEdits &edits, QString *error)
{
    // Reopening the table leaves it with no rows, so the text that is stored is empty.
    openSuitSkillTable(skills);
    return StoreSuitSkills(skills, edits, error);
}

} // namespace selvin
