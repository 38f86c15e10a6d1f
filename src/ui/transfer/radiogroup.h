#pragma once

#include <QList>
#include <QString>

class QButtonGroup;
class QGridLayout;
class QGroupBox;
class QWidget;

namespace selvin::ui {

struct RadioChoice {
    QString objectName;
    QString caption;
};

// A titled box of radio buttons, perRow to a row of its grid layout (0: all in one row), each
// button's id in the group being its place in the list: the tag a choice stores.
struct RadioBox {
    QGroupBox *box;
    QButtonGroup *group;
    QGridLayout *layout;
};
RadioBox makeRadioBox(const QString &title, const QList<RadioChoice> &choices, QWidget *parent, int perRow = 0);

// The tag of the checked radio; 0 when none is.
int checkedTag(const QButtonGroup *group);
// Checks the radio of tag; a tag with no radio (a stored value out of range) changes nothing.
void checkTag(QButtonGroup *group, int tag);

} // namespace selvin::ui
