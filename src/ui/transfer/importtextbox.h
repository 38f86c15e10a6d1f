#pragma once

#include <QPlainTextEdit>

namespace selvin::ui {

// The text box of the import window. A box holding a whole table's export (several MB) makes
// every paste, keystroke and read of its text cost seconds, so a text pasted at or above
// heldFromChars is kept aside as the box would hold it: the box, read-only then, shows how
// much it holds and its first lines, and imports the whole. Delete or Backspace empties it;
// another paste replaces it.
class ImportTextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ImportTextBox(QWidget *parent = nullptr);

    // The text an import reads: what was pasted and kept aside, or the box's own text.
    QString importText() const;
    bool holdsPastedText() const { return !mHeld.isNull(); }

    static inline qsizetype heldFromChars = 1 << 20;
    static constexpr int shownLines = 100;

protected:
    void insertFromMimeData(const QMimeData *source) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void hold(QString text);
    void release();

    QString mHeld;
    bool mShowingHeld = false;
};

} // namespace selvin::ui
