#pragma once

#include "platform/textfile.h"

#include <QString>
#include <QStringList>

namespace selvin {

class Shell;

// An error report of a run over many files or rows ("爆率错误.txt" and the like): written in
// the legacy code page into the report folder, replacing an earlier one, then opened in the
// text editor. Returns the full path, or an empty text with *error when it could not be written.
QString writeReport(const QString &folder, const QString &fileName, const QStringList &lines,
                    FinalLineBreak finalBreak, Shell &shell, QString *error = nullptr);

} // namespace selvin
