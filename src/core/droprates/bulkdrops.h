#pragma once

#include "droprates/rateadjust.h"
#include "platform/filebatch.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace selvin {

class Clock;
class Prompter;
class Shell;

struct BulkResult {
    bool ran = false;   // false when refused or cancelled
    int total = 0;      // what the closing message counts
    int done = 0;
    int failures = 0;
    QString reportPath; // the error report, when one was written
    QString reportError; // why the report could not be written (also shown as a message)
    // The report's lines when it could not be written: the caller shows them another way
    // (a window, standard error), so no failure goes unseen.
    QStringList unwrittenReport;
};

// "一键创建空爆率": an empty drop file for every listed monster that has none (exempt
// names and blank names skipped); failures go to "创建错误.txt".
BulkResult CreateEmptyDropFiles(const QStringList &monsterNames, const QString &serverRoot,
                                const QString &reportFolder, Prompter &prompter, Shell &shell,
                                const ProgressFn &progress = {});

// "一键删除无怪物主爆率": drop files directly in MonItems whose name belongs to no monster
// of the whole table and that no include line of a kept drop file names are moved to
// MonItemsBack\删除_<time>\ (made only when a file moves; the closing message names it).
// Files that could not be moved stay and are named in a second message after the count,
// with the reason; kept files that could not be read for their include lines in a third.
// allMonsterNames is nullopt when no database is open: then nothing is touched and the user
// is told so.
BulkResult DeleteOrphanDropFiles(const std::optional<QStringList> &allMonsterNames, const QString &serverRoot,
                                 const Clock &clock, Prompter &prompter, const ProgressFn &progress = {});

enum class BulkAddMode { Append, Overwrite, New }; // 追加, 覆盖, 新增

// The lines of a text area as BulkAddDrops counts and writes them: split at CR LF, LF or CR;
// a line break at the very end adds no empty line.
QStringList contentLines(const QString &text);

// "执行添加" of the dialog "爆率添加": nameList and content are the two text areas.
// Every file of the run is staged first and replaced at the end as one run, all or none
// also across a crash; replacing reports that last phase (see FileBatch::commit).
BulkResult BulkAddDrops(const QString &nameList, const QString &content, BulkAddMode mode,
                        const QString &serverRoot, const QString &reportFolder, Prompter &prompter, Shell &shell,
                        const ProgressFn &progress = {}, const FileBatch::CommitProgress &replacing = {});

} // namespace selvin
