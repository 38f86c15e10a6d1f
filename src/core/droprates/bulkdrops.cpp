#include "droprates/bulkdrops.h"

#include "common/databasebackup.h"
#include "platform/filelist.h"
#include "common/reportfile.h"
#include "common/serverlayout.h"
#include "common/texthelpers.h"
#include "droprates/dropexempt.h"
#include "droprates/dropfile.h"
#include "platform/clock.h"
#include "platform/filereading.h"
#include "platform/prompter.h"
#include "platform/rootlock.h"
#include "platform/runjournal.h"
#include "platform/serverpath.h"
#include "platform/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>

namespace selvin {
namespace {

void report(const ProgressFn &progress, int done, int total)
{
    if (progress)
        progress(done, total);
}

// The MonItems folder, made when missing, but only inside a root that exists: an empty or
// mistyped root must not grow a server tree somewhere else, nor a link on the way one
// outside the root.
void ensureMonItemsFolder(const QString &serverRoot)
{
    if (serverRoot.isEmpty() || !QFileInfo(serverRoot).isDir())
        return;
    const QString folder = ServerLayout(serverRoot).monItemsFolder();
    if (RootGuard(serverRoot).contains(folder))
        QDir().mkpath(folder);
}

// The system's reason after the fixed text of a failure line.
QString withReason(const QString &line, const QString &reason)
{
    return reason.isEmpty() ? line : line + QStringLiteral("  原因：") + reason;
}

// Paths compared as the Windows servers see them: ASCII letters in any case, "/" and "\" alike.
QString comparablePath(const QString &path)
{
    return upperAscii(QDir::cleanPath(QDir::fromNativeSeparators(path)));
}

// The lines of a file for finding its include lines only. A file that does not decode
// cleanly is still read as well as it can be, so that what it includes stays protected;
// one with NUL bytes may be UTF-16 without its mark, so it is read that way too.
// nullopt (with the reason) when it cannot be read at all.
std::optional<QStringList> linesForIncludes(const QString &path, QString *error)
{
    const std::optional<QByteArray> bytes = readRegularFile(path, error);
    if (!bytes)
        return std::nullopt;
    QStringList lines = TextFile::decodeLossy(*bytes).lines;
    if (bytes->contains('\0')) {
        for (const QStringConverter::Encoding utf16 : {QStringConverter::Utf16LE, QStringConverter::Utf16BE})
            lines += TextFile::splitLines(QStringDecoder(utf16).decode(*bytes));
    }
    return lines;
}

// Every file reached by include lines from the given files, followed as deep as they go:
// a file that a kept file includes belongs to that monster's drops, and so does whatever it
// includes in turn. Files that could not be read go to unreadable with their reason.
QSet<QString> includedFiles(const QString &serverRoot, const QStringList &startPaths, QStringList &unreadable)
{
    QSet<QString> seen;
    QStringList pending = startPaths;
    const RootGuard guard(serverRoot);
    while (!pending.isEmpty()) {
        const QString path = pending.takeLast();
        QString reason = outsideRootReason();
        // Included paths were checked when resolved; a kept file may itself be a link out.
        const std::optional<QStringList> lines = !QFileInfo(path).isSymLink() || guard.contains(path)
            ? linesForIncludes(path, &reason)
            : std::nullopt;
        if (!lines) {
            unreadable.append(QDir::toNativeSeparators(path) + QStringLiteral("  ") + reason);
            continue;
        }
        for (const QString &line : *lines) {
            if (viewerLineKind(line) != DropLineKind::Include)
                continue;
            const std::optional<QString> target = includedFilePath(serverRoot, includeReference(line));
            if (!target)
                continue;
            const QString key = comparablePath(*target);
            if (seen.contains(key))
                continue;
            seen.insert(key);
            // A link inside the root protects the file it names as well.
            seen.insert(comparablePath(finalTarget(*target)));
            if (QFileInfo(*target).isFile())
                pending.append(*target);
        }
    }
    return seen;
}

// A list of files for a message: the heading with the count, then the first entries,
// enough to find them without a message taller than the screen.
QString fileListMessage(const QString &heading, const QStringList &paths)
{
    constexpr qsizetype kListed = 20;
    QString text = QStringLiteral("以下") + QString::number(paths.size()) + heading;
    for (qsizetype i = 0; i < std::min(paths.size(), kListed); ++i)
        text += QStringLiteral("\r\n") + paths.at(i);
    if (paths.size() > kListed)
        text += QStringLiteral("\r\n…");
    return text;
}

QString modeWord(BulkAddMode mode)
{
    switch (mode) {
    case BulkAddMode::Append: return QStringLiteral("追加");
    case BulkAddMode::Overwrite: return QStringLiteral("覆盖");
    case BulkAddMode::New: break;
    }
    return QStringLiteral("新增");
}

// Appends the content block to a file in that file's own encoding: to what the run has
// already staged for it (a name listed twice appends twice), else to the file on disk. A file
// that does not read back losslessly, or cannot take the new lines, stays as it is.
bool appendToFile(FileBatch &batch, const QString &path, bool staged, const QStringList &block, QString *error)
{
    std::optional<TextFile> file;
    if (staged) {
        if (const std::optional<QByteArray> bytes = batch.pending(path, error))
            file = TextFile::decode(*bytes, error);
    } else {
        TextFileError fileError;
        file = TextFile::load(path, &fileError);
        *error = fileError.reason;
    }
    if (!file)
        return false;
    file->lines += block;
    TextFileError fileError;
    if (file->save(batch, path, FinalLineBreak::Yes, &fileError))
        return true;
    *error = fileError.reason;
    return false;
}

// The files a bulk add has staged, each with the name lines that counted it: a file the
// batch loses (a later write of it failed, or its replacement did) is a failure of every one
// of them. Files are told apart by their final target, as the batch does, so that a name
// and a link to its file inside the root count as one file.
class StagedDrops {
public:
    struct Writer {
        int line;
        QString path;
    };

    void counted(const QString &path, int line) { mWriters[keyOf(path)].append({line, path}); }
    QList<Writer> lost(const QString &path) { return mWriters.take(keyOf(path)); }

private:
    QString keyOf(const QString &path)
    {
        auto known = mKeys.constFind(path);
        if (known == mKeys.cend()) {
            const QString target = finalTarget(path);
            known = mKeys.insert(path, target.isEmpty() ? path : target);
        }
        return *known;
    }

    QHash<QString, QString> mKeys; // path as staged -> its final target
    QHash<QString, QList<Writer>> mWriters;
};

// Only a regular file is replaced by a drop file; a FIFO or device of that name stays.
bool isSpecialFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isFile();
}

// The report of a run, or its lines handed back when it cannot be written.
void reportFailures(BulkResult &result, const QString &folder, const QString &fileName, const QStringList &failures,
                    FinalLineBreak finalBreak, Prompter &prompter, Shell &shell)
{
    result.failures = int(failures.size());
    if (failures.isEmpty())
        return;
    result.reportPath = writeReport(folder, fileName, failures, finalBreak, prompter, shell, &result.reportError);
    if (result.reportPath.isEmpty())
        result.unwrittenReport = failures;
}

} // namespace

QStringList contentLines(const QString &text)
{
    return TextFile::splitLines(text);
}

BulkResult CreateEmptyDropFiles(const QStringList &monsterNames, const QString &serverRoot,
                                const QString &reportFolder, Prompter &prompter, Shell &shell,
                                const ProgressFn &progress)
{
    BulkResult result;
    QString busy;
    const RootLock lock = RootLock::acquire(serverRoot, &busy);
    if (!lock.isHeld()) {
        prompter.message(busy, QString(), Prompter::Icon::Warning);
        return result;
    }
    result.ran = true;
    result.total = int(monsterNames.size());
    ensureMonItemsFolder(serverRoot);

    QStringList failures;
    DropFileFinder locator(serverRoot);
    int index = 0;
    for (const QString &name : monsterNames) {
        ++index;
        if (!TrimBlanks(name).isEmpty() && !isDropExempt(name)) {
            QString reason;
            const std::optional<QString> path = locator.path(name, &reason);
            QFile created(path.value_or(QString()));
            if (path && QFileInfo::exists(*path)) {
                // an existing file is left as it is
            } else if (path && created.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                // A new empty file replaces nothing, so it needs no temporary copy.
                created.close();
                locator.noteCreated(*path);
                ++result.done;
            } else {
                if (path)
                    reason = created.errorString();
                failures.append(withReason(QStringLiteral("怪物名字：") + name
                                               + QStringLiteral("  创建失败！名字为空或该包含无法创建字符"),
                                           reason));
            }
        }
        report(progress, index, result.total);
    }

    prompter.message(QStringLiteral("创建完成！本次共生成") + QString::number(result.done)
                     + QStringLiteral("个空爆率文件"));
    reportFailures(result, reportFolder, QStringLiteral("创建错误.txt"), failures, FinalLineBreak::Yes, prompter, shell);
    return result;
}

BulkResult DeleteOrphanDropFiles(const std::optional<QStringList> &allMonsterNames, const QString &serverRoot,
                                 const Clock &clock, Prompter &prompter, const ProgressFn &progress)
{
    BulkResult result;
    if (!allMonsterNames) {
        // Without the monster table every file would look like an orphan.
        prompter.message(QStringLiteral("数据库未打开，未删除任何爆率文件"));
        return result;
    }
    QString busy;
    const RootLock lock = RootLock::acquire(serverRoot, &busy);
    if (!lock.isHeld()) {
        prompter.message(busy, QString(), Prompter::Icon::Warning);
        return result;
    }
    result.ran = true;

    const QString folder = ServerLayout(serverRoot).monItemsFolder();
    if (QFileInfo::exists(folder) && !RootGuard(serverRoot).contains(folder)) {
        prompter.message(QDir::toNativeSeparators(folder) + QStringLiteral("：") + outsideRootReason(), QString(),
                         Prompter::Icon::Warning);
        return result;
    }
    QStringList files;
    if (QFileInfo(folder).isDir())
        ListFileNames(files, folder, QStringLiteral("*.txt"), ListThisFolder);
    result.total = int(files.size());

    QSet<QString> monsterFiles;
    for (const QString &name : *allMonsterNames)
        monsterFiles.insert(upperAscii(DropFileName(name)));

    QStringList kept;
    QStringList candidates;
    for (const QString &file : files)
        (monsterFiles.contains(upperAscii(file)) ? kept : candidates).append(file);
    QStringList keptPaths;
    for (const QString &file : kept)
        keptPaths.append(QDir(folder).filePath(file));
    QStringList unreadable;
    const QSet<QString> included = includedFiles(serverRoot, keptPaths, unreadable);

    // The removed files are kept aside, not destroyed: a table opened on the wrong server
    // would otherwise wipe every drop file of the right one. The folder is made for the
    // first file that moves and goes again if none could.
    QString backFolderReason;
    const std::optional<QString> backFolder = resolveInside(
        serverRoot,
        splitServerPath(ServerLayout::MonItemsBackFolder) << QStringLiteral("删除_") + backupTimeText(clock.now()),
        &backFolderReason);
    bool folderTried = false;
    QStringList madeFolders; // made by this run, innermost first
    QStringList stayed;
    int index = int(kept.size());
    report(progress, index, result.total);
    for (const QString &file : candidates) {
        ++index;
        const QString path = QDir(folder).filePath(file);
        if (!included.contains(comparablePath(path))) {
            if (backFolder && !folderTried) {
                folderTried = true;
                for (QString made = *backFolder; !QFileInfo::exists(made); made = QFileInfo(made).path())
                    madeFolders.append(made);
                if (!QDir().mkpath(*backFolder))
                    backFolderReason = QStringLiteral("无法创建备份目录 ") + QDir::toNativeSeparators(*backFolder)
                        + QStringLiteral("：") + qt_error_string(errno);
            }
            QString reason = backFolderReason;
            bool moved = false;
            if (backFolder && QFileInfo(*backFolder).isDir()) {
                QFile moving(path);
                moved = moving.rename(QDir(*backFolder).filePath(file));
                if (!moved)
                    reason = moving.errorString();
            }
            if (moved) {
                ++result.done;
            } else {
                ++result.failures;
                stayed.append(QDir::toNativeSeparators(path) + QStringLiteral("  ") + reason);
            }
        }
        report(progress, index, result.total);
    }
    if (result.done == 0) {
        for (const QString &made : std::as_const(madeFolders))
            QDir().rmdir(made);
    }

    QString done = QStringLiteral("删除完成！共计删除") + QString::number(result.done)
        + QStringLiteral("个无怪爆率文件！！");
    if (result.done > 0)
        done += QStringLiteral("\r\n已移至：") + QDir::toNativeSeparators(*backFolder);
    prompter.message(done);
    // The count above leaves out what could not be moved; those files must not go unnoticed.
    if (!stayed.isEmpty())
        prompter.message(fileListMessage(QStringLiteral("个文件无法移入备份目录，已保留原处："), stayed), QString(),
                         Prompter::Icon::Warning);
    if (!unreadable.isEmpty())
        prompter.message(fileListMessage(QStringLiteral("个爆率文件无法读取，其包含的文件可能未受保护："), unreadable),
                         QString(), Prompter::Icon::Warning);
    return result;
}

BulkResult BulkAddDrops(const QString &nameList, const QString &content, BulkAddMode mode,
                        const QString &serverRoot, const QString &reportFolder, Prompter &prompter, Shell &shell,
                        const ProgressFn &progress, const FileBatch::CommitProgress &replacing)
{
    BulkResult result;
    if (TrimBlanks(nameList).isEmpty()) {
        prompter.message(QStringLiteral("怪物名字为空"));
        return result;
    }
    const QString word = modeWord(mode);
    if (!prompter.askOkCancel(QStringLiteral("当前即将执行！") + word + QStringLiteral("操作，是否继续执行?"),
                              QStringLiteral("提示"), Prompter::Icon::Question))
        return result;
    // Nothing is replaced before every file is staged: a run stopped half-way must not
    // leave some files appended, which a second run would append to again.
    FileBatch batch(runFolderOf(serverRoot)); // all files or none, also across a crash
    if (QString why; !batch.begin(&why)) {
        prompter.message(why, QString(), Prompter::Icon::Warning);
        return result;
    }
    result.ran = true;

    const QStringList names = contentLines(nameList);
    const QStringList block = contentLines(content);
    result.total = int(names.size());
    ensureMonItemsFolder(serverRoot);
    const QString monItems = ServerLayout(serverRoot).monItemsFolder();

    QList<std::pair<int, QString>> failures; // name line -> its report line
    auto fail = [&](int line, const std::optional<QString> &path, const QString &reason) {
        const QString &name = names.at(line);
        const QString text = word + QStringLiteral("数据：") + name + QStringLiteral("   失败！！");
        // The path named is the file really tried (a name A\B gives A-B.txt, an existing file
        // is found in any letter case), not the name pasted on MonItems: the report must
        // lead the user to the file that failed.
        if (mode == BulkAddMode::Append)
            failures.append({line, withReason(text + path.value_or(monItems + QDir::separator() + DropFileName(name)),
                                              reason)});
        else
            failures.append({line, withReason(text, reason)});
    };
    StagedDrops staged;
    auto loseStaged = [&](const QString &path, const QString &reason) {
        const QList<StagedDrops::Writer> writers = staged.lost(path);
        for (const StagedDrops::Writer &writer : writers) {
            --result.done;
            fail(writer.line, writer.path, reason);
        }
    };

    DropFileFinder locator(serverRoot);
    for (int line = 0; line < result.total; ++line) {
        const QString &name = names.at(line);
        if (TrimBlanks(name).isEmpty()) {
            report(progress, line + 1, result.total);
            continue;
        }
        QString reason;
        const std::optional<QString> path = locator.path(name, &reason);
        const bool pending = path && batch.isPending(*path);
        const bool exists = pending || (path && QFileInfo::exists(*path));
        bool written = false;
        bool failed = false;
        if (!path) {
            failed = true; // it would lead outside MonItems
        } else if (mode == BulkAddMode::New && exists) {
            // only missing files are made
        } else if (isSpecialFile(*path)) {
            failed = true;
            reason = QStringLiteral("不是普通文件");
        } else if (mode == BulkAddMode::Append && exists) {
            written = appendToFile(batch, *path, pending, block, &reason);
            failed = !written;
        } else {
            TextFileError error;
            written = TextFile(block, TextEncoding::Gbk).save(batch, *path, FinalLineBreak::Yes, &error);
            failed = !written;
            reason = error.reason;
        }
        if (pending && !batch.isPending(*path))
            loseStaged(*path, reason); // the failed write took the earlier lines' content with it
        if (written) {
            staged.counted(*path, line);
            locator.noteCreated(*path);
            ++result.done;
        }
        if (failed)
            fail(line, path, reason);
        report(progress, line + 1, result.total);
    }

    // Replaced before the closing message and the report: when they show, the files are on disk.
    QList<TextFileError> notReplaced;
    static_cast<void>(batch.commit(&notReplaced, replacing)); // notReplaced says which files failed
    for (const TextFileError &failure : std::as_const(notReplaced))
        loseStaged(failure.path, failure.reason);
    std::stable_sort(failures.begin(), failures.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList failureLines;
    failureLines.reserve(failures.size());
    for (const auto &failure : std::as_const(failures))
        failureLines.append(failure.second);

    reportFailures(result, reportFolder, QStringLiteral("批量添加爆率错误.txt"), failureLines, FinalLineBreak::No,
                   prompter, shell);
    prompter.message(QStringLiteral("完成！修改总数:") + QString::number(result.total)
                     + QStringLiteral(" 修改成功数:") + QString::number(result.done) + QStringLiteral(" 失败数：")
                     + QString::number(ClampInt(result.total - result.done, 0, 999999999)));
    return result;
}

} // namespace selvin
