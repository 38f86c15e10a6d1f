/*
 * Shows, in a modal window, the lines of an error report that could not be written, as unwrapped,
 * read-only text the user can copy.
 */
#include "droprates/unwrittenreport.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace selvin::ui {

void showUnwrittenReport(QWidget *parent, const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("UnwrittenReport"));
    dialog.setWindowTitle(QObject::tr("错误报告"));
    dialog.resize(720, 420);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QObject::tr("错误报告无法写入文件，内容如下："), &dialog));
    // Joined by newlines and not wrapped, so each report line shows as one line.
    auto *text = new QPlainTextEdit(lines.join(QLatin1Char('\n')), &dialog);
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(text, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    // Blocks until OK or close; the dialog lives on the stack and deletes its children when it
    // goes.
    dialog.exec();
}

} // namespace selvin::ui
