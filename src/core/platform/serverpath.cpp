/*
 * Maps Windows-style server paths onto the local file system and keeps what they reach inside a
 * server root. resolveBelow checks each component with isSafePathComponent and joins it to the
 * base. On case-sensitive systems it also matches existing entries without regard to case, through
 * entriesNamedAlike. finalTarget follows links to the place a path finally names, and RootGuard
 * compares that with the root's own final target; resolveInside chains resolveBelow and RootGuard.
 * The refusal functions return user-facing reasons, empty when nothing is refused.
 */
#include "platform/serverpath.h"

#include <QDir>
#include <QFileInfo>

namespace selvin {
QStringList entriesNamedAlike(const QString &folder, const QString &name)
{
    QStringList alike =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Keeps every spelling that matches: for name "envir" in a listing of "Envir", "ENVIR" and
    // "Mir200", both "Envir" and "ENVIR" remain.
    alike.removeIf([&](const QString &entry) { return entry.compare(name, Qt::CaseInsensitive) != 0; });
    return alike;
}

namespace {

// The entry of folder whose name equals name without regard to letter case, if any.
QString findCaseInsensitive(const QString &folder, const QString &name)
{
    // value(0) yields an empty string when nothing matches, which resolveBelow reads as not found;
    // with several matches the first in listing order wins.
    return entriesNamedAlike(folder, name).value(0);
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
    // The size check keeps a lone "/" as the file system root rather than chopping it to nothing.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    // matching stays true only while path names an existing folder; once a component is missing,
    // nothing below it can be listed, so later components keep their given spelling.
    bool matching = QFileInfo(path).isDir();
    for (const QString &component : components) {
        if (!isSafePathComponent(component))
            return std::nullopt;
        const QString exact = path.endsWith(u'/') ? path + component : path + u'/' + component;
#ifdef Q_OS_WIN
        path = exact;
#else
        // An exact spelling that exists is taken before any case-insensitive search.
        if (matching && !QFileInfo::exists(exact)) {
            const QString found = findCaseInsensitive(path, component);
            if (found.isEmpty()) {
                matching = false;
                path = exact;
            } else {
                // Only the last component is swapped for the listed spelling: path "/srv/Mir",
                // component "envir", found "Envir" gives "/srv/Mir/Envir".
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

QString finalTarget(const QString &path)
{
    QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString missing; // the components below the deepest one that exists
    // links grows only on a dangling link, so after 64 such hops the loop gives up and returns
    // empty; walking up to parents always ends at the file system root.
    for (int links = 0; links < 64;) {
        const QFileInfo info(current);
        if (info.exists()) {
            // Links inside the existing part are resolved here; the missing components are then
            // appended unchanged.
            const QString canonical = info.canonicalFilePath();
            if (canonical.isEmpty())
                return {};
            return missing.isEmpty() ? canonical : QDir::cleanPath(canonical + u'/' + missing);
        }
        if (info.isSymLink()) {
            // A dangling link: writing through it would create its target.
            current = QDir::cleanPath(info.symLinkTarget());
            ++links;
            continue;
        }
        const QString parent = info.path();
        if (parent == current)
            return missing.isEmpty() ? current : QDir::cleanPath(current + u'/' + missing);
        // For "/a/b/c" where only "/a" exists, missing becomes "c" and then "b/c", and the result
        // is canonical "/a" plus "/b/c".
        missing = missing.isEmpty() ? info.fileName() : info.fileName() + u'/' + missing;
        current = parent;
    }
    return {};
}

RootGuard::RootGuard(const QString &root)
{
    // A root that does not exist yet has nothing below it that could lead out; its own
    // place is still taken through the links on the way to it.
    if (!root.trimmed().isEmpty())
        mRoot = finalTarget(root);
}

bool RootGuard::contains(const QString &path) const
{
    // An empty root (empty text or a link loop) contains nothing, so every path is refused.
    if (mRoot.isEmpty())
        return false;
    const QString target = finalTarget(path);
    if (target.isEmpty())
        return false;
#ifdef Q_OS_WIN
    constexpr Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    if (target.compare(mRoot, cs) == 0)
        return true;
    // The trailing slash keeps "/srv/root2" from counting as inside "/srv/root".
    const QString prefix = mRoot.endsWith(u'/') ? mRoot : mRoot + u'/';
    return target.startsWith(prefix, cs);
}

QString windowsNameRefusal(const QString &name)
{
    static const QStringList devices = [] {
        QStringList names = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"), QStringLiteral("NUL")};
        for (int n = 1; n <= 9; ++n)
            names << QStringLiteral("COM%1").arg(n) << QStringLiteral("LPT%1").arg(n);
        return names;
    }();
    // A device name stays a device with any extension and with spaces before it.
    QString stem = name.section(u'.', 0, 0);
    while (stem.endsWith(u' '))
        stem.chop(1);
    if (devices.contains(stem, Qt::CaseInsensitive))
        return QStringLiteral("“%1”是Windows保留的设备名，不能用作文件名").arg(name);
    if (name.endsWith(u'.') || name.endsWith(u' '))
        return QStringLiteral("“%1”以点或空格结尾，Windows不能保存这样的文件名").arg(name);
    for (const QChar c : name) {
        // Rejects control characters below 0x20 as well as the listed characters; the first
        // offender is reported, control characters shown as \x escapes.
        if (c.unicode() >= 0x20 && !QStringView(u"<>:\"|?*\\").contains(c))
            continue;
        const QString shown = c.unicode() < 0x20 ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0')) : QString(c);
        return QStringLiteral("“%1”含有Windows文件名不允许的字符“%2”").arg(name, shown);
    }
    return QString();
}

QString refusedNameReason()
{
    return QStringLiteral("名称不能用作文件名");
}

QString outsideRootReason()
{
    return QStringLiteral("路径通向服务器目录之外");
}

QString serverRootRefusal(const QString &rootText)
{
    const QString root = rootText.trimmed();
    const auto separator = [&root](qsizetype i) { return i < root.size() && (root[i] == u'\\' || root[i] == u'/'); };
    // Two leading separators, of either kind, mean a network path, or a device path when "?" or
    // "." and a separator follow.
    if (separator(0) && separator(1)) {
        if (root.size() > 3 && (root[2] == u'?' || root[2] == u'.') && separator(3))
            return QStringLiteral("“%1”是系统的设备路径，不能用作服务器目录，请写成“D:\\Mirserver”的形式").arg(root);
        return QStringLiteral("“%1”是网络路径，不能用作服务器目录：文件锁、写入记录和文件替换在网络共享上不可靠。"
                              "请在服务器所在的电脑上使用本程序").arg(root);
    }
    // "D:Mirserver" and a bare "D:" are both refused, since position 2 holds no separator;
    // "D:\Mirserver" passes.
    if (root.size() >= 2 && root[1] == u':' && root[0].isLetter() && root[0].unicode() < 0x80 && !separator(2))
        return QStringLiteral("“%1”的盘符后缺少“\\”，请写成“%2:\\文件夹”的形式").arg(root, root.left(1));
    return QString();
}

std::optional<QString> resolveInside(const QString &base, const QStringList &components, QString *error)
{
    std::optional<QString> path = resolveBelow(base, components);
    if (!path) {
        if (error)
            *error = refusedNameReason();
        return std::nullopt;
    }
    // The guard resolves the base's links afresh on each call, so the base and path are compared
    // as they stand now.
    if (!RootGuard(base).contains(*path)) {
        if (error)
            *error = outsideRootReason();
        return std::nullopt;
    }
    return path;
}

} // namespace selvin
