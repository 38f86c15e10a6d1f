#pragma once

#include <QObject>

#include <functional>

class QAction;
class QDockWidget;
class QListView;
class QMainWindow;
class QMenu;

namespace selvin {
class Prompter;
class UndoHistory;
} // namespace selvin

namespace selvin::ui {

// The window's face of the database's undo history: the 编辑 menu with 撤销/重做 (window
// shortcuts, so an open cell editor keeps its own Ctrl+Z) and the 操作历史 list, where a
// click goes back or forward to a step.
class UndoControls : public QObject {
    Q_OBJECT
public:
    // settleEditors: commits the open cell editors first; the refusal, empty when done.
    UndoControls(QMainWindow &window, UndoHistory &history, Prompter &prompter,
                 std::function<QString()> settleEditors, std::function<void(const QString &)> report);

    QAction *undoAction() const { return mUndo; }
    QAction *redoAction() const { return mRedo; }
    QDockWidget *historyDock() const { return mDock; }
    // Before the database closes: true when there are no steps or the user lets them go.
    bool mayDropHistory(const QString &why);
    // The suits page keeps a history of its own on the same keys: two shortcuts of one key
    // would cancel each other, so the window's give way while that page is in front.
    void setKeysActive(bool active);

private:
    void update();
    void goTo(qsizetype current);

    UndoHistory &mHistory;
    Prompter &mPrompter;
    std::function<QString()> mSettleEditors;
    std::function<void(const QString &)> mReport;
    QAction *mUndo = nullptr;
    QAction *mRedo = nullptr;
    QDockWidget *mDock = nullptr;
    QListView *mList = nullptr;
};

} // namespace selvin::ui
