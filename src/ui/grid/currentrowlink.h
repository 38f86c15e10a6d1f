#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace selvin {
class RowSet;
}

namespace selvin::ui {

class DataGrid;

// Keeps a grid and its row set on the same row, both ways. Moving the grid's current row posts
// the row set's pending edit; a refused post is always reported and the grid goes back to the
// row that is still being edited, so no edit is dropped unseen.
class CurrentRowLink : public QObject {
    Q_OBJECT

public:
    using Report = std::function<void(const QString &reason)>;
    CurrentRowLink(DataGrid &grid, RowSet &rows, Report report, QObject *parent);

    // The column the grid's current cell goes to when the row set moves; by default the
    // grid keeps its current column (the first when it has none).
    void setFollowColumn(std::function<int()> column);

    // Puts the grid's current cell on the row set's current row.
    void follow();

private:
    void gridMoved(int row);

    DataGrid &mGrid;
    RowSet &mRows;
    Report mReport;
    std::function<int()> mColumn;
    bool mFollowing = false;
};

} // namespace selvin::ui
