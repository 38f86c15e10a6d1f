/*
 * Derives one grid column's settings from its table, its position and its name: whether it is
 * hidden, its width, and the drop-down button. Also gives the column's title and the number of
 * frozen columns.
 */
#include "tables/columnlayout.h"

namespace selvin {

ColumnLayout columnLayoutFor(GameTable table, int position, const QString &name, bool hideClassColumns)
{
    ColumnLayout layout;
    // Columns before ClassColumnCount get no width, so only their visibility is set.
    if (position < ClassColumnCount) {
        layout.hide = hideClassColumns;
        return layout;
    }
    const QString wide = table == GameTable::Skill ? QStringLiteral("SKILLName") : QStringLiteral("Name");
    // The name column, matched in any letter case (SKILLName for skills), gets 140; every other
    // column gets 70.
    layout.width = name.compare(wide, Qt::CaseInsensitive) == 0 ? 140 : 70;
    layout.ellipsisButton = (table == GameTable::Item && name.compare(QStringLiteral("Anicount"), Qt::CaseInsensitive) == 0)
                            || (table == GameTable::Monster && position == MonsterColumn::Race);
    return layout;
}

QString columnTitleFor(GameTable table, const QString &name, bool captionsOn)
{
    if (!captionsOn)
        return QString();
    return captionFor(table, name).value_or(QString());
}

int frozenColumnCount(GameTable table)
{
    // The skill grid freezes 6 leading columns; the others freeze 4.
    return table == GameTable::Skill ? 6 : 4;
}

} // namespace selvin
