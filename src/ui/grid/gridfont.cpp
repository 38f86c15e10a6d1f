/*
 * Chooses the font family of the grids and sets row heights from the height of the text. titleFont
 * takes an exact 宋体 or SimSun family when one is installed, then the first fallback that matches
 * an installed family by substring, and otherwise keeps the default family; the size is always 13
 * pixels.
 */
#include "grid/gridfont.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QStringList>
#include <QTableView>

namespace selvin::ui {

namespace {

// Returns the first match ending in " SC", otherwise the first match, and an empty string when
// nothing matches.
QString installedFamily(const QStringList &families, const QString &part)
{
    // Several regional variants usually match (Noto Sans CJK JP/KR/SC/TC): take the simplified one.
    QString found;
    for (const QString &family : families) {
        if (!family.contains(part, Qt::CaseInsensitive))
            continue;
        if (family.endsWith(QStringLiteral(" SC")))
            return family;
        if (found.isEmpty())
            found = family;
    }
    return found;
}

} // namespace

QFont titleFont()
{
    const QStringList families = QFontDatabase::families();
    QString chosen;
    // The exact names come first and are matched case-insensitively; the fallbacks below match any
    // family that contains them.
    for (const QString &exact : {QStringLiteral("宋体"), QStringLiteral("SimSun")}) {
        if (families.contains(exact, Qt::CaseInsensitive)) {
            chosen = exact;
            break;
        }
    }
    // Serif faces first: they stand closest to 宋体.
    const QStringList fallbacks = {QStringLiteral("SimSun"),          QStringLiteral("Noto Serif CJK"),
                                   QStringLiteral("Source Han Serif"), QStringLiteral("Microsoft YaHei"),
                                   QStringLiteral("Noto Sans CJK"),    QStringLiteral("Source Han Sans"),
                                   QStringLiteral("WenQuanYi")};
    for (int i = 0; chosen.isEmpty() && i < fallbacks.size(); ++i)
        chosen = installedFamily(families, fallbacks.at(i));

    QFont font;
    if (!chosen.isEmpty())
        font.setFamily(chosen);
    font.setPixelSize(13);
    return font;
}

void setCompactRows(QTableView *view, int minimum)
{
    QHeaderView *rows = view->verticalHeader();
    // The taller of the cells' and the row header's text sets the height, plus 4 pixels. Example:
    // 16-pixel text gives 20-pixel rows, unless `minimum` is larger.
    const int text = qMax(view->fontMetrics().height(), rows->fontMetrics().height());
    const int height = qMax(text + 4, minimum);
    // The minimum is set too, so rows cannot be dragged shorter than the text.
    rows->setMinimumSectionSize(height);
    rows->setDefaultSectionSize(height);
}

} // namespace selvin::ui
