/*
 * Lists the backups that listBackups finds under the server path in a read-only, single-selection
 * table, one row per BackupEntry. mBackups and the table rows share indices, so chosen maps the
 * selected row back to its entry. Restoring works only on database backups: confirm, let the
 * window settle, call restoreDatabaseBackup, reopen the views on success, report the result and
 * read the list again. Button enable states follow the selection.
 */
#include "main/backupsdialog.h"

#include "common/databaserestore.h"
#include "main/appcontext.h"
#include "platform/prompter.h"
#include "platform/shell.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace selvin::ui {
namespace {

// Each Kind maps to a label; a value outside the enum falls through to an empty string.
QString kindText(BackupEntry::Kind kind)
{
    switch (kind) {
    case BackupEntry::Kind::Database:
        return BackupsDialog::tr("数据库");
    case BackupEntry::Kind::SuitsFile:
        return BackupsDialog::tr("套装文件");
    case BackupEntry::Kind::DropFiles:
        return BackupsDialog::tr("爆率文件");
    }
    return QString();
}

} // namespace

// Divides by 1024 until the value drops below 1024 or reaches GB, then shows one decimal: 1536
// gives 1.5 KB and 5,000,000 gives 4.8 MB. Larger sizes stay in GB, so 3 TB shows as 3072.0 GB.
QString readableSize(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(bytes);
    const char *units[] = {"KB", "MB", "GB"};
    double value = double(bytes) / 1024;
    int unit = 0;
    while (value >= 1024 && unit < 2) {
        value /= 1024;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(value, 0, 'f', 1).arg(QLatin1String(units[unit]));
}

BackupsDialog::BackupsDialog(AppContext &context, WindowSteps steps, QWidget *parent)
    : QDialog(parent), mContext(context), mSteps(std::move(steps))
{
    setObjectName(QStringLiteral("BackupsDialog"));
    setWindowTitle(tr("备份"));
    resize(1100, 480);

    // The column count is the enum's last value, so the enum order is the column order and must
    // match the header labels.
    mTable = new QTableWidget(0, ColumnCount, this);
    mTable->setObjectName(QStringLiteral("BackupList"));
    mTable->setHorizontalHeaderLabels({tr("时间"), tr("原因"), tr("类型"), tr("大小"), tr("物品 行数"),
                                       tr("怪物 行数"), tr("技能 行数"), tr("位置")});
    mTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    mTable->setSelectionMode(QAbstractItemView::SingleSelection);
    mTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mTable->verticalHeader()->hide();
    mTable->horizontalHeader()->setStretchLastSection(true);

    mRestore = new QPushButton(tr("恢复"), this);
    mRestore->setObjectName(QStringLiteral("RestoreButton"));
    mOpenFolder = new QPushButton(tr("打开文件夹"), this);
    mOpenFolder->setObjectName(QStringLiteral("OpenFolderButton"));
    auto *refreshButton = new QPushButton(tr("刷新"), this);
    auto *close = new QPushButton(tr("关闭"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(mRestore);
    buttons->addWidget(mOpenFolder);
    buttons->addWidget(refreshButton);
    buttons->addStretch(1);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("恢复前会先备份当前数据库（恢复_…），恢复本身也可以撤回。"), this));
    layout->addWidget(mTable, 1);
    layout->addLayout(buttons);

    connect(mTable, &QTableWidget::itemSelectionChanged, this, &BackupsDialog::updateButtons);
    connect(mRestore, &QPushButton::clicked, this, &BackupsDialog::restoreChosen);
    connect(mOpenFolder, &QPushButton::clicked, this, &BackupsDialog::openChosenFolder);
    connect(refreshButton, &QPushButton::clicked, this, &BackupsDialog::refresh);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    refresh();
}

void BackupsDialog::refresh()
{
    // The whole list is replaced, so any pointer chosen() returned earlier no longer points into
    // it.
    mBackups = listBackups(mContext.setup.Path);
    mTable->clearContents();
    // Old spans are removed so a problem row's span does not carry over to whatever entry now sits
    // at that row.
    mTable->clearSpans();
    mTable->setRowCount(int(mBackups.size()));
    for (int row = 0; row < mBackups.size(); ++row) {
        const BackupEntry &entry = mBackups.at(row);
        const auto put = [&](int column, const QString &text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
            auto *item = new QTableWidgetItem(text);
            item->setTextAlignment(align);
            mTable->setItem(row, column, item);
        };
        const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
        // Entries whose name gave no time show the file's time, marked with a note.
        put(Time, entry.timeFromName ? entry.timeText() : entry.timeText() + tr("（文件时间）"));
        put(Reason, entry.reason);
        put(Kind, kindText(entry.kind));
        put(Size, readableSize(entry.bytes), right);
        // A database backup with a problem shows the problem text spread across the three
        // row-count columns; other kinds leave those cells empty.
        if (entry.kind == BackupEntry::Kind::Database && !entry.problem.isEmpty()) {
            put(ItemRows, entry.problem);
            mTable->setSpan(row, ItemRows, 1, 3);
        } else if (entry.kind == BackupEntry::Kind::Database) {
            for (int i = 0; i < 3; ++i)
                put(ItemRows + i, entry.rows[size_t(i)] == BackupEntry::kNoTable ? tr("无此表")
                                                                                  : QString::number(entry.rows[size_t(i)]),
                    right);
        }
        put(Location, entry.path);
    }
    mTable->resizeColumnsToContents();
    updateButtons();
}

const BackupEntry *BackupsDialog::chosen() const
{
    const QList<QTableWidgetSelectionRange> ranges = mTable->selectedRanges();
    if (ranges.isEmpty())
        return nullptr;
    const int row = ranges.constFirst().topRow();
    // With single selection, the top row of the first range is the chosen row; an index outside
    // the list gives nullptr.
    return row >= 0 && row < mBackups.size() ? &mBackups.at(row) : nullptr;
}

void BackupsDialog::updateButtons()
{
    const BackupEntry *entry = chosen();
    // Restore is offered only for database backups; the folder can be opened for any kind.
    mRestore->setEnabled(entry && entry->kind == BackupEntry::Kind::Database);
    mOpenFolder->setEnabled(entry != nullptr);
}

void BackupsDialog::restoreChosen()
{
    const BackupEntry *entry = chosen();
    if (!entry)
        return;
    // This is copied because refresh below replaces mBackups, which would leave entry pointing at
    // freed data.
    const BackupEntry backup = *entry; // the list is read afresh below
    if (!mContext.prompter.askYesNo(tr("用备份 %1 替换当前数据库？\n当前数据库会先备份到 恢复_… 文件夹。").arg(backup.name),
                                    tr("提示"), Prompter::Icon::Question))
        return;
    // settle is optional; if it is set and returns false, the restore stops before any file is
    // touched.
    if (mSteps.settle && !mSteps.settle())
        return;
    const RestoreResult result = restoreDatabaseBackup(mContext.setup.Path, backup, mContext.clock);
    // The views are reopened only after a successful restore, and only when a reopen step was
    // given.
    if (result.restored && mSteps.reopen)
        mSteps.reopen();
    mContext.prompter.message(result.message, tr("提示"),
                              result.restored ? Prompter::Icon::Information : Prompter::Icon::Warning);
    // The list is read again whether the restore succeeded or failed.
    refresh();
}

void BackupsDialog::openChosenFolder()
{
    const BackupEntry *entry = chosen();
    if (!entry)
        return;
    // A suits backup's path is a file, so its containing folder is opened; other kinds' paths are
    // opened as they are.
    const QString folder = entry->kind == BackupEntry::Kind::SuitsFile ? QFileInfo(entry->path).path() : entry->path;
    mContext.shell.openFolder(QDir::toNativeSeparators(folder));
}

} // namespace selvin::ui
