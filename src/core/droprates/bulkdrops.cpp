#include "droprates/bulkdrops.h"

#include "common/backup.h"
#include "common/files.h"
#include "common/reportfile.h"
#include "common/serverlayout.h"
#include "common/texthelpers.h"
#include "db/dropexempt.h"
#include "droprates/dropfile.h"
#include "platform/clock.h"
#include "platform/prompter.h"
#include "platform/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace selvin {
namespace {

void report(const ProgressFn &progress, int done, int total)
{
    if (progress)
        progress(done, total);
}

// The MonItems folder, made when missing, but only inside a root that exists: an empty or
// mistyped root must not grow a server tree somewhere else.
void ensureMonItemsFolder(const QString &serverRoot)
{
    if (serverRoot.isEmpty() || !QFileInfo(serverRoot).isDir())
        return;
    QDir().mkpath(ServerLayout(serverRoot).monItemsFolder());
}

// Paths compared as the Windows servers see them: ASCII letters in any case, "/" and "\" alike.
QString comparablePath(const QString &path)
{
    return upperAscii(QDir::cleanPath(QDir::fromNativeSeparators(path)));
}

// The lines of a file for finding its include lines only. A file that does not decode
// cleanly is still read as well as it can be, so that what it includes stays protected.
QStringList linesForIncludes(const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return TextFile::decodeLossy(in.readAll()).lines;
}

// Every file reached by include lines from the given files, followed as deep as they go:
// a file that a kept file includes belongs to that monster's drops, and so does whatever it
// includes in turn.
QSet<QString> includedFiles(const QString &serverRoot, const QStringList &startPaths)
{
    QSet<QString> seen;
    QStringList pending = startPaths;
    while (!pending.isEmpty()) {
        const QString path = pending.takeLast();
        for (const QString &line : linesForIncludes(path)) {
            if (viewerLineKind(line) != DropLineKind::Include)
                continue;
            const std::optional<QString> target = includedFilePath(serverRoot, includeReference(line));
            if (!target)
                continue;
            const QString key = comparablePath(*target);
            if (seen.contains(key))
                continue;
            seen.insert(key);
            if (QFileInfo(*target).isFile())
                pending.append(*target);
        }
    }
    return seen;
}

// The files an orphan clean-up had to leave where they were: the count, then the first
// paths, enough to find them without a message taller than the screen.
QString stayedFilesMessage(const QStringList &paths)
{
    constexpr qsizetype kListed = 20;
    QString text = QStringLiteral("以下") + QString::number(paths.size())
        + QStringLiteral("个文件无法移入备份目录，已保留原处：");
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

// Appends the content block to an existing file in that file's own encoding. A file that
// does not read back losslessly, or cannot take the new lines, stays as it is.
bool appendToFile(const QString &path, const QStringList &block)
{
    std::optional<TextFile> file = TextFile::load(path);
    if (!file)
        return false;
    file->lines += block;
    return file->save(path);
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
    result.ran = true;
    result.total = int(monsterNames.size());
    ensureMonItemsFolder(serverRoot);

    QStringList failures;
    DropFileFinder locator(serverRoot);
    int index = 0;
    for (const QString &name : monsterNames) {
        ++index;
        if (!TrimBlanks(name).isEmpty() && !isDropExempt(name)) {
            const std::optional<QString> path = locator.path(name);
            QFile created(path.value_or(QString()));
            if (path && QFileInfo::exists(*path)) {
                // an existing file is left as it is
            } else if (path && created.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                // A new empty file replaces nothing, so it needs no temporary copy.
                created.close();
                locator.noteCreated(*path);
                ++result.done;
            } else {
                failures.append(QStringLiteral("怪物名字：") + name
                                + QStringLiteral("  创建失败！名字为空或该包含无法创建字符"));
            }
        }
        report(progress, index, result.total);
    }

    result.failures = int(failures.size());
    prompter.message(QStringLiteral("创建完成！本次共生成") + QString::number(result.done)
                     + QStringLiteral("个空爆率文件"));
    if (!failures.isEmpty())
        result.reportPath = writeReport(reportFolder, QStringLiteral("创建错误.txt"), failures,
                                        FinalLineBreak::Yes, prompter, shell);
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
    result.ran = true;

    const QString folder = ServerLayout(serverRoot).monItemsFolder();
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
    const QSet<QString> included = includedFiles(serverRoot, keptPaths);

    // The removed files are kept aside, not destroyed: a table opened on the wrong server
    // would otherwise wipe every drop file of the right one.
    std::optional<QString> backFolder;
    QStringList stayed;
    int index = int(kept.size());
    report(progress, index, result.total);
    for (const QString &file : candidates) {
        ++index;
        const QString path = QDir(folder).filePath(file);
        if (!included.contains(comparablePath(path))) {
            if (!backFolder) {
                backFolder = ServerLayout(serverRoot).fileInFolder(ServerLayout::MonItemsBackFolder,
                                                                   QStringLiteral("删除_") + backupTimeText(clock.now()));
                if (backFolder)
                    QDir().mkpath(*backFolder);
            }
            if (backFolder && QFile::rename(path, QDir(*backFolder).filePath(file))) {
                ++result.done;
            } else {
                ++result.failures;
                stayed.append(QDir::toNativeSeparators(path));
            }
        }
        report(progress, index, result.total);
    }

    prompter.message(QStringLiteral("删除完成！共计删除") + QString::number(result.done)
                     + QStringLiteral("个无怪爆率文件！！"));
    // The count above leaves out what could not be moved; those files must not go unnoticed.
    if (!stayed.isEmpty())
        prompter.message(stayedFilesMessage(stayed), QString(), Prompter::Icon::Warning);
    return result;
}

BulkResult BulkAddDrops(const QString &nameList, const QString &content, BulkAddMode mode,
                        const QString &serverRoot, const QString &reportFolder, Prompter &prompter, Shell &shell,
                        const ProgressFn &progress)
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
    result.ran = true;

    const QStringList names = contentLines(nameList);
    const QStringList block = contentLines(content);
    result.total = int(names.size());
    ensureMonItemsFolder(serverRoot);
    const QString monItems = ServerLayout(serverRoot).monItemsFolder();

    QStringList failures;
    DropFileFinder locator(serverRoot);
    int index = 0;
    for (const QString &name : names) {
        ++index;
        if (TrimBlanks(name).isEmpty()) {
            report(progress, index, result.total);
            continue;
        }
        const std::optional<QString> path = locator.path(name);
        const bool exists = path && QFileInfo::exists(*path);
        bool written = false;
        bool failed = false;
        if (!path) {
            failed = true; // it would lead outside MonItems
        } else if (mode == BulkAddMode::Append && exists) {
            written = appendToFile(*path, block);
            failed = !written;
        } else if (mode == BulkAddMode::New && exists) {
            // only missing files are made
        } else {
            written = TextFile(block, TextEncoding::Gbk).save(*path);
            failed = !written;
        }
        if (written) {
            locator.noteCreated(*path);
            ++result.done;
        }
        if (failed) {
            const QString line = word + QStringLiteral("数据：") + name + QStringLiteral("   失败！！");
            // The path named is the file really tried (a name A\B gives A-B.txt, an existing file
            // is found in any letter case), not the name pasted on MonItems: the report must
            // lead the user to the file that failed.
            if (mode == BulkAddMode::Append)
                failures.append(line + path.value_or(monItems + QDir::separator() + DropFileName(name)));
            else
                failures.append(line);
        }
        report(progress, index, result.total);
    }

    result.failures = int(failures.size());
    if (!failures.isEmpty())
        result.reportPath = writeReport(reportFolder, QStringLiteral("批量添加爆率错误.txt"), failures,
                                        FinalLineBreak::No, prompter, shell);
    prompter.message(QStringLiteral("完成！修改总数:") + QString::number(result.total)
                     + QStringLiteral(" 修改成功数:") + QString::number(result.done) + QStringLiteral(" 失败数：")
                     + QString::number(ClampInt(result.total - result.done, 0, 999999999)));
    return result;
}

} // namespace selvin
