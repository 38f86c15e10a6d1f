#include "consoleio.h"

#include <QDir>

namespace selvin::cli {

void ConsolePrompter::message(const QString &text, const QString &, Icon icon)
{
    const bool notice = mListing || icon == Icon::Warning || icon == Icon::Error;
    (notice ? mErr : mOut) << text << Qt::endl;
}

bool ConsolePrompter::askYesNo(const QString &text, const QString &, Icon)
{
    // The caption and icon are ignored; the question and its answer go to standard error and the
    // call always returns true.
    mErr << text << QStringLiteral(" → 是") << Qt::endl;
    return true;
}

bool ConsolePrompter::askOkCancel(const QString &text, const QString &, Icon)
{
    mErr << text << QStringLiteral(" → 确定") << Qt::endl;
    return true;
}

bool ConsoleShell::openInTextEditor(const QString &path)
{
    mOut << QDir::toNativeSeparators(path) << Qt::endl;
    return true;
}

bool ConsoleShell::openFolder(const QString &path)
{
    mOut << QDir::toNativeSeparators(path) << Qt::endl;
    return true;
}

bool ConsoleShell::openWithSystem(const QString &path)
{
    mOut << QDir::toNativeSeparators(path) << Qt::endl;
    return true;
}

} // namespace selvin::cli
