#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace selvin {

// A row filter of a table view, compiled once against the view's columns and then run over
// every loaded row. Conditions never reach SQL.
//
// Grammar: comparisons  =  <>  <  >  <=  >=  between two operands, joined by `and` (binds
// tighter) and `or`, grouped by parentheses; keywords in any letter case, blanks anywhere
// between tokens. An operand is a column name (an identifier of letters, CJK included,
// digits and underscores not starting with a digit, or any text in "double quotes" with ""
// for a quote, or in [brackets]), a whole or decimal number with optional sign and exponent,
// or a 'single-quoted' text with '' for a quote. Column names resolve without regard to
// letter case; an unknown one fails to compile.
//
// Meaning, per row (SQL-like: a NULL cell makes every comparison false, `<>` included):
// - a number on either side compares numerically; the other side (a cell's text after
//   trimming blanks, or a quoted text) must read as a number, else the comparison is false;
// - otherwise a quoted text on either side compares texts exactly, case-sensitive, in code
//   point order; an empty non-NULL cell equals '';
// - column against column compares numerically when both cells read as numbers, else as
//   texts.
// So `衣服 <> ''` holds exactly when the slot holds a non-empty value.
class RowCondition {
public:
    // How the evaluator reads one row: the text form of a cell and whether it is NULL.
    class RowAccess {
    public:
        virtual QStringView cell(int column) const = 0;
        virtual bool isNull(int column) const = 0;

    protected:
        ~RowAccess() = default;
    };

    // Holds for every row, like the empty condition.
    RowCondition();

    // nullopt with the reason in *error (naming the offending token or column) when the
    // text is not a valid condition. Blank text holds for every row.
    static std::optional<RowCondition> compile(const QString &text, const QStringList &columnNames,
                                               QString *error = nullptr);

    bool matches(const std::function<QStringView(int column)> &cell,
                 const std::function<bool(int column)> &isNull) const;
    bool matches(const RowAccess &row) const;

    // The same with the accessors inlined into one virtual call per cell; for loops over a
    // whole view.
    template <typename CellFn, typename NullFn>
    bool matchesRow(CellFn &&cell, NullFn &&isNull) const
    {
        struct Access final : RowAccess {
            Access(CellFn &c, NullFn &n) : mCell(c), mNull(n) {}
            QStringView cell(int column) const override { return mCell(column); }
            bool isNull(int column) const override { return mNull(column); }
            CellFn &mCell;
            NullFn &mNull;
        };
        return matches(Access(cell, isNull));
    }

    // The columns the condition reads, ascending, each once.
    QList<int> columnsUsed() const;

    // True for the blank condition (and any other that holds for every row by its form).
    bool isTrivial() const;

    struct Program;

private:
    explicit RowCondition(std::shared_ptr<const Program> program);

    std::shared_ptr<const Program> mProgram;
};

} // namespace selvin
