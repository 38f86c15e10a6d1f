/*
 * Builds a complete demo server under an empty folder: a game database filled with generated
 * items, monsters and skills, then text files that refer to those rows by name. makeDemoServer
 * runs the writers in a fixed order. writeDatabase goes first because it fills the shared DemoData
 * with the item, monster and skill names, which the drop files, suit sections and trigger script
 * then pick from. All names and numbers are derived from loop indices, and the suit attributes
 * come from a fixed-seed generator, so the output is the same on every run. Each writer stops at
 * its first failure and reports the reason through the error pointer.
 */
#include "demo/demoserver.h"

#include "common/serverlayout.h"
#include "tables/categories.h"
#include "db/fielddictionary.h"
#include "db/referenceschema.h"
#include "db/sqliteconnection.h"
#include "editors/humanoidtemplate.h"
#include "editors/triggerscript.h"
#include "platform/textfile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

namespace selvin {
namespace {

// One item category as the demo fills it: the StdMode / Shape / AniCount its rows get,
// and the name stems they are called by.
struct DemoCategory {
    // StdMode values are handed out in turn over the stems: the k-th stem gets stdModes[k % size].
    // For example, the chest category's fourth stem (k = 3) gets 58.
    QList<int> stdModes;
    // Zero for most categories. It is what separates the two potion rows that share StdMode 0.
    int shape;
    // Only a non-zero value matters here. It makes the rows get a generated AniCount that is also
    // collected as a trigger number.
    int aniCount;
    QStringList stems;
};

// The 28 entries hold 129 stems in all. Eight rounds over them give 1,032 item rows.
QList<DemoCategory> demoCategories()
{
    // Turns a list of UTF-16 literals into a QStringList, so each entry below can be written
    // inline.
    auto s = [](std::initializer_list<const char16_t *> list) {
        QStringList out;
        for (const char16_t *w : list)
            out << QString::fromUtf16(w);
        return out;
    };
    // Same order as the 28 categories of the item sidebar.
    return {
        {{5, 6}, 0, 0, s({u"木剑", u"青铜剑", u"铁剑", u"凌风", u"炼狱", u"裁决之杖", u"骨玉权杖", u"龙纹剑", u"屠龙", u"嗜魂法杖", u"逍遥扇", u"井中月"})},
        {{15}, 0, 0, s({u"青铜头盔", u"魔法头盔", u"骷髅头盔", u"圣战头盔", u"法神头盔", u"天尊头盔"})},
        {{16}, 0, 0, s({u"斗笠", u"面巾", u"竹笠", u"黑纱面巾"})},
        {{10}, 0, 0, s({u"布衣(男)", u"轻型盔甲(男)", u"战神盔甲(男)", u"天魔神甲", u"法神披风", u"天尊道袍"})},
        {{11}, 0, 0, s({u"布衣(女)", u"轻型盔甲(女)", u"恶魔长袍(女)", u"圣战宝甲", u"霓裳羽衣", u"天师长袍"})},
        {{30}, 0, 0, s({u"蜡烛", u"火把", u"勋章", u"荣誉勋章"})},
        {{19, 20, 21}, 0, 0, s({u"金项链", u"灯笼项链", u"绿色项链", u"恶魔铃铛", u"灵魂项链", u"圣战项链"})},
        {{24, 26}, 0, 0, s({u"铁手镯", u"死神手套", u"龙之手镯", u"思贝儿手镯", u"三眼手镯", u"圣战手镯"})},
        {{22, 23}, 0, 0, s({u"古铜戒指", u"骷髅戒指", u"力量戒指", u"紫碧螺", u"泰坦戒指", u"圣战戒指"})},
        {{27}, 0, 0, s({u"布腰带", u"战神腰带", u"圣战腰带", u"天魔腰带"})},
        {{28}, 0, 0, s({u"布鞋", u"战神靴", u"圣战靴", u"天魔靴"})},
        {{29}, 0, 0, s({u"红宝石", u"蓝宝石", u"紫水晶", u"祝福宝石"})},
        {{18}, 0, 0, s({u"马牌", u"赤兔马牌", u"雪域马牌"})},
        {{17}, 0, 0, s({u"军鼓", u"战鼓", u"龙鼓"})},
        {{25}, 0, 0, s({u"护身符", u"灰色药粉", u"黄色药粉", u"超级护身符"})},
        {{51}, 0, 0, s({u"称号·勇者", u"称号·霸主", u"称号·王者"})},
        {{7}, 2, 0, s({u"气血石", u"魔血石", u"幻魔石"})},
        {{31, 2}, 0, 1, s({u"随机传送石", u"回城石", u"行会回城卷", u"经验卷轴"})},
        {{0}, 0, 0, s({u"金创药", u"魔法药", u"强效金创药", u"强效魔法药"})},
        {{0}, 1, 0, s({u"太阳水", u"万年雪霜", u"疗伤药", u"强效太阳水"})},
        {{3}, 0, 0, s({u"地牢逃脱卷", u"随机传送卷", u"回城卷", u"聚灵珠"})},
        {{4}, 0, 0, s({u"基本剑术", u"攻杀剑术", u"刺杀剑术", u"半月弯刀", u"烈火剑法", u"雷电术", u"冰咆哮", u"治愈术", u"召唤神兽"})},
        {{1}, 0, 0, s({u"肉", u"鸡肉", u"烤肉", u"面包"})},
        {{55, 56, 57, 58, 59, 46}, 0, 0, s({u"木宝箱", u"铜宝箱", u"金宝箱", u"宝箱钥匙"})},
        {{41, 42, 43, 44, 45, 49}, 0, 0, s({u"黑铁矿石", u"金矿", u"银矿", u"铜矿", u"沙巴克令牌"})},
        {{12}, 0, 0, s({u"时装·龙袍(男)", u"时装·侠客(男)"})},
        {{13}, 0, 0, s({u"时装·凤衣(女)", u"时装·仙子(女)"})},
        {{48}, 0, 0, s({u"镶嵌红宝石", u"镶嵌蓝宝石", u"镶嵌绿宝石"})},
    };
}

// Index 0 is an empty prefix, so the plain stem appears as an item name. writeDatabase picks entry
// (round * 3 + k) % 10, and suitSection picks number % 10.
const char16_t *const kGrades[] = {u"", u"精炼", u"传说", u"远古", u"神圣", u"暗黑", u"赤焰", u"寒冰", u"雷霆", u"破天"};

const char16_t *const kMonsterStems[] = {
    u"鸡", u"鹿", u"羊", u"狼", u"稻草人", u"钉耙猫", u"多钩猫", u"森林雪人", u"半兽人", u"半兽战士",
    u"骷髅", u"骷髅战士", u"骷髅弓箭手", u"骷髅精灵", u"僵尸", u"尸王", u"山洞蝙蝠", u"洞蛆", u"蝎子", u"楔蛾",
    u"邪恶钳虫", u"蜈蚣", u"黑色恶蛆", u"沃玛战士", u"沃玛卫士", u"沃玛教主", u"祖玛卫士", u"祖玛雕像", u"祖玛弓箭手", u"祖玛教主",
    u"赤月恶魔", u"双头金刚", u"双头血魔", u"触龙神", u"黑野猪", u"红野猪", u"白野猪", u"牛魔战士", u"牛魔法师", u"牛魔王",
    u"虹魔蝎卫", u"虹魔猪卫", u"虹魔教主", u"月魔蜘蛛", u"花吻蜘蛛", u"雷炎蛛王", u"恶灵尸王", u"暗之骷髅精灵", u"火龙", u"冰眼巨魔"};

// Index 0 is empty, so the first pass over the stems gives the bare stem names. The ten variants
// times 50 stems give 500 monsters.
const char16_t *const kMonsterVariants[] = {u"", u"变异", u"精英", u"狂暴", u"远古", u"黑暗", u"烈焰", u"寒霜", u"幽冥", u"血色"};

// 40 stems. writeDatabase takes five tiers of them for its 200 skill rows.
const char16_t *const kSkillStems[] = {
    u"基本剑术", u"攻杀剑术", u"刺杀剑术", u"半月弯刀", u"野蛮冲撞", u"烈火剑法", u"逐日剑法", u"开天斩", u"狮子吼", u"护体神盾",
    u"火球术", u"抗拒火环", u"诱惑之光", u"地狱火", u"雷电术", u"瞬息移动", u"大火球", u"爆裂火焰", u"火墙", u"疾光电影",
    u"地狱雷光", u"魔法盾", u"圣言术", u"冰咆哮", u"灭天火", u"流星火雨", u"治愈术", u"精神力战法", u"施毒术", u"灵魂火符",
    u"召唤骷髅", u"隐身术", u"集体隐身术", u"幽灵盾", u"神圣战甲术", u"心灵启示", u"困魔咒", u"群体治疗术", u"召唤神兽", u"气功波"};

// Shorthand that turns one UTF-16 literal into a QString.
QString w(const char16_t *text) { return QString::fromUtf16(text); }

// Lets every writer report and return false in one statement. A null error pointer simply drops
// the reason.
bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

// Inserts rows given as column name -> value through one prepared statement.
class RowWriter {
public:
    // Builds the column list from the table's reference columns. Every insert therefore binds the
    // full set, in the same order as mColumns.
    RowWriter(SqliteConnection &db, GameTable table)
    {
        QStringList names, marks;
        for (const ReferenceColumn &c : referenceColumns(table)) {
            names << u'"' + c.name + u'"';
            marks << QStringLiteral("?");
            mColumns << c.name;
        }
        // If prepare fails, mInsert stays empty, and every later insert returns false without
        // touching the database.
        mInsert = db.prepare(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                                 .arg(tableName(table), names.join(u','), marks.join(u',')));
    }
    // Columns missing from the row are bound as 0. Callers can therefore give only the columns
    // that matter, as the duplicate-name rows do with five columns.
    bool insert(const QHash<QString, QVariant> &row)
    {
        if (!mInsert)
            return false;
        // Reset before rebinding, so the same statement can be stepped once per row.
        mInsert->reset();
        for (int i = 0; i < mColumns.size(); ++i) {
            const QVariant v = row.value(mColumns.at(i));
            mInsert->bind(i + 1, v.isValid() ? v : QVariant(0));
        }
        mInsert->step();
        return !mInsert->failed();
    }

private:
    QStringList mColumns;
    std::unique_ptr<SqliteStatement> mInsert;
};

// Filled by writeDatabase and then only read by the file writers. itemNames and monsterNames
// follow insertion order, so an index into them is stable across the writers.
struct DemoData {
    QStringList itemNames;
    QStringList monsterNames;
    QList<int> monsterRaces;
    QList<std::pair<int, QString>> skills;
    QList<int> triggerNumbers;
};

// Items whose Reserved moves their section above 255, as permanent teleport stones do.
bool addReservedTriggerItems(RowWriter &items, int *id, DemoData &data)
{
    // Each stone's AniCount and Reserved go both into its row and into TriggerNumber, so the
    // trigger script gets a section for it.
    const struct {
        const char16_t *name;
        int stdMode, aniCount, reserved;
    } stones[] = {{u"永久回城石", 31, 8, 255}, {u"盟重传送卷", 2, 5, 1}, {u"比奇传送卷", 2, 6, 1}};
    for (const auto &stone : stones) {
        const QString name = w(stone.name);
        if (!items.insert({{QStringLiteral("ClassID"), *id}, {QStringLiteral("ClassName"), QStringLiteral("Item_%1").arg(*id)},
                           {QStringLiteral("ClassType"), QStringLiteral("Item")}, {QStringLiteral("Name"), name},
                           {QStringLiteral("StdMode"), stone.stdMode}, {QStringLiteral("AniCount"), stone.aniCount},
                           {QStringLiteral("Reserved"), stone.reserved}, {QStringLiteral("Weight"), 1},
                           {QStringLiteral("Looks"), 100 + *id}, {QStringLiteral("Price"), 1000},
                           {QStringLiteral("StackMax"), 1}, {QStringLiteral("NameColor"), 255},
                           {QStringLiteral("Desc"), name + QStringLiteral("，双击使用")}}))
            return false;
        data.itemNames << name;
        // The number comes from TriggerNumber of the pair, not from AniCount alone as it does for
        // the generated rows.
        data.triggerNumbers << TriggerNumber(stone.aniCount, stone.reserved);
        ++*id;
    }
    return true;
}

// Everything goes into one transaction, from BEGIN to the COMMIT at the end. An early return
// leaves the transaction uncommitted.
bool writeDatabase(const QString &file, DemoData &data, QString *error)
{
    if (!createGameDatabase(file, KeyStyle::IntegerPrimaryKey, error))
        return false;
    SqliteConnection db;
    if (!db.open(file) || !db.exec(QStringLiteral("BEGIN")))
        return fail(error, db.lastError());
    RowWriter items(db, GameTable::Item);
    const QList<DemoCategory> categories = demoCategories();
    int id = 0;
    for (int round = 0; round < 8; ++round) {
        for (const DemoCategory &category : categories) {
            for (int k = 0; k < category.stems.size(); ++k) {
                // For example, round 1 and k = 0 read kGrades[3], while round 1 and k = 7 read
                // kGrades[0], which is empty.
                const QString grade = w(kGrades[(round * 3 + k) % 10]);
                QString name = grade + category.stems.at(k);
                // A later round whose grade is empty would repeat the round-0 name. The round
                // number is appended to tell them apart, for example the eighth stem in round 1
                // gets "1" after it.
                if (round > 0 && grade.isEmpty())
                    name += QString::number(round);
                const int stdMode = category.stdModes.at(k % category.stdModes.size());
                // Cycles through levels 1 to 60. For example, round 2 and k = 1 give 1 + 27 % 60 =
                // 28.
                const int level = 1 + (round * 12 + k * 3) % 60;
                // Ac is only given to StdMode 10 to 30, and Dc/DcMax only to 5 and 6. With level
                // 28, a helmet gets Ac 5 and a sword gets Dc 8 and DcMax 17.
                const QHash<QString, QVariant> row = {
                    {QStringLiteral("ClassID"), id},
                    {QStringLiteral("ClassName"), QStringLiteral("Item_%1").arg(id)},
                    {QStringLiteral("ClassType"), QStringLiteral("Item")},
                    {QStringLiteral("Name"), name},
                    {QStringLiteral("StdMode"), stdMode},
                    {QStringLiteral("Shape"), category.shape},
                    {QStringLiteral("Weight"), 1 + k % 20},
                    {QStringLiteral("AniCount"), category.aniCount ? 1 + (k + round * 4) % 40 : 0},
                    {QStringLiteral("Looks"), 100 + id},
                    {QStringLiteral("DuraMax"), 5000 + 1000 * (k % 20)},
                    {QStringLiteral("NeedLevel"), level},
                    {QStringLiteral("Price"), 100 * (1 + id % 97)},
                    {QStringLiteral("Ac"), stdMode >= 10 && stdMode <= 30 ? level / 5 : 0},
                    {QStringLiteral("Dc"), stdMode == 5 || stdMode == 6 ? 1 + level / 4 : 0},
                    {QStringLiteral("DcMax"), stdMode == 5 || stdMode == 6 ? 3 + level / 2 : 0},
                    {QStringLiteral("StackMax"), stdMode <= 4 ? 99 : 1},
                    {QStringLiteral("IncExp"), (k % 5) * 0.5},
                    {QStringLiteral("NameColor"), 255 - (k % 5) * 10},
                    {QStringLiteral("Desc"), QStringLiteral("%1，需要等级%2").arg(name).arg(level)},
                };
                // The value is read back from the row, so the trigger script gets exactly the
                // AniCount that was written.
                if (category.aniCount)
                    data.triggerNumbers << row.value(QStringLiteral("AniCount")).toInt();
                if (!items.insert(row))
                    return fail(error, db.lastError());
                data.itemNames << name;
                ++id;
            }
        }
    }
    // Appended after the generated items, so their ids and names follow the last generated row.
    if (!addReservedTriggerItems(items, &id, data))
        return fail(error, db.lastError());
    // A few repeated names, as real item tables have.
    for (int k = 0; k < 5; ++k) {
        // Copies the names at indices 0, 7, 14, 21 and 28. These rows are not added to itemNames,
        // so file writers never pick them by index. makeDemoServer adds these five back to the
        // item count.
        const QString name = data.itemNames.at(k * 7);
        if (!items.insert({{QStringLiteral("ClassID"), id}, {QStringLiteral("ClassName"), QStringLiteral("Item_%1").arg(id)},
                           {QStringLiteral("ClassType"), QStringLiteral("Item")}, {QStringLiteral("Name"), name},
                           {QStringLiteral("StdMode"), 5}}))
            return fail(error, db.lastError());
        ++id;
    }

    // Monster ids start at 200000, apart from the item ids that start at 0.
    RowWriter monsters(db, GameTable::Monster);
    int monsterId = 200000;
    // Records the name and race before inserting. A failed insert still leaves the name in data,
    // but the caller then abandons the whole build.
    auto addMonster = [&](const QString &name, int race, int level) {
        data.monsterNames << name;
        data.monsterRaces << race;
        return monsters.insert({
            {QStringLiteral("ClassID"), monsterId},
            {QStringLiteral("ClassName"), QStringLiteral("mon_%1").arg(monsterId++)},
            {QStringLiteral("ClassType"), QStringLiteral("Monster")},
            {QStringLiteral("Name"), name},
            {QStringLiteral("Race"), race},
            {QStringLiteral("RaceImg"), race % 100},
            {QStringLiteral("Appr"), 10 + monsterId % 300},
            {QStringLiteral("Lvl"), level},
            {QStringLiteral("HP"), 20 + level * level * 3},
            {QStringLiteral("MP"), level * 10},
            {QStringLiteral("Speed"), 1000},
            {QStringLiteral("Hit"), 10 + level / 3},
            {QStringLiteral("WalkSpd"), 600},
            {QStringLiteral("WalkStep"), 1},
            {QStringLiteral("WalkWait"), 1500},
            {QStringLiteral("AttackSpd"), 1200},
            {QStringLiteral("Ac"), level / 4},
            {QStringLiteral("Dc"), level / 2},
            {QStringLiteral("DcMax"), level},
            {QStringLiteral("Exp"), level * level * 5},
            {QStringLiteral("NameColor"), 255},
        });
    };
    // n runs over all 500 variant/stem pairs. Level cycles 1 to 90 and race is 10 + (n * 7) % 90.
    // For example, n = 13 gives level 14 and race 11.
    int n = 0;
    for (const char16_t *variant : kMonsterVariants) {
        for (const char16_t *stem : kMonsterStems) {
            const int level = 1 + n % 90;
            if (!addMonster(w(variant) + w(stem), 10 + (n * 7) % 90, level))
                return fail(error, db.lastError());
            ++n;
        }
    }
    // These include names with a backslash, ASCII names and names that repeat ones from the loop
    // above. writeDropFiles has to handle all of them.
    const QList<std::pair<QString, int>> special = {
        {QStringLiteral("战士分身"), 60}, {QStringLiteral("法师分身"), 60}, {QStringLiteral("道士分身"), 61},
        {QStringLiteral("镜像战神"), 61}, {QStringLiteral("守卫\\东门"), 11}, {QStringLiteral("守卫\\西门"), 11},
        {QStringLiteral("城主\\亲卫"), 12}, {QStringLiteral("MainDoor"), 98}, {QStringLiteral("LeftWall"), 99},
        {QStringLiteral("城门"), 98}, {QStringLiteral("卫士"), 11}, {QStringLiteral("带刀护卫"), 11},
        {QStringLiteral("鸡"), 10}, {QStringLiteral("骷髅"), 14}, {QStringLiteral("祖玛教主"), 30},
    };
    for (const auto &[name, race] : special) {
        if (!addMonster(name, race, 40))
            return fail(error, db.lastError());
    }

    RowWriter skills(db, GameTable::Skill);
    int skillId = 100000;
    // Tier i / 40 is 0 to 4. For example, i = 125 is stem 5, tier 3, number 325. Tiers 0 to 2 give
    // numbers 1 to 120.
    for (int i = 0; i < 200; ++i) {
        const int stem = i % 40;
        const int tier = i / 40;
        // Tiers 3 and 4 are the server's own additions, numbered above 200.
        const int number = tier < 3 ? 1 + i : 200 + i;
        // Tier 0 keeps the plain stem. Higher tiers append the tier + 1 count, so tier 3 carries
        // 4.
        const QString name = tier == 0 ? w(kSkillStems[stem]) : w(kSkillStems[stem]) + QStringLiteral("·%1重").arg(tier + 1);
        data.skills.append({number, name});
        QHash<QString, QVariant> row = {
            {QStringLiteral("ClassID"), skillId},
            {QStringLiteral("ClassName"), QStringLiteral("Skill_%1").arg(skillId++)},
            {QStringLiteral("ClassType"), QStringLiteral("Skill")},
            {QStringLiteral("SkillID"), number},
            {QStringLiteral("SkillType"), stem % 4},
            {QStringLiteral("SkillName"), name},
            {QStringLiteral("Job"), stem / 10 % 3},
            {QStringLiteral("Spell"), 5 + stem},
            {QStringLiteral("Power"), 10 + stem * 2},
            {QStringLiteral("MaxPower"), 20 + stem * 3},
            {QStringLiteral("Delay"), 1000 + stem * 10},
            {QStringLiteral("PVPFix"), 1.0},
            {QStringLiteral("MaxTrainLv"), 3},
            {QStringLiteral("Desc"), name + QStringLiteral("：技能说明")},
        };
        // Adds the 30 per-level columns, NeedL1..15 and L1Train..15. The need grows by 3 per level
        // and the training cost as 50 * lv². Level 4 of stem 0 needs 19 and trains 800.
        for (int lv = 1; lv <= 15; ++lv) {
            row.insert(QStringLiteral("NeedL%1").arg(lv), 7 + stem / 2 + lv * 3);
            row.insert(QStringLiteral("L%1Train").arg(lv), 50 * lv * lv);
        }
        if (!skills.insert(row))
            return fail(error, db.lastError());
    }
    if (!db.exec(QStringLiteral("COMMIT")))
        return fail(error, db.lastError());
    return true;
}

// Creates the parent folder first, so writers can target nested paths without preparing them. The
// file's failure text becomes the error.
bool writeLines(const QString &path, const QStringList &lines, TextEncoding encoding, QString *error,
                FinalLineBreak finalBreak = FinalLineBreak::Yes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    TextFileError failure;
    if (!TextFile(lines, encoding).save(path, finalBreak, &failure))
        return fail(error, failure.describe());
    return true;
}

// Writes four shared drop lists and then one drop file per monster name. count receives only the
// per-monster files.
bool writeDropFiles(const ServerLayout &layout, const DemoData &data, int *count, QString *error)
{
    const QString folder = layout.monItemsFolder();
    const QStringList shared = {QStringLiteral("低级通用.txt"), QStringLiteral("中级通用.txt"),
                                QStringLiteral("高级通用.txt"), QStringLiteral("BOSS通用.txt")};
    for (int s = 0; s < shared.size(); ++s) {
        QStringList lines = {QStringLiteral(";公共爆率：") + shared.at(s)};
        for (int k = 0; k < 12; ++k)
            lines << QStringLiteral("1/%1 %2").arg(50 * (s + 1) * (k + 1)).arg(data.itemNames.at((s * 37 + k * 11) % data.itemNames.size()));
        if (!writeLines(folder + QStringLiteral("/公共/") + shared.at(s), lines, TextEncoding::Gbk, error))
            return false;
    }
    *count = 0;
    // Monster names repeat, because of the special monsters and the empty variant. Only the first
    // monster with a name writes its file.
    QSet<QString> written;
    for (int m = 0; m < data.monsterNames.size(); ++m) {
        const QString &name = data.monsterNames.at(m);
        // Every ninth monster from index 4 is skipped. Those are left with no drop file at all.
        if (m % 9 == 4 || written.contains(name))
            continue; // some monsters have no drop file yet
        written.insert(name);
        QStringList lines = {QStringLiteral(";%1 爆率").arg(name)};
        // Every fourth monster includes a shared list with an uppercase directive. Every
        // thirteenth adds a lowercase one with a trailing comment. Monster 0 gets both.
        if (m % 4 == 0)
            lines << QStringLiteral("#CALL [\\公共\\%1]").arg(shared.at(m % shared.size()));
        if (m % 13 == 0)
            lines << QStringLiteral("#call [\\公共\\%1] ;小写也算").arg(shared.at((m + 1) % shared.size()));
        lines << QStringLiteral("1/1 金币 %1").arg(100 + m * 3) << QString();
        for (int k = 0; k < 8 + m % 10; ++k) {
            const QString item = data.itemNames.at((m * 13 + k * 29) % data.itemNames.size());
            // For example, m = 2 and k = 0 give 10 · 3 · 20 = 600, so the line reads "1/600 item".
            // Lines where k % 5 == 4 use 2 as the numerator, and lines where k % 4 == 3 use a tab
            // separator.
            const int denominator = (k % 3 == 0 ? 10 : 1) * (1 + (m + k) % 50) * 20;
            const QString separator = k % 4 == 3 ? QStringLiteral("\t") : QStringLiteral(" ");
            lines << (k % 5 == 4 ? QStringLiteral("2/%1%2%3") : QStringLiteral("1/%1%2%3")).arg(denominator).arg(separator, item);
        }
        if (m % 6 == 0)
            lines << QStringLiteral(";以下物品不参与调整") << QStringLiteral("1/99999999 %1").arg(data.itemNames.at(m % 40));
        // Monster 7 is written as UTF-16LE with BOM, and monsters with m % 17 == 3 (3, 20, 37, …)
        // as UTF-8 with BOM. The rest are GBK, so readers meet all three encodings.
        const TextEncoding encoding = m == 7 ? TextEncoding::Utf16LeBom
                                      : m % 17 == 3 ? TextEncoding::Utf8Bom
                                                    : TextEncoding::Gbk;
        // Backslashes in names such as the guard names become '-', so the name does not open a
        // subfolder.
        QString fileName = name;
        fileName.replace(u'\\', u'-');
        if (!writeLines(folder + u'/' + fileName + QStringLiteral(".txt"), lines, encoding, error))
            return false;
        ++*count;
    }
    return true;
}

// Appends one suit section to lines and returns the suit's name. The number picks the grade
// prefix, the colours and which switches and slots appear. random only fills the Attribute values.
QString suitSection(int number, const DemoData &data, QRandomGenerator &random, QStringList *lines)
{
    const QString name = w(kGrades[number % 10]) + QStringLiteral("套装%1").arg(number + 1);
    *lines << QStringLiteral("[%1]").arg(number) << QStringLiteral("SuiteName=") + name
           << QStringLiteral("ItemColor=%1").arg(215 + number % 3)
           << QStringLiteral("AbilColor=%1").arg(number % 5 == 0 ? 249 : 215);
    if (number % 10 != 9) // a few suits written by older tools lack the two switches
        *lines << QStringLiteral("ClientShow=1") << QStringLiteral("CalcByPercent=%1").arg(number % 2);
    *lines << QStringLiteral("Hint=%1：集齐全套获得额外属性").arg(name);
    QString items;
    for (int slot = 0; slot < 17; ++slot) {
        // The first five slots always hold an item. The other twelve hold one only when (slot +
        // number) % 3 == 0, and otherwise the literal NULL.
        const bool filled = slot < 5 || (slot + number) % 3 == 0;
        items += (filled ? data.itemNames.at((number * 17 + slot * 5) % data.itemNames.size()) : QStringLiteral("NULL")) + u',';
    }
    *lines << QStringLiteral("UseItems=") + items;
    QString attributes;
    for (int pos = 1; pos <= 40; ++pos) {
        const bool toggle = pos >= 15 && pos <= 30;
        // Positions 15 to 30 are 0/1 flags, set with a one-in-four chance. The others are 0 to 5,
        // scaled by 50 at positions 1 and 2. Each list ends with a trailing comma.
        const int value = toggle ? int(random.bounded(4) == 0) : int(random.bounded(6)) * (pos <= 2 ? 50 : 1);
        attributes += QString::number(value) + u',';
    }
    *lines << QStringLiteral("Attribute=") + attributes;
    QStringList skills;
    // Suits get number % 3 skill bonuses, so suit 0 has an empty SkillPlus and suit 2 has two,
    // joined by '|'.
    for (int k = 0; k < number % 3; ++k) {
        const auto &skill = data.skills.at((number * 7 + k) % data.skills.size());
        skills << QStringLiteral("%1,%2,%3,%4").arg(skill.first).arg(1 + k).arg(10 * (k + 1)).arg(5);
    }
    *lines << QStringLiteral("SkillPlus=") + skills.join(u'|') << QString();
    return name;
}

bool writeServerFiles(const ServerLayout &layout, const DemoData &data, int *suits, QString *error)
{
    // A fixed seed keeps the suit attributes identical on every run.
    QRandomGenerator random(7);
    QStringList suitLines = {QStringLiteral(";套装配置"), QStringLiteral("[SuiteItems]"), QStringLiteral("Count=30"), QString()};
    for (int s = 0; s < 30; ++s)
        suitSection(s, data, random, &suitLines);
    *suits = 30;
    if (!writeLines(layout.suitsFile(), suitLines, TextEncoding::Gbk, error))
        return false;

    QStringList trigger = {QStringLiteral(";物品双击触发")};
    // Several items can share an AniCount, so the numbers are sorted and deduplicated to give one
    // section each.
    QList<int> numbers = data.triggerNumbers;
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    for (int n : numbers) {
        // Each section checks level n % 50 + 1 and gives n · 1000 gold. For example, number 12
        // checks level 13 and gives 12000.
        trigger << QStringLiteral("[@StdModeFunc%1]").arg(n) << QStringLiteral("{") << QStringLiteral("#IF")
                << QStringLiteral("CHECKLEVEL %1").arg(n % 50 + 1) << QStringLiteral("#ACT")
                << QStringLiteral("GIVE 金币 %1").arg(n * 1000) << QStringLiteral("SENDMSG 6 \"使用成功\"")
                << QStringLiteral("#ELSEACT") << QStringLiteral("SENDMSG 6 \"等级不足\"") << QStringLiteral("}") << QString();
    }
    if (!writeLines(layout.triggerScript(), trigger, TextEncoding::Gbk, error))
        return false;

    // Only these two monster names get equipment files. Both are written without a final line
    // break.
    for (const QString &name : {QStringLiteral("战士分身"), QStringLiteral("道士分身")}) {
        if (!writeLines(layout.monUseItemsFolder() + u'/' + name + QStringLiteral(".txt"), humanoidTemplateLines(),
                        TextEncoding::Gbk, error, FinalLineBreak::No))
            return false;
    }

    if (!writeLines(layout.configIni(), {QStringLiteral("[GameConf]"), QStringLiteral("GameName=演示服务器"),
                                         QStringLiteral("DBName=HeroDB"), QStringLiteral("ServerIP=127.0.0.1")},
                    TextEncoding::Gbk, error))
        return false;

    // Creates every folder the layout names, so they all exist even where no file is written
    // below.
    for (const QString &folder : ServerLayout::QuickOpenFolders + ServerLayout::EngineFolders)
        QDir().mkpath(layout.belowVersion(folder));
    QDir().mkpath(layout.suitBackFolder());
    for (const QString &file : ServerLayout::QuickOpenFiles) {
        const QString path = layout.belowVersion(file);
        // Files that an earlier step already wrote here are kept. The others get a one-line
        // placeholder.
        if (QFileInfo::exists(path))
            continue;
        const QString base = QFileInfo(path).fileName();
        if (!writeLines(path, {QStringLiteral(";%1（演示）").arg(base)}, TextEncoding::Gbk, error))
            return false;
    }
    return true;
}

// A second server version next to the demo, as operators keep them side by side at the top of a
// drive: "Mirserver2" beside "Mirserver". Written only where nothing is yet.
bool writeSecondVersion(const QString &absoluteRoot, QString *error)
{
    // A root with no last name component, such as a drive root, has no sibling to add a second
    // version to.
    const QFileInfo root(absoluteRoot);
    if (root.fileName().isEmpty())
        return true;
    // For example, a root ending in "Mirserver" gives "Mirserver2" in the same parent folder.
    const QString folder = root.absolutePath() + u'/' + root.fileName() + u'2';
    const QDir existing(folder);
    // An existing non-empty folder is left untouched and counts as success.
    if (existing.exists() && !existing.isEmpty())
        return true;
    const ServerLayout version(QDir::toNativeSeparators(folder));
    if (!writeLines(version.configIni(), {QStringLiteral("[GameConf]"), QStringLiteral("GameName=演示服务器二")},
                    TextEncoding::Gbk, error))
        return false;
    for (const QString &file : ServerLayout::QuickOpenFiles) {
        if (!writeLines(version.belowVersion(file), {QStringLiteral(";第二个版本")}, TextEncoding::Gbk, error))
            return false;
    }
    return true;
}

} // namespace

// Refuses any folder that already has content, so nothing existing is overwritten. The summary is
// only written after every step has succeeded.
bool makeDemoServer(const QString &root, DemoServerSummary *summary, QString *error)
{
    const QDir dir(root);
    if (dir.exists() && !dir.isEmpty())
        return fail(error, QStringLiteral("目录不为空：") + QDir::toNativeSeparators(root));
    if (!QDir().mkpath(root))
        return fail(error, QStringLiteral("无法创建目录：") + QDir::toNativeSeparators(root));
    const QString absoluteRoot = QDir::toNativeSeparators(QFileInfo(root).absoluteFilePath());
    const ServerLayout layout(absoluteRoot);
    // The database's parent folder must exist before createGameDatabase writes the file.
    QDir().mkpath(QFileInfo(layout.database()).absolutePath());
    QDir().mkpath(layout.backupFolder());

    DemoData data;
    DemoServerSummary result;
    if (!writeDatabase(layout.database(), data, error))
        return false;
    if (!writeDropFiles(layout, data, &result.dropFiles, error))
        return false;
    if (!writeServerFiles(layout, data, &result.suits, error))
        return false;
    if (!writeSecondVersion(absoluteRoot, error))
        return false;
    // itemNames lacks the five duplicate-name rows, so they are added back. With 1,032 generated
    // rows and 3 stones, this gives 1,040.
    result.items = int(data.itemNames.size()) + 5;
    result.monsters = int(data.monsterNames.size());
    result.skills = int(data.skills.size());
    if (summary)
        *summary = result;
    return true;
}

} // namespace selvin
