#include "tables/keywordreplace.h"

#include "common/backup.h"
#include "common/casefolding.h"
#include "common/texthelpers.h"
#include "db/rowset.h"
#include "db/sqliteconnection.h"
#include "db/transaction.h"
#include "droprates/droprename.h"
#include "common/serverlayout.h"
#include "platform/crossrun.h"
#include "platform/filestaging.h"
#include "platform/prompter.h"
#include "platform/setup.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace selvin {
namespace {

// The pairs with their keywords folded once, for a run over many names.
class KeywordMatcher {
public:
    explicit KeywordMatcher(const QList<KeywordPair> &pairs) : mPairs(pairs)
    {
        mFolded.reserve(pairs.size());
        for (const KeywordPair &pair : pairs)
            mFolded.append(fullCaseFolded(pair.keyword));
    }

    std::optional<QString> apply(const QString &name) const
    {
        // Names without cased letters (most game names are Chinese) are searched as they are.
        QString foldedCopy;
        QStringView folded = name;
        if (!isCaseFoldInvariant(name)) {
            foldedCopy = fullCaseFolded(name);
            folded = foldedCopy;
        }
        for (qsizetype i = 0; i < mPairs.size(); ++i) {
            if (folded.contains(mFolded.at(i)))
                return QString(name).replace(mPairs.at(i).keyword, mPairs.at(i).replacement, Qt::CaseSensitive);
        }
        return std::nullopt;
    }

private:
    const QList<KeywordPair> &mPairs;
    QStringList mFolded;
};

struct Rename {
    int row;
    RowSet::Bookmark rowid;
    QString oldName;
    QString newName;
};

void report(const ProgressFn &progress, qsizetype done, qsizetype total)
{
    if (progress)
        progress(int(done), int(total));
}

constexpr qsizetype kProgressStep = 4096;

// Writes the new names in one transaction; the message when the database refused.
// beforeCommit runs with every name written and the lock still held; a message from it
// rolls the run back.
QString writeNames(TableWork &work, int nameColumn, const QList<Rename> &renames,
                   const std::function<QString()> &beforeCommit = {})
{
    const auto cannotWrite = [](const QString &reason) {
        return QStringLiteral("无法写入数据库：%1\n没有修改任何数据。").arg(reason);
    };
    RowSet &view = work.view;
    Transaction transaction(work.connection, work.view);
    if (!transaction.begun())
        return cannotWrite(transaction.error());
    const std::unique_ptr<SqliteStatement> update = work.connection.prepare(
        QStringLiteral("UPDATE %1 SET %2=? WHERE _rowid_=?")
            .arg(quoteIdentifier(view.tableName()), quoteIdentifier(view.columns().at(nameColumn).name)));
    if (!update)
        return cannotWrite(work.connection.lastError());
    for (qsizetype i = 0; i < renames.size(); ++i) {
        const Rename &rename = renames.at(i);
        update->reset();
        update->bindText(1, rename.newName);
        update->bindInt64(2, rename.rowid);
        update->step();
        if (update->failed())
            return stoppedRunMessage(work.connection, describeRow(view, rename.row));
        if (i % kProgressStep == 0)
            report(work.progress, i, renames.size());
    }
    if (beforeCommit) {
        if (const QString refused = beforeCommit(); !refused.isEmpty())
            return refused;
    }
    QString reason;
    if (!transaction.commit(&reason))
        return QStringLiteral("数据库未能保存本次修改：%1\n本次操作的所有修改均已撤销。").arg(reason);
    report(work.progress, renames.size(), renames.size());
    return {};
}

// The drop files of renamed monsters follow their names as one run with the commit: the moves
// are planned and recorded before it and made after it, so the next start can finish them
// after a kill, or drop them when the names never reached the database.
class DropFilesOfRenames {
public:
    DropFilesOfRenames(TableWork &work, const QString &nameColumn, const QList<Rename> &renames)
        : mRoot(work.setup.Path), mRun(std::make_unique<CrossRun>(mRoot, QStringLiteral("关键字替换")))
    {
        // No other writer of the server's files from the listing on.
        if (!mRun->open(&mRefusal))
            return;
        QList<MonsterRename> monsters;
        mChange.database = work.connection.file();
        mChange.table = work.view.tableName();
        mChange.column = nameColumn;
        for (const Rename &rename : renames) {
            if (rename.newName == rename.oldName)
                continue;
            monsters.append({rename.oldName, rename.newName});
            mChange.rows.append({rename.rowid, rename.oldName, rename.newName});
        }
        mPlan = planDropFileMoves(mRoot, monsters);
    }

    // Why the run cannot start (another writer holds the server); nothing is changed then.
    const QString &refusal() const { return mRefusal; }

    // Before the commit; the refusal when the run cannot be recorded.
    QString record()
    {
        if (mPlan.moves.isEmpty())
            return {};
        QList<FileStep> steps;
        steps.reserve(mPlan.moves.size());
        for (const DropFileMove &move : std::as_const(mPlan.moves))
            steps.append({move.from, move.to});
        QString reason;
        if (mRun->record(mChange, steps, &reason))
            return {};
        return reason;
    }

    // After the commit: the lines of the files that stayed.
    QStringList move()
    {
        if (mPlan.moves.isEmpty())
            return makeDropFileMoves(std::move(mPlan));
        mRun->reached(CrossStep::Committed);
        const QStringList stayed =
            makeDropFileMoves(std::move(mPlan), [this](qsizetype i) { mRun->reached(CrossStep::FileDone, i); });
        QString ignored; // the moves are made; only their durability across a power cut is at stake
        staging::flushFolder(ServerLayout(mRoot).monItemsFolder(), &ignored);
        mRun.reset();
        return stayed;
    }

private:
    QString mRoot;
    QString mRefusal;
    DatabaseChange mChange;
    DropMovePlan mPlan;
    std::unique_ptr<CrossRun> mRun;
};

// RepItem and RepMon: the monster table differs only in having no category filter and in
// its drop files.
KeywordRunResult replaceNames(TableWork &work, const QList<KeywordPair> &pairs, bool moveFiles)
{
    KeywordRunResult result;
    RowSet &view = work.view;
    if (!settlePendingEdit(view, work.prompter, &result.failure))
        return result;
    const int nameColumn = view.columnIndex(QStringLiteral("Name"));
    if (nameColumn < 0) {
        result.failure = QStringLiteral("表 %1 中没有 Name 列，无法替换。").arg(view.tableName());
        work.prompter.message(result.failure, QString(), Prompter::Icon::Warning);
        return result;
    }
    result.failure = BackupDatabase(BackupReason::Keyword, work.setup.Path, work.clock);
    if (!result.failure.isEmpty()) {
        work.prompter.message(result.failure, QString(), Prompter::Icon::Warning);
        return result;
    }

    QList<Rename> renames;
    QString reread;
    std::optional<DropFilesOfRenames> dropFiles;
    {
        ViewWorkScope scope(view, work.table == GameTable::Item ? work.setup.FieldSeach : QString());
        const KeywordMatcher matcher(pairs);
        const int rows = view.recordCount();
        for (int row = 0; row < rows; ++row) {
            const QString name = view.text(row, nameColumn);
            if (std::optional<QString> renamed = matcher.apply(name))
                renames.append({row, view.bookmarkOf(row), name, std::move(*renamed)});
            if (row % kProgressStep == 0)
                report(work.progress, row, rows);
        }
        report(work.progress, rows, rows);
        if (!renames.isEmpty()) {
            if (moveFiles)
                dropFiles.emplace(work, view.columns().at(nameColumn).name, renames);
            result.failure = dropFiles ? dropFiles->refusal() : QString();
            if (result.failure.isEmpty())
                result.failure = writeNames(work, nameColumn, renames,
                                            dropFiles ? [&] { return dropFiles->record(); } : std::function<QString()>());
        }
        reread = scope.finish();
    }
    if (!result.failure.isEmpty()) {
        work.prompter.message(result.failure, QString(), Prompter::Icon::Warning);
        return result;
    }
    result.done = true;
    if (dropFiles)
        result.unmovedDropFiles = dropFiles->move();
    work.prompter.message(QStringLiteral("替换完成！"));
    if (!result.unmovedDropFiles.isEmpty())
        work.prompter.message(unmovedDropFilesMessage(result.unmovedDropFiles), QString(), Prompter::Icon::Warning);
    // The names are in the file; only the grid could not follow.
    if (!reread.isEmpty())
        work.prompter.message(QStringLiteral("表格未能重新读取：") + reread, QString(), Prompter::Icon::Warning);
    return result;
}

} // namespace

QStringList withoutBlankLines(const QStringList &lines)
{
    QStringList kept;
    for (const QString &line : lines) {
        if (!TrimBlanks(line).isEmpty())
            kept.append(line);
    }
    return kept;
}

QString keywordListsRefusal(const QStringList &keywords, const QStringList &replacements)
{
    if (keywords.isEmpty() || replacements.isEmpty())
        return QStringLiteral("替换的数据为空！");
    if (keywords.size() != replacements.size())
        return QStringLiteral("替换的数据数量不相等！");
    return {};
}

QList<KeywordPair> keywordPairs(const QStringList &keywords, const QStringList &replacements)
{
    QList<KeywordPair> pairs;
    const qsizetype count = std::min(keywords.size(), replacements.size());
    pairs.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        pairs.append({keywords.at(i), replacements.at(i)});
    return pairs;
}

std::optional<QString> replaceKeyword(const QString &name, const QList<KeywordPair> &pairs)
{
    return KeywordMatcher(pairs).apply(name);
}

KeywordRunResult RepItem(TableWork &work, const QList<KeywordPair> &pairs)
{
    return replaceNames(work, pairs, false);
}

KeywordRunResult RepMon(TableWork &work, const QList<KeywordPair> &pairs, bool moveDropFiles)
{
    return replaceNames(work, pairs, moveDropFiles);
}

KeywordRunResult RunKeywordReplace(TableWork &work, QStringList &keywords, QStringList &replacements,
                                   bool moveDropFiles)
{
    if (work.table == GameTable::Skill)
        return {};
    keywords = withoutBlankLines(keywords);
    replacements = withoutBlankLines(replacements);
    KeywordRunResult result;
    result.failure = keywordListsRefusal(keywords, replacements);
    if (!result.failure.isEmpty()) {
        work.prompter.message(result.failure);
        return result;
    }
    const QList<KeywordPair> pairs = keywordPairs(keywords, replacements);
    return work.table == GameTable::Item ? RepItem(work, pairs) : RepMon(work, pairs, moveDropFiles);
}

} // namespace selvin
