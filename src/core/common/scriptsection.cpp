/*
 * Pulls one bracketed section out of a server script. The file overload checks that the file
 * exists and decodes it, then hands its lines to the line overload. That overload scans once, with
 * a flag for whether the header has been seen yet.
 */
#include "common/scriptsection.h"

#include "common/texthelpers.h"
#include "platform/textfile.h"

#include <QFileInfo>

namespace selvin {

bool ReadScriptSection(const QStringList &lines, const QString &sectionName, QStringList &list)
{
    const QString header = u'[' + sectionName + u']';
    bool inSection = false;
    for (const QString &raw : lines) {
        const QString line = TrimBlanks(raw);
        if (line.isEmpty())
            continue;
        if (!inSection) {
            // The "[" test is a cheap filter before the case-folded comparison; the header line
            // itself is appended, so the list starts with it.
            if (line.startsWith(u'[') && SameTextAscii(line, header)) {
                inSection = true;
                list.append(line);
            }
            continue;
        }
        // Brace lines that open the body are dropped. A "}" or a following "[@" label ends the
        // section, so a script with "[@A]" right after stops reading there.
        if (line.startsWith(u'{'))
            continue;
        if (line.startsWith(u'}') || line.startsWith(u"[@"))
            return true;
        list.append(line);
    }
    // The lines ran out without an end line; whatever was appended stays in the list.
    return false;
}

bool ReadScriptSection(const QString &file, const QString &sectionName, QStringList &list)
{
    if (!QFileInfo::exists(file))
        return false;
    const std::optional<TextFile> text = TextFile::load(file);
    if (!text)
        return false;
    return ReadScriptSection(text->lines, sectionName, list);
}

} // namespace selvin
