#include "suits/skilladddialog.h"

#include "tables/datagrid.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace selvin::ui {

SkillAddDialog::SkillAddDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TForm8"));
    setWindowTitle(tr("技能添加"));
    setFixedSize(407, 298);
    auto *layout = new QHBoxLayout(this);
    mList = new DataGrid(QStringLiteral("SkillAddList"), this);
    mList->setEmptyText(tr("暂无数据"));
    mList->setReadOnly(true);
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
    add->setAutoDefault(false);
    auto *cancel = new QPushButton(tr("取消"), group);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    cancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(cancel);
    form->addRow(buttons);
    layout->addWidget(group);
    connect(add, &QPushButton::clicked, this, [this] {
        emit addRequested(mSkill->text(), mLevel->value(), mPower->value(), mResistance->value());
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void SkillAddDialog::showEvent(QShowEvent *event)
{
    mSkill->clear();
    mLevel->setValue(0);
    mPower->setValue(0);
    mResistance->setValue(0);
    QDialog::showEvent(event);
}

} // namespace selvin::ui
