/*
 * Horizontal header that draws its own section text: a per-column title kept in a hash, or the
 * model's header text when no title is set. Text containing '|' is drawn as an upper and a lower
 * line. mTwoLevelCount counts the stored titles that contain a bar. setTitle keeps it in step,
 * clearTitles resets it, and sizeHint and sectionSizeFromContents double the height while it is
 * nonzero. Model header text that contains a bar is split when drawn but is not counted.
 */
#include "grid/titleheader.h"

#include "grid/gridfont.h"

#include <QPainter>
#include <QStyleOptionHeader>

namespace selvin::ui {

namespace {

// Horizontal padding inside each section; it is also added above and below each line of text.
constexpr int TextMargin = 4;

bool isTwoLevel(const QString &title)
{
    return title.contains(QLatin1Char('|'));
}

} // namespace

TitleHeader::TitleHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setFont(titleFont());
    setSectionsClickable(true);
    setHighlightSections(true);
}

void TitleHeader::setTitle(int column, const QString &title)
{
    // A column with no title reads as an empty string, so clearing an already empty title returns
    // early.
    const QString old = mTitles.value(column);
    if (old == title)
        return;
    // The count moves by the difference: replacing "A|B" with "C" gives 0 - 1 = -1, "A" to "A|B"
    // gives +1, and like for like gives 0.
    mTwoLevelCount += int(isTwoLevel(title)) - int(isTwoLevel(old));
    // Empty titles are removed so that the hash holds only real titles and shownText falls back to
    // the model.
    if (title.isEmpty())
        mTitles.remove(column);
    else
        mTitles.insert(column, title);
    updateGeometry();
    viewport()->update();
}

void TitleHeader::clearTitles()
{
    if (mTitles.isEmpty())
        return;
    mTitles.clear();
    mTwoLevelCount = 0;
    updateGeometry();
    viewport()->update();
}

QString TitleHeader::title(int column) const
{
    return mTitles.value(column);
}

void TitleHeader::setCentered(bool on)
{
    if (mCentered == on)
        return;
    mCentered = on;
    viewport()->update();
}

int TitleHeader::oneLineHeight() const
{
    // For example, a font height of 16 gives 24 px per line, or 48 px for a two-level header.
    return fontMetrics().height() + 2 * TextMargin;
}

QSize TitleHeader::sizeHint() const
{
    // Computed here rather than from the base class, whose cached hint knows nothing of titles.
    const int lines = hasTwoLevels() ? 2 : 1;
    return {QHeaderView::sizeHint().width(), lines * oneLineHeight()};
}

QString TitleHeader::shownText(int logicalIndex) const
{
    const QString title = mTitles.value(logicalIndex);
    if (!title.isEmpty() || !model())
        return title;
    return model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
}

void TitleHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    QStyleOptionHeader option;
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    // Text and icon are cleared so the style draws only the frame and background; the text is
    // drawn below with this class's own layout.
    option.text.clear();
    option.icon = QIcon();
    painter->save();
    style()->drawControl(QStyle::CE_Header, &option, painter, this);
    painter->restore();

    painter->save();
    painter->setFont(font());
    painter->setPen(option.palette.color(QPalette::ButtonText));
    const QRect area = rect.adjusted(TextMargin, 0, -TextMargin, 0);
    const QFontMetrics metrics = fontMetrics();
    const QString text = shownText(logicalIndex);
    // Only the first bar splits the text; anything after it, including further bars, goes on the
    // lower line.
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    if (bar >= 0) {
        QRect upper = area;
        // For example, with an area 48 px high the upper half is 24 px and the lower half starts
        // on the next pixel row and runs to the bottom.
        upper.setHeight(area.height() / 2);
        QRect lower = area;
        lower.setTop(upper.bottom() + 1);
        painter->drawText(upper, Qt::AlignCenter,
                          metrics.elidedText(text.left(bar), Qt::ElideRight, area.width()));
        painter->drawText(lower, Qt::AlignCenter,
                          metrics.elidedText(text.mid(bar + 1), Qt::ElideRight, area.width()));
    } else {
        // Centring applies only here; two-level text above is always centred.
        const Qt::Alignment alignment = mCentered ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter);
        painter->drawText(area, int(alignment), metrics.elidedText(text, Qt::ElideRight, area.width()));
    }
    painter->restore();
}

QSize TitleHeader::sectionSizeFromContents(int logicalIndex) const
{
    const QString text = shownText(logicalIndex);
    const QFontMetrics metrics = fontMetrics();
    int width = 0;
    // The width comes from the widest piece split on every bar; "Name|Lvl" measures both halves.
    for (const QString &line : text.split(QLatin1Char('|')))
        width = qMax(width, metrics.horizontalAdvance(line));
    const int lines = hasTwoLevels() ? 2 : 1;
    // For example, a widest line of 60 px gives a 70 px section: 4 px of margin on each side plus
    // 2.
    return {width + 2 * TextMargin + 2, lines * oneLineHeight()};
}

} // namespace selvin::ui
