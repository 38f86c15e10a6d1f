/*
 * Holds the Chinese captions of the item, monster and skill columns as static tables of UTF-16
 * literals. Each row becomes a FieldCaption whose caption joins the upper title and a lower line
 * with "|". The lower line is the column name unless the row gives its own. Ordered lists serve
 * listing and hashes built from them serve lookup by exact column name; both are function-local
 * statics built on first use.
 */
#include "db/fielddictionary.h"

#include <cstddef>

namespace selvin {

namespace {

// column is the database column name and upper the Chinese title; lower, where set, replaces the
// column name as the caption's second line.
struct CaptionRow {
    const char16_t *column;
    const char16_t *upper;
    const char16_t *lower = nullptr; // only where the title abbreviates the column name
};

// Row order is the order captionEntries lists the item columns in.
const CaptionRow itemRows[] = {
    {u"ClassID", u"索引"},
    {u"Source", u"物品源"},
    {u"ClassName", u"物品编码"},
    {u"ClassType", u"编码类型"},
    {u"Name", u"物品名称"},
    {u"StdMode", u"物品类型"},
    {u"Shape", u"物品类别"},
    {u"Weight", u"重量"},
    {u"AniCount", u"触发编号"},
    {u"Reserved", u"隐藏属性"},
    {u"Looks", u"内观"},
    {u"DuraMax", u"持久"},
    {u"Need", u"特殊条件"},
    {u"NeedLevel", u"需要等级"},
    {u"Price", u"价格"},
    {u"DigRate", u"挖取几率"},
    {u"InnerPowerRecover", u"内力回复"},
    {u"Ac", u"防御"},
    {u"AcMax", u"防御上限"},
    {u"Mac", u"魔御"},
    {u"MacMax", u"魔御上限"},
    {u"Dc", u"攻击"},
    {u"DcMax", u"攻击上限"},
    {u"Mc", u"魔法"},
    {u"McMax", u"魔法上限"},
    {u"Sc", u"道术"},
    {u"ScMax", u"道术上限"},
    {u"StackType", u"叠加类型"},
    {u"StackMax", u"叠加上限"},
    {u"ShineType", u"发光特效"},
    {u"BindType", u"绑定类型"},
    {u"IncDropRate", u"击杀爆率"},
    {u"IncDropRateEx", u"击杀爆率2"},
    {u"AntiDropRate", u"防爆"},
    {u"Crit", u"暴击"},
    {u"IgnoreDef", u"忽视"},
    {u"IncDmg", u"增伤"},
    {u"RebDmg", u"反伤"},
    {u"DecAc", u"物减"},
    {u"DecMac", u"魔减"},
    {u"IncExp", u"经验叠加"},
    {u"IncHP", u"+HP血量"},
    {u"IncMP", u"+MP蓝量"},
    {u"RaceDamage", u"种族伤害"},
    {u"ShapeDamage", u"体型伤害"},
    {u"RaceShapeDamageType", u"种族体型伤害"},
    {u"Element", u"元素属性"},
    {u"PickMask", u"拾取代码"},
    {u"Evalable", u"可鉴定"},
    {u"RareItem", u"极品提示"},
    {u"NameColor", u"物品颜色"},
    {u"FrameStart", u"光柱索引"},
    {u"FrameCount", u"光柱数量"},
    {u"AuroraImgID", u"cui素材ID", u"AuroraImg"},
    {u"Log", u"日志记录"},
    {u"Desc", u"本地描述"},
};

// Column names overlap the item table, but lookups go per table, so the same column can differ:
// Element is "元素属性" for items and "元素" for monsters.
const CaptionRow monsterRows[] = {
    {u"Name", u"怪物名称"},
    {u"Race", u"行动代码"},
    {u"RaceImg", u"攻击代码"},
    {u"Appr", u"怪物外观"},
    {u"Lvl", u"怪物等级"},
    {u"Undead", u"不死系"},
    {u"CoolEye", u"反隐身"},
    {u"HP", u"怪物血量"},
    {u"MP", u"怪物魔法值"},
    {u"Speed", u"速度"},
    {u"Hit", u"命中率"},
    {u"WalkSpd", u"移动速度"},
    {u"WalkStep", u"移动步伐"},
    {u"WalkWait", u"移动间隔"},
    {u"AttackSpd", u"攻击速度"},
    {u"Ac", u"防御"},
    {u"AcMax", u"防御上限"},
    {u"Mac", u"魔御"},
    {u"MacMax", u"魔御上限"},
    {u"Dc", u"攻击"},
    {u"DcMax", u"攻击上限"},
    {u"Mc", u"魔法"},
    {u"McMax", u"魔法上限"},
    {u"Sc", u"道术"},
    {u"ScMax", u"道术上限"},
    {u"Exp", u"经验"},
    {u"Digable", u"可探索"},
    {u"InnerPowerLvl", u"内功等级", u"InnerPower"},
    {u"InnerPowerExp", u"内功经验"},
    {u"RaceType", u"种族"},
    {u"Shape", u"体型"},
    {u"IgnoreDef", u"忽视"},
    {u"IncDmg", u"增伤"},
    {u"RebDmg", u"反伤"},
    {u"DecAc", u"物减"},
    {u"DecMac", u"魔减"},
    {u"Element", u"元素"},
    {u"Palsy", u"麻痹"},
    {u"BreakRevive", u"破复活"},
    {u"BreakMagicShield", u"破护身"},
    {u"BreakBubbleDefence", u"破盾"},
    {u"AntiPalsy", u"抗麻痹"},
    {u"AntiRedPoison", u"抗红毒"},
    {u"AntiGreenPoison", u"抗绿毒"},
    {u"AntiAllDebuff", u"抗所有负面BUFF"},
    {u"AttackFilterMask", u"攻击偏好代码"},
    {u"NameColor", u"名字颜色"},
    {u"HitTrigger", u"攻击触发开关"},
    {u"DummyAttackFilter", u"假人攻击过滤"},
    {u"StatId", u"统计ID"},
};

// The skill listing order is also the order of the skill table's columns after the three
// class columns, which import and export rely on.
const CaptionRow skillRows[] = {
    {u"SkillID", u"技能ID"},
    {u"SkillType", u"技能类型"},
    {u"SkillName", u"技能名称"},
    {u"EffectType", u"动作效果"},
    {u"Effect", u"技能效果"},
    {u"Spell", u"消耗魔法值"},
    {u"Power", u"伤害"},
    {u"MaxPower", u"伤害上限"},
    {u"DefSpell", u"升级耗蓝"},
    {u"DefPower", u"升级伤害"},
    {u"DefMaxPower", u"升伤上限"},
    {u"Job", u"技能职业"},
    {u"Delay", u"技能CD"},
    {u"Penetrate", u"穿透参数"},
    {u"PenetrateRate", u"穿透几率"},
    {u"MinR", u"未知"},
    {u"MaxR", u"未知"},
    {u"Hits", u"命中"},
    {u"HitDist", u"命中参数"},
    {u"Target", u"目标"},
    {u"OnTeam", u"组队"},
    {u"OnEnemy", u"敌对"},
    {u"OnSummon", u"召唤"},
    {u"OnCorpse", u"尸体"},
    {u"OnTrigger", u"触发"},
    {u"SpendItemID", u"消耗物品ID"},
    {u"SpendItemCount", u"消耗数量"},
    {u"CoolDown", u"冷却"},
    {u"CastTime", u"投射时间"},
    {u"PVPFix", u"PVP参数"},
    {u"NeedL1", u"Lv1需等级"},
    {u"L1Train", u"Lv1需经验"},
    {u"NeedL2", u"Lv2需等级"},
    {u"L2Train", u"Lv2需经验"},
    {u"NeedL3", u"Lv3需等级"},
    {u"L3Train", u"Lv3需经验"},
    {u"NeedL4", u"Lv4需等级"},
    {u"L4Train", u"Lv4需经验"},
    {u"NeedL5", u"Lv5需等级"},
    {u"L5Train", u"Lv5需经验"},
    {u"NeedL6", u"Lv6需等级"},
    {u"L6Train", u"Lv6需经验"},
    {u"NeedL7", u"Lv7需等级"},
    {u"L7Train", u"Lv7需经验"},
    {u"NeedL8", u"Lv8需等级"},
    {u"L8Train", u"Lv8需经验"},
    {u"NeedL9", u"Lv9需等级"},
    {u"L9Train", u"Lv9需经验"},
    {u"NeedL10", u"Lv10需等级"},
    {u"L10Train", u"Lv10需经验"},
    {u"NeedL11", u"Lv11需等级"},
    {u"L11Train", u"Lv11需经验"},
    {u"NeedL12", u"Lv12需等级"},
    {u"L12Train", u"Lv12需经验"},
    {u"NeedL13", u"Lv13需等级"},
    {u"L13Train", u"Lv13需经验"},
    {u"NeedL14", u"Lv14需等级"},
    {u"L14Train", u"Lv14需经验"},
    {u"NeedL15", u"Lv15需等级"},
    {u"L15Train", u"Lv15需经验"},
    {u"MaxTrainLv", u"等级上限"},
    {u"Buff", u"增益"},
    {u"BuffID", u"增益ID"},
    {u"BuffType", u"增益类型"},
    {u"Script", u"标签"},
    {u"SkillEndScript", u"结束标签"},
    {u"Desc", u"本地描述"},
};

// Takes the array length as a template parameter, so the reserve is exact and no count is passed
// by hand. Example: the AuroraImgID row gives "cui素材ID|AuroraImg", and the item Name row gives
// "物品名称|Name".
template<std::size_t N>
QList<FieldCaption> buildEntries(const CaptionRow (&rows)[N])
{
    QList<FieldCaption> entries;
    entries.reserve(qsizetype(N));
    for (const CaptionRow &row : rows) {
        const QString column = QString::fromUtf16(row.column);
        // Captions may repeat across rows (the skill table has "未知" twice); only the column is a
        // key.
        const QString lower = row.lower ? QString::fromUtf16(row.lower) : column;
        entries.append({column, QString::fromUtf16(row.upper) + u'|' + lower});
    }
    return entries;
}

QHash<QString, QString> buildMap(const QList<FieldCaption> &entries)
{
    QHash<QString, QString> map;
    map.reserve(entries.size());
    // Keyed by the exact column text, so lookups are case-sensitive, unlike tableCaptionOf.
    for (const FieldCaption &entry : entries)
        map.insert(entry.column, entry.caption);
    return map;
}

} // namespace

QString tableName(GameTable table)
{
    switch (table) {
    case GameTable::Item:
        return QStringLiteral("item");
    case GameTable::Monster:
        return QStringLiteral("monster");
    case GameTable::Skill:
        return QStringLiteral("skill");
    }
    // Reached only for a value outside the three enumerators; it gives an empty name.
    return QString();
}

QString tableCaption(GameTable table)
{
    switch (table) {
    case GameTable::Monster: return QStringLiteral("怪物");
    case GameTable::Skill: return QStringLiteral("技能");
    // Item falls through to the return below, so any value not named in the switch also gets the
    // item caption.
    case GameTable::Item: break;
    }
    return QStringLiteral("物品");
}

QString tableCaptionOf(const QString &name)
{
    // Compares without regard to case, so "MONSTER" gives "怪物", while a name that matches no
    // table, such as "magic", comes back unchanged as its own caption.
    for (GameTable table : {GameTable::Item, GameTable::Monster, GameTable::Skill}) {
        if (name.compare(tableName(table), Qt::CaseInsensitive) == 0)
            return tableCaption(table);
    }
    return name;
}

const QList<FieldCaption> &captionEntries(GameTable table)
{
    // All three lists are built on the first call for any table; C++ makes that one-time
    // initialization thread-safe.
    static const QList<FieldCaption> item = buildEntries(itemRows);
    static const QList<FieldCaption> monster = buildEntries(monsterRows);
    static const QList<FieldCaption> skill = buildEntries(skillRows);
    return perTable(table, item, monster, skill);
}

const QHash<QString, QString> &captionMap(GameTable table)
{
    // Built from captionEntries, so both access paths give identical caption texts.
    static const QHash<QString, QString> item = buildMap(captionEntries(GameTable::Item));
    static const QHash<QString, QString> monster = buildMap(captionEntries(GameTable::Monster));
    static const QHash<QString, QString> skill = buildMap(captionEntries(GameTable::Skill));
    return perTable(table, item, monster, skill);
}

std::optional<QString> captionFor(GameTable table, const QString &column)
{
    const QHash<QString, QString> &map = captionMap(table);
    const auto it = map.constFind(column);
    // A column missing from the table, or differing from it only in letter case, gives nullopt.
    if (it == map.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace selvin
