#pragma once

#include <QStringList>

class QWidget;

namespace selvin::ui {

// A run's error report that could not be written to its file: its lines in a window the user
// can read and copy from, so no failure goes unseen. Nothing is shown when lines is empty.
void showUnwrittenReport(QWidget *parent, const QStringList &lines);

} // namespace selvin::ui
