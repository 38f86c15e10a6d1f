/*
 * Adds an Edit menu with undo and redo, and a hidden history dock, to the window, all driven by
 * one UndoHistory. Undo, redo and a click on a list row all go through goTo, which settles open
 * editors and then moves the history. update runs on every change or reset of the history.
 * mayDropHistory is the question asked before a command throws the history away.
 */
#include "main/undocontrols.h"

#include "db/undohistory.h"
#include "platform/prompter.h"

#include <QAction>
#include <QDockWidget>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace selvin::ui {

UndoControls::UndoControls(QMainWindow &window, UndoHistory &history, Prompter &prompter,
                           std::function<QString()> settleEditors, std::function<void(const QString &)> report)
    : QObject(&window), mHistory(history), mPrompter(prompter), mSettleEditors(std::move(settleEditors)),
      mReport(std::move(report))
{
    QMenu *menu = window.menuBar()->addMenu(tr("编辑"));
    menu->setObjectName(QStringLiteral("EditMenu"));
    mUndo = menu->addAction(tr("撤销"));
    mUndo->setObjectName(QStringLiteral("UndoAction"));
    mRedo = menu->addAction(tr("重做"));
    mRedo->setObjectName(QStringLiteral("RedoAction"));
    // Installs the default shortcuts; the main window turns them off while the suits tab is in
    // front.
    setKeysActive(true);
    menu->addSeparator();

    mDock = new QDockWidget(tr("操作历史"), &window);
    mDock->setObjectName(QStringLiteral("HistoryDock"));
    mList = new QListView(mDock);
    mList->setObjectName(QStringLiteral("HistoryList"));
    mList->setModel(&history);
    mList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mDock->setWidget(mList);
    window.addDockWidget(Qt::RightDockWidgetArea, mDock);
    mDock->hide();
    QAction *show = mDock->toggleViewAction();
    show->setText(tr("操作历史"));
    menu->addAction(show);

    // Undo and redo aim one position away from the current one; at either end goTo rejects the
    // target, so nothing happens.
    connect(mUndo, &QAction::triggered, this, [this] { goTo(mHistory.current() - 1); });
    connect(mRedo, &QAction::triggered, this, [this] { goTo(mHistory.current() + 1); });
    connect(mList, &QListView::clicked, this, [this](const QModelIndex &index) { goTo(index.row()); });
    connect(&history, &UndoHistory::changed, this, &UndoControls::update);
    connect(&history, &QAbstractItemModel::modelReset, this, &UndoControls::update);
    update();
}

void UndoControls::update()
{
    mUndo->setEnabled(mHistory.canUndo());
    mUndo->setText(mHistory.canUndo() ? tr("撤销 %1").arg(mHistory.undoName()) : tr("撤销"));
    mRedo->setEnabled(mHistory.canRedo());
    mRedo->setText(mHistory.canRedo() ? tr("重做 %1").arg(mHistory.redoName()) : tr("重做"));
    // The current step is the selected one, as the list shows where the database stands.
    mList->setCurrentIndex(mHistory.index(int(mHistory.current())));
}

void UndoControls::goTo(qsizetype current)
{
    // A target outside 0 to stepCount, or the current position itself, only refreshes the actions:
    // undo at position 0 asks for -1 and returns here.
    if (current < 0 || current > mHistory.stepCount() || current == mHistory.current())
        return update();
    // A cell text an editor would not commit stops the move before the history changes, and the
    // refusal goes to the report callback.
    if (const QString refusal = mSettleEditors ? mSettleEditors() : QString(); !refusal.isEmpty()) {
        mReport(refusal);
        return update();
    }
    const QString refusal = mHistory.goTo(current);
    if (!refusal.isEmpty())
        mPrompter.message(refusal, tr("提示"), Prompter::Icon::Warning);
    // Reported even after a refusal; the main window's reportError drops an empty warning.
    mReport(mHistory.lastWarning());
    update();
}

void UndoControls::setKeysActive(bool active)
{
    mUndo->setShortcuts(active ? QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Z)} : QList<QKeySequence>());
    mRedo->setShortcuts(active ? QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Y),
                                                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}
                               : QList<QKeySequence>());
}

bool UndoControls::mayDropHistory(const QString &why)
{
    // An empty history asks nothing; otherwise the question names the command and the number of
    // steps lost.
    if (mHistory.stepCount() == 0)
        return true;
    return mPrompter.askYesNo(tr("%1将清空操作历史（%2 步），之后无法再撤销。是否继续？").arg(why).arg(mHistory.stepCount()),
                              tr("提示"), Prompter::Icon::Question);
}

} // namespace selvin::ui
