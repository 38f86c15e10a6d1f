/*
 * A small find box: a text field, a default "查找下一个" button and a status line. The button emits
 * findNextRequested with the text; the owner searches and reports the result through setStatus.
 * Any change to the text clears that status.
 */
#include "grid/finddialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace selvin::ui {

FindDialog::FindDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FindDialog"));
    setWindowTitle(tr("查找"));
    mText = new QLineEdit(this);
    mText->setObjectName(QStringLiteral("FindText"));
    mNext = new QPushButton(tr("查找下一个"), this);
    mNext->setObjectName(QStringLiteral("FindNext"));
    // Default button, so Enter in the text field asks for the next match.
    mNext->setDefault(true);
    mStatus = new QLabel(this);
    mStatus->setObjectName(QStringLiteral("FindStatus"));

    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(tr("查找内容:"), this), 0, 0);
    layout->addWidget(mText, 0, 1);
    layout->addWidget(mNext, 0, 2);
    layout->addWidget(mStatus, 1, 0, 1, 3);

    connect(mNext, &QPushButton::clicked, this, [this] {
        // An empty text sends nothing.
        if (!mText->text().isEmpty())
            emit findNextRequested(mText->text());
    });
    connect(mText, &QLineEdit::textChanged, this, [this] { mStatus->clear(); });
}

QString FindDialog::text() const
{
    return mText->text();
}

void FindDialog::setStatus(const QString &status)
{
    mStatus->setText(status);
}

void FindDialog::focusText()
{
    mText->setFocus(Qt::OtherFocusReason);
    // The old text is selected, so typing replaces the previous search.
    mText->selectAll();
}

} // namespace selvin::ui
