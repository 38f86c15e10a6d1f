#pragma once

#include "main/runprogress.h"

#include <QCoreApplication>
#include <QEvent>
#include <QProgressDialog>

namespace selvin::test {

// Notes the progress windows of long runs that show while it lives, with the runs' threshold
// at zero so that a run over a few rows shows one too.
class ProgressSeen : public QObject {
public:
    ProgressSeen() : mThreshold(ui::RunProgress::showAfterMs)
    {
        ui::RunProgress::showAfterMs = 0;
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~ProgressSeen() override { ui::RunProgress::showAfterMs = mThreshold; }

    QStringList labels; // of each window shown, in order

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == u"RunProgress")
            if (auto *dialog = qobject_cast<QProgressDialog *>(watched))
                labels << dialog->labelText();
        return false;
    }

private:
    qint64 mThreshold;
};

} // namespace selvin::test
