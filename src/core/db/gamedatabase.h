#pragma once

#include <optional>

#include "db/fielddictionary.h"
#include "db/rowset.h"
#include "db/sqliteconnection.h"
#include "db/undohistory.h"

#include <QObject>

#include <functional>

namespace selvin {

class Prompter;
class TableLoader;
class SettingsStore;
struct TSetup;

// The record navigators' ten buttons, in their order.
enum class NavigatorButton { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };

// The one connection to the game database and the views over it (the data module).
class GameDatabase : public QObject {
    Q_OBJECT
public:
    // EditRefused: a pending edit the database refused kept the views open on the old file.
    // Refused: the database below the root, or a folder on the way, is a link leading out of
    // the root, or the root text itself is refused (a network path); the views are closed and
    // Path is not stored, as with NoDatabase.
    enum class OpenResult { EmptyRoot, NoDatabase, Opened, Failed, EditRefused, Refused };

    // What opening asks of the window around it, in this order after the views opened.
    struct OpenSteps {
        std::function<void()> layoutColumns; // ApplyColumnLayout
        std::function<void()> loadSuits;     // LoadSuitsFile + FillSuitTable
        std::function<void()> applyCaptions; // queue ApplyCaptions where captions are on
    };

    explicit GameDatabase(QObject *parent = nullptr);
    ~GameDatabase() override;

    // The editor reads the tables on a worker thread: each view shows its first rows at once
    // and the rest as they arrive. Off (the command line), every table is read whole at open.
    void setReadInBackground(bool on) { mReadInBackground = on; }
    bool isLoading() const { return mLoader != nullptr; }
    // How many rows a view reads at once before the rest comes from the worker.
    static constexpr int kFirstRows = 200;

    SqliteConnection &connection() { return mConnection; } // UniConnection1
    // A table tab's view: call view(table). UniStdItems, UniMonster and UniMagic are the same
    // three views by their form names. UniMonster1 is no tab's view but the drop-rate tab's
    // monster list: a second view of the monster table with its own search and current row.
    RowSet &UniStdItems() { return mItems; }
    RowSet &UniMonster() { return mMonsters; }
    RowSet &UniMonster1() { return mMonsterList; }
    RowSet &UniMagic() { return mSkills; }
    RowSet &view(GameTable table);
    // The undo history of the open database; emptied whenever the views close.
    UndoHistory &history() { return mHistory; }

    // Opens or reopens everything below a server root (the text of the root field). Pending
    // edits are posted before the views close; a refused one stops the reopen.
    // The database file a root text leads to, when the text names a folder that holds one:
    // only then does OpenDatabase replace the open database. Else why not (*why, *error).
    static std::optional<QString> databaseOfRoot(const QString &rootText, OpenResult *why = nullptr,
                                                 QString *error = nullptr);
    OpenResult OpenDatabase(const QString &rootText, TSetup &setup, SettingsStore &store, const OpenSteps &steps,
                            QString *error = nullptr);
    // A database file chosen by hand: false and nothing done when it is the open file (in
    // any letter case), when a pending edit is refused, or when it cannot be opened.
    bool openChosenFile(const QString &file, const OpenSteps &steps, QString *error = nullptr);

    // Posts the pending edits of the item, monster and skill views. Returns the reasons of
    // the ones the database refused, one a line; those rows stay in their edit state.
    QString postPendingEdits();
    // The window is closing: posts the pending edits, and when one is refused asks whether to
    // throw it away. False when the user keeps it (the window stays open).
    bool settleEditsBeforeClose(Prompter &prompter);
    static QString discardEditsQuestion(const QString &reasons);
    static QString reopenRefusedText(const QString &reasons);

    // The text of the navigators' delete question.
    static QString deleteQuestion();
    static QString deleteCaption();

    // A navigator button after its own part (the delete question included): the program's
    // action of the table. Errors come back as text for the status bar.
    bool pressNavigator(GameTable table, NavigatorButton button, const QList<int> &selectedRows,
                        Prompter &prompter, QString *error = nullptr);

signals:
    void monsterListReread();
    // A table's view began or ended taking rows from the worker (ended too when closed).
    void loadingChanged(selvin::GameTable table, bool loading);
    void loadProgress(selvin::GameTable table, qint64 done, qint64 total);
    // The read stopped half-way: the views are closed.
    void loadFailed(const QString &error);
    void loadFinished();

private:
    bool openViews(QString *error);
    void closeViews();
    // Opens the connection on file, then the views, then the window's steps.
    bool reopenOn(const QString &file, const OpenSteps &steps, QString *error);
    QString rereadMonsterList(); // the reason when it could not be re-read
    void startLoader();
    void stopLoader();
    void afterRead(); // every view holds its whole table

    SqliteConnection mConnection;
    RowSet mItems{QStringLiteral("UniStdItems")};
    RowSet mMonsters{QStringLiteral("UniMonster")};
    RowSet mMonsterList{QStringLiteral("UniMonster1")};
    RowSet mSkills{QStringLiteral("UniMagic")};
    bool mReadInBackground = false;
    TableLoader *mLoader = nullptr; // a child; while a read goes on
    // Each load its own number: a chunk queued before a reopen is not taken by the next load.
    quint64 mLoadGeneration = 0;
    UndoHistory mHistory;
};

} // namespace selvin
