#include "db/gamedatabase.h"

#include "common/serverlayout.h"
#include "platform/prompter.h"
#include "platform/settingsstore.h"
#include "platform/setup.h"

#include <QFileInfo>

namespace selvin {

GameDatabase::GameDatabase(QObject *parent) : QObject(parent) {}

RowSet &GameDatabase::view(GameTable table)
{
    return perTable(table, mItems, mMonsters, mSkills);
}

QString PostPendingEdit(RowSet &view)
{
    QString error;
    if (view.isEditing() && !view.post(&error))
        return error;
    return QString();
}

bool GameDatabase::openViews(QString *error)
{
    return mItems.openTable(mConnection, QStringLiteral("item"), error)
           && mMonsters.openTable(mConnection, QStringLiteral("monster"), error)
           && mMonsterList.openCopyOf(mMonsters) // the same select, read once
           && mSkills.openTable(mConnection, QStringLiteral("skill"), error);
}

void GameDatabase::closeViews()
{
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
    if (rootText.isEmpty())
        return OpenResult::EmptyRoot;
    setup.Mode = 1;
    closeViews();
    const QString file = ServerLayout(rootText).database();
    if (!QFileInfo(file).isFile())
        return OpenResult::NoDatabase;
    SavePath(store, setup, rootText);
    return reopenOn(file, steps, error) ? OpenResult::Opened : OpenResult::Failed;
}

bool GameDatabase::openChosenFile(const QString &file, const OpenSteps &steps, QString *error)
{
    if (mConnection.isOpen() && QFileInfo(file).absoluteFilePath().compare(
                                    QFileInfo(mConnection.file()).absoluteFilePath(), Qt::CaseInsensitive) == 0)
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
            failure = PostPendingEdit(rows);
        break;
    }
    case NavigatorButton::Insert:
        if (rows.last(&failure) || rows.recordCount() == 0) {
            if (rows.append())
                failure = PostPendingEdit(rows);
        }
        break;
    case NavigatorButton::Delete:
        if (!prompter.askYesNo(deleteQuestion(), deleteCaption(), Prompter::Icon::Question))
            return true;
        if (!rows.deleteRows(selectedRows.isEmpty() ? QList<int>{rows.currentRow()} : selectedRows, &failure))
            break;
        failure = PostPendingEdit(rows);
        break;
    case NavigatorButton::Edit:
        rows.edit();
        failure = PostPendingEdit(rows);
        break;
    case NavigatorButton::Post:
        failure = PostPendingEdit(rows);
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
