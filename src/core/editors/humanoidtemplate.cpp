/*
 * Holds the fixed lines a new humanoid monster file starts from: an [INFO] section with drop, job,
 * gender, hair and skill settings, then a [USEITEMS] section naming an item for each of fourteen
 * slots, USEITEMS0 to USEITEMS13. Most settings are preceded by a ";" comment line that labels
 * them.
 */
#include "editors/humanoidtemplate.h"

namespace selvin {

const QStringList &humanoidTemplateLines()
{
    // A function-local static, so it is built once on the first call and every caller shares it
    // through the returned reference. The empty QString becomes the blank line between the two
    // sections.
    static const QStringList lines = {
        QStringLiteral("[INFO]"),
        QStringLiteral(";是不是掉装备,1=掉,0=不掉"),
        QStringLiteral("DROPUSEITEM=0"),
        QStringLiteral("Butch=0"),
        QStringLiteral("BodyLeathery=200"),
        QStringLiteral(";职业"),
        QStringLiteral("JOB=0"),
        QStringLiteral(";性别"),
        QStringLiteral("GENDER=0"),
        QStringLiteral(";头发"),
        QStringLiteral("HAIR=5"),
        QStringLiteral(";使用魔法"),
        QStringLiteral("USESKILL=基本剑术,攻杀剑术,逐日剑法,刺杀剑术,烈火剑法,开天斩,野蛮冲撞"),
        QStringLiteral("DropUseItemRate=500"),
        QStringLiteral("UseAllSkillByJob=0"),
        QString(),
        QStringLiteral("[USEITEMS]"),
        QStringLiteral(";衣服"),
        QStringLiteral("USEITEMS0=衣服"),
        QStringLiteral(";武器"),
        QStringLiteral("USEITEMS1=武器"),
        QStringLiteral(";照明物"),
        QStringLiteral("USEITEMS2=勋章"),
        QStringLiteral(";项链"),
        QStringLiteral("USEITEMS3=项链"),
        QStringLiteral(";头盔"),
        QStringLiteral("USEITEMS4=头盔"),
        QStringLiteral(";左手镯"),
        QStringLiteral("USEITEMS5=左手镯"),
        QStringLiteral(";右手镯"),
        QStringLiteral("USEITEMS6=右手镯"),
        QStringLiteral(";左戒指"),
        QStringLiteral("USEITEMS7=左戒指"),
        QStringLiteral(";右戒指"),
        QStringLiteral("USEITEMS8=右戒指"),
        QStringLiteral(";物品"),
        QStringLiteral("USEITEMS9=圣心"),
        QStringLiteral(";腰带"),
        QStringLiteral("USEITEMS10=腰带"),
        QStringLiteral(";鞋子"),
        QStringLiteral("USEITEMS11=鞋子"),
        QStringLiteral(";宝石"),
        QStringLiteral("USEITEMS12=宝石"),
        QStringLiteral(";斗笠"),
        QStringLiteral("USEITEMS13=斗笠"),
    };
    // Returned by reference, so callers that need their own copy must make one.
    return lines;
}

} // namespace selvin
