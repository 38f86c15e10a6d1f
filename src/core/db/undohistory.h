#pragma once

#include "platform/crossrun.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

struct sqlite3;

namespace selvin {

class SqliteConnection;

// Drop files a step renamed along with its rows: undone and redone with them as one cross run.
struct UndoFiles {
    QString root;           // the server root
    QString label;          // the command, for the cross run's recovery summary
    DatabaseChange change;  // the rows whose names the files follow, for that recovery
    QList<FileStep> moves;  // the renames made, in order
};

// One change the editor made to the database: its name and the rows it changed, recorded in
// order. Updates keep only the columns that changed, before and after; inserts and deletes the
// whole row. The values are packed into one buffer, so a step over 100,000 rows stays small.
class UndoRecord {
public:
    enum class Kind : char { Update = 1, Insert = 2, Delete = 3 };

    QString name;
    UndoFiles files;

    qsizetype operationCount() const { return qsizetype(mStarts.size()); }
    // The rows the step changed, each counted once however often it was written.
    qsizetype rowCount() const;
    // Bytes held for the recorded rows.
    qsizetype memoryBytes() const;

private:
    friend class UndoHistory;
    friend class UndoReplay;
    QStringList mTables;
    QByteArray mData;             // the operations one after another
    std::vector<quint32> mStarts; // where each operation starts in mData
};

// The undo history of the game database while it stays open. Writes are recorded only inside
// an UndoStep, through SQLite's pre-update hook on the editor's own connection: it sees every
// row that connection changes and nothing another program writes. As a list model it shows
// "<初始状态>" and then the steps; the current step is the one current() names.
class UndoHistory : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { CurrentRole = Qt::UserRole + 1 };

    explicit UndoHistory(QObject *parent = nullptr);
    ~UndoHistory() override;

    // Records the writes of connection from now on (inside steps).
    void attach(SqliteConnection &connection);
    void detach();
    // Before an undo or redo: posts the pending edits; the refusal, empty when settled.
    void setSettle(std::function<QString()> settle) { mSettle = std::move(settle); }
    // After one: re-reads the views of these tables; the reason when one could not be.
    void setReread(std::function<QString(const QStringList &tables)> reread) { mReread = std::move(reread); }

    void clear();
    qsizetype stepCount() const { return qsizetype(mSteps.size()); }
    // How many steps are in force: 0 at the initial state.
    qsizetype current() const { return mCurrent; }
    const UndoRecord &step(qsizetype index) const { return *mSteps.at(size_t(index)); }
    bool canUndo() const { return mCurrent > 0; }
    bool canRedo() const { return mCurrent < stepCount(); }
    QString undoName() const;
    QString redoName() const;

    // Undoes or redoes one step as one transaction; the refusal (naming the row and the
    // reason), empty when done. A refusal changes nothing.
    QString undo();
    QString redo();
    // Undoes or redoes step by step until `current` steps are in force, stopping at the first
    // refusal, which it returns.
    QString goTo(qsizetype current);

    static QString initialStateText();
    // What an undo or redo that was done could not do (drop files that stayed); empty mostly.
    const QString &lastWarning() const { return mWarning; }

    // Where the step being recorded stands, and back to there: a savepoint rolled back takes
    // its rows with it, which the hook does not see.
    qsizetype recordingMark() const;
    void rewindRecording(qsizetype mark);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

signals:
    void changed();

private:
    friend class UndoStep;
    static void onPreUpdate(void *context, sqlite3 *db, int op, const char *database, const char *table,
                            long long oldRowid, long long newRowid);
    void record(int op, const char *table, qint64 oldRowid, qint64 newRowid);
    void push(std::unique_ptr<UndoRecord> step);
    QString replay(bool forward);

    SqliteConnection *mConnection = nullptr;
    std::vector<std::unique_ptr<UndoRecord>> mSteps;
    qsizetype mCurrent = 0;
    std::unique_ptr<UndoRecord> mOpen; // the step being recorded
    int mDepth = 0;                   // UndoSteps open, the outermost owns mOpen
    std::function<QString()> mSettle;
    std::function<QString(const QStringList &)> mReread;
    QString mWarning;
    sqlite3 *mHooked = nullptr;
    QByteArray mRecordedTableName; // the table of the last row recorded, and its index in the step
    qsizetype mRecordedTable = -1;
};

// One step of the history around one write: everything the connection writes while the
// outermost step is open becomes one step, kept only when keep() is called after the commit.
// Destroyed without keep(), the recorded rows are dropped: a rolled back write leaves no step.
// A step opened inside another joins it. Without a history on the connection it does nothing.
class UndoStep {
public:
    UndoStep(SqliteConnection &connection, QString name);
    ~UndoStep();
    UndoStep(const UndoStep &) = delete;
    UndoStep &operator=(const UndoStep &) = delete;

    bool isOutermost() const { return mHistory && mOutermost; }
    void setName(QString name);
    void setFiles(UndoFiles files);
    // The rows changed so far, for names that count them.
    qsizetype rowCount() const;
    void keep();

private:
    UndoHistory *mHistory = nullptr;
    bool mOutermost = false;
    bool mKept = false;
};

// "排序 物品（100,000 行）": a command on many rows of a table.
QString undoStepName(const QString &verb, const QString &table, qsizetype rows);
// What the user is told when a view could not be read again after a command or an undo wrote
// past it.
QString rereadFailedText(const QString &reason);

} // namespace selvin
