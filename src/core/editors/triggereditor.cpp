/*
 * Edits one item's trigger section, the "[@StdModeFunc" block its number selects, inside a shared
 * trigger text file. open() reads that section into mSection, and spinChanged() keeps the pane's
 * header in step with the spin box. modify() checks the number against the file on disk, then
 * encodes the whole new file into mPrepared with a stamp of the bytes it read. One of the save()
 * overloads then writes those bytes, but only while the file still matches the stamp. open() and
 * spinChanged() drop mPrepared, so a save must follow a successful modify().
 */
#include "editors/triggereditor.h"

#include "common/texthelpers.h"
#include "db/rowset.h"
#include "db/sqliteconnection.h"
#include "editors/triggerscript.h"
#include "platform/crossrun.h"
#include "platform/filereading.h"
#include "platform/filestaging.h"
#include "platform/filewriter.h"
#include "platform/prompter.h"
#include "platform/rootlock.h"
#include "platform/serverpath.h"
#include "platform/shell.h"
#include "platform/textfile.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace selvin {
namespace {

// Length of "[@StdModeFunc". modify() reads the number from what follows it, so "[@StdModeFunc25]"
// leaves "25]", and the closing bracket is chopped before conversion.
const qsizetype kHeaderStartLength = 13; // "[@StdModeFunc"

QString describeError(const QString &path, const QString &reason)
{
    return TextFileError{path, reason}.describe();
}

} // namespace

QString TriggerEditor::conflictText(int number)
{
    return QStringLiteral("提示：该") + TriggerHeader(number) + QStringLiteral("段已存在!");
}

QString TriggerEditor::outsideRootProblem() const
{
    // An empty root means no containment check at all. Otherwise a file RootGuard does not place
    // inside the root gets a described refusal, which open(), modify() and refuseWrite() report.
    if (mRoot.isEmpty() || RootGuard(mRoot).contains(mFile))
        return QString();
    return describeError(mFile, outsideRootReason());
}

bool TriggerEditor::open(const TriggerItem &item, QString *error)
{
    // State is reset before the editability check, so an item the editor refuses keeps no section,
    // stamp or prepared bytes from the previous opening.
    mItem = item;
    mPrepared.clear();
    mReadStamp = {};
    mSection.clear();
    if (!isTriggerEditable(item.stdMode, item.aniCount))
        return false;
    mOpening = TriggerNumber(item.aniCount, item.reserved);
    mPaneNumber = mOpening;
    const QString refused = outsideRootProblem();
    QByteArray bytes;
    QString reason;
    // A refusal or a read failure still returns true: the pane opens with the header alone, and
    // *error says why.
    if (!refused.isEmpty()) {
        if (error)
            *error = refused;
    } else if (const TextFile *file = readFile(&bytes, &reason)) {
        mSection = ReadTriggerSection(file->lines, mOpening);
    } else if (error) {
        *error = describeError(mFile, reason);
    }
    // Also covers a readable file that yields no section for the number. The header alone gives
    // the pane a first line for modify() to parse.
    if (mSection.isEmpty())
        mSection.append(TriggerHeader(mOpening));
    return true;
}

QString TriggerEditor::spinChanged(const QString &pane, int spinValue)
{
    mPrepared.clear();
    QStringList lines = TextFile::splitLines(pane);
    // Only the first line mentioning a header is rewritten, and mPaneNumber moves with it. A pane
    // without one is returned as given and mPaneNumber stays. Splitting and rejoining with '\n'
    // normalises the returned pane's line breaks.
    for (QString &line : lines) {
        if (!mentionsTriggerHeader(line))
            continue;
        mPaneNumber = TriggerNumber(spinValue, mItem.reserved);
        line = TriggerHeader(mPaneNumber);
        return lines.join(u'\n');
    }
    return pane;
}

QStringList TriggerEditor::trimmedPane(const QString &pane) const
{
    QStringList lines = TextFile::splitLines(pane);
    // Searches from the bottom for the last line isTriggerHeader accepts for mPaneNumber, then
    // deletes every blank-only line above it; lines below it stay. For example, ["", "x", "  ",
    // header] becomes ["x", header].
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (!isTriggerHeader(lines.at(i), mPaneNumber))
            continue;
        for (qsizetype above = i - 1; above >= 0; --above) {
            if (TrimBlanks(lines.at(above)).isEmpty())
                lines.removeAt(above);
        }
        break;
    }
    return lines;
}

TriggerModifyResult TriggerEditor::modify(const QString &pane, int spinValue, Prompter &prompter,
                                          const std::function<void(const QString &)> &showLabel)
{
    using Status = TriggerModifyStatus;
    // Compares the pane, with its breaks normalised to '\n', against the section as opened. A
    // match returns Unchanged before any file access.
    if (SameTextAscii(TextFile::splitLines(pane).join(u'\n'), sectionText()))
        return {Status::Unchanged, {}, {}};

    const QStringList paneLines = trimmedPane(pane);
    // The number is taken from the first line of the trimmed pane, so blank lines above the header
    // cannot hide it. Text that does not convert to an int stops with no message.
    QString number = paneLines.value(0).mid(kHeaderStartLength);
    if (number.contains(u']'))
        number.chop(1);
    bool isNumber = false;
    const int paneNumber = number.toInt(&isNumber);
    if (!isNumber)
        return {Status::Stopped, {}, {}};
    mPaneNumber = paneNumber;

    if (const QString refused = outsideRootProblem(); !refused.isEmpty())
        return {Status::Failed, {}, refused};
    QString reason;
    QByteArray bytes;
    const TextFile *file = readFile(&bytes, &reason);
    if (!file)
        return {Status::Failed, {}, describeError(mFile, reason)};

    // A number the file already uses for another section ends with Conflict, and its text goes to
    // the label; nothing is prepared.
    const int target = TriggerNumber(spinValue, mItem.reserved);
    if (TriggerNumberTaken(file->lines, target, mSection.value(0)))
        return {Status::Conflict, conflictText(target), {}};

    // The range is found by the opening number in the file as it is now. Lines inside it that the
    // opened section lacked would be dropped, so the user sees them in the label and must confirm.
    const TriggerRange range = FindTriggerRange(file->lines, mOpening);
    const QStringList unseen = UnseenTriggerLines(file->lines, range, mSection);
    QString label;
    if (!unseen.isEmpty()) {
        label = QStringLiteral("提示：该") + TriggerHeader(mOpening)
                + QStringLiteral("段还有以下行未在编辑框中显示，修改后将被删除：\n") + unseen.join(u'\n');
        if (showLabel)
            showLabel(label);
        const QString question = QStringLiteral("以下行未在编辑框中显示，修改后将从QF文本中删除：\r\n")
                                 + unseen.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n是否继续？");
        if (!prompter.askYesNo(question, QStringLiteral("提示"), Prompter::Icon::Question))
            return {Status::Declined, label, {}};
    }

    // The whole file is rebuilt with the range swapped for the trimmed pane, re-encoded in the
    // encoding it was read with, and ends with a final line break.
    const TextFile prepared(ReplaceTriggerRange(file->lines, range, paneLines), file->encoding);
    std::optional<QByteArray> newBytes = prepared.encode(FinalLineBreak::Yes, &reason);
    if (!newBytes)
        return {Status::Failed, {}, describeError(mFile, reason)};
    mPrepared = std::move(*newBytes);
    // The stamp comes from the same bytes the new file was built from, so refuseWrite() can detect
    // any later change. mWrittenNumber keeps the parsed pane number for itemRefusedMessage().
    mReadStamp = FileStamp::of(mFile, bytes);
    mPreparedAniCount = spinValue;
    mWrittenNumber = mPaneNumber;
    return {Status::Prepared, label, {}};
}

const TextFile *TriggerEditor::readFile(QByteArray *bytes, QString *error)
{
    std::optional<QByteArray> read = readRegularFile(mFile, error);
    if (!read)
        return nullptr;
    *bytes = std::move(*read);
    // Decoding is redone only when the bytes differ from the last successful read. A failed decode
    // clears mLastBytes, so the next call decodes again.
    if (!mLastDecoded || mLastBytes != *bytes) {
        mLastDecoded = TextFile::decode(*bytes, error);
        mLastBytes = mLastDecoded ? *bytes : QByteArray();
    }
    return mLastDecoded ? &*mLastDecoded : nullptr;
}

// Run under the server's lock, right before the write.
std::optional<TriggerSaveResult> TriggerEditor::refuseWrite()
{
    TriggerSaveResult result;
    // Someone may have edited the file in Notepad since "修改" read it; writing would undo that.
    if (!changedSinceRead(mFile, mReadStamp).isEmpty()) {
        // Dropping the prepared bytes means a second "保存" cannot write them; only a new modify()
        // can prepare again, against a fresh stamp.
        mPrepared.clear();
        result.status = TriggerSaveStatus::FileChanged;
        result.message = QStringLiteral("QF文本在点击“修改”之后已被改动，未保存。请重新点击“修改”。");
        return result;
    }
    // A file that now leads outside the root fails without dropping mPrepared.
    if (const QString refused = outsideRootProblem(); !refused.isEmpty()) {
        result.status = TriggerSaveStatus::Failed;
        result.error = refused;
        return result;
    }
    return std::nullopt;
}

TriggerSaveResult TriggerEditor::save(DatabaseChange item, const std::function<bool(int, QString *)> &storeItem)
{
    TriggerSaveResult result;
    if (mPrepared.isEmpty())
        return result;
    // Sets Failed and the error, then returns the result by value, so each failing step is a
    // single return.
    const auto fail = [&result](const QString &error) {
        result.status = TriggerSaveStatus::Failed;
        result.error = error;
        return result;
    };
    QString reason;
    // The writer lock first: the file is checked and replaced with no other writer between.
    CrossRun run(mRoot, QStringLiteral("触发号修改"));
    if (!run.open(&reason))
        return fail(reason);
    if (std::optional<TriggerSaveResult> refused = refuseWrite())
        return *refused;
    const QString target = staging::resolvedTarget(mFile);
    const QString temp = run.tempFor(target, &reason);
    if (temp.isEmpty())
        return fail(reason);
    // The new bytes go to the run's temp file for the target and are flushed at once. The target
    // itself stays untouched until replaceFile, after the row is stored.
    if (!staging::stageFile(temp, target, mPrepared, staging::Flush::Now, &reason))
        return fail(describeError(mFile, reason));
    // Every row takes the prepared AniCount as its new value; rows that end up unchanged are then
    // removed. With an unchanged number, the record holds only the file move.
    for (DatabaseChange::Row &row : item.rows)
        row.newValue = QString::number(mPreparedAniCount);
    // The number may stay: then only the file changes.
    item.rows.removeIf([](const DatabaseChange::Row &row) { return row.oldValue == row.newValue; });
    if (!run.record(item, {{temp, target}}, &reason))
        return fail(reason);
    // A refusing row returns before Committed is reached and before replaceFile, so the target
    // file is as it was.
    if (!storeItem(mPreparedAniCount, &reason)) {
        result.status = TriggerSaveStatus::ItemRefused;
        result.message = itemRefusedFileKeptMessage(reason);
        return result;
    }
    run.reached(CrossStep::Committed);
    // The row is already stored at this point, so a failing replace or folder flush is reported as
    // AniCount written but the file not saved. FileDone is reached only when both succeed.
    if (!staging::replaceFile(temp, target, &reason) || !staging::flushFolder(QFileInfo(target).path(), &reason)) {
        result.status = TriggerSaveStatus::Failed;
        result.error = QStringLiteral("物品的AniCount已写入，但QF文本未能保存：") + describeError(mFile, reason);
        return result;
    }
    run.reached(CrossStep::FileDone);
    mPrepared.clear();
    result.status = TriggerSaveStatus::Saved;
    result.aniCount = mPreparedAniCount;
    return result;
}

TriggerSaveResult TriggerEditor::save(const RootLock *held)
{
    TriggerSaveResult result;
    if (mPrepared.isEmpty())
        return result;
    QString reason;
    RootLock own;
    // A lock is taken here only when there is a server root and the caller holds none. Without a
    // root, the check and the write run with no lock.
    if (!mRoot.isEmpty() && !(held && held->isHeld())) {
        own = RootLock::acquire(mRoot, &reason);
        if (!own.isHeld()) {
            result.status = TriggerSaveStatus::Failed;
            result.error = reason;
            return result;
        }
    }
    if (std::optional<TriggerSaveResult> refused = refuseWrite())
        return *refused;
    if (!writeFileAtomically(mFile, mPrepared, &reason)) {
        result.status = TriggerSaveStatus::Failed;
        result.error = describeError(mFile, reason);
        return result;
    }
    mPrepared.clear();
    result.status = TriggerSaveStatus::Saved;
    result.aniCount = mPreparedAniCount;
    return result;
}

// Names the header from mWrittenNumber, set by the last modify(), so the user can set AniCount by
// hand to match the file.
QString TriggerEditor::itemRefusedMessage(const QString &reason) const
{
    return QStringLiteral("QF文本已保存，但物品的AniCount未能写入：") + reason + QStringLiteral("\r\n")
           + QStringLiteral("QF文本中该段现在是") + TriggerHeader(mWrittenNumber)
           + QStringLiteral("，请手动设置物品的AniCount。");
}

TriggerSaveResult saveWithItemRow(TriggerEditor &editor, RowSet &items, int row)
{
    const int column = items.columnIndex(QStringLiteral("AniCount"));
    DatabaseChange change;
    change.database = items.database() ? items.database()->file() : QString();
    change.table = items.tableName();
    change.column = QStringLiteral("AniCount");
    // Only a row inside the record set, with an AniCount column present, adds a DatabaseChange
    // row. For a negative row or a missing column, storeItem then refuses with the item-gone text.
    if (row >= 0 && row < items.recordCount() && column >= 0)
        change.rows.append({items.bookmarkOf(row), items.text(row, column), QString()});
    return editor.save(change, [&](int aniCount, QString *error) {
        if (row < 0 || column < 0) {
            *error = QStringLiteral("该物品已不在表格中");
            return false;
        }
        if (items.setCurrentRow(row, error) && items.setText(column, QString::number(aniCount), error)
            && items.post(error))
            return true;
        // A failed select, set or post cancels the pending edit before save() reports ItemRefused.
        items.cancel();
        return false;
    });
}

QString TriggerEditor::itemRefusedFileKeptMessage(const QString &reason)
{
    return QStringLiteral("物品的AniCount未能写入：") + reason + QStringLiteral("\r\n")
           + QStringLiteral("QF文本未作修改。");
}

void TriggerEditor::openTriggerFile(Prompter &prompter, Shell &shell) const
{
    if (QFileInfo(mFile).isFile()) {
        shell.openInTextEditor(mFile);
        return;
    }
    // A missing file or a non-file path gets a message with the path in native separators instead
    // of an editor.
    prompter.message(QDir::toNativeSeparators(mFile) + QStringLiteral("\r\n") + QStringLiteral("文件不存在，打开失败！"),
                     QStringLiteral("打开错误"), Prompter::Icon::Information);
}

} // namespace selvin
