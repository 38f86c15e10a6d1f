#pragma once

#include "common/progress.h"

#include <QHash>
#include <QString>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

namespace selvin {

class FileBatch;
class Prompter;
class Shell;

// The operations of the rate adjustment, in the order of ComboBox1's items.
enum class RateOperation { Add, Subtract, Multiply, Divide, Set };

// The limits of an adjustment, as the window's boxes and the command line both hold them: a
// denominator (an interval's bounds, and every result) lies in this range, the operand
// between 0 and kHighestRateValue with kRateValueDecimals decimals.
inline constexpr int kLowestDenominator = 1;
inline constexpr int kHighestDenominator = 1000000;
inline constexpr double kHighestRateValue = 1000000;
inline constexpr int kRateValueDecimals = 2;

struct RateAdjustment {
    RateOperation operation = RateOperation::Add;
    double value = 0;          // RzSpinEdit1
    bool intervalOnly = false; // CheckBox24 "仅区间调整"
    double low = 2;            // RzSpinEdit2, rounded half to even when used
    double high = 2;           // RzSpinEdit3
    bool includeCalls = false; // CheckBox33 "包含Call"
};

// The new denominator for D under the adjustment (interval not considered); nullopt when D
// cannot be read as the operation needs: a 32-bit whole number (optional sign) for add and
// subtract, a real number with "." for multiply and divide. "等于" does not use D's value but
// still needs it to be a number, so a line that is not a rate line never loses its text.
// old, when given, receives D as read, so a caller can tell a rate that stays as it was.
std::optional<int> adjustedDenominator(QStringView denominator, const RateAdjustment &adjustment,
                                       double *old = nullptr);

// Adjusts drop files one at a time, collecting the error lines of a run.
class RateAdjuster {
public:
    RateAdjuster(QString serverRoot, RateAdjustment adjustment);

    // A monster's own drop file; label = its file name (name' + ".txt"). A missing file is skipped.
    void ChangeRate(const QString &label, const QString &path);
    // A file named by an include line; label = the reference's file-name part.
    void ChangeCallRate(const QString &label, const QString &path);

    // A monster whose name gives no usable file path (DropFilePath refused it, for reason).
    void reportRefusedName(const QString &label, const QString &reason);

    // With a batch, files are read through it (a file met twice in a run is adjusted again
    // on its first result) and written into it, and commitBatch() replaces them all at once.
    // Without one (the default), each file is replaced as soon as it is adjusted.
    void setBatch(FileBatch *batch) { mBatch = batch; }
    // Commits the batch; a file it could not replace becomes an error line and stays as it was.
    void commitBatch();

    const QStringList &errorLines() const { return mErrors; }
    int filesWritten() const { return mWritten; }
    // Files the run could not read, decode or write (or whose name gives no path), each once.
    int filesFailed() const { return int(mFailedFiles.size()); }

private:
    void adjustFile(const QString &label, const QString &path, bool included);
    // The line as the run leaves it (itself when its rate stays); nullopt for an error line.
    std::optional<QString> adjustedLine(const QString &line) const;
    void addFileError(const QString &label, const QString &reason, const QString &path);

    QString mRoot;
    RateAdjustment mAdjustment;
    int mLow = 2;  // interval bounds as whole numbers
    int mHigh = 2;
    QStringList mErrors;
    int mWritten = 0;
    QSet<QString> mFailedFiles;
    FileBatch *mBatch = nullptr;
    QHash<QString, QString> mBatchLabels; // path written into the batch -> its label
};

struct RateRunResult {
    bool ran = false;        // false: refused (value 0) or cancelled at the question
    int failures = 0;        // error lines written to the report
    int filesChanged = 0;    // files the run rewrote
    int filesFailed = 0;     // files it could not adjust
    QString reportPath;      // "爆率错误.txt" when failures were reported
    QString reportError;     // why the report could not be written (also shown as a message)
    QStringList unwrittenReport; // the report's lines when it could not be written, to show another way
};

// Called once a run has written its files, before its closing message: the window shows
// the list and the pane as the run left them by the time the message appears.
using RunWrittenFn = std::function<void()>;

// A run of "调整当前" (all = false, the marked monsters) or "调整全部" (all = true, every
// monster of the list): the value check, the question, ChangeRate per monster, the closing
// message and the report. The list's marks, freezing and the text pane stay with the window.
// "调整爆率完成!" and, on the next line, how many files the run changed and how many failed.
QString rateRunClosingMessage(int changed, int failed);

RateRunResult runRateAdjustment(bool all, const QStringList &monsterNames, const RateAdjustment &adjustment,
                                const QString &serverRoot, const QString &reportFolder, Prompter &prompter,
                                Shell &shell, const ProgressFn &progress = {}, const RunWrittenFn &written = {});

} // namespace selvin
