/*
 * Vertical header that, while check marks are on, draws a centred check box instead of each row
 * number. Each box shows whether the selection model holds that whole row. With marks on, a left
 * click selects nothing itself; it emits checkClicked with the row and modifiers, and the boxes
 * follow whatever selection the listener makes on the next repaint. With marks off, every override
 * defers to QHeaderView.
 */
#include "grid/rowheader.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>

namespace selvin::ui {

RowHeader::RowHeader(QWidget *parent) : QHeaderView(Qt::Vertical, parent)
{
    setSectionsClickable(true);
    setHighlightSections(true);
}

void RowHeader::setCheckMarks(bool on)
{
    if (mCheckMarks == on)
        return;
    mCheckMarks = on;
    // The width depends on the mark setting (see sizeHint), so layout must ask for it again before
    // the repaint.
    updateGeometry();
    viewport()->update();
}

QSize RowHeader::indicatorSize() const
{
    return {style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this),
            style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this)};
}

QSize RowHeader::sizeHint() const
{
    const QSize base = QHeaderView::sizeHint();
    if (!mCheckMarks)
        return base;
    // Indicator width plus 12 px of padding; a 13 px indicator gives a 25 px header. The height is
    // the base height.
    return {indicatorSize().width() + 12, base.height()};
}

void RowHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!mCheckMarks) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    if (!rect.isValid())
        return;
    QStyleOptionHeader header;
    initStyleOptionForIndex(&header, logicalIndex);
    header.rect = rect;
    // Text is cleared so the style draws only the section background; the check box takes the
    // place of the row number.
    header.text.clear();
    painter->save();
    style()->drawControl(QStyle::CE_Header, &header, painter, this);
    painter->restore();

    // This is false without a model or a selection model; isRowSelected is true only when every
    // column of the row is selected.
    const bool marked = model() && selectionModel()
                        && selectionModel()->isRowSelected(logicalIndex, rootIndex());
    QStyleOptionButton check;
    check.initFrom(this);
    check.state = QStyle::State_Enabled | (marked ? QStyle::State_On : QStyle::State_Off);
    check.rect = QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, indicatorSize(), rect);
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, this);
}

void RowHeader::mousePressEvent(QMouseEvent *event)
{
    // The base class would select the row alone; with marks a click toggles it among the others.
    if (!mCheckMarks || event->button() != Qt::LeftButton) {
        QHeaderView::mousePressEvent(event);
        return;
    }
    const int row = logicalIndexAt(event->position().toPoint());
    // A click below the last row gives -1 and emits nothing, but the event is still accepted, so
    // the base class selects nothing.
    if (row >= 0)
        emit checkClicked(row, event->modifiers());
    event->accept();
}

void RowHeader::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second click of a quick pair toggles again, as a check box would.
    if (mCheckMarks)
        mousePressEvent(event);
    else
        QHeaderView::mouseDoubleClickEvent(event);
}

} // namespace selvin::ui
