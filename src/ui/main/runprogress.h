#pragma once

#include "common/progress.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

class QProgressDialog;
class QWidget;

namespace selvin::ui {

// Progress of a long run that keeps the window painting. The dialog appears only once a
// run has gone on for a while, and is created at the first report: the run's opening question
// comes before that, and must not have a progress box popping up behind it.
class RunProgress {
public:
    RunProgress(QWidget *parent, QString label);
    ~RunProgress();
    RunProgress(const RunProgress &) = delete;
    RunProgress &operator=(const RunProgress &) = delete;

    ProgressFn callback();
    void report(int done, int total);

    // How long a run goes on before its dialog shows; a test sets 0 to see it on little data.
    static inline qint64 showAfterMs = 400;

private:
    QWidget *mParent;
    QString mLabel;
    QElapsedTimer mSinceFirst;
    QElapsedTimer mSincePaint;
    QPointer<QProgressDialog> mDialog;
};

} // namespace selvin::ui
