#include "db/gamedatabase.h"

#include "common/serverlayout.h"
#include "platform/prompter.h"
#include "platform/serverpath.h"
#include "platform/settingsstore.h"
#include "platform/setup.h"
#include "db/tableloader.h"
#include "platform/memorytuning.h"

#include <QFileInfo>

namespace selvin {
namespace {

// Does work on each view; the reasons of the views it failed on, one a line.
QString eachView(std::initializer_list<RowSet *> views, const std::function<bool(RowSet &, QString *)> &work)
{
    QStringList reasons;
    for (RowSet *rows : views) {
        QString reason;
        if (!work(*rows, &reason))
            reasons << reason;
    }
    return reasons.join(QStringLiteral("\r\n"));
}

} // namespace

GameDatabase::GameDatabase(QObject *parent) : QObject(parent)
{
    mHistory.attach(mConnection);
    // An undo re-reads the views it wrote, which a view still loading cannot do yet.
    mHistory.setSettle([this] {
        for (RowSet *rows : {&mItems, &mMonsters, &mSkills}) {
            if (rows->isLoading())
                return RowSet::loadingRefusal();
        }
        return postPendingEdits();
    });
    // The views of the tables an undo wrote show the file again, as after any bulk command.
    mHistory.setReread([this](const QStringList &tables) {
        return eachView({&mItems, &mMonsters, &mSkills, &mMonsterList}, [&](RowSet &rows, QString *reason) {
            if (!rows.isOpen() || !tables.contains(rows.tableName(), Qt::CaseInsensitive))
                return true;
            if (&rows != &mMonsterList)
                return rows.refresh(reason);
            *reason = rereadMonsterList(); // which tells the drop-rate page
            return reason->isEmpty();
        });
    });
}

GameDatabase::~GameDatabase()
{
    stopLoader();
}

RowSet &GameDatabase::view(GameTable table)
{
    return perTable(table, mItems, mMonsters, mSkills);
}

bool GameDatabase::openViews(QString *error)
{
    if (!mReadInBackground) {
        return mItems.openTable(mConnection, QStringLiteral("item"), error)
               && mMonsters.openTable(mConnection, QStringLiteral("monster"), error)
               && mMonsterList.openCopyOf(mMonsters) // the same select, read once
               && mSkills.openTable(mConnection, QStringLiteral("skill"), error);
    }
    if (!mItems.openTableFirst(mConnection, QStringLiteral("item"), kFirstRows, error)
        || !mMonsters.openTableFirst(mConnection, QStringLiteral("monster"), kFirstRows, error)
        || !mSkills.openTableFirst(mConnection, QStringLiteral("skill"), kFirstRows, error))
        return false;
    if (!mMonsters.isLoading())
        mMonsterList.openCopyOf(mMonsters); // else once the monsters are all there
    startLoader();
    return true;
}

void GameDatabase::startLoader()
{
    struct Loading {
        std::vector<GameTable> tables;
        std::vector<qint64> totals;
    };
    auto loading = std::make_shared<Loading>();
    QList<TableLoader::Job> jobs;
    for (GameTable table : {GameTable::Item, GameTable::Monster, GameTable::Skill}) {
        const RowSet &rows = view(table);
        if (!rows.isLoading())
            continue;
        jobs.append({rows.tableName(), rows.lastReadRowid(), rows.columnCount()});
        loading->tables.push_back(table);
        loading->totals.push_back(rows.totalCount());
    }
    if (jobs.isEmpty())
        return;
    const quint64 generation = ++mLoadGeneration;
    const auto current = [this, generation] { return generation == mLoadGeneration; };
    TableLoader::Callbacks callbacks;
    callbacks.totalKnown = [this, current, loading](int job, qint64 total) {
        if (!current())
            return;
        loading->totals[size_t(job)] = total;
        const GameTable table = loading->tables[size_t(job)];
        view(table).expectRows(total);
        emit loadProgress(table, view(table).totalCount(), total);
    };
    callbacks.chunkRead = [this, current, loading](int job, TableLoader::Chunk &chunk) {
        if (!current())
            return;
        const GameTable table = loading->tables[size_t(job)];
        RowSet &rows = view(table);
        rows.appendLoaded(std::move(chunk.rows), std::move(chunk.ids));
        mLoader->taken();
        const qint64 done = rows.totalCount();
        emit loadProgress(table, done, std::max(done, loading->totals[size_t(job)]));
    };
    callbacks.jobDone = [this, current, loading](int job) {
        if (!current())
            return;
        const GameTable table = loading->tables[size_t(job)];
        view(table).finishLoading();
        if (table == GameTable::Monster && mMonsterList.openCopyOf(mMonsters))
            emit monsterListReread();
        emit loadingChanged(table, false);
    };
    callbacks.failed = [this, current](const QString &error) {
        if (!current())
            return;
        // Half a table would look whole and take edits: nothing stays open.
        closeViews();
        emit loadFailed(error);
    };
    callbacks.finished = [this, current] {
        if (!current())
            return;
        stopLoader();
        afterRead();
        emit loadFinished();
    };
    mLoader = new TableLoader(mConnection.file(), jobs, std::move(callbacks), this);
    for (GameTable table : loading->tables)
        emit loadingChanged(table, true);
    mLoader->start();
}

void GameDatabase::stopLoader()
{
    if (!mLoader)
        return;
    ++mLoadGeneration;
    mLoader->stop();
    // Its own callback may be running now: it goes once that returned.
    mLoader->deleteLater();
    mLoader = nullptr;
}

void GameDatabase::afterRead()
{
    mConnection.releaseMemory(); // the views hold every row; the page cache is not needed now
    returnFreedMemory(); // and what the read used on the way goes back to the system
}

QString GameDatabase::postPendingEdits()
{
    return eachView({&mItems, &mMonsters, &mSkills}, [](RowSet &rows, QString *reason) { return rows.post(reason); });
}

QString GameDatabase::discardEditsQuestion(const QString &reasons)
{
    return QStringLiteral("数据修改无法保存：%1\r\n是否放弃修改并关闭程序").arg(reasons);
}

QString GameDatabase::reopenRefusedText(const QString &reasons)
{
    return QStringLiteral("数据修改无法保存，数据库未重新打开：") + reasons;
}

bool GameDatabase::settleEditsBeforeClose(Prompter &prompter)
{
    const QString reasons = postPendingEdits();
    if (reasons.isEmpty())
        return true;
    if (!prompter.askYesNo(discardEditsQuestion(reasons), QStringLiteral("提示"), Prompter::Icon::Question))
        return false;
    for (RowSet *rows : {&mItems, &mMonsters, &mSkills})
        rows->cancel();
    return true;
}

// A reopen would close the views and lose the edit: it stops, and says why.
static bool refusedBeforeReopen(GameDatabase &database, QString *error)
{
    const QString reasons = database.postPendingEdits();
    if (reasons.isEmpty())
        return false;
    if (error)
        *error = GameDatabase::reopenRefusedText(reasons);
    return true;
}

void GameDatabase::closeViews()
{
    std::vector<GameTable> wereLoading;
    for (GameTable table : {GameTable::Item, GameTable::Monster, GameTable::Skill}) {
        if (view(table).isLoading())
            wereLoading.push_back(table);
    }
    stopLoader();
    mHistory.clear();
    mItems.close();
    mMonsters.close();
    mMonsterList.close();
    mSkills.close();
    for (GameTable table : wereLoading)
        emit loadingChanged(table, false);
}

bool GameDatabase::reopenOn(const QString &file, const OpenSteps &steps, QString *error)
{
    // The views on the open database stay until the new one is known to open and be a database.
    {
        SqliteConnection probe;
        if (!probe.openForReading(file) || !probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
            if (error)
                *error = probe.lastError();
            return false;
        }
    }
    closeViews();
    mConnection.close();
    if (!mConnection.open(file) || !openViews(error)) {
        if (error && error->isEmpty())
            *error = mConnection.lastError();
        closeViews(); // none half open
        return false;
    }
    if (!isLoading())
        afterRead();
    if (steps.layoutColumns)
        steps.layoutColumns();
    if (steps.loadSuits)
        steps.loadSuits();
    if (steps.applyCaptions)
        steps.applyCaptions();
    return true;
}

GameDatabase::OpenResult GameDatabase::OpenDatabase(const QString &rootText, TSetup &setup, SettingsStore &store,
                                                    const OpenSteps &steps, QString *error)
{
    // Root changes count from here on even when this root is empty, so the user can pick another.
    setup.Mode = 1;
    if (rootText.isEmpty())
        return OpenResult::EmptyRoot;
    if (refusedBeforeReopen(*this, error))
        return OpenResult::EditRefused;
    OpenResult why = OpenResult::Opened;
    const std::optional<QString> file = databaseOfRoot(rootText, &why, error);
    if (!file)
        return why;
    SavePath(store, setup, rootText);
    return reopenOn(*file, steps, error) ? OpenResult::Opened : OpenResult::Failed;
}

std::optional<QString> GameDatabase::databaseOfRoot(const QString &rootText, OpenResult *why, QString *error)
{
    OpenResult ignored;
    if (!why)
        why = &ignored;
    if (rootText.isEmpty()) {
        *why = OpenResult::EmptyRoot;
        return std::nullopt;
    }
    // A refused root leaves the open database as it is: until another opens, nothing closes
    // (a root typed key by key passes "D:" and "\\" on its way).
    if (const QString refusal = serverRootRefusal(rootText); !refusal.isEmpty()) {
        if (error)
            *error = refusal;
        *why = OpenResult::Refused;
        return std::nullopt;
    }
    QString problem;
    std::optional<QString> file = ServerLayout(rootText).databaseInside(&problem);
    if (!file) {
        // A link out of the root is refused like a missing file, but said.
        if (error)
            *error = problem;
        *why = OpenResult::Refused;
        return std::nullopt;
    }
    // A folder without the database (a root typed key by key on its way) leaves the views
    // on the database open now.
    if (!QFileInfo(*file).isFile()) {
        *why = OpenResult::NoDatabase;
        return std::nullopt;
    }
    return file;
}

bool GameDatabase::openChosenFile(const QString &file, const OpenSteps &steps, QString *error)
{
    if (mConnection.isOpen() && QFileInfo(file).absoluteFilePath().compare(
                                    QFileInfo(mConnection.file()).absoluteFilePath(), Qt::CaseInsensitive) == 0)
        return false;
    if (refusedBeforeReopen(*this, error))
        return false;
    return reopenOn(file, steps, error);
}

QString GameDatabase::deleteQuestion()
{
    return QStringLiteral("批量删除需整行选择，否则仅删除单行数据\r\n是否继续删除选中的数据? ");
}

QString GameDatabase::deleteCaption()
{
    return QStringLiteral(" 删除数据");
}

QString GameDatabase::rereadMonsterList()
{
    if (!mMonsterList.isOpen())
        return QString();
    QString error;
    if (mMonsterList.refresh(&error))
        emit monsterListReread();
    return error;
}

bool GameDatabase::pressNavigator(GameTable table, NavigatorButton button, const QList<int> &selectedRows,
                                  Prompter &prompter, QString *error)
{
    RowSet &rows = view(table);
    if (!rows.isOpen())
        return false;
    QString failure;
    switch (button) {
    case NavigatorButton::First:
    case NavigatorButton::Prior:
    case NavigatorButton::Next:
    case NavigatorButton::Last: {
        const bool moved = button == NavigatorButton::First  ? rows.first(&failure)
                           : button == NavigatorButton::Prior ? rows.prior(&failure)
                           : button == NavigatorButton::Next  ? rows.next(&failure)
                                                              : rows.last(&failure);
        if (moved)
            static_cast<void>(rows.post(&failure)); // a refusal is in failure, handled below
        break;
    }
    case NavigatorButton::Insert:
        // Both the move to the last row and the new row post the current edit first.
        if ((rows.last(&failure) || rows.recordCount() == 0) && rows.append(&failure))
            static_cast<void>(rows.post(&failure)); // as above
        else if (!failure.isEmpty())
            failure = QStringLiteral("当前行的修改无法保存，不能插入新行：") + failure;
        break;
    case NavigatorButton::Delete:
        if (!prompter.askYesNo(deleteQuestion(), deleteCaption(), Prompter::Icon::Question))
            return true;
        if (!rows.deleteRows(selectedRows.isEmpty() ? QList<int>{rows.currentRow()} : selectedRows, &failure)) {
            if (rows.isEditing())
                failure = QStringLiteral("当前行的修改无法保存，未删除数据：") + failure;
            break;
        }
        static_cast<void>(rows.post(&failure)); // a refusal is in failure, handled below
        break;
    case NavigatorButton::Edit:
        rows.edit();
        static_cast<void>(rows.post(&failure)); // as above
        break;
    case NavigatorButton::Post:
        static_cast<void>(rows.post(&failure)); // as above
        break;
    case NavigatorButton::Cancel:
        rows.cancel();
        return true;
    case NavigatorButton::Refresh:
        if (!rows.refresh(&failure))
            break;
        return true;
    }
    if (table == GameTable::Monster) {
        const QString reread = rereadMonsterList();
        if (failure.isEmpty())
            failure = reread;
    }
    if (error)
        *error = failure;
    return failure.isEmpty();
}

} // namespace selvin
