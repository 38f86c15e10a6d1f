// Drop-file content from arbitrary bytes: line kinds, the token scanner, rate lines and the
// adjustment of their denominator, and include references, which must never lead outside
// the server root.

#include "fuzzcheck.h"

#include "common/texthelpers.h"
#include "droprates/dropfile.h"
#include "droprates/rateadjust.h"
#include "platform/textfile.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <cstring>

using namespace selvin;

namespace {

// One temporary folder tree is shared by every run in the process. It holds the Mirserver path
// with a non-ASCII folder, and Mirserver is returned as the root.
const QString &serverRoot()
{
    static QTemporaryDir dir;
    static const QString root = [] {
        QDir(dir.path()).mkpath(QStringLiteral("Mirserver/Mir200/Envir/MonItems/公共"));
        return QDir(dir.path()).filePath(QStringLiteral("Mirserver"));
    }();
    return root;
}

// The QString and QStringView overloads of NextToken must split alike. The token holds no
// separator, and the rest is a tail of the line. A rate line's numerator is the line's first
// token.
void checkTokens(const QString &line)
{
    static const QString separators = QStringLiteral("/ \t");
    const TokenSplit text = NextToken(line, separators);
    const TokenSpan view = NextToken(QStringView(line), QStringView(separators));
    FUZZ_CHECK(text.token == view.token && text.rest == view.rest);
    for (QChar c : text.token)
        FUZZ_CHECK(!separators.contains(c));
    FUZZ_CHECK(line.endsWith(text.rest));
    FUZZ_CHECK(text.token.size() + text.rest.size() <= line.size());

    const RateLine rate = parseRateLine(line);
    FUZZ_CHECK(rate.numerator == view.token);
    FUZZ_CHECK(line.endsWith(rate.itemPart));
}

// Every operation is applied to the parsed denominator. An empty result is allowed, but any result
// must lie between 1 and 1000000.
void checkAdjustment(const QString &line, double value)
{
    const RateLine rate = parseRateLine(line);
    for (RateOperation operation : {RateOperation::Add, RateOperation::Subtract, RateOperation::Multiply,
                                    RateOperation::Divide, RateOperation::Set}) {
        RateAdjustment adjustment;
        adjustment.operation = operation;
        adjustment.value = value;
        const std::optional<int> adjusted = adjustedDenominator(rate.denominator, adjustment);
        if (adjusted)
            FUZZ_CHECK(*adjusted >= 1 && *adjusted <= 1000000);
    }
}

// Any resolved include path must stay strictly below the root. The trailing slash stops a sibling
// such as "MirserverX" from passing the prefix test.
void checkInclude(const QString &line)
{
    const QString reference = includeReference(line);
    const QString label = referenceFileName(reference);
    FUZZ_CHECK(reference.endsWith(label));
    const std::optional<QString> path = includedFilePath(serverRoot(), reference);
    if (path)
        FUZZ_CHECK(QDir::cleanPath(*path).startsWith(serverRoot() + u'/'));
    const BetweenSplit between = ExtractBetween(line, u'[', u']');
    FUZZ_CHECK(line.contains(between.inner));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 64 * 1024)
        return 0; // far beyond any line; keeps each run quick
    // The first eight bytes, when there are that many, are the adjustment value.
    double value = 3;
    if (size >= sizeof value) {
        // memcpy reads the double even though the fuzzer's bytes need not be aligned for one. Any
        // bit pattern, including NaN and infinities, reaches the adjustment.
        std::memcpy(&value, data, sizeof value);
        data += sizeof value;
        size -= sizeof value;
    }
    // The lossy decoder never fails, so every input yields lines to check.
    const TextFile file = TextFile::decodeLossy(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    for (const QString &line : file.lines) {
        checkTokens(line);
        checkAdjustment(line, value);
        // Include references are checked only on lines classed as includes.
        if (adjustmentLineKind(line) == DropLineKind::Include)
            checkInclude(line);
    }
    return 0;
}
