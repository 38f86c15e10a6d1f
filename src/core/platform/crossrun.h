#pragma once

#include "platform/rootlock.h"
#include "platform/runjournal.h"

#include <QList>
#include <QString>

#include <functional>

namespace selvin {

class RootGuard;

// One column of some rows, each from its old to its new value, committed in one transaction.
struct DatabaseChange {
    struct Row {
        qint64 rowid = 0;
        QString oldValue;
        QString newValue;
    };
    QString database; // the database file
    QString table;
    QString column;
    QList<Row> rows;
};

// A file step of a cross run, done only after the database committed. From a temporary file
// of the run (crossTempFor), it replaces `to`; from any other file, it moves it to `to`.
struct FileStep {
    QString from;
    QString to;
};

// The points of a cross run, in order; a test stops the process at one of them.
enum class CrossStep { Recorded, Committed, FileDone };
using CrossObserver = std::function<void(CrossStep step, qsizetype index)>;
// Called at every step of every cross run of this process; empty by default.
void setCrossRunObserver(CrossObserver observer);

// A run that changes the database and files of a server together, so that a kill anywhere has
// one way forward: the record of both halves is written before the database commits, the file
// steps follow the commit, and the record goes last. The next start reads the database: when
// the change is there it finishes the file steps, else it undoes those done and drops the
// temporary files, and says which it did.
class CrossRun {
public:
    // label names the command for the recovery summary ("关键字替换").
    CrossRun(const QString &serverRoot, QString label);
    ~CrossRun(); // the record goes; a temporary file left unused is removed
    CrossRun(const CrossRun &) = delete;
    CrossRun &operator=(const CrossRun &) = delete;

    // Takes the server's writer lock, then the run's record; a run that cannot must not start.
    // Open it before reading the files the run changes.
    [[nodiscard]] bool open(QString *error = nullptr);
    // Where to stage the new content of target for a FileStep; empty with the reason when the
    // run cannot note the folder (a kill would leave the file there for good).
    QString tempFor(const QString &target, QString *error = nullptr);
    // Before the commit; false with the reason when the record cannot be written, and then the
    // database must not commit.
    bool record(const DatabaseChange &change, const QList<FileStep> &steps, QString *error);
    void reached(CrossStep step, qsizetype index = 0) const;

private:
    QString mRoot;
    QString mId;
    QString mLabel;
    RootLock mWriters; // released last, once the record is gone
    RunRecord mRecord;
    QStringList mTemps;
};

// For recoverInterruptedRuns: finishes or undoes the dead cross run whose record is file.
// False when the record must stay for the next start (the database could not be read, a file
// step failed).
bool recoverCrossRun(const QString &file, const QString &id, const RootGuard &guard, RecoveryResult &result);

} // namespace selvin
