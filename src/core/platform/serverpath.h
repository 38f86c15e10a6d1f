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

// Joins base and components into a native path. On a case-sensitive file system each
// existing component is found without regard to letter case (server trees come from
// Windows); from the first component that does not exist on, the given spelling is kept.
// nullopt when the base is empty or a component is unsafe (it could lead outside the base).
std::optional<QString> resolveBelow(const QString &base, const QStringList &components);

// resolveBelow for a Windows-style relative path made of fixed, safe components.
QString resolveServerPath(const QString &base, const QString &backslashPath);

} // namespace selvin
