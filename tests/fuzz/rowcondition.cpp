// Row conditions from arbitrary bytes: the first line is the condition, each further line a
// row of tab-separated cells (missing cells are NULL). A condition that compiles must give
// the same answer in parentheses and joined with itself, and read only its own columns.

#include "fuzzcheck.h"

#include "db/rowcondition.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <cstdint>

using namespace selvin;

namespace {

const QStringList &columns()
{
    static const QStringList names{QStringLiteral("ClassID"), QStringLiteral("Name"), QStringLiteral("StdMode"),
                                   QStringLiteral("Price"), QStringLiteral("衣服"), QStringLiteral("Desc")};
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 16 * 1024)
        return 0;
    const QList<QByteArray> lines = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\n');
    const QString text = QString::fromUtf8(lines.first());
    QString error;
    const std::optional<RowCondition> condition = RowCondition::compile(text, columns(), &error);
    if (!condition) {
        FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    const QList<int> used = condition->columnsUsed();
    for (qsizetype i = 0; i < used.size(); ++i) {
        FUZZ_CHECK(used.at(i) >= 0 && used.at(i) < columns().size());
        FUZZ_CHECK(i == 0 || used.at(i - 1) < used.at(i));
    }
    const std::optional<RowCondition> grouped =
        RowCondition::compile(u'(' + text + u')', columns());
    const std::optional<RowCondition> twice =
        RowCondition::compile(u'(' + text + QStringLiteral(") and (") + text + QStringLiteral(") or (") + text + u')',
                              columns());

    for (qsizetype r = 1; r < lines.size(); ++r) {
        const QStringList cells = QString::fromUtf8(lines.at(r)).split(u'\t');
        const auto cell = [&](int column) -> QStringView {
            FUZZ_CHECK(used.contains(column));
            return column < cells.size() ? QStringView(cells.at(column)) : QStringView();
        };
        const auto isNull = [&](int column) {
            FUZZ_CHECK(used.contains(column));
            return column >= cells.size();
        };
        const bool holds = condition->matchesRow(cell, isNull);
        if (condition->isTrivial())
            FUZZ_CHECK(holds);
        // The nesting limit may refuse the wider forms; when they compile they agree.
        if (grouped)
            FUZZ_CHECK(grouped->matchesRow(cell, isNull) == holds);
        if (twice)
            FUZZ_CHECK(twice->matchesRow(cell, isNull) == holds);
        FUZZ_CHECK(condition->matches(cell, isNull) == holds);
    }
    return 0;
}
