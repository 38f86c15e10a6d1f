#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace selvin {

class RowSet;
struct TSuite;

// What a step of the suits history did, for its name.
enum class SuitStepKind { Edit, New, Duplicate, Delete, KeywordReplace };

// The undo history of the suits table, from the last load or save on. The table is a few
// hundred rows, so each state is the whole table (rows that did not change are shared with
// the state before) together with the next suit number. Changes made inside a step are one
// step; a change of the rows outside of any (a posted cell edit from a grid, the record view
// or the skills) is an edit step of its own.
class SuitHistory : public QObject {
    Q_OBJECT
public:
    SuitHistory(RowSet &suits, TSuite &suite, QObject *parent = nullptr);

    bool canUndo() const { return mIndex > 0; }
    bool canRedo() const { return mIndex < mNames.size(); }
    // The name of the step an undo or a redo would take back or make again; empty when none.
    QString undoName() const { return canUndo() ? mNames.at(mIndex - 1) : QString(); }
    QString redoName() const { return canRedo() ? mNames.at(mIndex) : QString(); }
    int stepCount() const { return int(mNames.size()); }

    // The table and the next suit number as they were before the last step, or after the
    // step undone last. A pending edit of the table is dropped first: callers post it.
    bool undo();
    bool redo();

    // No steps; the table as it is now is where the history starts (after a load or save).
    void clear();
    // Takes the table as it is now without a step (a change that is no edit, such as the
    // renumbering of a save that failed).
    void rebase();

    // Changes of the rows between begin and end are one step of that kind (no step when
    // nothing changed). Steps nest: only the outermost one counts.
    void beginStep(SuitStepKind kind);
    void endStep();
    // While quiet, changes of the rows are no steps (loading, saving).
    void beginQuiet() { ++mQuiet; }
    void endQuiet() { --mQuiet; }

signals:
    void changed(); // steps added, undone, redone or cleared

private:
    struct State {
        QList<QStringList> rows; // every stored row, NULL as a null QString
        qint32 nextNumber = 0;
    };
    State current() const;
    void noteChange();
    void restore(int index);
    QString stepName(SuitStepKind kind, const State &before, const State &after) const;

    RowSet &mSuits;
    TSuite &mSuite;
    QList<State> mStates; // mStates[i + 1] is the table after step i
    QStringList mNames;
    int mIndex = 0;       // the state the table is in
    int mDepth = 0;
    SuitStepKind mKind = SuitStepKind::Edit;
    int mQuiet = 0;
    bool mRestoring = false;
};

// One step of the history for as long as it lives.
class SuitStep {
public:
    SuitStep(SuitHistory &history, SuitStepKind kind) : mHistory(history) { mHistory.beginStep(kind); }
    ~SuitStep() { mHistory.endStep(); }
    SuitStep(const SuitStep &) = delete;
    SuitStep &operator=(const SuitStep &) = delete;

private:
    SuitHistory &mHistory;
};

} // namespace selvin
