#pragma once

#include "editors/triggereditor.h"

#include <QDialog>

#include <functional>

class QLabel;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace selvin {
class Prompter;
class Shell;
}

namespace selvin::ui {

// TDropDownForm3: the trigger number editor that drops down from an item's AniCount cell.
// One instance for the whole run; every opening resets it. The rules are TriggerEditor's:
// this window holds the pane and the spin box and forwards the buttons.
class TriggerDropDown : public QDialog {
    Q_OBJECT
public:
    TriggerDropDown(Prompter &prompter, Shell &shell, QWidget *parent = nullptr);

    // Opens on the item with its top-left corner at `at` (global). False when the editor does
    // not work on this item: nothing is shown. A trigger file that cannot be read is reported
    // through errorOccurred and the pane shows the header alone.
    bool dropDown(const QString &serverRoot, const TriggerItem &item, const QPoint &at);

    const TriggerEditor &editor() const { return mEditor; }

    // How "保存" stores the file together with the item's row; without one, the file alone.
    using Saver = std::function<TriggerSaveResult(TriggerEditor &editor)>;
    void setSaver(Saver saver) { mSaver = std::move(saver); }

signals:
    // "保存" wrote the trigger file (and, with a saver, the item's row): the item's AniCount.
    void aniCountAccepted(int aniCount);
    // A read or write error, for the status bar and the log.
    void errorOccurred(const QString &message);

protected:
    bool event(QEvent *event) override;

private:
    void onSpinChanged(int value);
    void modify();
    void save();
    void openTriggerFile();
    void closeIfAnotherWindowIsActive();
    void showSaveState();

    Prompter &mPrompter;
    Shell &mShell;
    TriggerEditor mEditor;
    Saver mSaver;
    QGroupBox *mFrame = nullptr;
    QSpinBox *mSpin = nullptr;
    QPushButton *mSave = nullptr;
    QLabel *mLabel = nullptr;
    QPlainTextEdit *mMemo = nullptr;
    bool mPaneIsPrepared = false; // the pane still holds what "修改" put into the prepared file
    bool mAsking = false; // a question or message of ours is up: losing focus to it is no click outside
};

} // namespace selvin::ui
