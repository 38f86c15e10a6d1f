/*
 * Paints grid cells with a band on the current row and, in the columns registered through
 * setEllipsisColumn, a push button at the cell's right edge. One rectangle, from ellipsisRect, is
 * used to paint the button, to test clicks in editorEvent and to keep in-place editors off the
 * button, so the three stay in step.
 */
#include "grid/griddelegate.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace selvin::ui {

namespace {

const QColor CurrentRowColour(0xE3, 0xEE, 0xFB);

} // namespace

GridDelegate::GridDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void GridDelegate::setEllipsisColumn(int column, bool on)
{
    if (on)
        mEllipsisColumns.insert(column);
    else
        mEllipsisColumns.remove(column);
}

QRect GridDelegate::ellipsisRect(const QRect &cell)
{
    // The button is 18 pixels wide, or half the cell when the cell is narrower than 36. Example: a
    // cell spanning x 0 to 99 gets a button from 82 to 99; a 20-pixel cell gets a 10-pixel button.
    const int width = qMin(18, cell.width() / 2);
    return {cell.right() - width + 1, cell.top(), width, cell.height()};
}

void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    // The band is drawn under the default painting and only on unselected cells, so the selection
    // colour wins on the current row.
    if (view && view->currentIndex().row() == index.row() && !(option.state & QStyle::State_Selected))
        painter->fillRect(option.rect, CurrentRowColour);

    if (!isEllipsisColumn(index.column())) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QRect button = ellipsisRect(option.rect);
    QStyleOptionViewItem text(option);
    // The text is painted in the area left of the button, so it is clipped before the button and
    // never runs under it.
    text.rect.setRight(button.left() - 1);
    QStyledItemDelegate::paint(painter, text, index);

    QStyleOptionButton push;
    push.rect = button;
    push.text = QStringLiteral("…");
    // The button is always drawn raised and takes the cell's enabled state.
    push.state = QStyle::State_Raised | (option.state & QStyle::State_Enabled);
    push.palette = option.palette;
    push.fontMetrics = option.fontMetrics;
    QStyle *style = option.widget ? option.widget->style() : nullptr;
    // Without a widget there is no style to draw with, so only the text is painted.
    if (style) {
        painter->save();
        style->drawControl(QStyle::CE_PushButton, &push, painter, option.widget);
        painter->restore();
    }
}

bool GridDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                               const QModelIndex &index)
{
    const QEvent::Type type = event->type();
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
                       || type == QEvent::MouseButtonDblClick;
    // Only left clicks inside the button are handled here; clicks on the text area and other
    // events go to the default handling.
    if (mouse && isEllipsisColumn(index.column())) {
        const auto *click = static_cast<QMouseEvent *>(event);
        if (click->button() == Qt::LeftButton
            && ellipsisRect(option.rect).contains(click->position().toPoint())) {
            // Press and double click are swallowed too, so the button never starts an in-place edit.
            if (type == QEvent::MouseButtonRelease)
                emit ellipsisClicked(index.row(), index.column());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

void GridDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    if (isEllipsisColumn(index.column())) {
        QRect rect = editor->geometry();
        // The editor's right edge stops just left of the button, so the button stays visible and
        // clickable while the cell is being edited.
        rect.setRight(qMin(rect.right(), ellipsisRect(option.rect).left() - 1));
        editor->setGeometry(rect);
    }
}

} // namespace selvin::ui
