#pragma once

#include <QString>

namespace selvin {

// The program's version as four numbers joined by "." (the project version of the build).
QString FileVersionText();

// "Selvin编辑器V" + version + "  TESSIK引擎SQL专用"
QString mainWindowTitle(const QString &versionText = FileVersionText());

} // namespace selvin
