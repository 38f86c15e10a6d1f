/*
 * Journals a change that spans one database column and a set of file renames or replacements, and
 * after a crash either finishes or reverses it. A CrossRun holds the server's writer lock and a
 * run record; tempFor and record both call open first, and record writes the encoded journal,
 * which must happen before the caller commits. recoverCrossRun reads such a journal back, lets
 * stateOf judge from the rows whether the commit happened, then performs the file steps forward or
 * reverses them and adds the outcome to RecoveryResult. An optional process-wide observer is told
 * as each step is reached.
 */
#include "platform/crossrun.h"

#include "db/sqliteconnection.h"
#include "platform/filestaging.h"
#include "platform/reason.h"
#include "platform/serverpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <optional>
#include <utility>

namespace selvin {
namespace {

// readRecord rejects any file whose first line differs from this, so another format is never read
// as this one.
const QByteArray kCrossHeader("selvin-cross 1");

CrossObserver &observer()
{
    // A function-local static exists from its first use; setCrossRunObserver replaces it for the
    // whole process.
    static CrossObserver instance;
    return instance;
}

struct CrossRecord {
    QString label;
    DatabaseChange change;
    QList<FileStep> steps;
};

QByteArray encodeRecord(const QString &label, const DatabaseChange &change, const QList<FileStep> &steps)
{
    // One line per item with tab-separated fields: header, label, database, then one per row and
    // one per file step. Two rows and one step give five lines after the header.
    QByteArray bytes = kCrossHeader + '\n';
    bytes += "label\t" + encodeRecordField(label) + '\n';
    bytes += "database\t" + encodeRecordField(change.database) + '\t' + encodeRecordField(change.table) + '\t'
        + encodeRecordField(change.column) + '\n';
    for (const DatabaseChange::Row &row : change.rows)
        bytes += "row\t" + QByteArray::number(row.rowid) + '\t' + encodeRecordField(row.oldValue) + '\t'
            + encodeRecordField(row.newValue) + '\n';
    for (const FileStep &step : steps)
        bytes += "file\t" + encodeRecordField(step.from) + '\t' + encodeRecordField(step.to) + '\n';
    return bytes;
}

std::optional<CrossRecord> readRecord(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A record ends with a newline, so split yields a last empty element; the loop skips it.
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.isEmpty() || lines.first() != kCrossHeader)
        return std::nullopt;
    CrossRecord record;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).split('\t');
        const QByteArray &kind = fields.first();
        if (kind.isEmpty() && fields.size() == 1)
            continue;
        bool ok = true;
        // Each kind needs its exact field count. Any other line, a rowid that is not a number or a
        // step between folders makes the whole record unreadable rather than partly used.
        if (kind == "label" && fields.size() == 2) {
            record.label = decodeRecordField(fields.at(1));
        } else if (kind == "database" && fields.size() == 4) {
            record.change.database = decodeRecordField(fields.at(1));
            record.change.table = decodeRecordField(fields.at(2));
            record.change.column = decodeRecordField(fields.at(3));
        } else if (kind == "row" && fields.size() == 4) {
            record.change.rows.append({fields.at(1).toLongLong(&ok), decodeRecordField(fields.at(2)),
                                       decodeRecordField(fields.at(3))});
        } else if (kind == "file" && fields.size() == 3) {
            // A run only renames within a folder: a step between folders is none of ours.
            const QFileInfo from(decodeRecordField(fields.at(1)));
            const QFileInfo to(decodeRecordField(fields.at(2)));
            ok = from.path() == to.path();
            record.steps.append({from.filePath(), to.filePath()});
        } else {
            ok = false;
        }
        if (!ok)
            return std::nullopt;
    }
    return record;
}

enum class DatabaseState { Committed, NotCommitted, Unknown, Unreadable };

// The commit is one step in the database: the rows hold all their new values or all their old
// ones, unless another program wrote them since.
DatabaseState stateOf(const DatabaseChange &change, const RootGuard &guard, QString *error)
{
    // With no rows there is nothing to check, so the file steps are finished forward.
    if (change.rows.isEmpty())
        return DatabaseState::Committed;
    if (!guard.contains(change.database)) {
        *error = outsideRootReason();
        return DatabaseState::Unknown;
    }
    if (!QFileInfo(change.database).isFile()) {
        *error = QStringLiteral("数据库不存在");
        return DatabaseState::Unknown;
    }
    SqliteConnection db;
    if (!db.open(change.database)) {
        *error = db.lastError();
        return DatabaseState::Unreadable;
    }
    // The column and table are quoted as identifiers, and the rowid is bound as a parameter; one
    // statement serves all rows.
    const std::unique_ptr<SqliteStatement> select = db.prepare(
        QStringLiteral("SELECT %1 FROM %2 WHERE _rowid_=?")
            .arg(quoteIdentifier(change.column), quoteIdentifier(change.table)));
    if (!select) {
        *error = db.lastError();
        return DatabaseState::Unknown;
    }
    int asNew = 0;
    int asOld = 0;
    for (const DatabaseChange::Row &row : change.rows) {
        select->reset();
        select->bindInt64(1, row.rowid);
        // A row that is gone counts toward neither side. Three rows with two new values and one
        // missing give Committed; one new and one old give Unknown.
        if (select->step()) {
            const QString value = select->columnText(0);
            asNew += value == row.newValue ? 1 : 0;
            asOld += value == row.oldValue ? 1 : 0;
        } else if (select->failed()) {
            *error = db.lastError();
            return DatabaseState::Unreadable;
        }
    }
    if (asNew > 0 && asOld == 0)
        return DatabaseState::Committed;
    if (asOld > 0 && asNew == 0)
        return DatabaseState::NotCommitted;
    *error = QStringLiteral("无法判断数据库的修改是否已保存，文件未作改动");
    return DatabaseState::Unknown;
}

// An entry at path, a dangling link included.
bool entryExists(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows links, so a link whose target is gone reports false; isSymLink still finds
    // it.
    return info.exists() || info.isSymLink();
}

// Names differing only in letter case answer to one entry on a file system that ignores case
// (Windows): then the folder's listing tells which spelling it has now. Empty when they are two
// entries or none.
QString caseOnlySpelling(const QString &from, const QString &to)
{
    const QFileInfo source(from);
    const QString name = source.fileName();
    const QString other = QFileInfo(to).fileName();
    // Empty unless the two names differ only in letter case and both paths answer to an entry.
    if (name == other || name.compare(other, Qt::CaseInsensitive) != 0 || !entryExists(from) || !entryExists(to))
        return {};
    const QStringList alike = entriesNamedAlike(source.path(), name);
    return alike.size() == 1 ? alike.first() : QString();
}

bool isTempOf(const QString &path, const QString &id)
{
    return staging::runIdOfTemp(QFileInfo(path).fileName()) == id;
}

} // namespace

void setCrossRunObserver(CrossObserver callback)
{
    observer() = std::move(callback);
}

CrossRun::CrossRun(const QString &serverRoot, QString label)
    : mRoot(serverRoot), mId(newRunId()), mLabel(std::move(label)), mRecord(runFolderOf(serverRoot), mId)
{
}

CrossRun::~CrossRun()
{
    // Staged files never moved onto their targets are deleted here.
    for (const QString &temp : std::as_const(mTemps))
        QFile::remove(temp);
}

bool CrossRun::open(QString *error)
{
    // The lock is taken once and kept, so repeated calls only reopen the record.
    if (!mWriters.isHeld()) {
        mWriters = RootLock::acquire(mRoot, error);
        if (!mWriters.isHeld())
            return false;
    }
    return mRecord.open(error);
}

QString CrossRun::tempFor(const QString &target, QString *error)
{
    // The folder is noted before the staging path is handed out, so the file can never be created
    // in a folder the record does not name.
    if (!open(error) || !mRecord.noteFolder(QFileInfo(target).absolutePath(), error))
        return {};
    // The suffix adds a running index to the run id: the third temp of run "X" gets "X-2", so no
    // two temps of one run collide.
    const QString temp = staging::tempPathFor(target, mId + QStringLiteral("-") + QString::number(mTemps.size()));
    mTemps.append(temp);
    return temp;
}

bool CrossRun::record(const DatabaseChange &change, const QList<FileStep> &steps, QString *error)
{
    if (!open(error))
        return false;
    QString problem;
    if (!mRecord.writeCrossJournal(encodeRecord(mLabel, change, steps), &problem)) {
        setReason(error, QStringLiteral("无法建立写入记录，未做任何修改：") + problem);
        return false;
    }
    reached(CrossStep::Recorded);
    return true;
}

void CrossRun::reached(CrossStep step, qsizetype index) const
{
    if (observer())
        observer()(step, index);
}

bool recoverCrossRun(const QString &file, const QString &id, const RootGuard &guard, RecoveryResult &result)
{
    const std::optional<CrossRecord> record = readRecord(file);
    if (!record) {
        result.failures.append({file, QStringLiteral("写入记录无效")});
        return false;
    }
    // A record without a label is reported under a generic name.
    const QString label = record->label.isEmpty() ? QStringLiteral("操作") : record->label;
    QString why;
    const DatabaseState state = stateOf(record->change, guard, &why);
    // An unreadable database keeps the record for the next start, while Unknown gives up on the
    // run and lets the record go.
    if (state == DatabaseState::Unreadable) {
        result.failures.append({record->change.database, why});
        return false;
    }
    if (state == DatabaseState::Unknown) {
        result.failures.append({record->change.database, label + QStringLiteral("：") + why});
        return true; // the run's temporary files go with the sweep of its folders
    }

    const bool finish = state == DatabaseState::Committed;
    QList<FileStep> steps = record->steps;
    // A chain a to b, b to c must be undone as c to b first, or b's old content would be
    // overwritten.
    if (!finish)
        std::reverse(steps.begin(), steps.end()); // undone last to first, as chains of moves need
    QSet<QString> targets;
    // The set of destinations tells a source that is another step's target, as in a chain, from a
    // name something else took.
    for (const FileStep &step : std::as_const(steps))
        targets.insert(step.to);
    int done = 0;
    bool complete = true;
    QSet<QString> folders;
    for (const FileStep &step : std::as_const(steps)) {
        if (!guard.contains(step.from) || !guard.contains(step.to)) {
            result.failures.append({step.to, outsideRootReason()}); // never retried
            continue;
        }
        QString reason;
        bool ok = true;
        bool acted = false;
        // Forward, the staged file replaces the target; backward, it is only deleted. A staged
        // file already gone means the step is done either way.
        if (isTempOf(step.from, id)) {
            // The target was never touched before the commit: undoing drops the new content.
            if (QFileInfo::exists(step.from)) {
                acted = true;
                ok = finish ? staging::replaceFile(step.from, step.to, &reason) : QFile::remove(step.from);
            }
        } else {
            // A move is done when its source is there and its destination free. Both there:
            // in a chain (a to b, b to c) the source is already the next file moved in; else
            // something took the name meanwhile.
            const QString &source = finish ? step.from : step.to;
            // Undoing swaps the roles, moving each file from its destination back to where it came
            // from.
            const QString &destination = finish ? step.to : step.from;
            const QString spelling = caseOnlySpelling(source, destination);
            if (!spelling.isEmpty()) {
                // A case-only rename: due while the entry still has the source's spelling.
                if (spelling == QFileInfo(source).fileName()) {
                    acted = true;
                    ok = staging::renameEntry(source, destination, &reason);
                }
            } else if (!entryExists(source) && !entryExists(destination)
                       && entryExists(staging::caseStepPath(step.to))) {
                // Killed between the two steps of a case-only rename.
                acted = true;
                ok = staging::renameEntry(staging::caseStepPath(step.to), destination, &reason);
            } else if (entryExists(source) && !entryExists(destination)) {
                acted = true;
                ok = staging::renameEntry(source, destination, &reason);
            } else if (finish && entryExists(source) && !targets.contains(source)) {
                ok = false;
                reason = QStringLiteral("目标文件已存在");
            }
        }
        if (!ok) {
            result.failures.append({step.to, reason});
            complete = false;
        } else if (acted && (finish || !isTempOf(step.from, id))) {
            ++done;
            folders.insert(QFileInfo(step.to).path());
        }
    }
    // Each touched folder is flushed so the renames last across a crash before the record can go.
    for (const QString &folder : std::as_const(folders)) {
        QString reason;
        if (!staging::flushFolder(folder, &reason)) {
            result.failures.append({folder, reason});
            complete = false;
        }
    }
    // The count suffix is empty when no file was acted on.
    const QString files = done > 0 ? QStringLiteral("，%1文件%2个").arg(finish ? QStringLiteral("补做") : QStringLiteral("恢复"))
                                         .arg(done)
                                   : QString();
    if (finish) {
        ++result.crossFinished;
        result.crossOutcomes.append(QStringLiteral("上次中断的%1已完成：数据库的修改已保存").arg(label) + files);
    } else {
        ++result.crossUndone;
        result.crossOutcomes.append(QStringLiteral("上次中断的%1未保存到数据库，已整体撤销").arg(label) + files);
    }
    // A failed step or flush keeps the record. On the retry, a move already done has its source
    // gone and its destination there, so none of its branches acts again.
    if (!complete)
        return false;
    QFile::remove(file);
    return true;
}

} // namespace selvin
