/*
 * Provides a fixed-size modal dialog with a base and an increment spin box, both limited to whole
 * numbers. Its event filter drops printable keys other than digits and minus. run holds the work,
 * column and rows only for the duration of exec. 确定 turns the two values into one text per row and
 * hands them to ApplyBatchValues under a progress display, then closes the dialog. The spin boxes
 * keep their values between runs.
 */
#include "tables/batchdialog.h"

#include "main/runprogress.h"
#include "tables/batchchange.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace selvin::ui {
namespace {

// Bound for both spin boxes, which range from -ValueLimit to +ValueLimit with no decimals.
constexpr double ValueLimit = 9999999999999.0;

// Only whole numbers are typed; keys without a character (arrows, Enter) pass.
bool refusedCharacter(const QKeyEvent *key)
{
    const QString text = key->text();
    if (text.isEmpty())
        return false;
    // Only the first character is checked. '.', 'e' or a letter is refused. Control characters are
    // not printable and pass.
    const QChar c = text.front();
    if (c == u'\b' || c == u'-' || (c >= u'0' && c <= u'9'))
        return false;
    return c.isPrint();
}

} // namespace

BatchDialog::BatchDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TForm10"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    mBase = addValueRow(form, QStringLiteral("RzSpinEdit1"), tr("基础值："), tr("基础数值，从第一个值开始"));
    mIncrement = addValueRow(form, QStringLiteral("RzSpinEdit2"), tr("递增值："),
                             tr("每次增长的数值，如不需要增长填写0即可"));
    layout->addLayout(form);

    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(tr("确定"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(tr("取消"), this);
    cancel->setObjectName(QStringLiteral("Button2"));
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &BatchDialog::apply);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Wide enough for the caption, which names the column.
    setFixedSize(std::max(sizeHint().width(), 360), sizeHint().height());
}

QDoubleSpinBox *BatchDialog::addValueRow(QFormLayout *form, const QString &name, const QString &label,
                                         const QString &hint)
{
    auto *box = new QDoubleSpinBox(this);
    box->setObjectName(name);
    // The range is set before the value, so 0 is never clamped.
    box->setRange(-ValueLimit, ValueLimit);
    box->setDecimals(0);
    box->setValue(0);
    box->setAlignment(Qt::AlignCenter);
    box->setToolTip(hint);
    box->installEventFilter(this);
    form->addRow(new QLabel(label, this), box);
    return box;
}

bool BatchDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true swallows the key press before the spin box sees it.
    if ((watched == mBase || watched == mIncrement) && event->type() == QEvent::KeyPress
        && refusedCharacter(static_cast<QKeyEvent *>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void BatchDialog::run(TableWork &work, int column, const QList<int> &rows, const QString &what)
{
    mWork = &work;
    mColumn = column;
    mRows = rows;
    setWindowTitle(batchCaption(what));
    // The dialog would come back with the focus where it was left; every use starts at the
    // base value, ready to be typed over.
    mBase->setFocus(Qt::OtherFocusReason);
    mBase->selectAll();
    exec();
    // Cleared after exec so that a later apply outside run only closes the dialog.
    mWork = nullptr;
    mRows.clear();
}

void BatchDialog::apply()
{
    if (mWork) {
        // One value per row in the given top-to-bottom order. For example, base 100 and increment
        // 5 over three rows yield the texts of 100, 105 and 110.
        const QStringList values = batchSequence(mBase->value(), mIncrement->value(), int(mRows.size()));
        RunProgress progress(this, tr("正在批量修改…"));
        mWork->progress = progress.callback();
        ApplyBatchValues(*mWork, mColumn, mRows, values); // a refusal is told to the user
        // The callback is reset before progress is destroyed at the end of the block, so the work
        // never keeps a callback into a dead object.
        mWork->progress = {};
    }
    // Closes the dialog even when ApplyBatchValues refused the values; that function tells the
    // user.
    accept();
}

} // namespace selvin::ui
