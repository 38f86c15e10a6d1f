/*
 * Changes the denominator of rate lines in chosen monsters' drop files, and follows include lines
 * one level deep when asked. runRateAdjustment confirms the run, opens a FileBatch, resolves each
 * name with one DropFileFinder and passes the path to a RateAdjuster. The adjuster reads each
 * file, from the batch when it is already staged, rewrites lines whose rate changes and stages the
 * result, collecting error lines and failed paths. commitBatch must follow the last file so that
 * failed writes are taken off the written count before the closing message and the error report.
 */
#include "droprates/rateadjust.h"

#include "common/reportfile.h"
#include "common/serverlayout.h"
#include "common/texthelpers.h"
#include "droprates/dropfile.h"
#include "platform/filebatch.h"
#include "platform/filereading.h"
#include "platform/prompter.h"
#include "platform/runjournal.h"
#include "platform/serverpath.h"
#include "platform/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>

#include <limits>

namespace selvin {
namespace {

inline bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A 32-bit whole number: optional sign, then decimal digits only.
std::optional<int> readWhole(QStringView text)
{
    // The value is held in qint64 and checked after each digit against INT_MAX + 1, so long digit
    // strings stop early. "-2147483648" is accepted, while "2147483648" passes the loop but fails
    // the final range check.
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        ++i;
    }
    // An empty text or a lone sign is no number.
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            return std::nullopt;
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}

// A real number written the plain way: sign, digits with an optional "." part, optional
// exponent. No group separators, no "inf" or "nan", whatever the locale accepts.
std::optional<double> readReal(QStringView text)
{
    // Text readWhole refuses still gets the real-number scan, so "3000000000" reads as 3e9 here.
    // ".5" and "5." are accepted because fraction digits count, while "e5" and "1e" are refused.
    if (const std::optional<int> whole = readWhole(text))
        return double(*whole); // the usual case, without a locale parse
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    while (i < n && isDigit(text[i]))
        ++i, ++digits;
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && isDigit(text[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        qsizetype exponentDigits = 0;
        while (i < n && isDigit(text[i]))
            ++i, ++exponentDigits;
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    bool ok = false;
    // The scan has already limited the text to the plain form, so the C-locale parse only converts
    // it; "1.5e3" gives 1500.
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

int roundHalfEven(double value)
{
    // Used once, in the constructor, to turn the interval bounds into ints over the full int
    // range.
    return ClampRound(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

QString lineErrorText(const QString &label, int lineNumber, bool included, QStringView line, const QString &path)
{
    return label + QStringLiteral(": 第") + QString::number(lineNumber)
        + (included ? QStringLiteral("行 Call爆率错误  ") : QStringLiteral("行 爆率错误  ")) + line.toString()
        + QStringLiteral("  所在路径：") + QDir::toNativeSeparators(path);
}

} // namespace

std::optional<int> adjustedDenominator(QStringView denominator, const RateAdjustment &adjustment, double *old)
{
    // Add and Subtract need a whole denominator, while Multiply, Divide and Set accept a real one.
    // Every result is clamped to kLowestDenominator to kHighestDenominator. *old receives the
    // parsed value so the caller can leave an unchanged rate alone. For example, "1/200"
    // multiplied by 0.5 gives 100.
    const double v = adjustment.value;
    switch (adjustment.operation) {
    case RateOperation::Add:
    case RateOperation::Subtract: {
        const std::optional<int> d = readWhole(denominator);
        if (!d)
            return std::nullopt;
        if (old)
            *old = *d;
        const double x = adjustment.operation == RateOperation::Add ? double(*d) + v : double(*d) - v;
        return ClampRound(x, kLowestDenominator, kHighestDenominator);
    }
    case RateOperation::Multiply:
    case RateOperation::Divide: {
        const std::optional<double> d = readReal(denominator);
        if (!d)
            return std::nullopt;
        if (old)
            *old = *d;
        return ClampRound(adjustment.operation == RateOperation::Multiply ? *d * v : *d / v, kLowestDenominator, kHighestDenominator);
    }
    case RateOperation::Set: {
        // Set ignores the old value but still parses it, so a malformed denominator is reported
        // rather than overwritten.
        const std::optional<double> d = readReal(denominator);
        if (!d)
            return std::nullopt;
        if (old)
            *old = *d;
        return ClampRound(v, kLowestDenominator, kHighestDenominator);
    }
    }
    // Reached only when operation holds a value outside the enumerators.
    return std::nullopt;
}

RateAdjuster::RateAdjuster(QString serverRoot, RateAdjustment adjustment)
    : mRoot(std::move(serverRoot)), mAdjustment(adjustment),
      mLow(roundHalfEven(adjustment.low)), mHigh(roundHalfEven(adjustment.high))
{
}

void RateAdjuster::ChangeRate(const QString &label, const QString &path)
{
    adjustFile(label, path, false);
}

void RateAdjuster::ChangeCallRate(const QString &label, const QString &path)
{
    adjustFile(label, path, true);
}

void RateAdjuster::reportRefusedName(const QString &label, const QString &reason)
{
    addFileError(label, reason,
                 ServerLayout(mRoot).monItemsFolder() + QDir::separator() + label);
}

void RateAdjuster::addFileError(const QString &label, const QString &reason, const QString &path)
{
    mFailedFiles.insert(path);
    mErrors.append(label + QStringLiteral(": 爆率文件无法读取或写入  ") + reason + QStringLiteral("  所在路径：")
                   + QDir::toNativeSeparators(path));
}

std::optional<QString> RateAdjuster::adjustedLine(const QString &line) const
{
    // nullopt marks the line as an error, while returning the line itself leaves it as written.
    const RateLine rate = parseRateLine(line);
    if (rate.denominator.isEmpty())
        return std::nullopt;
    // Compared as text, so only these exact spellings pass through untouched; "099999999" is
    // adjusted like any other.
    if (rate.denominator == u"99999998" || rate.denominator == u"99999999")
        return line;
    // With intervalOnly set, the denominator must be whole even for Multiply, so "1/2.5" is an
    // error in that mode. The bounds are inclusive.
    if (mAdjustment.intervalOnly) {
        const std::optional<int> d = readWhole(rate.denominator);
        if (!d)
            return std::nullopt;
        if (*d < mLow || *d > mHigh)
            return line;
    }
    double old = 0;
    const std::optional<int> adjusted = adjustedDenominator(rate.denominator, mAdjustment, &old);
    if (!adjusted)
        return std::nullopt;
    if (*adjusted == old)
        return line; // the rate stays: the line is not rewritten ("1/1 a" minus 5, anything times 1)
    // The numerator stays as written; only the separators around D become "/" and a tab.
    const QString denominator = QString::number(*adjusted);
    QString out;
    out.reserve(rate.numerator.size() + denominator.size() + rate.itemPart.size() + 2);
    // The output takes the form numerator, "/", new denominator, tab, item part.
    out += rate.numerator;
    out += u'/';
    out += denominator;
    out += u'\t';
    out += rate.itemPart;
    return out;
}

void RateAdjuster::adjustFile(const QString &label, const QString &path, bool included)
{
    QByteArray bytes;
    // Reading the staged content first means a file reached twice in a run, for example one
    // included by several monster files, is adjusted again on top of its earlier result rather
    // than from disk.
    if (mBatch && mBatch->isPending(path)) {
        QString reason;
        std::optional<QByteArray> staged = mBatch->pending(path, &reason);
        if (!staged) {
            addFileError(label, reason, path);
            return;
        }
        bytes = std::move(*staged);
    } else {
        QString reason;
        std::optional<QByteArray> read = readRegularFile(path, &reason);
        if (!read) {
            const QFileInfo info(path);
            // A missing file or a folder is skipped without an error line.
            if (!info.exists() || info.isDir())
                return; // no such file: nothing to adjust, and no error
            addFileError(label, reason, path);
            return;
        }
        bytes = std::move(*read);
    }

    QString reason;
    std::optional<TextFile> file = TextFile::decode(bytes, &reason);
    if (!file) {
        addFileError(label, reason, path);
        return;
    }

    for (qsizetype i = 0; i < file->lines.size(); ++i) {
        const QString &line = file->lines.at(i);
        const int lineNumber = int(i) + 1;
        switch (adjustmentLineKind(line)) {
        case DropLineKind::Empty:
        case DropLineKind::Comment:
            break;
        case DropLineKind::Include:
            // Included files are adjusted when their line is met, one level deep only.
            if (!included && mAdjustment.includeCalls) {
                const QString reference = includeReference(line);
                if (reference.isEmpty())
                    break; // names no file
                QString refused;
                if (const std::optional<QString> target = includedFilePath(mRoot, reference, &refused))
                    ChangeCallRate(referenceFileName(reference), *target);
                else
                    mErrors.append(lineErrorText(label, lineNumber, true, line, path) + QStringLiteral("  ") + refused);
            }
            break;
        case DropLineKind::Rate:
            if (std::optional<QString> adjusted = adjustedLine(line))
                file->lines[i] = std::move(*adjusted);
            else
                mErrors.append(lineErrorText(label, lineNumber, included, line, path));
            break;
        }
    }

    // Every line goes out with CR LF, the last one too.
    std::optional<QByteArray> body = file->encode(FinalLineBreak::Yes, &reason);
    if (!body) {
        addFileError(label, reason, path);
        return;
    }
    // Files whose encoded bytes already match are not written and are not counted.
    if (*body == bytes)
        return; // nothing changed, line ends already CR LF: leave the file alone
    if (mBatch) {
        // again means the path was already staged and counted once. A second successful write
        // leaves mWritten as it is.
        const bool again = mBatch->isPending(path);
        if (!mBatch->write(path, *body, &reason)) {
            addFileError(label, reason, path);
            if (again)
                --mWritten; // its earlier content is dropped with it
            return;
        }
        mBatchLabels.insert(path, label);
        if (!again)
            ++mWritten;
        return;
    }
    if (!writeFileAtomically(path, *body, &reason)) {
        addFileError(label, reason, path);
        return;
    }
    ++mWritten;
}

void RateAdjuster::commitBatch()
{
    if (!mBatch)
        return;
    QList<TextFileError> failures;
    // Each failed commit adds an error line and takes one off mWritten, so filesWritten ends up
    // counting only files that reached disk. The label falls back to the file name when a path has
    // none recorded.
    static_cast<void>(mBatch->commit(&failures)); // failures says which files failed
    for (const TextFileError &failure : std::as_const(failures)) {
        addFileError(mBatchLabels.value(failure.path, QFileInfo(failure.path).fileName()), failure.reason,
                     failure.path);
        --mWritten;
    }
    mBatchLabels.clear();
}

QString rateRunClosingMessage(int changed, int failed)
{
    return QStringLiteral("调整爆率完成!\n已修改 %1 个文件，%2 个文件失败。").arg(changed).arg(failed);
}

RateRunResult runRateAdjustment(bool all, const QStringList &monsterNames, const RateAdjustment &adjustment,
                                const QString &serverRoot, const QString &reportFolder, Prompter &prompter,
                                Shell &shell, const ProgressFn &progress, const RunWrittenFn &written)
{
    RateRunResult result;
    RateAdjuster adjuster(serverRoot, adjustment);
    // Written as !(value > 0), so NaN is refused too. This also keeps Divide from dividing by zero
    // in a run.
    if (!(adjustment.value > 0)) {
        prompter.message(QStringLiteral("调整爆率为0，无法进行调整"));
        return result;
    }
    const QString question = all ? QStringLiteral("是否开始调整全部怪物的爆率？")
                                 : QStringLiteral("是否开始调整当前选择的怪物爆率？");
    if (!prompter.askOkCancel(question, QStringLiteral("爆率调整提示"), Prompter::Icon::Information))
        return result;
    // Every file of the run is flushed in one go at the end instead of one by one.
    FileBatch batch(runFolderOf(serverRoot)); // all files or none, also across a crash
    // The batch is opened only after the user agrees, so a cancelled run stages nothing.
    if (QString why; !batch.begin(&why)) {
        prompter.message(why, QString(), Prompter::Icon::Warning);
        return result;
    }
    result.ran = true;
    // Must be set before the first ChangeRate, or files would be written one by one with
    // writeFileAtomically.
    adjuster.setBatch(&batch);
    DropFileFinder locator(serverRoot);
    const int total = int(monsterNames.size());
    for (int i = 0; i < total; ++i) {
        const QString &name = monsterNames.at(i);
        const QString label = DropFileName(name);
        QString refused;
        // A refused name still leaves an error line, with the path formed from MonItems and the
        // label.
        if (const std::optional<QString> path = locator.path(name, &refused))
            adjuster.ChangeRate(label, *path);
        else
            adjuster.reportRefusedName(label, refused);
        if (progress)
            progress(i + 1, total);
    }

    // Replaced before the closing message: when it shows, the files are on disk.
    adjuster.commitBatch();
    if (written)
        written();
    result.filesChanged = adjuster.filesWritten();
    result.filesFailed = adjuster.filesFailed();
    // The counts tell a run that changed nothing (a full disk) from one that did.
    prompter.message(rateRunClosingMessage(result.filesChanged, result.filesFailed));

    const QStringList &errors = adjuster.errorLines();
    if (!errors.isEmpty()) {
        result.failures = int(errors.size());
        result.reportPath = writeReport(reportFolder, QStringLiteral("爆率错误.txt"), errors, FinalLineBreak::Yes,
                                        prompter, shell, &result.reportError);
        // When the report cannot be written, its lines are kept in the result for the caller to
        // show.
        if (result.reportPath.isEmpty())
            result.unwrittenReport = errors;
    }
    return result;
}

} // namespace selvin
