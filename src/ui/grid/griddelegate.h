#pragma once

#include <QSet>
#include <QStyledItemDelegate>

namespace selvin::ui {

// Cell painting shared by the grid and its frozen part: a light band on the current row and,
// in chosen columns, a small "…" button at the right edge of every cell.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridDelegate(QObject *parent = nullptr);

    void setEllipsisColumn(int column, bool on);
    bool isEllipsisColumn(int column) const { return mEllipsisColumns.contains(column); }
    static QRect ellipsisRect(const QRect &cell);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

signals:
    void ellipsisClicked(int row, int column);

private:
    QSet<int> mEllipsisColumns;
};

} // namespace selvin::ui
