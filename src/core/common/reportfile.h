#pragma once

#include "platform/textfile.h"

#include <QString>
#include <QStringList>

namespace selvin {

class Prompter;
class Shell;

// An error report of a run over many files or rows ("爆率错误.txt" and the like): written in
// the legacy code page into the report folder, replacing an earlier one, then opened in the
// text editor. A character the code page cannot hold (in a name or a path) becomes "?"
// rather than losing the whole report. Returns the full path; when the report cannot be
// written the user is told why and the result is empty, with the reason in *error.
QString writeReport(const QString &folder, const QString &fileName, const QStringList &lines,
                    FinalLineBreak finalBreak, Prompter &prompter, Shell &shell, QString *error = nullptr);

} // namespace selvin
