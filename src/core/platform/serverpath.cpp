#include "platform/serverpath.h"

#include <QDir>
#include <QFileInfo>

namespace selvin {
namespace {

// The entry of folder whose name equals name without regard to letter case, if any.
QString findCaseInsensitive(const QString &folder, const QString &name)
{
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return {};
}

} // namespace

QStringList splitServerPath(const QString &backslashPath)
{
    return backslashPath.split(u'\\', Qt::SkipEmptyParts);
}

bool isSafePathComponent(const QString &component)
{
    if (component.isEmpty() || component == u"." || component == u"..")
        return false;
    if (component.contains(u'/') || component.contains(QChar(0)))
        return false;
#ifdef Q_OS_WIN
    if (component.contains(u'\\') || component.contains(u':'))
        return false;
#endif
    return true;
}

std::optional<QString> resolveBelow(const QString &base, const QStringList &components)
{
    // No base is no server root: never the file system's root or the working folder.
    if (base.trimmed().isEmpty())
        return std::nullopt;
    QString path = QDir::fromNativeSeparators(base);
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    bool matching = QFileInfo(path).isDir();
    for (const QString &component : components) {
        if (!isSafePathComponent(component))
            return std::nullopt;
        const QString exact = path.endsWith(u'/') ? path + component : path + u'/' + component;
#ifdef Q_OS_WIN
        path = exact;
#else
        if (matching && !QFileInfo::exists(exact)) {
            const QString found = findCaseInsensitive(path, component);
            if (found.isEmpty()) {
                matching = false;
                path = exact;
            } else {
                path = exact.left(exact.size() - component.size()) + found;
            }
        } else {
            path = exact;
        }
        matching = matching && QFileInfo(path).isDir();
#endif
    }
    return QDir::toNativeSeparators(path);
}

QString resolveServerPath(const QString &base, const QString &backslashPath)
{
    return resolveBelow(base, splitServerPath(backslashPath)).value_or(QString());
}

} // namespace selvin
