#pragma once

#include "platform/filereading.h"
#include "platform/filebackup.h"
#include "suits/suitsections.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace selvin {

class Clock;
class FileBatch;
class RootLock;
class Prompter;
class RowSet;
struct TSetup;
struct TSuite;

// How far the last load got, for the suits tab and for the save's question.
struct SuitsLoadReport {
    bool found = false;
    QString readProblem;    // the file was there but not read whole (decoding, size, access)
    QString stopProblem;    // the table filling stopped at a bad value
    QString leftOutProblem; // suit sections with items that Count leaves out (missing, too small, negative)
    QString droppedSummary; // what a save will not write back; empty when nothing

    // The table does not hold the whole file: saving it would lose suits or values.
    bool incomplete() const { return !readProblem.isEmpty() || !stopProblem.isEmpty() || !leftOutProblem.isEmpty(); }
    QString incompleteReason() const;
};

// ChangedElsewhere: another program changed the file after it was read; nothing was written.
enum class SuitsSaveResult { Saved, Declined, Failed, ChangedElsewhere };

// The suits file, its section store and the suits table that mirrors it: finding and
// reading the file, filling the table, and writing the table back after a backup.
class SuitsFile {
public:
    static const QString MissingFileMessage; // "  套装文件不存在！加载失败！", after the path
    static const QString SavedMessage;       // "保存完成！"

    SuitsFile(TSetup &setup, TSuite &suite, RowSet &table);

    // The custom-file text of the suits tab: a server root or a suits file; empty for the
    // suits file below the configured server root.
    void setCustomText(const QString &text) { mCustom = text; }
    const QString &customText() const { return mCustom; }

    // Empties the table and the store, finds the file (SuitePath records the candidate) and
    // reads it. A missing file is told through the prompter; false then, and false for a
    // file that does not decode without loss (read as well as it goes, report says why).
    bool loadSuitsFile(Prompter &prompter);
    // Rebuilds the table from the store. False with the reason when a value does not fit
    // its column; the suits before it stay in the table.
    bool fillSuitTable(QString *error = nullptr);
    // Both, as every reload runs them.
    bool reload(Prompter &prompter, QString *error = nullptr);

    // Backs up the server's suits file (only without a custom file), renumbers the rows and
    // writes them to SuitePath. When the last load was incomplete the prompter is asked
    // first. A failure leaves the file untouched and SuitsModified as it was. The file must
    // still be what the last load read or the last save wrote (ChangedElsewhere otherwise);
    // the server's file is checked and written under the server's RootLock: the one given,
    // held by the caller since the load, or one taken here.
    SuitsSaveResult saveSuitsFile(Prompter &prompter, const Clock &clock, QString *error = nullptr,
                                  const RootLock *held = nullptr);

    // The file as last read or written (after a save read back from the bytes written).
    const SuitSections &sections();
    // What 导出 writes: the sections as last read, or the very bytes last written.
    std::optional<QByteArray> exportBytes(QString *error) const;
    const SuitsLoadReport &report() const { return mReport; }

private:
    void switchOffFilters();
    void emptyTable();
    bool readFile(const QString &path);
    // Why a path below a server root may not be read or written (a link out of the root);
    // empty when it may, and for a file the user named directly.
    QString outsideRootProblem(const QString &path) const;
    struct Backup {
        QString path;
        BackupKind kind;
    };
    // The suits file kept under the next free backup name, noted in run's record first;
    // nullopt with error on failure.
    std::optional<Backup> backup(const Clock &clock, FileBatch &run, QString *error) const;
    void buildSections();
    std::optional<QByteArray> tableAsGbk() const;
    void readBackWritten();

    TSetup &mSetup;
    TSuite &mSuite;
    RowSet &mTable;
    QString mCustom;
    SuitSections mSections;
    // The bytes of the last save; the sections are read back from them only when asked for.
    QByteArray mWritten;
    bool mSectionsFromWritten = false;
    IniReadStats mReadStats;
    SuitsLoadReport mReport;
    FileStamp mStamp; // the file as last read or written
};

// The backup name for a save at the given local time: "套装备份_yyyy年MM月dd日HH时mm分ss秒.txt",
// with "_2", "_3" ... before ".txt" for the later saves of the same second.
QString suitBackupName(const QDateTime &at, int sequence = 1);

} // namespace selvin
