/*
 * A push button that accepts a drag only when it carries at least one local file or folder, and on
 * drop emits those paths with native separators. The number given at construction sets the object
 * name and is read back by the owner to find its settings slot.
 */
#include "quickopen/userbutton.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace selvin::ui {
namespace {

// Non-local URLs and empty local paths are skipped. Null mime data, or data without URLs, yields
// an empty list, and all three handlers then leave the drag unaccepted.
QStringList localPaths(const QMimeData *mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl &url : mime->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths.append(QDir::toNativeSeparators(url.toLocalFile()));
    }
    return paths;
}

} // namespace

UserButton::UserButton(int number, QWidget *parent) : QPushButton(parent), mNumber(number)
{
    setObjectName(QStringLiteral("DrapButton%1").arg(number));
    setFixedSize(196, 25);
    setAcceptDrops(true);
}

void UserButton::dragEnterEvent(QDragEnterEvent *event)
{
    if (!localPaths(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void UserButton::dragMoveEvent(QDragMoveEvent *event)
{
    if (!localPaths(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void UserButton::dropEvent(QDropEvent *event)
{
    const QStringList paths = localPaths(event->mimeData());
    if (paths.isEmpty())
        return;
    // The drop is accepted before the signal goes out, so the source sees it as taken even if a
    // receiver reacts slowly.
    event->acceptProposedAction();
    emit pathsDropped(paths);
}

} // namespace selvin::ui
