#pragma once

#include <QHash>
#include <QHeaderView>

namespace selvin::ui {

// Column header with titles of one or two levels: "upper|lower" is drawn on two lines, and the
// whole header doubles its height while any title has two. An empty title shows the model's
// column name.
class TitleHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TitleHeader(QWidget *parent = nullptr);

    void setTitle(int column, const QString &title);
    QString title(int column) const;
    // Titles belong to positions: new columns start with none.
    void clearTitles();
    bool hasTwoLevels() const { return mTwoLevelCount > 0; }

    // Single-line titles only; two-level titles are always centred.
    void setCentered(bool on);
    bool isCentered() const { return mCentered; }

    int oneLineHeight() const;
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    QString shownText(int logicalIndex) const;

    QHash<int, QString> mTitles;
    int mTwoLevelCount = 0;
    bool mCentered = false;
};

} // namespace selvin::ui
