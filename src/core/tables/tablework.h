#pragma once

#include "common/progress.h"
#include "db/fielddictionary.h"

#include <QList>
#include <QString>

#include <functional>

namespace selvin {

class Clock;
class Prompter;
class RowSet;
class SqliteConnection;
struct TSetup;

// What a table command works on: a tab's view over the open connection, the table it shows,
// the settings (the server root in Path, the item category filter in force in FieldSeach),
// the clock for backup names, the user, and where long runs report their progress.
struct TableWork {
    SqliteConnection &connection;
    RowSet &view;
    GameTable table;
    TSetup &setup;
    const Clock &clock;
    Prompter &prompter;
    ProgressFn progress = {};
    // Where a failed run goes after the user was told, to be read later (the editor's status
    // bar and error log); none on the command line, where the user was told on standard error.
    std::function<void(const QString &)> logFailure = {};
    // Whether anyone sees the view: a command's closing refresh re-reads only a view that is
    // shown; the command line shows none.
    bool viewShown = true;
};

// How a table numbers its rows: the ClassID of its first row after renumbering, the prefix of
// ClassName, and the place of the name column that row duplication marks with "*".
struct TableNumbering {
    qint64 base;
    QString classPrefix;
    int namePosition;
};
const TableNumbering &numberingOf(GameTable table);

struct TableRunResult {
    bool done = false; // ran to its end; its changes are in the file
    QString failure;   // why not, as told to the user; empty when done or when nothing ran
};

// Sets aside what hides rows from a bulk command, and puts it back when the command ends,
// whether it succeeded or not: the view's search text (cleared meanwhile) and, on the item
// view, the category filter in force (lifted meanwhile; put back afterwards in place of
// whatever row filter was in force). Change notifications are suspended meanwhile, so the
// grid is not repainted row by row.
class ViewWorkScope {
public:
    // categoryFilter: the item category filter in force (setup.FieldSeach); empty elsewhere.
    // reread: whether finish reads the table again (false when nobody sees the view).
    ViewWorkScope(RowSet &view, QString categoryFilter, bool reread = true);
    ~ViewWorkScope();
    ViewWorkScope(const ViewWorkScope &) = delete;
    ViewWorkScope &operator=(const ViewWorkScope &) = delete;

    // Re-reads the view from the database (the command wrote past it; a view not re-read is
    // marked so that no write goes through it unchecked), makes the first row
    // current and puts the search text and the category filter back. Called by the
    // destructor when not called before. The reason when the view could not be re-read.
    QString finish();

private:
    RowSet &mView;
    QString mCategoryFilter;
    QString mSavedSearch;
    QList<int> mSavedSearchColumns;
    bool mReread = true;
    bool mFinished = false;
};

// A row as the operator knows it, for messages: its ClassID and its name where it has one,
// such as "ClassID 5（木剑）".
QString describeRow(const RowSet &view, int row);
// The column that names a row for describeRow: Name, or SkillName where there is no Name.
QString nameColumnOf(const RowSet &view);
// The same text from a row's values, for a row the view does not show.
QString describeRowValues(const QString &classId, const QString &name, bool hasName);

// The message of a bulk command that the database stopped: which row, the database's reason,
// and that nothing of the run was kept.
QString refusedRunMessage(const QString &row, const QString &reason);

// The message of a bulk command the database stopped while writing row: refusedRunMessage with
// the database's reason when the row was to blame (a constraint, a value's type or size);
// otherwise the database file and its reason (read-only, full, locked, damaged, unreadable),
// for then any row would have failed.
QString stoppedRunMessage(const SqliteConnection &db, const QString &row);

} // namespace selvin
