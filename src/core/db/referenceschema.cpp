#include "db/referenceschema.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include <cstddef>
#include <memory>

namespace selvin {

namespace {

struct ColumnRow {
    const char16_t *name;
    const char16_t *type;
};

const ColumnRow itemColumns[] = {
    {u"ClassID", u"INTEGER"},
    {u"ClassName", u"VARCHAR(50)"},
    {u"ClassType", u"VARCHAR(50)"},
    {u"Name", u"VARCHAR(50)"},
    {u"Source", u"INTEGER"},
    {u"StdMode", u"TINYINT"},
    {u"Shape", u"INTEGER"},
    {u"Weight", u"SMALLINT"},
    {u"AniCount", u"INTEGER"},
    {u"Reserved", u"INTEGER"},
    {u"Looks", u"INTEGER"},
    {u"DuraMax", u"INTEGER"},
    {u"Need", u"TINYINT"},
    {u"NeedLevel", u"INTEGER"},
    {u"Price", u"INTEGER"},
    {u"DigRate", u"INTEGER"},
    {u"InnerPowerRecover", u"INTEGER"},
    {u"Ac", u"INTEGER"},
    {u"AcMax", u"INTEGER"},
    {u"Mac", u"INTEGER"},
    {u"MacMax", u"INTEGER"},
    {u"Dc", u"INTEGER"},
    {u"DcMax", u"INTEGER"},
    {u"Mc", u"INTEGER"},
    {u"McMax", u"INTEGER"},
    {u"Sc", u"INTEGER"},
    {u"ScMax", u"INTEGER"},
    {u"StackType", u"TINYINT"},
    {u"StackMax", u"INTEGER"},
    {u"ShineType", u"SMALLINT"},
    {u"BindType", u"INTEGER"},
    {u"IncDropRate", u"INTEGER"},
    {u"IncDropRateEx", u"INTEGER"},
    {u"AntiDropRate", u"INTEGER"},
    {u"Crit", u"INTEGER"},
    {u"IgnoreDef", u"INTEGER"},
    {u"IncDmg", u"INTEGER"},
    {u"RebDmg", u"INTEGER"},
    {u"DecAc", u"INTEGER"},
    {u"DecMac", u"INTEGER"},
    {u"IncExp", u"REAL"},
    {u"IncHP", u"INTEGER"},
    {u"IncMP", u"INTEGER"},
    {u"RaceDamage", u"VARCHAR(255)"},
    {u"ShapeDamage", u"VARCHAR(255)"},
    {u"RaceShapeDamageType", u"TINYINT"},
    {u"Element", u"VARCHAR(255)"},
    {u"PickMask", u"INTEGER"},
    {u"Evalable", u"TINYINT"},
    {u"RareItem", u"TINYINT"},
    {u"NameColor", u"INTEGER"},
    {u"FrameStart", u"INTEGER"},
    {u"FrameCount", u"SMALLINT"},
    {u"AuroraImgID", u"INTEGER"},
    {u"Log", u"TINYINT"},
    {u"Desc", u"TEXT"},
};

const ColumnRow monsterColumns[] = {
    {u"ClassID", u"INTEGER"},
    {u"ClassName", u"VARCHAR(50)"},
    {u"ClassType", u"VARCHAR(50)"},
    {u"Name", u"VARCHAR(50)"},
    {u"Race", u"INTEGER"},
    {u"RaceImg", u"INTEGER"},
    {u"Appr", u"INTEGER"},
    {u"Lvl", u"SMALLINT"},
    {u"Undead", u"TINYINT"},
    {u"CoolEye", u"TINYINT"},
    {u"HP", u"INTEGER"},
    {u"MP", u"INTEGER"},
    {u"Speed", u"SMALLINT"},
    {u"Hit", u"SMALLINT"},
    {u"WalkSpd", u"SMALLINT"},
    {u"WalkStep", u"TINYINT"},
    {u"WalkWait", u"SMALLINT"},
    {u"AttackSpd", u"SMALLINT"},
    {u"Ac", u"INTEGER"},
    {u"AcMax", u"INTEGER"},
    {u"Mac", u"INTEGER"},
    {u"MacMax", u"INTEGER"},
    {u"Dc", u"INTEGER"},
    {u"DcMax", u"INTEGER"},
    {u"Mc", u"INTEGER"},
    {u"McMax", u"INTEGER"},
    {u"Sc", u"INTEGER"},
    {u"ScMax", u"INTEGER"},
    {u"Exp", u"INTEGER"},
    {u"Digable", u"TINYINT"},
    {u"InnerPowerLvl", u"SMALLINT"},
    {u"InnerPowerExp", u"INTEGER"},
    {u"RaceType", u"INTEGER"},
    {u"Shape", u"INTEGER"},
    {u"IgnoreDef", u"INTEGER"},
    {u"IncDmg", u"INTEGER"},
    {u"RebDmg", u"INTEGER"},
    {u"DecAc", u"INTEGER"},
    {u"DecMac", u"INTEGER"},
    {u"Element", u"VARCHAR(255)"},
    {u"Palsy", u"TINYINT"},
    {u"BreakRevive", u"TINYINT"},
    {u"BreakMagicShield", u"TINYINT"},
    {u"BreakBubbleDefence", u"TINYINT"},
    {u"AntiPalsy", u"TINYINT"},
    {u"AntiRedPoison", u"TINYINT"},
    {u"AntiGreenPoison", u"TINYINT"},
    {u"AntiAllDebuff", u"TINYINT"},
    {u"AttackFilterMask", u"INTEGER"},
    {u"NameColor", u"INTEGER"},
    {u"HitTrigger", u"TINYINT"},
    {u"DummyAttackFilter", u"INTEGER"},
    {u"StatId", u"INTEGER"},
};

const ColumnRow skillColumns[] = {
    {u"ClassID", u"INTEGER"},
    {u"ClassName", u"VARCHAR(50)"},
    {u"ClassType", u"VARCHAR(50)"},
    {u"SkillID", u"INTEGER"},
    {u"SkillType", u"INTEGER"},
    {u"SkillName", u"VARCHAR(50)"},
    {u"EffectType", u"INTEGER"},
    {u"Effect", u"INTEGER"},
    {u"Spell", u"INTEGER"},
    {u"Power", u"INTEGER"},
    {u"MaxPower", u"INTEGER"},
    {u"DefSpell", u"INTEGER"},
    {u"DefPower", u"INTEGER"},
    {u"DefMaxPower", u"INTEGER"},
    {u"Job", u"TINYINT"},
    {u"Delay", u"INTEGER"},
    {u"Penetrate", u"INTEGER"},
    {u"PenetrateRate", u"INTEGER"},
    {u"MinR", u"INTEGER"},
    {u"MaxR", u"INTEGER"},
    {u"Hits", u"INTEGER"},
    {u"HitDist", u"INTEGER"},
    {u"Target", u"INTEGER"},
    {u"OnTeam", u"TINYINT"},
    {u"OnEnemy", u"TINYINT"},
    {u"OnSummon", u"TINYINT"},
    {u"OnCorpse", u"TINYINT"},
    {u"OnTrigger", u"TINYINT"},
    {u"SpendItemID", u"INTEGER"},
    {u"SpendItemCount", u"INTEGER"},
    {u"CoolDown", u"INTEGER"},
    {u"CastTime", u"INTEGER"},
    {u"PVPFix", u"REAL"},
    {u"NeedL1", u"INTEGER"},
    {u"L1Train", u"INTEGER"},
    {u"NeedL2", u"INTEGER"},
    {u"L2Train", u"INTEGER"},
    {u"NeedL3", u"INTEGER"},
    {u"L3Train", u"INTEGER"},
    {u"NeedL4", u"INTEGER"},
    {u"L4Train", u"INTEGER"},
    {u"NeedL5", u"INTEGER"},
    {u"L5Train", u"INTEGER"},
    {u"NeedL6", u"INTEGER"},
    {u"L6Train", u"INTEGER"},
    {u"NeedL7", u"INTEGER"},
    {u"L7Train", u"INTEGER"},
    {u"NeedL8", u"INTEGER"},
    {u"L8Train", u"INTEGER"},
    {u"NeedL9", u"INTEGER"},
    {u"L9Train", u"INTEGER"},
    {u"NeedL10", u"INTEGER"},
    {u"L10Train", u"INTEGER"},
    {u"NeedL11", u"INTEGER"},
    {u"L11Train", u"INTEGER"},
    {u"NeedL12", u"INTEGER"},
    {u"L12Train", u"INTEGER"},
    {u"NeedL13", u"INTEGER"},
    {u"L13Train", u"INTEGER"},
    {u"NeedL14", u"INTEGER"},
    {u"L14Train", u"INTEGER"},
    {u"NeedL15", u"INTEGER"},
    {u"L15Train", u"INTEGER"},
    {u"MaxTrainLv", u"TINYINT"},
    {u"Buff", u"INTEGER"},
    {u"BuffID", u"INTEGER"},
    {u"BuffType", u"INTEGER"},
    {u"Script", u"VARCHAR(100)"},
    {u"SkillEndScript", u"VARCHAR(100)"},
    {u"Desc", u"TEXT"},
};

template<std::size_t N>
QList<ReferenceColumn> buildColumns(const ColumnRow (&rows)[N])
{
    QList<ReferenceColumn> columns;
    columns.reserve(qsizetype(N));
    for (const ColumnRow &row : rows)
        columns.append({QString::fromUtf16(row.name), QString::fromUtf16(row.type)});
    return columns;
}

QString quoted(const QString &identifier)
{
    QString text = identifier;
    text.replace(u'"', QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

struct DatabaseCloser {
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
using DatabaseHandle = std::unique_ptr<sqlite3, DatabaseCloser>;

QString lastError(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

} // namespace

const QList<ReferenceColumn> &referenceColumns(GameTable table)
{
    static const QList<ReferenceColumn> item = buildColumns(itemColumns);
    static const QList<ReferenceColumn> monster = buildColumns(monsterColumns);
    static const QList<ReferenceColumn> skill = buildColumns(skillColumns);
    switch (table) {
    case GameTable::Monster:
        return monster;
    case GameTable::Skill:
        return skill;
    case GameTable::Item:
        break;
    }
    return item;
}

QString createTableSql(GameTable table, KeyStyle keyStyle)
{
    QStringList definitions;
    for (const ReferenceColumn &column : referenceColumns(table)) {
        QString definition = quoted(column.name) + u' ' + column.type;
        if (column.name == QLatin1String("ClassID")) {
            definition += keyStyle == KeyStyle::IntegerPrimaryKey ? QStringLiteral(" PRIMARY KEY")
                                                                  : QStringLiteral(" NOT NULL UNIQUE");
        }
        definitions << definition;
    }
    return QStringLiteral("CREATE TABLE ") + quoted(tableName(table)) + QStringLiteral(" (")
        + definitions.join(QStringLiteral(", ")) + u')';
}

bool createGameDatabase(const QString &file, KeyStyle keyStyle, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (QFileInfo::exists(file))
        return fail(QStringLiteral("file already exists: ") + file);

    sqlite3 *raw = nullptr;
    const int opened = sqlite3_open_v2(file.toUtf8().constData(), &raw,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    DatabaseHandle db(raw);
    if (opened != SQLITE_OK) {
        const QString reason = raw ? lastError(raw) : QString::fromUtf8(sqlite3_errstr(opened));
        db.reset();
        QFile::remove(file);
        return fail(reason);
    }

    QString script = QStringLiteral("BEGIN;");
    for (GameTable table : {GameTable::Item, GameTable::Monster, GameTable::Skill})
        script += createTableSql(table, keyStyle) + u';';
    script += QStringLiteral("COMMIT;");

    char *message = nullptr;
    if (sqlite3_exec(db.get(), script.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        const QString reason = message ? QString::fromUtf8(message) : lastError(db.get());
        sqlite3_free(message);
        db.reset();
        QFile::remove(file);
        return fail(reason);
    }
    return true;
}

} // namespace selvin
