#include "tables/keywordreplace.h"

#include "common/casefolding.h"
#include "common/serverlayout.h"
#include "common/texthelpers.h"
#include "db/rowset.h"
#include "db/sqliteconnection.h"
#include "db/undohistory.h"
#include "droprates/droprename.h"
#include "platform/crossrun.h"
#include "platform/filestaging.h"
#include "platform/prompter.h"
#include "platform/setup.h"
#include "tables/bulkrun.h"

#include <QFileInfo>

#include <algorithm>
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

// Finds the rows to rename, inside the run's transaction.
void findRenames(BulkWriter &writer, const KeywordMatcher &matcher, int nameColumn, QList<Rename> &renames)
{
    const RowSet &view = writer.view;
    const int rows = view.recordCount();
    writer.progress.start(rows);
    for (int row = 0; row < rows; ++row, writer.progress.add()) {
        const QString name = view.text(row, nameColumn);
        if (std::optional<QString> renamed = matcher.apply(name))
            renames.append({row, view.bookmarkOf(row), name, std::move(*renamed)});
    }
}

// Writes the new names inside the run's transaction; the refusal when the database refused one.
QString writeNames(BulkWriter &writer, int nameColumn, const QList<Rename> &renames)
{
    const RowSet &view = writer.view;
    const std::unique_ptr<SqliteStatement> update = writer.connection.prepare(
        QStringLiteral("UPDATE %1 SET %2=? WHERE _rowid_=?")
            .arg(quoteIdentifier(view.tableName()), quoteIdentifier(view.columns().at(nameColumn).name)));
    if (!update)
        return stoppedRunMessage(writer.connection, describeRow(view, renames.first().row));
    writer.progress.start(int(renames.size()));
    for (const Rename &rename : std::as_const(renames)) {
        update->reset();
        update->bindText(1, rename.newName);
        update->bindInt64(2, rename.rowid);
        update->step();
        if (update->failed())
            return stoppedRunMessage(writer.connection, describeRow(view, rename.row));
        writer.progress.add();
    }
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

    // After the commit: the lines of the files that stayed. The renames made go into moved,
    // for the history step to take them back.
    QStringList move(UndoFiles &moved)
    {
        if (mPlan.moves.isEmpty())
            return makeDropFileMoves(std::move(mPlan));
        mRun->reached(CrossStep::Committed);
        const QList<DropFileMove> planned = mPlan.moves;
        const QStringList stayed = makeDropFileMoves(std::move(mPlan), [&](qsizetype i) {
            const DropFileMove &made = planned.at(i);
            const bool caseOnly = QFileInfo(made.to).fileName().compare(QFileInfo(made.from).fileName(), Qt::CaseInsensitive) == 0;
            if (QFileInfo::exists(made.to) && (caseOnly || !QFileInfo::exists(made.from)))
                moved.moves.append({made.from, made.to});
            mRun->reached(CrossStep::FileDone, i);
        });
        moved.root = mRoot;
        moved.label = QStringLiteral("撤销关键字替换");
        moved.change = mChange;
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
    const RowSet &view = work.view;
    const int nameColumn = view.columnIndex(QStringLiteral("Name"));
    if (nameColumn < 0) {
        result.failure = QStringLiteral("表 %1 中没有 Name 列，无法替换。").arg(view.tableName());
        work.prompter.message(result.failure, QString(), Prompter::Icon::Warning);
        return result;
    }
    QList<Rename> renames;
    std::optional<DropFilesOfRenames> dropFiles;
    const KeywordMatcher matcher(pairs);
    // The pending edit is a step of its own; the run's rows and the drop files it renames
    // are one. A refused edit is told by the run.
    static_cast<void>(work.view.post());
    UndoStep step(work.connection, QString());
    BulkRunSteps steps{BackupReason::Keyword};
    steps.undoVerb = QStringLiteral("关键字替换");
    const TableRunResult run = runBulk(work, steps, [&](BulkWriter &writer) -> QString {
        findRenames(writer, matcher, nameColumn, renames);
        if (renames.isEmpty())
            return {};
        if (moveFiles) {
            // The drop files are listed and the server's writer lock taken under the database's lock.
            dropFiles.emplace(work, view.columns().at(nameColumn).name, renames);
            if (!dropFiles->refusal().isEmpty())
                return dropFiles->refusal();
        }
        if (QString refused = writeNames(writer, nameColumn, renames); !refused.isEmpty())
            return refused;
        return dropFiles ? dropFiles->record() : QString();
    });
    if (!run.done) {
        result.failure = run.failure;
        return result;
    }
    result.done = true;
    if (dropFiles) {
        UndoFiles moved;
        result.unmovedDropFiles = dropFiles->move(moved);
        step.setFiles(std::move(moved));
    }
    step.setName(undoStepName(steps.undoVerb, view.tableName(), step.rowCount()));
    step.keep();
    work.prompter.message(QStringLiteral("替换完成！"));
    if (!result.unmovedDropFiles.isEmpty())
        work.prompter.message(unmovedDropFilesMessage(result.unmovedDropFiles), QString(), Prompter::Icon::Warning);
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
