#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace selvin {

// Server paths are written Windows-style ("\Mir200\Envir\MonItems"); this splits one into
// its components, dropping empty ones so leading and trailing separators do not matter.
QStringList splitServerPath(const QString &backslashPath);

// True when a single name may be used as one path component below a base folder: not
// empty, not "." or "..", no "/" (nor, on Windows, "\" or ":"), no NUL.
bool isSafePathComponent(const QString &component);

// The names in folder's listing that equal name without regard to letter case, as the file
// system spells them: on a case-insensitive one at most one, however name is spelled.
QStringList entriesNamedAlike(const QString &folder, const QString &name);

// Joins base and components into a native path. On a case-sensitive file system each
// existing component is found without regard to letter case (server trees come from
// Windows); from the first component that does not exist on, the given spelling is kept.
// nullopt when the base is empty or a component is unsafe (it could lead outside the base).
std::optional<QString> resolveBelow(const QString &base, const QStringList &components);

// resolveBelow for a Windows-style relative path made of fixed, safe components.
QString resolveServerPath(const QString &base, const QString &backslashPath);

// The file a path finally names: links followed at every existing component and at its end
// (a dangling link too), the part that does not exist yet appended. Empty on a link loop.
QString finalTarget(const QString &path);

// Decides whether paths stay inside a root once links are followed; the root itself is
// resolved through its links once, so one guard serves a whole run.
class RootGuard {
public:
    explicit RootGuard(const QString &root);
    // True when the final target of path lies inside the root (or is the root).
    bool contains(const QString &path) const;

private:
    QString mRoot; // final target; empty when it cannot be told (a link loop)
};

// Why a server path was refused, for reports: the same words for a name the file system
// refuses and for a path that leads outside the root.
QString refusedNameReason();
// Why Windows would refuse a file name (a device name such as CON or COM1 with any extension,
// a trailing dot or space, one of <>:"|?*\ or a control character); empty when it takes it.
// Checked on every platform for names made from game data: a server copied to Windows must work.
QString windowsNameRefusal(const QString &name);
QString outsideRootReason();

// Why a text cannot be taken as a server root; empty when it can. A network path
// ("\\server\share\...", also written with "/") is refused: the writer lock, the journal and the
// atomic replace rely on local-disk semantics a share does not promise, and SQLite's own
// locking is not safe there either. So are the system's "\\?\" and "\\.\" forms and a
// drive letter without a separator after it ("D:Mirserver", relative to that drive's
// current folder). Decided on the text alone, the same on every platform.
QString serverRootRefusal(const QString &rootText);

// resolveBelow, also refusing a path whose final target (links followed) leaves the base.
// Server text files (drop files, included files) are reached this way.
std::optional<QString> resolveInside(const QString &base, const QStringList &components, QString *error = nullptr);

} // namespace selvin
