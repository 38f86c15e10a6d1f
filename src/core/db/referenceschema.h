#pragma once

#include "db/fielddictionary.h"

#include <QList>
#include <QString>

namespace selvin {

// The column layout of a server game database as shipped: what test fixtures, the demo
// server and the benchmarks build. The editor itself never creates the server's tables; it
// shows whatever columns the server's file has.
//
// This order is fixed: import and export address columns by number (item positions up to
// 55, monster up to 51, skill up to 69), so a column may never move.
//
// item (56 columns):
//   0 ClassID, 1 ClassName, 2 ClassType, 3 Name, 4 Source, 5 StdMode, 6 Shape, 7 Weight,
//   8 AniCount, 9 Reserved, 10 Looks, 11 DuraMax, 12 Need, 13 NeedLevel, 14 Price, 15 DigRate,
//   16 InnerPowerRecover, 17 Ac, 18 AcMax, 19 Mac, 20 MacMax, 21 Dc, 22 DcMax, 23 Mc, 24 McMax,
//   25 Sc, 26 ScMax, 27 StackType, 28 StackMax, 29 ShineType, 30 BindType, 31 IncDropRate,
//   32 IncDropRateEx, 33 AntiDropRate, 34 Crit, 35 IgnoreDef, 36 IncDmg, 37 RebDmg, 38 DecAc,
//   39 DecMac, 40 IncExp, 41 IncHP, 42 IncMP, 43 RaceDamage, 44 ShapeDamage,
//   45 RaceShapeDamageType, 46 Element, 47 PickMask, 48 Evalable, 49 RareItem, 50 NameColor,
//   51 FrameStart, 52 FrameCount, 53 AuroraImgID, 54 Log, 55 Desc
// monster (53 columns):
//   0 ClassID, 1 ClassName, 2 ClassType, 3 Name, 4 Race, 5 RaceImg, 6 Appr, 7 Lvl, 8 Undead,
//   9 CoolEye, 10 HP, 11 MP, 12 Speed, 13 Hit, 14 WalkSpd, 15 WalkStep, 16 WalkWait,
//   17 AttackSpd, 18 Ac, 19 AcMax, 20 Mac, 21 MacMax, 22 Dc, 23 DcMax, 24 Mc, 25 McMax, 26 Sc,
//   27 ScMax, 28 Exp, 29 Digable, 30 InnerPowerLvl, 31 InnerPowerExp, 32 RaceType, 33 Shape,
//   34 IgnoreDef, 35 IncDmg, 36 RebDmg, 37 DecAc, 38 DecMac, 39 Element, 40 Palsy,
//   41 BreakRevive, 42 BreakMagicShield, 43 BreakBubbleDefence, 44 AntiPalsy, 45 AntiRedPoison,
//   46 AntiGreenPoison, 47 AntiAllDebuff, 48 AttackFilterMask, 49 NameColor, 50 HitTrigger,
//   51 DummyAttackFilter, 52 StatId
// skill (70 columns):
//   0 ClassID, 1 ClassName, 2 ClassType, 3 SkillID, 4 SkillType, 5 SkillName, 6 EffectType,
//   7 Effect, 8 Spell, 9 Power, 10 MaxPower, 11 DefSpell, 12 DefPower, 13 DefMaxPower, 14 Job,
//   15 Delay, 16 Penetrate, 17 PenetrateRate, 18 MinR, 19 MaxR, 20 Hits, 21 HitDist, 22 Target,
//   23 OnTeam, 24 OnEnemy, 25 OnSummon, 26 OnCorpse, 27 OnTrigger, 28 SpendItemID,
//   29 SpendItemCount, 30 CoolDown, 31 CastTime, 32 PVPFix, 33 NeedL1, 34 L1Train, 35 NeedL2,
//   36 L2Train, 37 NeedL3, 38 L3Train, 39 NeedL4, 40 L4Train, 41 NeedL5, 42 L5Train, 43 NeedL6,
//   44 L6Train, 45 NeedL7, 46 L7Train, 47 NeedL8, 48 L8Train, 49 NeedL9, 50 L9Train,
//   51 NeedL10, 52 L10Train, 53 NeedL11, 54 L11Train, 55 NeedL12, 56 L12Train, 57 NeedL13,
//   58 L13Train, 59 NeedL14, 60 L14Train, 61 NeedL15, 62 L15Train, 63 MaxTrainLv, 64 Buff,
//   65 BuffID, 66 BuffType, 67 Script, 68 SkillEndScript, 69 Desc

struct ReferenceColumn {
    QString name;
    QString type; // declared SQL type, as the server's file declares it
};

// The columns of a table in their fixed order (56 item, 53 monster, 70 skill).
const QList<ReferenceColumn> &referenceColumns(GameTable table);

enum class KeyStyle {
    IntegerPrimaryKey, // "ClassID" INTEGER PRIMARY KEY: ClassID is the rowid
    UniqueBesideRowid, // "ClassID" INTEGER NOT NULL UNIQUE: the table keeps its own rowid
};

// CREATE TABLE statement for one table; both key styles refuse a repeated ClassID with
// "UNIQUE constraint failed: <table>.ClassID".
QString createTableSql(GameTable table, KeyStyle keyStyle);

// Creates a new database file holding the three empty tables. Refuses a file that already
// exists (it may be a real server database); on failure no file is left behind and the
// reason goes to *error when given.
bool createGameDatabase(const QString &file, KeyStyle keyStyle, QString *error = nullptr);

} // namespace selvin
