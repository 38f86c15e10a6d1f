/*
 * Collects the Name column of a monster RowSet for a run, from the rows shown, the rows held
 * without the search, or a fresh read of the table. When the list is closed, the table cannot be
 * reopened or the column is missing, it gives a reason instead of a partial list.
 */
#include "droprates/monsternames.h"

namespace selvin {

std::optional<QStringList> monsterNames(const RowSet &list, MonsterRows which, const QSet<RowSet::Bookmark> *only,
                                        QString *error)
{
    const auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (!list.isOpen())
        return refuse(QStringLiteral("怪物列表没有打开"));
    RowSet copy;
    const RowSet *source = &list;
    // InTable opens a second RowSet on the same table, so rows written since the list was read are
    // counted too.
    if (which == MonsterRows::InTable) {
        QString failure;
        if (!list.database() || !copy.openTable(*list.database(), list.tableName(), &failure))
            return refuse(failure.isEmpty() ? QStringLiteral("怪物列表不在数据库中") : failure);
        source = &copy;
    } else if (which == MonsterRows::Held && !list.searchText().isEmpty() && copy.openCopyOf(list)) {
        source = &copy; // the same rows without the search
    }
    const int name = source->columnIndex(QStringLiteral("Name"));
    if (name < 0)
        return refuse(QStringLiteral("表 %1 没有 Name 字段").arg(source->tableName()));
    QStringList names;
    names.reserve(source->recordCount());
    for (int row = 0; row < source->recordCount(); ++row) {
        // Bookmarks are taken from the source actually read, so only limits Shown and Held runs to
        // the chosen rows.
        if (!only || only->contains(source->bookmarkOf(row)))
            names << source->text(row, name);
    }
    return names;
}

} // namespace selvin
