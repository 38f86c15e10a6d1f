#pragma once

#include <QHeaderView>

namespace selvin::ui {

// Row header that can draw a check box per row. The check shows whether the row is selected as
// a whole: marks and whole-row selection are the same thing, so the header only reports clicks.
class RowHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit RowHeader(QWidget *parent = nullptr);

    void setCheckMarks(bool on);
    bool hasCheckMarks() const { return mCheckMarks; }

    QSize sizeHint() const override;

signals:
    void checkClicked(int row, Qt::KeyboardModifiers modifiers);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QSize indicatorSize() const;

    bool mCheckMarks = false;
};

} // namespace selvin::ui
