#pragma once

#include "common/progress.h"
#include "db/fielddictionary.h"
#include "transfer/dbclayout.h"

#include <QString>

namespace selvin {

class Prompter;
class RowSet;

struct ExportOptions {
    GameTable table = GameTable::Item;
    ExchangeLayout layout = ExchangeLayout::SQLite;
    int outMode = 0; // 0 当前数据, 1 名字, 2 全部
    int outType = 0; // 0 Text, 1 CSV
    int addMode = 0; // 0 none, 1 head, 2 tail, 3 both
    QString head;    // AddStart
    QString tail;    // Addend
    QString folder;  // empty: the program's folder
};

struct ExportResult {
    bool written = false;
    QString path;    // full path of the file written (or meant to be written), native separators
    QString failure; // "Error:" + reason as shown, when not written
};

// "物品.TXT", "怪物_名字.CSV" and the like.
QString exportFileName(const ExportOptions &options);
// Where the export of options goes: the folder given, or programFolder when it is empty.
QString exportFilePath(const ExportOptions &options, const QString &programFolder);

// Writes the rows the view shows (OutMode 2 lifts its search text for the run) to the export
// file: GBK without a mark, CR LF between lines, none after the last, replaced atomically; a
// missing folder is created with its parents. Shows "导出完成!", then how many values held
// characters GBK cannot write (written as "?") when there were any; or "Error:" + the reason,
// leaving no file behind. A link in the file's place is refused, never written through. The view's current row and search text are the same afterwards.
// progress hears rows done of the rows written every few thousand rows, and the total once
// the lines are made, before any message; the run cannot be stopped half way.
ExportResult ExportRows(RowSet &view, const ExportOptions &options, const QString &programFolder,
                        Prompter &prompter, const ProgressFn &progress = {});

} // namespace selvin
