#include "db/gamedatabase.h"

#include "common/serverlayout.h"
#include "platform/prompter.h"
#include "platform/serverpath.h"
#include "platform/settingsstore.h"
#include "platform/setup.h"

#include <QFileInfo>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace selvin {

GameDatabase::GameDatabase(QObject *parent) : QObject(parent)
{
    mHistory.attach(mConnection);
    mHistory.setSettle([this] { return postPendingEdits(); });
    // The views of the tables an undo wrote show the file again, as after any bulk command.
    mHistory.setReread([this](const QStringList &tables) {
        QStringList reasons;
        for (RowSet *rows : {&mItems, &mMonsters, &mSkills}) {
            QString reason;
            if (rows->isOpen() && tables.contains(rows->tableName(), Qt::CaseInsensitive) && !rows->refresh(&reason))
                reasons << reason;
        }
        if (tables.contains(mMonsterList.tableName(), Qt::CaseInsensitive)) {
            if (const QString reason = rereadMonsterList(); !reason.isEmpty())
                reasons << reason;
        }
        return reasons.join(u'\n');
    });
}

RowSet &GameDatabase::view(GameTable table)
{
    return perTable(table, mItems, mMonsters, mSkills);
}

bool GameDatabase::openViews(QString *error)
{
    return mItems.openTable(mConnection, QStringLiteral("item"), error)
           && mMonsters.openTable(mConnection, QStringLiteral("monster"), error)
           && mMonsterList.openCopyOf(mMonsters) // the same select, read once
           && mSkills.openTable(mConnection, QStringLiteral("skill"), error);
}

QString GameDatabase::postPendingEdits()
{
    QStringList reasons;
    for (RowSet *rows : {&mItems, &mMonsters, &mSkills}) {
        QString reason;
        if (!rows->post(&reason))
            reasons << reason;
    }
    return reasons.join(QStringLiteral("\r\n"));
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
    mHistory.clear();
    mItems.close();
    mMonsters.close();
    mMonsterList.close();
    mSkills.close();
}

bool GameDatabase::reopenOn(const QString &file, const OpenSteps &steps, QString *error)
{
    mConnection.close();
    if (!mConnection.open(file) || !openViews(error)) {
        if (error && error->isEmpty())
            *error = mConnection.lastError();
        return false;
    }
    mConnection.releaseMemory(); // the views hold every row; the page cache is not needed now
#if defined(__GLIBC__)
    malloc_trim(0); // and what the read used on the way goes back to the system
#endif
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
    closeViews();
    if (const QString refusal = serverRootRefusal(rootText); !refusal.isEmpty()) {
        if (error)
            *error = refusal;
        return OpenResult::Refused;
    }
    QString problem;
    const std::optional<QString> file = ServerLayout(rootText).databaseInside(&problem);
    if (!file) {
        // A link out of the root is refused like a missing file, but said.
        if (error)
            *error = problem;
        return OpenResult::Refused;
    }
    if (!QFileInfo(*file).isFile())
        return OpenResult::NoDatabase;
    SavePath(store, setup, rootText);
    return reopenOn(*file, steps, error) ? OpenResult::Opened : OpenResult::Failed;
}

bool GameDatabase::openChosenFile(const QString &file, const OpenSteps &steps, QString *error)
{
    if (mConnection.isOpen() && QFileInfo(file).absoluteFilePath().compare(
                                    QFileInfo(mConnection.file()).absoluteFilePath(), Qt::CaseInsensitive) == 0)
        return false;
    if (refusedBeforeReopen(*this, error))
        return false;
    closeViews();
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
