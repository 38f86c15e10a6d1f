/*
 * The version-selection box: a drive combo, search and default buttons, two label lines for the
 * version name and path, and a checkable list of the installations found on the chosen drive.
 * Search only lists what findInstallations returns. A pick, by double click or by ticking a box,
 * goes through pickVersion with the context's setup, and the two lines show the labels it returns.
 * mMarking is set while this code itself changes check states, so the itemChanged signals those
 * changes raise are not taken as user picks. fillDriveList must run before search can find
 * anything, because the combo starts empty.
 */
#include "quickopen/versiongroup.h"

#include "platform/drives.h"
#include "quickopen/versionsearch.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace selvin::ui {
namespace {

// Row height in pixels used as each entry's size hint; with uniform item sizes on, all rows share
// it.
constexpr int kRowHeight = 20;

} // namespace

VersionGroup::VersionGroup(AppContext &context, QWidget *parent)
    : QGroupBox(tr("版本选择"), parent), mContext(context)
{
    setObjectName(QStringLiteral("VersionGroupBox"));
    auto *driveLabel = new QLabel(tr("磁盘："), this);
    driveLabel->setObjectName(QStringLiteral("Label51"));
    mDrives = new QComboBox(this);
    mDrives->setObjectName(QStringLiteral("ComboBox2"));
    mDrives->setEditable(false);
    driveLabel->setBuddy(mDrives);
    auto *searchButton = new QPushButton(tr("开始搜索"), this);
    searchButton->setObjectName(QStringLiteral("Button23"));
    auto *defaultButton = new QPushButton(tr("默认目录"), this);
    defaultButton->setObjectName(QStringLiteral("Button24"));
    mName = new QLabel(this);
    mName->setObjectName(QStringLiteral("Label52"));
    // The tooltip is set once from fallbackVersionLabels and is not updated by showLabels.
    mName->setToolTip(fallbackVersionLabels().name);
    mPath = new QLabel(this);
    mPath->setObjectName(QStringLiteral("Label53"));
    mPath->setWordWrap(true);
    mInstallations = new QListWidget(this);
    mInstallations->setObjectName(QStringLiteral("CheckListBox1"));
    mInstallations->setSelectionMode(QAbstractItemView::SingleSelection);
    mInstallations->setUniformItemSizes(true);

    auto *layout = new QGridLayout(this);
    layout->addWidget(driveLabel, 0, 0);
    layout->addWidget(mDrives, 0, 1);
    layout->addWidget(searchButton, 0, 2);
    layout->addWidget(defaultButton, 0, 3);
    // Name, path and list span all four columns; row 3 and column 1 take the spare room.
    layout->addWidget(mName, 1, 0, 1, 4);
    layout->addWidget(mPath, 2, 0, 1, 4);
    layout->addWidget(mInstallations, 3, 0, 1, 4);
    layout->setRowStretch(3, 1);
    layout->setColumnStretch(1, 1);

    connect(searchButton, &QPushButton::clicked, this, &VersionGroup::search);
    connect(defaultButton, &QPushButton::clicked, this, &VersionGroup::returnToDefault);
    // itemChanged fires for every check-state change, including those made by search and pick,
    // hence the mMarking test in onItemChanged.
    connect(mInstallations, &QListWidget::itemChanged, this, &VersionGroup::onItemChanged);
    connect(mInstallations, &QListWidget::itemDoubleClicked, this, &VersionGroup::pick);
}

void VersionGroup::fillDriveList()
{
    const DriveList drives = ListFixedDrives();
    mDrives->clear();
    mDrives->addItems(drives.entries);
    mDrives->setCurrentIndex(drives.selected);
}

void VersionGroup::showVersionLabels()
{
    showLabels(versionLabels(mContext.setup.MirPath));
}

void VersionGroup::showLabels(const VersionLabels &labels)
{
    mName->setText(labels.name);
    mPath->setText(labels.path);
}

// Lists, never picks: MirPath and the lines stay as they are.
void VersionGroup::search()
{
    mInstallations->clear();
    // The list and title are reset before the drive check, so even with no drive the previous
    // results disappear.
    setTitle(tr("版本选择"));
    if (mDrives->currentIndex() < 0)
        return;
    const QStringList found = findInstallations(driveSearchFolder(mDrives->currentText()));
    // Items are created with the checkable flag and an unchecked state. Without mMarking, each
    // setCheckState here would raise itemChanged and pick that item.
    mMarking = true;
    for (const QString &installation : found) {
        auto *item = new QListWidgetItem(installation, mInstallations);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setSizeHint(QSize(0, kRowHeight));
    }
    mMarking = false;
}

void VersionGroup::returnToDefault()
{
    showLabels(defaultVersion(mContext.setup));
}

void VersionGroup::onItemChanged(QListWidgetItem *item)
{
    // Only a box the user clicks reaches pick.
    if (!mMarking)
        pick(item);
}

// Exactly one entry is checked afterwards, even when its own box was just cleared.
void VersionGroup::pick(QListWidgetItem *item)
{
    if (!item)
        return;
    mMarking = true;
    // Every row is rewritten: the picked entry is checked and selected and all others are cleared.
    // Clearing an already checked box therefore ends with that box checked again.
    for (int row = 0; row < mInstallations->count(); ++row) {
        QListWidgetItem *entry = mInstallations->item(row);
        entry->setCheckState(entry == item ? Qt::Checked : Qt::Unchecked);
        entry->setSelected(entry == item);
    }
    mInstallations->setCurrentItem(item);
    mMarking = false;
    // pickVersion runs only after mMarking is reset, with the entry's text as the installation to
    // take.
    showLabels(pickVersion(mContext.setup, item->text()));
}

} // namespace selvin::ui
