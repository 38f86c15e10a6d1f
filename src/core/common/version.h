#pragma once

#include <QString>

namespace selvin {

// The program's version as four numbers joined by "." (the project version of the build).
QString FileVersionText();

// The day the build was configured, as YYYY-MM-DD.
QString BuildDateText();

// What --version prints after the program's name: the version and the build date.
QString versionLine();

// "Selvin编辑器V" + version + "  TESSIK引擎SQL专用"
QString mainWindowTitle(const QString &versionText = FileVersionText());

} // namespace selvin
