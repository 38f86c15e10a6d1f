#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace selvin {

// The three tables of the game database the editor works on.
enum class GameTable { Item, Monster, Skill };

// "item", "monster", "skill": the names as the database knows them.
QString tableName(GameTable table);
// "物品", "怪物", "技能": the tables' short captions; tableCaptionOf gives the caption of a
// table by its database name, the name itself for any other table.
QString tableCaption(GameTable table);
QString tableCaptionOf(const QString &name);

// The one of three per-table values that belongs to table.
template <typename T>
T &perTable(GameTable table, T &item, T &monster, T &skill)
{
    return table == GameTable::Monster ? monster : table == GameTable::Skill ? skill : item;
}

// Positions (0-based, in the table's own column order) that row duplication, export and
// import rely on. The first three are the class columns the "hide Class" options hide.
inline constexpr int ClassColumnCount = 3;

namespace ItemColumn {
inline constexpr int ClassID = 0;
inline constexpr int ClassName = 1;
inline constexpr int ClassType = 2;
inline constexpr int Name = 3;
} // namespace ItemColumn

namespace MonsterColumn {
inline constexpr int ClassID = 0;
inline constexpr int ClassName = 1;
inline constexpr int ClassType = 2;
inline constexpr int Name = 3;
inline constexpr int Race = 4;
} // namespace MonsterColumn

namespace SkillColumn {
inline constexpr int ClassID = 0;
inline constexpr int ClassName = 1;
inline constexpr int ClassType = 2;
inline constexpr int SkillID = 3;
inline constexpr int SkillType = 4;
inline constexpr int SkillName = 5;
} // namespace SkillColumn

// One entry of a caption map. The caption has two lines joined by "|": the Chinese name
// above, the column name below (abbreviated for AuroraImgID and InnerPowerLvl), which the
// grids draw as a two-level title.
struct FieldCaption {
    QString column;
    QString caption;
};

// The caption entries of a table in their fixed listing order (56 item, 50 monster, 67 skill).
const QList<FieldCaption> &captionEntries(GameTable table);

// The same entries keyed by column name. Keys are exact: a database that reports "NAME"
// gets no caption for it.
const QHash<QString, QString> &captionMap(GameTable table);

// The caption of a column, or nothing when the column keeps its plain name as title.
std::optional<QString> captionFor(GameTable table, const QString &column);

} // namespace selvin
