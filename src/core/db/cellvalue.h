#pragma once

#include <QString>

#include <optional>

namespace selvin {

// What a column holds, from its declared type as the schema (or the suit tables) writes it.
enum class CellType : quint8 { Text, Blob, UInt8, Int16, UInt16, Int32, UInt32, Int64, Real, Numeric, DateTime };
CellType cellTypeOf(const QString &declaredType);

// The whole numbers a column of the type holds; nullopt for every other type.
struct WholeRange {
    qint64 low;
    qint64 high;
};
std::optional<WholeRange> wholeRangeOf(CellType type);

// A text typed, imported or computed for a column, as the column takes it.
struct CellValue {
    enum Kind : quint8 { Refused, Null, Integer, Real, Text };
    Kind kind = Refused;
    qint64 integer = 0;
    double real = 0;
    QString text; // Text: the text as given

    bool refused() const { return kind == Refused; }
};

// Which whole numbers a column takes. Types named by their bits (INT32, UINT8, UINT32) hold
// exactly that width: the file behind them keeps no more. The SQL names (TINYINT, SMALLINT,
// INT) are advice the database does not enforce, so editing and import take any 64-bit number
// there and only the batch change, which computes its values, holds them to the declared width.
enum class CellRange : quint8 { Stored, Declared };

// The one rule for every way a value reaches a cell: a text column takes any text; a number
// column takes an empty text as NULL, and otherwise a number of its kind inside its range
// (surrounding spaces ignored). Whole-number columns take a whole number only.
CellValue cellValueOf(const QString &declaredType, const QString &text, CellRange range = CellRange::Stored);

// Why the column cannot take the text cellValueOf refused, naming the value and the column.
QString cellRefusalText(const QString &columnName, const QString &declaredType, const QString &text,
                        CellRange range = CellRange::Stored);

// "“value”超出了字段 columnName 能存放的数值（range）": a number the column cannot hold.
QString outOfRangeText(const QString &value, const QString &columnName, const QString &range);
// The range part for whole numbers: "low 到 high 的整数".
QString wholeRangeText(qint64 low, qint64 high);

} // namespace selvin
