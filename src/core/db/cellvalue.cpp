/*
 * Decides how a cell text becomes a stored value. A declared column type is classified by keyword
 * into a CellType, which is cached per thread with a flag for bit-named types. The CellType is
 * then mapped to one of four shapes, and the shape picks the parsing path. Whole-number columns
 * check the text against a range that depends on the CellRange rule, and refusal texts reuse that
 * same range so the message matches the check.
 */
#include "db/cellvalue.h"

#include <QHash>

#include <QLocale>

#include <cmath>
#include <limits>

namespace selvin {
namespace {

// Whole: the integer types. Real: floating types. Number: NUMERIC and date/time, which take
// integers or reals. Text: text and blob.
enum class Shape { Whole, Real, Number, Text };

Shape shapeOf(CellType type)
{
    switch (type) {
    case CellType::Text:
    case CellType::Blob:
        return Shape::Text;
    case CellType::Real:
        return Shape::Real;
    case CellType::Numeric:
    case CellType::DateTime:
        return Shape::Number;
    // The default covers every integer CellType from UInt8 through Int64, each of which
    // wholeRangeOf answers.
    default:
        return Shape::Whole;
    }
}

std::optional<double> finiteNumber(QStringView text)
{
    bool ok = false;
    // The C locale keeps "." as the decimal mark whatever the system locale is; a parsed infinity
    // or NaN is refused, so only finite numbers reach a cell.
    const double number = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// A declared type as the rule needs it, worked out once per distinct text: imports and pastes
// ask for every cell.
struct ParsedType {
    CellType type;
    bool exactWidth; // named by its bits: holds that width whatever the range rule
};

const ParsedType &parsedType(const QString &declaredType)
{
    // Thread-local, so lookups need no lock and each thread fills its own cache. Keys are the
    // exact declared text, so "int" and "INT" get separate entries with the same result.
    thread_local QHash<QString, ParsedType> parsed;
    if (const auto it = parsed.constFind(declaredType); it != parsed.cend())
        return *it;
    const QString t = declaredType.toUpper();
    // "UINT32" contains "INT32", so all three bit-named types set exactWidth.
    const bool exactWidth = t.contains(QLatin1String("INT32")) || t.contains(QLatin1String("UINT8"));
    return *parsed.insert(declaredType, ParsedType{cellTypeOf(declaredType), exactWidth});
}

// The whole numbers a column takes under the range rule; nullopt for other columns.
std::optional<WholeRange> takenRange(const ParsedType &parsed, CellRange range)
{
    const std::optional<WholeRange> declared = wholeRangeOf(parsed.type);
    // Non-integer types give nullopt. The Declared rule and bit-named types keep their own width;
    // any other integer type widens to 64 bits. For example, under Stored a TINYINT column takes
    // 300 but a UINT8 column does not.
    if (!declared || range == CellRange::Declared || parsed.exactWidth)
        return declared;
    return wholeRangeOf(CellType::Int64);
}

bool isFullWidth(const WholeRange &range)
{
    // The full 64-bit range has no narrower set worth naming in a refusal.
    return range.low == std::numeric_limits<qint64>::min() && range.high == std::numeric_limits<qint64>::max();
}

} // namespace

CellType cellTypeOf(const QString &declaredType)
{
    const QString t = declaredType.toUpper();
    const auto has = [&t](const char *word) { return t.contains(QLatin1String(word)); };
    // The keyword order settles overlaps. Text words come first, then the bit-named types, then
    // BIGINT before the plain INT catch-all. For example, "UNSIGNED SMALLINT" gives UInt16 and
    // "INTEGER" gives Int32.
    if (has("CHAR") || has("TEXT") || has("CLOB"))
        return CellType::Text;
    if (has("UINT8"))
        return CellType::UInt8;
    if (has("UINT32"))
        return CellType::UInt32;
    if (has("BIGINT") || has("INT64") || has("LARGEINT"))
        return CellType::Int64;
    if (has("TINYINT"))
        return CellType::UInt8;
    if (has("SMALLINT"))
        return has("UNSIGNED") ? CellType::UInt16 : CellType::Int16;
    if (has("WORD"))
        return CellType::UInt16;
    if (has("INT"))
        return CellType::Int32;
    // An empty declared type counts as Blob, which shapeOf treats as text.
    if (t.isEmpty() || has("BLOB"))
        return CellType::Blob;
    if (has("REAL") || has("FLOA") || has("DOUB"))
        return CellType::Real;
    if (has("DATE") || has("TIME"))
        return CellType::DateTime;
    // Anything unmatched, such as "DECIMAL", falls to Numeric.
    return CellType::Numeric;
}

std::optional<WholeRange> wholeRangeOf(CellType type)
{
    switch (type) {
    case CellType::UInt8:
        return WholeRange{0, 255};
    case CellType::Int16:
        return WholeRange{-32768, 32767};
    case CellType::UInt16:
        return WholeRange{0, 65535};
    case CellType::Int32:
        // The LL suffixes keep both bounds as 64-bit values.
        return WholeRange{-2147483648LL, 2147483647LL};
    case CellType::UInt32:
        return WholeRange{0, 4294967295LL};
    case CellType::Int64:
        return WholeRange{std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
    default:
        return std::nullopt;
    }
}

CellValue cellValueOf(const QString &declaredType, const QString &text, CellRange range)
{
    CellValue value;
    const ParsedType &parsed = parsedType(declaredType);
    const Shape shape = shapeOf(parsed.type);
    // Text and blob columns take the text untouched, even when empty, so this path never produces
    // NULL.
    if (shape == Shape::Text) {
        value.kind = CellValue::Text;
        value.text = text;
        return value;
    }
    const QStringView trimmed = QStringView(text).trimmed();
    if (trimmed.isEmpty()) {
        value.kind = CellValue::Null;
        return value;
    }
    bool whole = false;
    // Parsed once and shared by the whole and number paths; base 10, so "010" reads as ten and
    // "0x10" is not whole.
    const qint64 integer = trimmed.toLongLong(&whole, 10);
    if (shape == Shape::Whole) {
        // Cannot be nullopt here, since the Whole shape comes only from integer types.
        const WholeRange taken = *takenRange(parsed, range);
        // A text that is not whole, such as "1.5", or that lies out of range leaves kind at
        // Refused; whole columns never fall back to reals.
        if (whole && integer >= taken.low && integer <= taken.high) {
            value.kind = CellValue::Integer;
            value.integer = integer;
        }
        return value;
    }
    // Number columns keep whole texts exact as Integer; Real columns turn "7" into 7.0 through the
    // double path below.
    if (whole && shape == Shape::Number) {
        value.kind = CellValue::Integer;
        value.integer = integer;
        return value;
    }
    if (const std::optional<double> number = finiteNumber(trimmed)) {
        value.kind = CellValue::Real;
        value.real = *number;
    }
    return value;
}

QString cellRefusalText(const QString &columnName, const QString &declaredType, const QString &text,
                        CellRange range)
{
    const QString trimmed = text.trimmed();
    const std::optional<WholeRange> taken = takenRange(parsedType(declaredType), range);
    // A number that does not fit a narrow column says which numbers do; anything else is no
    // number the column can take at all.
    if (taken && !isFullWidth(*taken) && finiteNumber(trimmed))
        return outOfRangeText(trimmed, columnName, wholeRangeText(taken->low, taken->high));
    return QStringLiteral("“%1”不是字段 %2 (%3) 可接受的值").arg(text, columnName, declaredType);
}

QString outOfRangeText(const QString &value, const QString &columnName, const QString &range)
{
    return QStringLiteral("“%1”超出了字段 %2 能存放的数值（%3）").arg(value, columnName, range);
}

QString wholeRangeText(qint64 low, qint64 high)
{
    // The qint64 arg overload prints the full 64-bit bounds without truncation.
    return QStringLiteral("%1 到 %2 的整数").arg(low).arg(high);
}

} // namespace selvin
