/*
 * Builds titled radio boxes whose button ids are their list positions, and reads or sets the
 * checked button by that tag, so a stored integer picks the same button again.
 */
#include "transfer/radiogroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>

#include <algorithm>

namespace selvin::ui {

RadioBox makeRadioBox(const QString &title, const QList<RadioChoice> &choices, QWidget *parent, int perRow)
{
    auto *box = new QGroupBox(title, parent);
    auto *group = new QButtonGroup(box);
    auto *layout = new QGridLayout(box);
    const int columns = perRow > 0 ? perRow : int(choices.size());
    for (int tag = 0; tag < choices.size(); ++tag) {
        auto *radio = new QRadioButton(choices[tag].caption, box);
        radio->setObjectName(choices[tag].objectName);
        group->addButton(radio, tag);
        layout->addWidget(radio, tag / columns, tag % columns);
    }
    return {box, group, layout};
}

int checkedTag(const QButtonGroup *group)
{
    // checkedId gives -1 when no button is checked; max turns that into tag 0, the first choice.
    return std::max(group->checkedId(), 0);
}

void checkTag(QButtonGroup *group, int tag)
{
    if (QAbstractButton *radio = group->button(tag))
        radio->setChecked(true);
}

} // namespace selvin::ui
