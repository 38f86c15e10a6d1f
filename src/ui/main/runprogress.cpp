#include "main/runprogress.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <algorithm>

namespace selvin::ui {
namespace {
constexpr qint64 PaintEveryMs = 40;
}

RunProgress::RunProgress(QWidget *parent, QString label) : mParent(parent), mLabel(std::move(label)) {}

RunProgress::~RunProgress()
{
    delete mDialog.data();
}

ProgressFn RunProgress::callback()
{
    return [this](int done, int total) { report(done, total); };
}

void RunProgress::report(int done, int total)
{
    if (!mSinceFirst.isValid())
        mSinceFirst.start();
    if (!mDialog && done < total && mSinceFirst.elapsed() >= showAfterMs) {
        mDialog = new QProgressDialog(mLabel, QString(), 0, total, mParent);
        mDialog->setObjectName(QStringLiteral("RunProgress"));
        mDialog->setWindowModality(Qt::ApplicationModal);
        mDialog->setMinimumDuration(0);
        mDialog->setAutoClose(false);
        mDialog->setAutoReset(false);
        mDialog->show();
    }
    if (mDialog && done >= total) {
        delete mDialog.data(); // the closing message of the run comes next
    } else if (mDialog) {
        mDialog->setMaximum(std::max(total, 1));
        mDialog->setValue(std::clamp(done, 0, std::max(total, 1)));
    }
    // Paint, but take no clicks: the run changes files the window shows. A few times a
    // second is enough, and keeps runs over thousands of small files fast.
    if (!mSincePaint.isValid() || mSincePaint.elapsed() >= PaintEveryMs) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        mSincePaint.start();
    }
}

} // namespace selvin::ui
