/*
 * The skill-add dialog: a SkillList on the left and, on the right, a form with a read-only skill
 * name and three number boxes. Clicking a row copies its name and id into the form. 添加 emits
 * addRequested with the form's values and leaves the dialog open, while 取消 rejects it. Each show
 * reloads the list from the database, clears the form and centres the dialog on the parent's
 * window, so values from the previous use do not carry over.
 */
#include "suits/skilladddialog.h"

#include "suits/skilllist.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace selvin::ui {

SkillAddDialog::SkillAddDialog(SqliteConnection &db, QWidget *parent) : QDialog(parent), mDb(db)
{
    setObjectName(QStringLiteral("TForm8"));
    setWindowTitle(tr("技能添加"));
    setFixedSize(407, 298);
    auto *layout = new QHBoxLayout(this);
    mList = new SkillList(QStringLiteral("SkillAddList"), this);
    layout->addWidget(mList, 1);

    auto *group = new QGroupBox(tr("技能设置"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto *form = new QFormLayout(group);
    mSkill = new QLineEdit(group);
    mSkill->setObjectName(QStringLiteral("SkillName"));
    mSkill->setReadOnly(true);
    auto number = [group](const QString &objectName) {
        auto *box = new QSpinBox(group);
        box->setObjectName(objectName);
        // The range 0 to 65535 always fits the quint32 fields the values are cast to when 添加 is
        // pressed.
        box->setRange(0, 65535);
        return box;
    };
    mLevel = number(QStringLiteral("SkillLevel"));
    mPower = number(QStringLiteral("SkillPower"));
    mResistance = number(QStringLiteral("SkillResistance"));
    form->addRow(tr("技能："), mSkill);
    form->addRow(tr("等级："), mLevel);
    form->addRow(tr("威力："), mPower);
    form->addRow(tr("抗伤："), mResistance);
    auto *add = new QPushButton(tr("添加"), group);
    add->setObjectName(QStringLiteral("AddButton"));
    // With autoDefault off, neither button becomes a default that Enter in a spin box would press.
    add->setAutoDefault(false);
    auto *cancel = new QPushButton(tr("取消"), group);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    cancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(cancel);
    form->addRow(buttons);
    layout->addWidget(group);
    connect(mList, &DataGrid::cellClicked, this, [this](const QModelIndex &index) { choose(index.row()); });
    connect(add, &QPushButton::clicked, this, [this] {
        // Until a row is clicked, the name is empty and the id is 0; the receiver gets those
        // values as they are.
        emit addRequested(SuitSkillChoice{mSkill->text(), mChosenId, quint32(mLevel->value()),
                                          quint32(mPower->value()), quint32(mResistance->value())});
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void SkillAddDialog::choose(int row)
{
    // Clicks outside the row range leave the form unchanged.
    if (row < 0 || row >= mList->rowCount())
        return;
    mSkill->setText(mList->skillName(row));
    // An id text that is not a number becomes 0 through toInt.
    mChosenId = mList->skillId(row).toInt();
}

void SkillAddDialog::showEvent(QShowEvent *event)
{
    QString error;
    // A failed reload is only announced through listFailed; the dialog still opens with whatever
    // rows the list holds.
    if (!mList->reload(mDb, &error))
        emit listFailed(error);
    mSkill->clear();
    mChosenId = 0;
    mLevel->setValue(0);
    mPower->setValue(0);
    mResistance->setValue(0);
    if (const QWidget *parent = parentWidget()) {
        const QWidget *main = parent->window();
        // The dialog centres on the parent's top-level window, not on the parent itself. For
        // example, the 407 by 298 dialog over a window centred at (800, 500) moves to (597, 351).
        move(main->geometry().center() - QPoint(width() / 2, height() / 2));
    }
    QDialog::showEvent(event);
}

} // namespace selvin::ui
