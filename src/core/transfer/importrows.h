#pragma once

#include "transfer/dbclayout.h"
#include "tables/tablework.h"

#include <QString>
#include <QStringList>

namespace selvin {

class Shell;

struct ImportResult {
    bool ran = false;      // passed the first-line check and the database kept the run
    int imported = 0;      // rows added
    int failedLines = 0;   // lines listed in 导入错误.txt
    QString reportPath;    // full path of 导入错误.txt when written
    QStringList unwrittenReport; // its lines when it could not be written, to show another way
    QString failure;       // why nothing was kept, as told to the user
};

// Imports pasted lines into work.view's table (work.table) as new rows, keyed on from the
// view's last row (or from the table's key base when emptyFirst empties the table first).
// After the backup "导入_" the emptying and every row go in one transaction: a row the
// database refuses keeps nothing and the message names its line. Values a column cannot
// take and "DBC" lines that cannot be imported whole are listed in 导入错误.txt, written into
// reportFolder and opened in the text editor before "导入完成！". The view's search text and
// item category filter are put back and the view re-read in every case.
ImportResult ImportRows(TableWork &work, const QString &text, ExchangeLayout layout, bool emptyFirst,
                        const QString &reportFolder, Shell &shell);

// The "开始导入" enabling rule: text not empty after trimming spaces and control characters.
bool importTextUsable(const QString &text);

} // namespace selvin
