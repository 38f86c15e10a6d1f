/*
 * Drives the trigger number drop-down: a spin box, a text pane and four buttons in front of a
 * TriggerEditor, which holds the rules and the file. dropDown loads the item's section into the
 * pane and places the window on screen. The spin box rewrites the pane through the editor, "修改"
 * prepares the file and "保存" writes it, either directly or through the installed saver.
 * mPaneIsPrepared and the editor's canSave decide whether "保存" is enabled, and any edit to the
 * pane clears the prepared state. mAsking covers the time our own prompts are up, so the focus
 * they take does not close the window.
 */
#include "editors/triggerdropdown.h"

#include "common/serverlayout.h"
#include "editors/triggerscript.h"
#include "platform/prompter.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace selvin::ui {
namespace {

// Creates a button owned by `parent`, gives it an object name and appends it to `layout`, so the
// four buttons of the top row are built alike.
QPushButton *addButton(const QString &name, const QString &text, QWidget *parent, QBoxLayout *layout)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    layout->addWidget(button);
    return button;
}

// The label's text at rest; dropDown puts it back on every opening so a message left from the
// previous item does not linger.
QString initialLabelText()
{
    return QObject::tr("错误提示：");
}

} // namespace

// CustomizeWindowHint with only WindowTitleHint asks for a title bar without the usual window
// buttons, so the dialog goes away through its own buttons or by losing focus to another window of
// the program.
TriggerDropDown::TriggerDropDown(Prompter &prompter, Shell &shell, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), mPrompter(prompter), mShell(shell)
{
    setObjectName(QStringLiteral("TDropDownForm3"));
    setWindowTitle(tr("触发号"));
    setFixedSize(704, 484);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    mFrame = new QGroupBox(this);
    mFrame->setObjectName(QStringLiteral("GroupBox1"));
    outer->addWidget(mFrame);
    auto *layout = new QVBoxLayout(mFrame);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(tr("触发号:"), mFrame));
    mSpin = new QSpinBox(mFrame);
    mSpin->setObjectName(QStringLiteral("RzSpinEdit1"));
    // QSpinBox clamps to this range, so onSpinChanged only ever sees values from 0 to
    // kHighestAniCount.
    mSpin->setRange(0, kHighestAniCount);
    mSpin->setMinimumWidth(80);
    top->addWidget(mSpin);
    top->addStretch(1);
    QPushButton *modifyButton = addButton(QStringLiteral("Button3"), tr("修改"), mFrame, top);
    mSave = addButton(QStringLiteral("Button1"), tr("保存"), mFrame, top);
    QPushButton *cancelButton = addButton(QStringLiteral("Button2"), tr("取消"), mFrame, top);
    QPushButton *openButton = addButton(QStringLiteral("Button4"), tr("打开QF文本"), mFrame, top);
    layout->addLayout(top);

    mLabel = new QLabel(initialLabelText(), mFrame);
    mLabel->setObjectName(QStringLiteral("Label2"));
    // Wrapping keeps long messages from widening the fixed-size window; the text is selectable so
    // a message can be copied.
    mLabel->setWordWrap(true);
    mLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(mLabel);

    mMemo = new QPlainTextEdit(mFrame);
    mMemo->setObjectName(QStringLiteral("Memo1"));
    // No wrapping and both scroll bars always shown: long script lines keep their layout instead
    // of folding.
    mMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    mMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(mMemo, 1);

    auto *explanation = new QGroupBox(tr("说明"), mFrame);
    explanation->setObjectName(QStringLiteral("GroupBox2"));
    auto *explanationLayout = new QVBoxLayout(explanation);
    auto *rules = new QLabel(tr("1. Reserved>0时，将自动计算StdModeFuncXX触发号，公式: XX = Reserved * 256 + AniCount") + u'\n'
                                 + tr("2. Reserved=255时，物品双击不消失，适合做永久传送石类物品") + QStringLiteral("\n\n")
                                 + tr("注意: AniCount段为0~255"),
                             explanation);
    rules->setObjectName(QStringLiteral("Label3"));
    // Only WindowText changes, in a copy of the label's palette, so the rules are drawn in red and
    // everything else keeps the style's colours.
    QPalette red = rules->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    rules->setPalette(red);
    explanationLayout->addWidget(rules);
    layout->addWidget(explanation);

    // Fires on every change of value; dropDown blocks it while it loads the item's own number.
    connect(mSpin, &QSpinBox::valueChanged, this, &TriggerDropDown::onSpinChanged);
    // "保存" writes what "修改" prepared: a pane edited since would be lost without a word.
    connect(mMemo, &QPlainTextEdit::textChanged, this, [this] {
        // This also runs for the setPlainText calls made by dropDown and onSpinChanged, so a
        // rewrite from the spin box drops the prepared state as well.
        mPaneIsPrepared = false;
        showSaveState();
    });
    connect(modifyButton, &QPushButton::clicked, this, &TriggerDropDown::modify);
    connect(mSave, &QPushButton::clicked, this, &TriggerDropDown::save);
    // Cancel only rejects: nothing is written, and the pane keeps its text until the next opening
    // resets it.
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(openButton, &QPushButton::clicked, this, &TriggerDropDown::openTriggerFile);
}

// The editor is opened before any widget changes, so a refused item only hides the window. A file
// that cannot be read still counts as an opening, with `error` filled in.
bool TriggerDropDown::dropDown(const QString &serverRoot, const TriggerItem &item, const QPoint &at)
{
    mEditor.setTriggerFile(ServerLayout(serverRoot).triggerScript(), serverRoot);
    QString error;
    if (!mEditor.open(item, &error)) {
        hide();
        return false;
    }
    mFrame->setTitle(tr("当前选择的物品：") + item.name);
    mLabel->setText(initialLabelText());
    {
        // Blocked so that setting the item's own value does not run onSpinChanged, which would
        // rewrite the freshly loaded pane through the editor.
        const QSignalBlocker quiet(mSpin);
        mSpin->setValue(item.aniCount);
    }
    mMemo->setPlainText(mEditor.sectionText());
    // setPlainText has already cleared the flag through textChanged; it is cleared again here so
    // an opening never starts in the prepared state.
    mPaneIsPrepared = false;
    showSaveState();

    // Keeps the window inside the screen area under `at`: first pulled left and up off the right
    // and bottom edges, then pushed back past the left and top edges, so the top-left corner wins
    // when the window is larger than the screen. Example: at (1800, 900) on a 1920x1080 area, a
    // 704x484 window has its right edge at 2503, which becomes 1919 (left 1216), and its bottom at
    // 1383, which becomes 1079 (top 596).
    QRect place(at, size());
    // When no screen contains `at`, the point is used as given.
    if (const QScreen *screen = QGuiApplication::screenAt(at)) {
        const QRect free = screen->availableGeometry();
        place.moveRight(std::min(place.right(), free.right()));
        place.moveBottom(std::min(place.bottom(), free.bottom()));
        place.moveTopLeft(QPoint(std::max(place.left(), free.left()), std::max(place.top(), free.top())));
    }
    move(place.topLeft());
    show();
    raise();
    activateWindow();
    mMemo->setFocus();
    // The read error is emitted after the window is shown; the opening still returns true and the
    // pane holds what the editor gave.
    if (!error.isEmpty())
        emit errorOccurred(error);
    return true;
}

// The editor rewrites the pane for the new number. The pane is replaced only when the text
// differs, because setPlainText resets the cursor and the undo history and clears the prepared
// state through textChanged.
void TriggerDropDown::onSpinChanged(int value)
{
    const QString pane = mMemo->toPlainText();
    const QString changed = mEditor.spinChanged(pane, value);
    if (changed != pane)
        mMemo->setPlainText(changed);
    showSaveState();
}

void TriggerDropDown::modify()
{
    // mAsking stays true while the editor may show prompts; QScopedValueRollback restores the old
    // value on every return, including the early one after reject().
    const QScopedValueRollback asking(mAsking, true);
    // The callback lets the editor set the label while it works; a non-empty label in the result
    // then replaces whatever it set last.
    const TriggerModifyResult result = mEditor.modify(mMemo->toPlainText(), mSpin->value(), mPrompter,
                                                      [this](const QString &label) { mLabel->setText(label); });
    if (!result.label.isEmpty())
        mLabel->setText(result.label);
    switch (result.status) {
    // Nothing to change: the drop-down closes as a cancel.
    case TriggerModifyStatus::Unchanged:
        reject();
        return;
    case TriggerModifyStatus::Failed:
        emit errorOccurred(result.error);
        break;
    // Only this outcome arms "保存"; Failed, Stopped, Conflict and Declined leave the flag as it
    // was.
    case TriggerModifyStatus::Prepared:
        mPaneIsPrepared = true;
        break;
    case TriggerModifyStatus::Stopped:
    case TriggerModifyStatus::Conflict:
    case TriggerModifyStatus::Declined:
        break;
    }
    showSaveState();
}

void TriggerDropDown::save()
{
    const QScopedValueRollback asking(mAsking, true);
    // With a saver installed, the item's row is stored together with the file; without one, the
    // editor writes the file alone.
    const TriggerSaveResult result = mSaver ? mSaver(mEditor) : mEditor.save();
    switch (result.status) {
    case TriggerSaveStatus::Saved:
        // accept() comes before the signal, so the window is already closed when listeners receive
        // the new AniCount.
        accept();
        emit aniCountAccepted(result.aniCount);
        return;
    case TriggerSaveStatus::ItemRefused: // nothing changed: "保存" may be tried again
    // ItemRefused and FileChanged are shown as a message, and the window stays open for another
    // try.
    case TriggerSaveStatus::FileChanged:
        mPrompter.message(result.message);
        break;
    case TriggerSaveStatus::Failed:
        emit errorOccurred(result.error);
        break;
    // NotPrepared shows nothing; showSaveState below brings the button back in line with the
    // state.
    case TriggerSaveStatus::NotPrepared:
        break;
    }
    showSaveState();
}

void TriggerDropDown::showSaveState()
{
    // "保存" is enabled only while the pane still matches what "修改" prepared and the editor reports
    // that it can write.
    mSave->setEnabled(mPaneIsPrepared && mEditor.canSave());
}

void TriggerDropDown::openTriggerFile()
{
    // The editor gets the prompter for this call, so mAsking covers any question it asks before
    // handing the file to the shell.
    const QScopedValueRollback asking(mAsking, true);
    mEditor.openTriggerFile(mPrompter, mShell);
}

// A click on another window of the program closes the drop-down without accepting, as a
// click outside a drop-down does; another program taking the focus (the text editor) does not.
bool TriggerDropDown::event(QEvent *event)
{
    // The check is deferred with a zero-time timer, so it runs after the activation change has
    // been processed, when activeWindow names the window that took over.
    if (event->type() == QEvent::WindowDeactivate && isVisible() && !mAsking)
        QTimer::singleShot(0, this, &TriggerDropDown::closeIfAnotherWindowIsActive);
    return QDialog::event(event);
}

void TriggerDropDown::closeIfAnotherWindowIsActive()
{
    const QWidget *active = QApplication::activeWindow();
    // Closes only if the window is still shown, none of our prompts is up, another window of this
    // program is active and no modal widget is open. A null active window means another program
    // took the focus, and the drop-down stays.
    if (isVisible() && !mAsking && active && active != this && !QApplication::activeModalWidget())
        reject();
}

} // namespace selvin::ui
