#pragma once

// Generated game rows for the benchmarks that build a database of the reference layout.

#include "benchsupport.h"

#include "common/serverlayout.h"
#include "db/referenceschema.h"
#include "db/rowset.h"
#include "db/sqliteconnection.h"

#include <QDir>
#include <QFileInfo>
#include <QVariant>

#include <functional>
#include <memory>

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

// A server root below folder whose item table is generated with ClassID rows-1 down to 0 in
// stored order: renumbering finds every new number held by a later row, so it writes each row
// twice (parked, then numbered). Exits when the rows cannot be generated.
struct ReversedItemServer {
    int rows = itemRowCount();
    QString pristine;
    QString root;
    QString file;

    explicit ReversedItemServer(const QString &folder)
        : pristine(QDir(folder).filePath(QStringLiteral("pristine.db"))),
          root(QDir(folder).filePath(QStringLiteral("Mirserver"))), file(ServerLayout(root).database())
    {
        std::printf("rows: item=%d\n", rows);
        require(generateItems(pristine, rows, KeyStyle::UniqueBesideRowid, [this](int r) { return qint64(rows - 1 - r); }),
                "generating the database");
        QDir().mkpath(QFileInfo(file).absolutePath());
    }

    // The database as generated, the backups of earlier runs gone, and the item view opened
    // afresh on a new connection (the old view and connection go first).
    void reopen(std::unique_ptr<SqliteConnection> &connection, std::unique_ptr<RowSet> &view) const
    {
        view.reset();
        connection.reset();
        QDir(root + QStringLiteral("/Mud2/DB/Back")).removeRecursively();
        copyOver(pristine, file);
        connection = std::make_unique<SqliteConnection>();
        require(connection->open(file), "opening the database");
        view = std::make_unique<RowSet>(QStringLiteral("UniStdItems"));
        require(view->openTable(*connection, QStringLiteral("item")), "opening the table");
    }
};

} // namespace selvin::bench
