#pragma once

class QCoreApplication;
class QString;

namespace selvin::ui {

// Qt's own texts (the standard buttons of message boxes and dialogs) in Simplified Chinese,
// whatever the system's language: the whole interface is Chinese. Reads qtbase_zh_CN from
// Qt's translations folder; false with the file named in *missing when it is not there.
bool installQtChineseTranslation(QCoreApplication &app, QString *missing = nullptr);

} // namespace selvin::ui
