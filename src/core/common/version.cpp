/*
 * Turns the build-time macros from the generated version header into texts for the command line
 * and the main window title. versionLine and the default window title both read FileVersionText.
 */
#include "common/version.h"

#include "selvin_version.h"

namespace selvin {

QString FileVersionText()
{
    return QStringLiteral(SELVIN_VERSION_TEXT);
}

QString BuildDateText()
{
    return QStringLiteral(SELVIN_BUILD_DATE);
}

QString versionLine()
{
    // Gives "<version> (built <date>)".
    return FileVersionText() + QStringLiteral(" (built ") + BuildDateText() + u')';
}

QString mainWindowTitle(const QString &versionText)
{
    return QStringLiteral("Selvin编辑器V") + versionText + QStringLiteral("  TESSIK引擎SQL专用");
}

} // namespace selvin
