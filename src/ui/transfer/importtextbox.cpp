#include "transfer/importtextbox.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>

#include <algorithm>

namespace selvin::ui {
namespace {

// The text as the box hands it back after a paste: a line break of any kind becomes LF, a
// no-break space a plain one.
QString asTheBoxHoldsIt(const QString &pasted)
{
    // Never longer than what was pasted: written in place, not appended character by character.
    QString text(pasted.size(), Qt::Uninitialized);
    QChar *out = text.data();
    const qsizetype size = pasted.size();
    const QChar *in = pasted.constData();
    for (qsizetype i = 0; i < size; ++i) {
        switch (in[i].unicode()) {
        case u'\r':
            if (i + 1 < size && in[i + 1] == u'\n')
                ++i;
            *out++ = u'\n';
            break;
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
        case 0xfdd0: // frame marks of the box's document: its line breaks too
        case 0xfdd1:
            *out++ = u'\n';
            break;
        case QChar::Nbsp:
            *out++ = u' ';
            break;
        default:
            *out++ = in[i];
        }
    }
    text.truncate(out - text.constData());
    return text;
}

} // namespace

ImportTextBox::ImportTextBox(QWidget *parent) : QPlainTextEdit(parent)
{
    // Text set from elsewhere replaces what was kept aside.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!mShowingHeld && holdsPastedText()) {
            mHeld = QString();
            setReadOnly(false);
        }
    });
}

QString ImportTextBox::importText() const
{
    return holdsPastedText() ? mHeld : toPlainText();
}

void ImportTextBox::insertFromMimeData(const QMimeData *source)
{
    const QString pasted = source->hasText() ? source->text() : QString();
    if (pasted.isEmpty() || pasted.size() < heldFromChars) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    // What a paste into the box would make of it: the selection replaced, the rest kept.
    const QTextCursor cursor = textCursor();
    const QString before = toPlainText();
    QString text = asTheBoxHoldsIt(pasted);
    if (cursor.selectionStart() > 0 || cursor.selectionEnd() < before.size())
        text = before.left(cursor.selectionStart()) + text + before.mid(cursor.selectionEnd());
    hold(std::move(text));
}

void ImportTextBox::keyPressEvent(QKeyEvent *event)
{
    if (holdsPastedText()) {
        if (event->matches(QKeySequence::Paste)) {
            release();
            paste();
            return;
        }
        if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
            release();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ImportTextBox::hold(QString text)
{
    const qsizetype lines = text.count(u'\n') + 1;
    qsizetype shownEnd = -1; // the line break after the last line shown
    for (int line = 0; line < shownLines; ++line) {
        shownEnd = text.indexOf(u'\n', shownEnd + 1);
        if (shownEnd < 0)
            break;
    }
    const QString head = shownEnd < 0 ? text : text.left(shownEnd);
    mHeld = std::move(text);
    mShowingHeld = true;
    setReadOnly(true);
    setPlainText(tr("（已粘贴 %1 行、%2 个字符。内容太多，这里只显示前 %3 行；开始导入会导入全部内容。按 Delete 键清除。）")
                     .arg(lines)
                     .arg(mHeld.size())
                     .arg(std::min<qsizetype>(lines, shownLines))
                 + u'\n' + head);
    mShowingHeld = false;
}

void ImportTextBox::release()
{
    mHeld = QString();
    setReadOnly(false);
    clear();
}

} // namespace selvin::ui
