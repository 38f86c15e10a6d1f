/*
 * Compiles a text filter over named columns into a flat Program and tests rows against it one at a
 * time. Compiler reads tokens with next() and parses or-groups, and-groups and comparisons by
 * recursive descent. Along the way it resolves column names case-insensitively to indexes, folds
 * comparisons between two literals into constant nodes, flattens nested groups of the same kind,
 * and turns long or-chains of equality tests into sorted-list lookups. Program::eval walks the
 * nodes from root, reading cells through a RowAccess. Compiled programs are shared as
 * shared_ptr<const Program>, and every default condition shares one always-true program.
 */
#include "db/rowcondition.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace selvin {

namespace {

// Deeper nesting than this is no hand-written or generated filter; refusing it keeps the
// recursive parser and evaluator off the end of the stack.
constexpr int MaxNesting = 200;

// An or-group with at least this many `column = literal` terms on one column is looked up
// in a sorted list instead (duplicate filters produce hundreds of such terms).
constexpr int MinListTerms = 3;

// Messages are looked up under the "selvin::RowCondition" context, so translations are keyed to
// that name.
QString trText(const char *source)
{
    return QCoreApplication::translate("selvin::RowCondition", source);
}

// A number as read from a literal or a cell: exact for whole numbers that fit 64 bits.
struct Number {
    // Selects which of i or d holds the value; the other field is ignored.
    bool isInt = true;
    qint64 i = 0;
    double d = 0;
};

// A three-way comparison returning -1, 0 or 1. Two whole numbers or two decimals compare directly;
// the mixed case is worked out exactly below.
int compareNumbers(const Number &a, const Number &b)
{
    if (a.isInt && b.isInt)
        return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
    if (!a.isInt && !b.isInt)
        return a.d < b.d ? -1 : (a.d > b.d ? 1 : 0);
    // Whole number against a decimal, exactly: converting the whole number to double would
    // round beyond 2^53 and make sorting inconsistent.
    const bool flip = !a.isInt;
    const qint64 i = flip ? b.i : a.i;
    const double d = flip ? a.d : b.d;
    int result;
    // 9223372036854775808.0 is 2^63, which no qint64 reaches, so any decimal at or above it is
    // larger than every whole number. The other bound is -2^63 itself, which is still in range.
    if (d >= 9223372036854775808.0)
        result = -1;
    else if (d < -9223372036854775808.0)
        result = 1;
    else {
        // Inside the range, the truncated part fits a qint64 and is compared first; the fraction
        // only breaks a tie. For example, i = 3 against d = 3.5 gives t = 3 and fraction 0.5, so
        // the result is -1. For i = -3 against d = -3.5, t = -3 and the fraction is -0.5, so the
        // result is 1.
        const double whole = std::trunc(d);
        const qint64 t = static_cast<qint64>(whole);
        if (i != t)
            result = i < t ? -1 : 1;
        else {
            const double fraction = d - whole;
            result = fraction > 0 ? -1 : (fraction < 0 ? 1 : 0);
        }
    }
    // Undoes the swap of sides made when a was the decimal.
    return flip ? -result : result;
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Length of the number starting at text[pos] ([+-] digits [. digits] [e [+-] digits], or a
// leading point), 0 when there is none.
qsizetype scanNumber(QStringView text, qsizetype pos, bool *whole)
{
    // Returns only a length; sign, digits and point are read here, but the value is produced later
    // by toNumber. For example, "-.5e3" scans to length 5 with whole false, "2e" scans to length 1
    // and leaves the "e" behind, and "+" alone gives 0.
    const qsizetype n = text.size();
    qsizetype p = pos;
    if (p < n && (text[p] == u'+' || text[p] == u'-'))
        ++p;
    qsizetype digits = 0;
    while (p < n && isDigit(text[p]))
        ++p, ++digits;
    *whole = true;
    if (p < n && text[p] == u'.') {
        qsizetype q = p + 1;
        qsizetype fraction = 0;
        while (q < n && isDigit(text[q]))
            ++q, ++fraction;
        // A point is taken only if a digit stands on at least one side of it. So "." alone is no
        // number, while "5." and ".5" both count as decimals.
        if (digits + fraction > 0) {
            p = q;
            digits += fraction;
            *whole = false;
        }
    }
    if (digits == 0)
        return 0;
    if (p < n && (text[p] == u'e' || text[p] == u'E')) {
        qsizetype q = p + 1;
        if (q < n && (text[q] == u'+' || text[q] == u'-'))
            ++q;
        if (q < n && isDigit(text[q])) {
            while (q < n && isDigit(text[q]))
                ++q;
            p = q;
            *whole = false;
        }
    }
    return p - pos;
}

// Converts text that scanNumber accepted in full.
bool toNumber(QStringView text, bool whole, Number *number)
{
    // Digits are accumulated in a quint64 and the sign is applied at the end. This lets
    // -9223372036854775808 come out exactly, even though its magnitude has no positive qint64.
    if (whole) {
        // Hand-rolled: this is the hot path (StdMode, Shape ...) and must not allocate.
        qsizetype p = 0;
        bool negative = false;
        if (text[0] == u'+' || text[0] == u'-')
            negative = text[p++] == u'-';
        quint64 value = 0;
        bool overflow = false;
        for (; p < text.size(); ++p) {
            const unsigned digit = text[p].unicode() - u'0';
            // Checked before the multiply, so value * 10 + digit can never wrap past UINT64_MAX.
            if (value > (UINT64_MAX - digit) / 10) {
                overflow = true;
                break;
            }
            value = value * 10 + digit;
        }
        const quint64 limit = negative ? quint64(INT64_MAX) + 1 : quint64(INT64_MAX);
        // A whole number too large for qint64, such as "99999999999999999999", falls through to
        // the decimal path below and is kept as a double near 1e20.
        if (!overflow && value <= limit) {
            number->isInt = true;
            // The subtraction is unsigned and the cast gives the negative value, including
            // INT64_MIN.
            number->i = negative ? qint64(0 - value) : qint64(value);
            return true;
        }
    }
    bool ok = false;
    const double d = text.toDouble(&ok);
    // Non-finite results are refused, so every stored decimal has a defined place in
    // compareNumbers.
    if (!ok || !std::isfinite(d))
        return false;
    number->isInt = false;
    number->d = d;
    return true;
}

// A cell's text as a number, blanks around it ignored; false for empty or other text.
bool cellNumber(QStringView text, Number *number)
{
    // Trimmed by hand: the library call is not inlined and this runs for every row.
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin].isSpace())
        ++begin;
    while (end > begin && text[end - 1].isSpace())
        --end;
    text = text.sliced(begin, end - begin);
    if (text.isEmpty())
        return false;
    bool whole;
    const qsizetype length = scanNumber(text, 0, &whole);
    // The whole trimmed text must scan as one number. For example, " 12 " reads as 12, while
    // "12abc" and "1 2" give false, so such cells fail every numeric comparison.
    return length == text.size() && toNumber(text, whole, number);
}

// Code point order, as a byte-wise comparison of UTF-8 would give; plain UTF-16 order puts
// characters above U+E000 before those outside the basic plane.
int compareTexts(QStringView a, QStringView b)
{
    // UTF-16 code units from 0xD800 to 0xDFFF are surrogates, which encode code points above
    // 0xFFFF, yet they sort below 0xE000–0xFFFF. When both units are at least 0xD800,
    // 0xE000–0xFFFF is shifted down to 0xD800–0xF7FF and surrogates are shifted up to
    // 0xF800–0xFFFF. For example, U+FF01 becomes 0xF701, while the high surrogate 0xD83D becomes
    // 0xF83D, so U+FF01 sorts first.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype k = 0; k < n; ++k) {
        char16_t x = a[k].unicode();
        char16_t y = b[k].unicode();
        if (x == y)
            continue;
        if (x >= 0xD800 && y >= 0xD800) {
            x = x >= 0xE000 ? char16_t(x - 0x800) : char16_t(x + 0x2000);
            y = y >= 0xE000 ? char16_t(y - 0x800) : char16_t(y + 0x2000);
        }
        return x < y ? -1 : 1;
    }
    // When one text is a prefix of the other, the shorter one sorts first.
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

enum class Op : quint8 { Eq, Ne, Lt, Gt, Le, Ge };

// Turns a three-way order from compareNumbers or compareTexts into the truth of the operator.
bool holds(Op op, int order)
{
    switch (op) {
    case Op::Eq:
        return order == 0;
    case Op::Ne:
        return order != 0;
    case Op::Lt:
        return order < 0;
    case Op::Gt:
        return order > 0;
    case Op::Le:
        return order <= 0;
    case Op::Ge:
        return order >= 0;
    }
    return false;
}

// The operator seen from the other side: a < b is b > a.
Op mirrored(Op op)
{
    switch (op) {
    case Op::Lt:
        return Op::Gt;
    case Op::Gt:
        return Op::Lt;
    case Op::Le:
        return Op::Ge;
    case Op::Ge:
        return Op::Le;
    default:
        return op;
    }
}

} // namespace

// A compiled condition stored as flat arrays. Nodes refer to their children, numbers and texts by
// index into the shared vectors, so groups and literal lists are just ranges. used holds the
// distinct column indexes the condition reads, in ascending order.
struct RowCondition::Program {
    enum class Kind : quint8 {
        True,
        False,
        ColumnNumber, // column op number
        ColumnText,   // column op 'text'
        ColumnColumn, // column op column
        InNumbers,    // column = one of numbers[first, first+count)
        InTexts,      // column = one of texts[first, first+count)
        And,          // children[first, first+count)
        Or,
    };
    struct Node {
        Kind kind = Kind::True;
        Op op = Op::Eq;
        int column = -1;
        // first and count give a range in children for And and Or, and a range in numbers or texts
        // for the In kinds.
        int other = -1;  // ColumnColumn: right column; ColumnNumber/ColumnText: literal index
        int first = 0;
        int count = 0;
    };

    std::vector<Node> nodes; // nodes[root] is evaluated
    std::vector<int> children;
    std::vector<Number> numbers;
    std::vector<QString> texts;
    int root = 0;
    QList<int> used;

    // Recursive, but the depth stays small: parentheses are capped at MaxNesting, and chains of
    // the same group kind are flattened at compile time.
    bool eval(int index, const RowAccess &row) const
    {
        const Node &node = nodes[size_t(index)];
        switch (node.kind) {
        case Kind::True:
            return true;
        case Kind::False:
            return false;
        case Kind::ColumnNumber: {
            Number value;
            // A NULL or non-numeric cell makes every numeric comparison false, including <>. For
            // example, Weight <> 5 does not hold for a NULL Weight.
            if (row.isNull(node.column) || !cellNumber(row.cell(node.column), &value))
                return false;
            return holds(node.op, compareNumbers(value, numbers[size_t(node.other)]));
        }
        case Kind::ColumnText:
            if (row.isNull(node.column))
                return false;
            // = and <> compare UTF-16 exactly; the ordering operators use code point order.
            if (node.op == Op::Eq)
                return row.cell(node.column) == texts[size_t(node.other)];
            if (node.op == Op::Ne)
                return row.cell(node.column) != texts[size_t(node.other)];
            return holds(node.op, compareTexts(row.cell(node.column), texts[size_t(node.other)]));
        case Kind::ColumnColumn: {
            if (row.isNull(node.column) || row.isNull(node.other))
                return false;
            const QStringView left = row.cell(node.column);
            const QStringView right = row.cell(node.other);
            Number a, b;
            // Two columns compare as numbers only when both cells read as numbers, otherwise by
            // text. For example, " 10" against "9" is numeric, so 10 > 9, but "10" against "x" is
            // compared as text.
            if (cellNumber(left, &a) && cellNumber(right, &b))
                return holds(node.op, compareNumbers(a, b));
            return holds(node.op, compareTexts(left, right));
        }
        case Kind::InNumbers: {
            Number value;
            if (row.isNull(node.column) || !cellNumber(row.cell(node.column), &value))
                return false;
            // This range was sorted with compareNumbers at compile time, which is what lower_bound
            // requires. Whole and decimal values compare as equal when they match exactly, so a
            // cell of 5.0 finds 5.
            const auto begin = numbers.begin() + node.first;
            const auto end = begin + node.count;
            const auto found = std::lower_bound(begin, end, value, [](const Number &a, const Number &b) {
                return compareNumbers(a, b) < 0;
            });
            return found != end && compareNumbers(*found, value) == 0;
        }
        case Kind::InTexts: {
            if (row.isNull(node.column))
                return false;
            const QStringView value = row.cell(node.column);
            const auto begin = texts.begin() + node.first;
            const auto end = begin + node.count;
            const auto found = std::lower_bound(begin, end, value, [](const QString &a, QStringView b) {
                return compareTexts(a, b) < 0;
            });
            // Equality is checked with ==, since two texts compare as equal in compareTexts only
            // when their code units are identical.
            return found != end && *found == value;
        }
        case Kind::And:
            for (int k = node.first; k < node.first + node.count; ++k) {
                if (!eval(children[size_t(k)], row))
                    return false;
            }
            return true;
        case Kind::Or:
            for (int k = node.first; k < node.first + node.count; ++k) {
                if (eval(children[size_t(k)], row))
                    return true;
            }
            return false;
        }
        return false;
    }
};

namespace {

using Program = RowCondition::Program;
using Kind = Program::Kind;
using Node = Program::Node;

enum class TokenType { End, Column, Number, Text, Compare, And, Or, Open, Close };

struct Token {
    TokenType type = TokenType::End;
    qsizetype start = 0;
    qsizetype length = 0;
    // For a Text token, the literal with doubled quotes reduced to one.
    QString value;     // column name or text with its quotes undone
    Number number;
    Op op = Op::Eq;
};

bool isIdentifierStart(char32_t c)
{
    return c == U'_' || QChar::isLetter(c);
}

bool isIdentifierPart(char32_t c)
{
    return c == U'_' || QChar::isLetterOrNumber(c);
}

class Compiler {
public:
    // Keeps references to text and columns, so both must outlive the compiler. Inside compile they
    // are the caller's arguments.
    Compiler(const QString &text, const QStringList &columns) : mText(text), mColumns(columns) {}

    bool run(Program *program)
    {
        mProgram = program;
        if (!next())
            return false;
        // An empty or blank condition compiles to a single True node, so it matches every row and
        // isTrivial reports true.
        if (mToken.type == TokenType::End) {
            program->nodes.push_back(Node{});
            program->root = 0;
            return true;
        }
        int root;
        if (!parseOr(&root))
            return false;
        // A complete expression was parsed but text remains; a stray ")" gets its own message.
        if (mToken.type != TokenType::End) {
            if (mToken.type == TokenType::Close)
                return fail(trText("括号不配对：多余的“)”"));
            return fail(trText("“%1”之后应为“and”或“or”，而不是“%2”").arg(mPrevious, tokenText()));
        }
        program->root = root;
        // Columns are appended once per mention, so repeats are removed here.
        std::sort(program->used.begin(), program->used.end());
        program->used.erase(std::unique(program->used.begin(), program->used.end()), program->used.end());
        return true;
    }

    QString error() const { return mError; }

private:
    // Only the first message is kept. A failure returns false up through callers that may fail
    // again with a vaguer message, and those later messages are dropped.
    bool fail(const QString &message)
    {
        if (mError.isEmpty())
            mError = message;
        return false;
    }

    QString tokenText() const { return mText.mid(mToken.start, mToken.length); }

    // "after X, expected Y" with what came instead, or the missing end.
    bool expected(const QString &what)
    {
        if (mToken.type == TokenType::End) {
            if (mPrevious.isEmpty())
                return fail(trText("条件不完整：缺少%1").arg(what));
            return fail(trText("条件不完整：“%1”之后缺少%2").arg(mPrevious, what));
        }
        if (mPrevious.isEmpty())
            return fail(trText("条件开头应为%1，而不是“%2”").arg(what, tokenText()));
        return fail(trText("“%1”之后应为%2，而不是“%3”").arg(mPrevious, what, tokenText()));
    }

    // Reads the token after the current one.
    bool next()
    {
        // mPrevious feeds messages such as "after X". It is skipped for the initial empty token,
        // whose length is 0.
        if (mToken.length > 0)
            mPrevious = tokenText();
        const QStringView text(mText);
        const qsizetype n = text.size();
        qsizetype p = mToken.start + mToken.length;
        while (p < n && text[p].isSpace())
            ++p;
        mToken = Token{};
        mToken.start = p;
        // At the end of the text the token stays End, with start at the text's length and length
        // 0.
        if (p == n)
            return true;

        const QChar c = text[p];
        const auto finish = [&](TokenType type, qsizetype end) {
            mToken.type = type;
            mToken.length = end - p;
            return true;
        };
        switch (c.unicode()) {
        case u'(':
            return finish(TokenType::Open, p + 1);
        case u')':
            return finish(TokenType::Close, p + 1);
        case u'=':
            mToken.op = Op::Eq;
            return finish(TokenType::Compare, p + 1);
        case u'<':
            // Two-character operators are matched before the single-character form they begin
            // with.
            if (p + 1 < n && text[p + 1] == u'>') {
                mToken.op = Op::Ne;
                return finish(TokenType::Compare, p + 2);
            }
            if (p + 1 < n && text[p + 1] == u'=') {
                mToken.op = Op::Le;
                return finish(TokenType::Compare, p + 2);
            }
            mToken.op = Op::Lt;
            return finish(TokenType::Compare, p + 1);
        case u'>':
            if (p + 1 < n && text[p + 1] == u'=') {
                mToken.op = Op::Ge;
                return finish(TokenType::Compare, p + 2);
            }
            mToken.op = Op::Gt;
            return finish(TokenType::Compare, p + 1);
        case u'\'':
        case u'"':
        case u'[': {
            // 'text' and "name" double their closing quote inside; [name] cannot hold ']'.
            const QChar close = c == u'[' ? QChar(u']') : c;
            const bool doubled = c != u'[';
            QString value;
            qsizetype q = p + 1;
            while (true) {
                // An unclosed literal or name reports everything from its opening character
                // onward.
                if (q >= n) {
                    const QString rest = mText.mid(p);
                    if (c == u'\'')
                        return fail(trText("字符串缺少结尾的单引号：%1").arg(rest));
                    return fail(trText("列名缺少结尾的“%1”：%2").arg(QString(close), rest));
                }
                if (text[q] == close) {
                    if (doubled && q + 1 < n && text[q + 1] == close) {
                        value.append(close);
                        q += 2;
                        continue;
                    }
                    break;
                }
                value.append(text[q]);
                ++q;
            }
            mToken.value = value;
            return finish(c == u'\'' ? TokenType::Text : TokenType::Column, q + 1);
        }
        default:
            break;
        }

        bool whole;
        // Numbers are tried before names, so a leading sign or point starts a number, and "-5" is
        // a single token.
        if (const qsizetype length = scanNumber(text, p, &whole)) {
            qsizetype end = p + length;
            // "5abc" is neither a number nor a name.
            qsizetype q = end;
            // Letters, digits, surrogates or a point directly after a number make the whole run an
            // error. For example, "5abc" and "1.2.3" are both refused, as is a number toNumber
            // cannot hold, such as 1e999.
            while (q < n && (isIdentifierPart(text[q].unicode()) || text[q].isSurrogate() || text[q] == u'.'))
                ++q;
            if (q > end || !toNumber(text.mid(p, length), whole, &mToken.number))
                return fail(trText("无法识别的数字“%1”").arg(text.mid(p, q - p)));
            return finish(TokenType::Number, end);
        }

        // Joins a surrogate pair into one code point, so letters outside the basic plane can be
        // part of a name.
        const auto codePointAt = [&](qsizetype at, qsizetype *size) -> char32_t {
            if (text[at].isHighSurrogate() && at + 1 < n && text[at + 1].isLowSurrogate()) {
                *size = 2;
                return QChar::surrogateToUcs4(text[at], text[at + 1]);
            }
            *size = 1;
            return text[at].unicode();
        };
        qsizetype size;
        char32_t first = codePointAt(p, &size);
        if (isIdentifierStart(first)) {
            qsizetype q = p + size;
            while (q < n && isIdentifierPart(codePointAt(q, &size)))
                q += size;
            const QStringView word = text.mid(p, q - p);
            // and and or are keywords in any case; any other word is a column name, resolved later
            // by parseOperand.
            if (word.compare(u"and", Qt::CaseInsensitive) == 0)
                return finish(TokenType::And, q);
            if (word.compare(u"or", Qt::CaseInsensitive) == 0)
                return finish(TokenType::Or, q);
            mToken.value = word.toString();
            return finish(TokenType::Column, q);
        }
        // size comes from codePointAt, so a surrogate pair is shown in the message as one
        // character.
        return fail(trText("无法识别的字符“%1”").arg(text.mid(p, size)));
    }

    int addNode(const Node &node)
    {
        mProgram->nodes.push_back(node);
        return int(mProgram->nodes.size() - 1);
    }

    // Joins terms into an and/or node, taking in the terms of nested nodes of the same kind
    // so that long generated chains stay flat.
    int addGroup(Kind kind, const std::vector<int> &terms)
    {
        // A single term is returned as it is, so no group ever has exactly one child.
        if (terms.size() == 1)
            return terms.front();
        std::vector<int> flat;
        for (int term : terms) {
            const Node &node = mProgram->nodes[size_t(term)];
            // For example, in "a=1 or (b=2 or c=3)" the children of the inner Or are copied into
            // the outer Or. The inner node stays in nodes, but nothing refers to it any more.
            if (node.kind == kind) {
                for (int k = node.first; k < node.first + node.count; ++k)
                    flat.push_back(mProgram->children[size_t(k)]);
            } else {
                flat.push_back(term);
            }
        }
        if (kind == Kind::Or)
            flat = collectLists(flat);
        // When collectLists folds every term into one list, that list node takes the place of the
        // group.
        if (flat.size() == 1)
            return flat.front();
        Node group;
        group.kind = kind;
        group.first = int(mProgram->children.size());
        group.count = int(flat.size());
        mProgram->children.insert(mProgram->children.end(), flat.begin(), flat.end());
        return addNode(group);
    }

    // Replaces many `column = literal` terms on one column by one sorted-list lookup.
    std::vector<int> collectLists(const std::vector<int> &terms)
    {
        std::map<std::pair<int, Kind>, std::vector<int>> groups;
        for (int term : terms) {
            const Node &node = mProgram->nodes[size_t(term)];
            if (node.op == Op::Eq && (node.kind == Kind::ColumnNumber || node.kind == Kind::ColumnText))
                groups[{node.column, node.kind}].push_back(term);
        }
        std::vector<int> result;
        std::vector<int> absorbed;
        for (const auto &[key, members] : groups) {
            // Fewer than MinListTerms equalities on a column stay as separate terms.
            if (int(members.size()) < MinListTerms)
                continue;
            absorbed.insert(absorbed.end(), members.begin(), members.end());
            Node list;
            list.column = key.first;
            if (key.second == Kind::ColumnNumber) {
                std::vector<Number> values;
                for (int member : members)
                    values.push_back(mProgram->numbers[size_t(mProgram->nodes[size_t(member)].other)]);
                // Sorted with the same comparison that eval's lower_bound uses. Duplicate values
                // stay in the list and do no harm to the search.
                std::sort(values.begin(), values.end(),
                          [](const Number &a, const Number &b) { return compareNumbers(a, b) < 0; });
                list.kind = Kind::InNumbers;
                list.first = int(mProgram->numbers.size());
                list.count = int(values.size());
                mProgram->numbers.insert(mProgram->numbers.end(), values.begin(), values.end());
            } else {
                std::vector<QString> values;
                for (int member : members)
                    values.push_back(mProgram->texts[size_t(mProgram->nodes[size_t(member)].other)]);
                std::sort(values.begin(), values.end(),
                          [](const QString &a, const QString &b) { return compareTexts(a, b) < 0; });
                list.kind = Kind::InTexts;
                list.first = int(mProgram->texts.size());
                list.count = int(values.size());
                mProgram->texts.insert(mProgram->texts.end(), values.begin(), values.end());
            }
            result.push_back(addNode(list));
        }
        // Sorted so that binary_search can pick out the terms a list has taken over.
        std::sort(absorbed.begin(), absorbed.end());
        for (int term : terms) {
            if (!std::binary_search(absorbed.begin(), absorbed.end(), term))
                result.push_back(term);
        }
        return result;
    }

    // The grammar is: or is and-groups joined by or, an and-group is primaries joined by and, and
    // a primary is a parenthesised or-expression or a comparison. So "a=1 or b=2 and c=3" parses
    // as a=1 or (b=2 and c=3).
    bool parseOr(int *out)
    {
        std::vector<int> terms;
        do {
            // The first term starts at the current token; each later term first steps past its or.
            if (!terms.empty() && !next())
                return false;
            int term;
            if (!parseAnd(&term))
                return false;
            terms.push_back(term);
        } while (mToken.type == TokenType::Or);
        *out = addGroup(Kind::Or, terms);
        return true;
    }

    bool parseAnd(int *out)
    {
        std::vector<int> terms;
        do {
            if (!terms.empty() && !next())
                return false;
            int term;
            if (!parsePrimary(&term))
                return false;
            terms.push_back(term);
        } while (mToken.type == TokenType::And);
        *out = addGroup(Kind::And, terms);
        return true;
    }

    bool parsePrimary(int *out)
    {
        if (mToken.type == TokenType::Open) {
            // mDepth counts open parentheses and goes back down only when a group closes properly.
            // Any failure ends the whole parse, so it never needs restoring.
            if (++mDepth > MaxNesting)
                return fail(trText("括号嵌套过深"));
            if (!next() || !parseOr(out))
                return false;
            if (mToken.type != TokenType::Close) {
                if (mToken.type == TokenType::End)
                    return fail(trText("括号不配对：缺少“)”"));
                return expected(trText("“)”"));
            }
            --mDepth;
            return next();
        }
        Operand left, right;
        if (!parseOperand(&left, trText("比较条件")))
            return false;
        if (mToken.type != TokenType::Compare)
            return expected(trText("比较运算符（=、<>、<、>、<=、>=）"));
        const Op op = mToken.op;
        if (!next() || !parseOperand(&right, trText("列名、数字或字符串")))
            return false;
        *out = comparison(left, op, right);
        return true;
    }

    struct Operand {
        TokenType type = TokenType::End;
        int column = -1;
        Number number;
        QString text;
    };

    bool parseOperand(Operand *operand, const QString &what)
    {
        switch (mToken.type) {
        case TokenType::Column: {
            // The first column whose name matches in any case wins.
            const int column = resolve(mToken.value);
            if (column < 0)
                return fail(trText("找不到列“%1”").arg(mToken.value));
            operand->type = TokenType::Column;
            operand->column = column;
            // Both columns of a column-against-column comparison are recorded. Literal operands
            // add nothing.
            mProgram->used.append(column);
            break;
        }
        case TokenType::Number:
            operand->type = TokenType::Number;
            operand->number = mToken.number;
            operand->text = tokenText();
            break;
        case TokenType::Text:
            operand->type = TokenType::Text;
            operand->text = mToken.value;
            break;
        default:
            return expected(what);
        }
        return next();
    }

    int resolve(const QString &name) const
    {
        for (int k = 0; k < mColumns.size(); ++k) {
            if (mColumns.at(k).compare(name, Qt::CaseInsensitive) == 0)
                return k;
        }
        return -1;
    }

    // For example, 5 < Weight is stored as Weight > 5, which makes the column the left side
    // whenever one is present.
    int comparison(Operand left, Op op, Operand right)
    {
        // Keep the column on the left so the evaluator has fewer shapes to handle.
        if (left.type != TokenType::Column && right.type == TokenType::Column) {
            std::swap(left, right);
            op = mirrored(op);
        }
        Node node;
        node.op = op;
        if (left.type == TokenType::Column) {
            node.column = left.column;
            switch (right.type) {
            case TokenType::Column:
                node.kind = Kind::ColumnColumn;
                node.other = right.column;
                break;
            case TokenType::Number:
                node.kind = Kind::ColumnNumber;
                node.other = int(mProgram->numbers.size());
                mProgram->numbers.push_back(right.number);
                break;
            default:
                node.kind = Kind::ColumnText;
                node.other = int(mProgram->texts.size());
                mProgram->texts.push_back(right.text);
                break;
            }
            return addNode(node);
        }

        // Two literals: the answer is the same for every row.
        bool result;
        // With two literals and at least one numeric, a text literal must read as a number,
        // otherwise the result is false whatever the operator. For example, 1 = '1' is true and 1
        // <> 'a' is false, while two text literals compare by code point.
        if (left.type == TokenType::Number || right.type == TokenType::Number) {
            Number a = left.number, b = right.number;
            const bool readable = (left.type == TokenType::Number || cellNumber(left.text, &a))
                && (right.type == TokenType::Number || cellNumber(right.text, &b));
            result = readable && holds(op, compareNumbers(a, b));
        } else {
            result = holds(op, compareTexts(left.text, right.text));
        }
        // Folded to a constant node. A lone constant root makes isTrivial true for True, but
        // inside a group the constant stays as a child.
        node.kind = result ? Kind::True : Kind::False;
        return addNode(node);
    }

    const QString &mText;
    const QStringList &mColumns;
    Program *mProgram = nullptr;
    Token mToken;
    QString mPrevious; // text of the token before mToken, for messages
    QString mError;
    int mDepth = 0;
};

// Adapts the std::function form of the row to the evaluator.
class FunctionAccess final : public RowCondition::RowAccess {
public:
    // Holds references to the two functions, so it is only valid for the duration of the matches
    // call that creates it.
    FunctionAccess(const std::function<QStringView(int)> &cell, const std::function<bool(int)> &isNull)
        : mCell(cell), mNull(isNull)
    {
    }
    QStringView cell(int column) const override { return mCell(column); }
    bool isNull(int column) const override { return mNull(column); }

private:
    const std::function<QStringView(int)> &mCell;
    const std::function<bool(int)> &mNull;
};

// Built once and shared by every default-constructed RowCondition.
std::shared_ptr<const Program> alwaysTrue()
{
    static const std::shared_ptr<const Program> program = [] {
        auto p = std::make_shared<Program>();
        p->nodes.push_back(Node{});
        return std::shared_ptr<const Program>(std::move(p));
    }();
    return program;
}

} // namespace

RowCondition::RowCondition() : mProgram(alwaysTrue()) {}

RowCondition::RowCondition(std::shared_ptr<const Program> program) : mProgram(std::move(program)) {}

std::optional<RowCondition> RowCondition::compile(const QString &text, const QStringList &columnNames,
                                                  QString *error)
{
    auto program = std::make_shared<Program>();
    Compiler compiler(text, columnNames);
    if (!compiler.run(program.get())) {
        if (error)
            *error = compiler.error();
        return std::nullopt;
    }
    // On success any earlier message is cleared, so *error is empty exactly when compile returns a
    // condition.
    if (error)
        error->clear();
    return RowCondition(std::move(program));
}

bool RowCondition::matches(const std::function<QStringView(int)> &cell,
                           const std::function<bool(int)> &isNull) const
{
    return matches(FunctionAccess(cell, isNull));
}

bool RowCondition::matches(const RowAccess &row) const
{
    return mProgram->eval(mProgram->root, row);
}

QList<int> RowCondition::columnsUsed() const
{
    return mProgram->used;
}

bool RowCondition::isTrivial() const
{
    // True only when the root itself is a True node, as for blank text or a lone "1 = 1". "1 = 1
    // or a = 2" keeps an Or root and is not trivial.
    return mProgram->nodes[size_t(mProgram->root)].kind == Program::Kind::True;
}

} // namespace selvin
