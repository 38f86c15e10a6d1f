#pragma once

#include "db/gamedatabase.h"

#include <QWidget>

namespace selvin::ui {

// The record navigator bar: ten buttons in a fixed order, each reporting itself.
class Navigator : public QWidget {
    Q_OBJECT
public:
    Navigator(const QString &objectName, QWidget *parent = nullptr);

signals:
    void pressed(selvin::NavigatorButton button);
};

} // namespace selvin::ui
