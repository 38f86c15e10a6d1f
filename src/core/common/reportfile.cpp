#include "common/reportfile.h"

#include "platform/shell.h"

#include <QDir>

namespace selvin {

QString writeReport(const QString &folder, const QString &fileName, const QStringList &lines,
                    FinalLineBreak finalBreak, Shell &shell, QString *error)
{
    const QString path = QDir(folder).filePath(fileName);
    TextFileError failure;
    if (!TextFile(lines, TextEncoding::Gbk).save(path, finalBreak, &failure)) {
        if (error)
            *error = failure.describe();
        return QString();
    }
    shell.openInTextEditor(QDir::toNativeSeparators(path));
    return QDir::toNativeSeparators(path);
}

} // namespace selvin
