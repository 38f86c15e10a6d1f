#pragma once

#include "suits/suitrecords.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

namespace selvin {

class Prompter;
class RowSet;
class SqliteConnection;
class SuitEdits;

// Skill id -> skill, read once from the game database's skill table.
using SkillCatalog = QMap<qint32, TSkillData>;

// Fills an empty catalogue with "select SkillID,SkillName from skill": negative and repeated
// ids are skipped. A filled catalogue is left as it is. False with the reason on a database error.
bool FillSkillCatalog(SqliteConnection &db, SkillCatalog &catalog, QString *error = nullptr);

// The skills of one suit: 技能名称 (the skill id), 效果, 威力, 抗伤.
namespace SuitSkillColumn {
constexpr int Skill = 0;
constexpr int Level = 1;
constexpr int Power = 2;
constexpr int Resist = 3;
} // namespace SuitSkillColumn

// Opens (or empties) the memory-only skill table of the side panel.
void openSuitSkillTable(RowSet &skills);

// Fills the skill table from a suit's skill text ("id,level,power,resist|..."). An entry whose
// id the catalogue does not know is kept as it is, so storing writes it back unchanged; the
// view shows its id (see isUnknownSkill). A malformed entry ends the reading there, the rows
// before it stay, and the reason goes to *error.
[[nodiscard]] bool LoadSuitSkills(RowSet &skills, const QString &text, QString *error = nullptr);

// The skill text of the skill table's rows, an empty cell as an empty text.
QString suitSkillText(const RowSet &skills);

// Writes the skill table into 技能 of the current suit and posts it.
[[nodiscard]] bool StoreSuitSkills(const RowSet &skills, SuitEdits &edits, QString *error = nullptr);

bool isUnknownSkill(const SkillCatalog &catalog, qint32 id);
// What the 技能名称 column shows: the skill's name, or the id of an unknown skill.
QString suitSkillCaption(const SkillCatalog &catalog, qint32 id);

// The ids the add dialog counts as already present.
QSet<qint32> suitSkillIds(const RowSet &skills);

struct SuitSkillChoice {
    QString fieldText; // the dialog's 技能： field
    qint32 id = 0;
    quint32 level = 0;
    quint32 power = 0;
    quint32 resist = 0;
};

constexpr int MaxSuitSkills = 13;

// The add dialog's 添加: refuses with one of its three messages (13 at most, empty name,
// repeated skill) and changes nothing, else appends the skill, adds its id to `present`
// and stores the skill text into the current suit.
bool AddSuitSkill(RowSet &skills, QSet<qint32> &present, const SuitSkillChoice &choice, SuitEdits &edits,
                  Prompter &prompter);

// 删除技能: the marked rows, or the current row when none is marked; then stored.
bool DeleteSuitSkills(RowSet &skills, const QList<int> &marked, SuitEdits &edits, QString *error = nullptr);
// 清空技能: no rows, an empty 技能.
bool ClearSuitSkills(RowSet &skills, SuitEdits &edits, QString *error = nullptr);

} // namespace selvin
