/*
 * Writes report lines as a legacy-code-page (GBK) text file into a folder and then opens it in the
 * text editor. Each line is first tested whole for GBK, and only a line that fails is rebuilt
 * character by character. That way one unencodable name costs a "?" rather than the whole report.
 * A save failure goes both to the caller's error text and to a warning prompt.
 */
#include "common/reportfile.h"

#include "platform/prompter.h"
#include "platform/shell.h"

#include <QDir>

namespace selvin {
namespace {

QString reportableLine(const QString &line)
{
    // Fast path: a line that encodes as a whole is kept unchanged, so the per-character walk runs
    // only for lines that fail.
    if (TextFile::encodeText(line, TextEncoding::Gbk))
        return line;
    QString result;
    for (qsizetype i = 0; i < line.size(); ++i) {
        // A high surrogate with another unit after it is tested together with that unit, so a
        // character outside the BMP becomes one "?" rather than two.
        const qsizetype width = line.at(i).isHighSurrogate() && i + 1 < line.size() ? 2 : 1;
        const QString character = line.mid(i, width);
        result += TextFile::encodeText(character, TextEncoding::Gbk) ? character : QStringLiteral("?");
        // Skips the second unit of a pair that was already tested with the first.
        i += width - 1;
    }
    return result;
}

} // namespace

QString writeReport(const QString &folder, const QString &fileName, const QStringList &lines,
                    FinalLineBreak finalBreak, Prompter &prompter, Shell &shell, QString *error)
{
    const QString path = QDir(folder).filePath(fileName);
    QStringList reportable;
    for (const QString &line : lines)
        reportable.append(reportableLine(line));
    TextFileError failure;
    if (!TextFile(reportable, TextEncoding::Gbk).save(path, finalBreak, &failure)) {
        if (error)
            *error = failure.describe();
        // The prompt repeats the reason that goes into *error, so a caller passing no error
        // pointer still gets it shown.
        prompter.message(fileName + QStringLiteral(" 无法写入：") + failure.describe(), QString(),
                         Prompter::Icon::Warning);
        return QString();
    }
    // Reached only after a successful save; the path is opened and returned with native
    // separators.
    shell.openInTextEditor(QDir::toNativeSeparators(path));
    return QDir::toNativeSeparators(path);
}

} // namespace selvin
