/*
 * Loads and installs Qt's Simplified Chinese base translation from Qt's own translations folder.
 */
#include "main/qttranslation.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace selvin::ui {

bool installQtChineseTranslation(QCoreApplication &app, QString *missing)
{
    auto *translator = new QTranslator(&app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (translator->load(QStringLiteral("qtbase_zh_CN"), folder) && QCoreApplication::installTranslator(translator))
        return true;
    // A translator that failed to load or install is freed here, and the path of the expected file
    // goes to missing.
    delete translator;
    if (missing)
        *missing = QDir::toNativeSeparators(folder + QStringLiteral("/qtbase_zh_CN.qm"));
    return false;
}

} // namespace selvin::ui
