#pragma once

// Generated game rows for the benchmarks that build a database of the reference layout.

#include "benchsupport.h"

#include "db/referenceschema.h"
#include "db/sqliteconnection.h"

#include <QDir>
#include <QFileInfo>
#include <QVariant>

#include <functional>

namespace selvin::bench {

// The value of one column of a generated row: the key at position 0, a class name at 1,
// Chinese names and descriptions, and mostly small game numbers elsewhere.
inline QVariant referenceValue(const ReferenceColumn &column, int position, qint64 key, QRandomGenerator &random)
{
    if (position == 0)
        return key;
    if (position == 1)
        return QStringLiteral("Item_%1").arg(key);
    if (column.name == u"Name" || column.name == u"SkillName")
        return chineseName(random, 2 + random.bounded(4));
    if (column.name == u"Desc")
        return chineseName(random, 8 + random.bounded(12));
    const QString type = column.type.toUpper();
    if (type.contains(QStringLiteral("CHAR")) || type.contains(QStringLiteral("TEXT")))
        return random.bounded(4) == 0 ? QVariant(chineseName(random, 2)) : QVariant(QString());
    if (type.contains(QStringLiteral("REAL")))
        return random.bounded(10) * 0.5;
    if (column.name == u"StdMode")
        return random.bounded(60);
    // Game numbers: mostly zero or small, some large.
    const int kind = random.bounded(10);
    return kind < 5 ? 0 : kind < 9 ? random.bounded(100) : random.bounded(100000);
}

// A new database of the reference layout whose item table holds generated rows, row r with
// ClassID key(r), in that stored order; false when it could not be made.
inline bool generateItems(const QString &file, int rows, KeyStyle keyStyle, const std::function<qint64(int)> &key)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (!createGameDatabase(file, keyStyle))
        return false;
    SqliteConnection db;
    bench::require(db.open(file), "opening the database");
    bench::require(db.exec(QStringLiteral("BEGIN")), "a statement");
    QRandomGenerator random(42);
    const QList<ReferenceColumn> &columns = referenceColumns(GameTable::Item);
    const QStringList marks(columns.size(), QStringLiteral("?"));
    auto insert = db.prepare(QStringLiteral("INSERT INTO item VALUES (%1)").arg(marks.join(u',')));
    for (int r = 0; r < rows; ++r) {
        insert->reset();
        for (int c = 0; c < columns.size(); ++c)
            insert->bind(c + 1, referenceValue(columns.at(c), c, key(r), random));
        insert->step();
    }
    return db.exec(QStringLiteral("COMMIT"));
}

} // namespace selvin::bench
