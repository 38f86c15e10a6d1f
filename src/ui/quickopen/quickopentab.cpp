/*
 * Builds the quick-open tab. The left side holds fixed groups whose buttons come from
 * quickOpenTargets and open a target below setup.MirPath, followed by a four-column grid of
 * sixteen UserButtons that are filled by drag and drop. The right side holds a VersionGroup. Every
 * button click goes through an open helper, and any non-empty error text goes to report and from
 * there to the context's reportError. loadFromSetup must run after construction to give the user
 * buttons their captions and to fill the drive list.
 */
#include "quickopen/quickopentab.h"

#include "platform/setup.h"
#include "quickopen/quickopentargets.h"
#include "quickopen/userbuttons.h"
#include "quickopen/userbutton.h"
#include "quickopen/versiongroup.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace selvin::ui {

// The header's array holds 16 pointers, so this keeps it the same size as the count that
// buildUserGroup loops over: no slot is left null and none is written past.
static_assert(kQuickOpenButtonCount == 16);

QuickOpenTab::QuickOpenTab(AppContext &context, QWidget *parent) : QWidget(parent), mContext(context)
{
    setObjectName(QStringLiteral("TabSheet6"));
    auto *left = new QVBoxLayout;
    // The last argument is the group's column count: with 4 columns, the tenth target (i = 9)
    // lands in row 2, column 1.
    left->addWidget(buildFixedGroup(tr("Morvane目录"), QuickOpenGroup::Engine, 4));
    auto *fixed = new QHBoxLayout;
    fixed->addWidget(buildFixedGroup(tr("目录"), QuickOpenGroup::Folders, 2));
    fixed->addWidget(buildFixedGroup(tr("文件"), QuickOpenGroup::Files, 5), 1);
    left->addLayout(fixed);
    left->addWidget(buildUserGroup());
    left->addStretch(1);

    mVersions = new VersionGroup(mContext, this);
    auto *layout = new QHBoxLayout(this);
    // Stretch factors 3 and 1 give the button column three quarters of the tab's width.
    layout->addLayout(left, 3);
    layout->addWidget(mVersions, 1);
}

QGroupBox *QuickOpenTab::buildFixedGroup(const QString &title, QuickOpenGroup group, int columns)
{
    auto *box = new QGroupBox(title, this);
    auto *grid = new QGridLayout(box);
    const QList<QuickOpenTarget> &targets = quickOpenTargets(group);
    for (int i = 0; i < targets.size(); ++i) {
        const QuickOpenTarget &target = targets.at(i);
        auto *button = new QPushButton(target.caption, box);
        button->setObjectName(target.objectName);
        button->setToolTip(target.relativePath);
        grid->addWidget(button, i / columns, i % columns);
        // The target is captured by value, so each button keeps its own copy. MirPath is read at
        // click time, so a version picked later takes effect without rebuilding the buttons.
        connect(button, &QPushButton::clicked, this, [this, target] {
            report(openQuickTarget(target, mContext.setup.MirPath, mContext.prompter, mContext.shell));
        });
    }
    return box;
}

QGroupBox *QuickOpenTab::buildUserGroup()
{
    auto *box = new QGroupBox(tr("快捷打开(支持所有文件及目录，需自行拖入)"), this);
    auto *grid = new QGridLayout(box);
    for (int i = 0; i < kQuickOpenButtonCount; ++i) {
        // Numbers start at 1. loadFromSetup and openUserButton turn them back into a zero-based
        // index into setup.FileName and setup.FilePath.
        auto *button = new UserButton(i + 1, box);
        mUserButtons[size_t(i)] = button;
        // Four buttons per row: button 6 (i = 5) goes to row 1, column 1.
        grid->addWidget(button, i / 4, i % 4);
        connect(button, &UserButton::pathsDropped, this,
                [this, button](const QStringList &paths) { dropOn(button, paths); });
        connect(button, &QPushButton::clicked, this, [this, button] { openUserButton(button); });
    }
    // An empty fifth column takes the spare width, so the fixed-size buttons stay packed to the
    // left.
    grid->setColumnStretch(4, 1);
    return box;
}

void QuickOpenTab::loadFromSetup()
{
    // The caption comes from FileName, while a click opens FilePath; button number 1 reads index 0
    // of both.
    for (UserButton *button : mUserButtons)
        button->setText(mContext.setup.FileName[size_t(button->number() - 1)]);
    mVersions->fillDriveList();
}

void QuickOpenTab::showVersionLabels()
{
    mVersions->showVersionLabels();
}

void QuickOpenTab::dropOn(UserButton *button, const QStringList &paths)
{
    // UserButton emits only non-empty lists; this check still keeps an empty list from changing
    // the caption.
    if (paths.isEmpty())
        return;
    // The caption shown is whatever dropOnUserButton returns for this button's number and the
    // dropped paths.
    button->setText(dropOnUserButton(mContext.settings, mContext.setup, button->number(), paths));
}

void QuickOpenTab::openUserButton(const UserButton *button)
{
    const QString &path = mContext.setup.FilePath[size_t(button->number() - 1)];
    report(openUserTarget(path, mContext.prompter, mContext.shell));
}

// What the desktop refused: status bar and log.
void QuickOpenTab::report(const QString &error)
{
    // Empty text means the open succeeded. When no reportError callback is set, the error is
    // dropped.
    if (!error.isEmpty() && mContext.reportError)
        mContext.reportError(error);
}

} // namespace selvin::ui
