#include "tables/keywordreplace.h"

#include "common/casefolding.h"
#include "common/texthelpers.h"
#include "db/rowset.h"
#include "db/sqliteconnection.h"
#include "droprates/droprename.h"
#include "platform/prompter.h"
#include "platform/setup.h"
#include "tables/bulkrun.h"

#include <algorithm>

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

// Finds the rows to rename and writes their new names, inside the run's transaction; the
// refusal when the database refused one.
QString writeNames(BulkWriter &writer, const KeywordMatcher &matcher, int nameColumn, QList<Rename> &renames)
{
    const RowSet &view = writer.view;
    const int rows = view.recordCount();
    writer.progress.start(rows);
    for (int row = 0; row < rows; ++row, writer.progress.add()) {
        const QString name = view.text(row, nameColumn);
        if (std::optional<QString> renamed = matcher.apply(name))
            renames.append({row, view.bookmarkOf(row), name, std::move(*renamed)});
    }
    if (renames.isEmpty())
        return {};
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
    const KeywordMatcher matcher(pairs);
    const TableRunResult run = runBulk(work, {BackupReason::Keyword}, [&](BulkWriter &writer) {
        return writeNames(writer, matcher, nameColumn, renames);
    });
    if (!run.done) {
        result.failure = run.failure;
        return result;
    }
    result.done = true;

    if (moveFiles) {
        QList<MonsterRename> monsters;
        for (const Rename &rename : std::as_const(renames)) {
            if (rename.newName != rename.oldName)
                monsters.append({rename.oldName, rename.newName});
        }
        result.unmovedDropFiles = moveDropFiles(work.setup.Path, monsters);
    }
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
