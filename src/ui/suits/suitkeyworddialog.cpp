/*
 * Builds a fixed-size dialog with two plain-text lists and a start button, one list for keywords
 * and one for replacements. The dialog does no replacing itself: the button only emits
 * replaceRequested, and the connected code reads both lists through keywords() and replacements()
 * as raw text. It can then show the lists as it used them with setLists.
 */
#include "suits/suitkeyworddialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace selvin::ui {
namespace {

// With wrapping off, each entry keeps to one visual line, so a long keyword never looks like two
// entries.
QPlainTextEdit *listBox(const QString &objectName, QWidget *parent)
{
    auto *box = new QPlainTextEdit(parent);
    box->setObjectName(objectName);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    return box;
}

} // namespace

SuitKeywordDialog::SuitKeywordDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TForm9"));
    setWindowTitle(tr("套装关键字替换"));
    setFixedSize(475, 335);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QGroupBox(tr("被替换关键字"), this);
    top->setObjectName(QStringLiteral("GroupBox1"));
    mKeywords = listBox(QStringLiteral("Memo1"), top);
    (new QVBoxLayout(top))->addWidget(mKeywords);
    auto *bottom = new QGroupBox(tr("替换为"), this);
    bottom->setObjectName(QStringLiteral("GroupBox2"));
    mReplacements = listBox(QStringLiteral("Memo2"), bottom);
    (new QVBoxLayout(bottom))->addWidget(mReplacements);
    layout->addWidget(top, 1);
    layout->addWidget(bottom, 1);
    auto *start = new QPushButton(tr("开始替换"), this);
    start->setObjectName(QStringLiteral("Button1"));
    // Not auto-default, so Enter in the dialog does not start a replace through this button.
    start->setAutoDefault(false);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(start);
    layout->addLayout(row);
    connect(start, &QPushButton::clicked, this, &SuitKeywordDialog::replaceRequested);
}

QString SuitKeywordDialog::keywords() const { return mKeywords->toPlainText(); }
QString SuitKeywordDialog::replacements() const { return mReplacements->toPlainText(); }

void SuitKeywordDialog::setLists(const QStringList &keywords, const QStringList &replacements)
{
    // Each list entry goes on its own line; keywords() and replacements() later return this text
    // whole, newlines included.
    mKeywords->setPlainText(keywords.join(u'\n'));
    mReplacements->setPlainText(replacements.join(u'\n'));
}

} // namespace selvin::ui
