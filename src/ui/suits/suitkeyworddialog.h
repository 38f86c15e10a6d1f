#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace selvin::ui {

// TForm9: keyword and replacement lists for the suits; the lists keep their text
// between openings. Opens centred on the main window.
class SuitKeywordDialog : public QDialog {
    Q_OBJECT
public:
    explicit SuitKeywordDialog(QWidget *parent = nullptr);
    QString keywords() const;
    QString replacements() const;
    // Shows the lists as the replace used them (blank lines gone).
    void setLists(const QStringList &keywords, const QStringList &replacements);

signals:
    void replaceRequested();

private:
    QPlainTextEdit *mKeywords = nullptr;
    QPlainTextEdit *mReplacements = nullptr;
};

} // namespace selvin::ui
