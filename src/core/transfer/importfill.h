#pragma once

#include "db/rowset.h"
#include "transfer/dbclayout.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace selvin {

// One column of a new row as it will be bound: unset columns are left out of the insert.
struct ImportCell {
    enum Kind : quint8 { Unset, Null, Integer, Real, Text };
    Kind kind = Unset;
    qint64 integer = 0;
    double real = 0;
    QString text;
};

// A text as the column takes it (cellValueOf): numbers bound as numbers, an empty number NULL.
// False when the column cannot take it.
bool importCellOf(const RowSetColumn &column, const QString &text, ImportCell *cell);

// Fills a new row of the table from one line's values, in the "SQLite" or the "DBC" layout.
class ImportFiller {
public:
    ImportFiller(const RowSet &view, GameTable table, ExchangeLayout layout);

    // cells gets one entry per column. What could not be stored goes into report as one line
    // naming the line number. False when the line is not to be imported at all (a "DBC" line
    // with another number of values).
    bool fill(qint64 key, const QStringList &values, int lineNumber, std::vector<ImportCell> &cells,
              QStringList &report) const;

private:
    void fillSqlite(qint64 key, const QStringList &values, int lineNumber, std::vector<ImportCell> &cells,
                    QStringList &report) const;
    bool fillDbc(qint64 key, const QStringList &values, int lineNumber, std::vector<ImportCell> &cells,
                 QStringList &report) const;
    // False when there is no such column or it cannot take the text.
    bool put(int position, const QString &text, std::vector<ImportCell> &cells) const;

    QList<RowSetColumn> mColumns;
    GameTable mTable;
    ExchangeLayout mLayout;
    QString mSqlitePrefix;
    int mSkillType = -1; // the skill table's SkillType column, which stores U+0000 for empty
};

} // namespace selvin
