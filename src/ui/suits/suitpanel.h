#pragma once

#include "db/rowset.h"

#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace selvin::ui {

// The editors of the current suit's attributes, switches, name, hint and colours. Each
// editor is named after the column it writes; it writes only while the panel shows the
// current row, so filling it from the table writes nothing back.
class SuitPanel : public QWidget {
    Q_OBJECT
public:
    SuitPanel(RowSet &table, QWidget *parent = nullptr);

    // Shows the current row of the table; afterwards edits write into that row, and into no
    // other: once the current row has moved on, nothing is written until the next fill.
    void fill();
    // The suit shown (its bookmark; 0 while it is a new row not yet posted), nullopt for none.
    std::optional<RowSet::Bookmark> shownSuit() const { return mShown; }
    // Stops the write-back until the next fill (the table is about to change under it).
    void setUnready() { mReady = false; }
    bool isReady() const { return mReady; }
    // The colour a swatch shows for a colour value; unset, the swatches stay blank.
    void setPalette(std::function<unsigned(int)> palette);

signals:
    // A value went into the current row (the table is now modified).
    void written();
    void writeFailed(const QString &reason);

private:
    QWidget *buildAttributes();
    QWidget *buildFlags();
    QWidget *buildTexts();
    void write(const QString &column, const QString &text);
    void showSwatch(QSpinBox *editor);

    RowSet &mTable;
    bool mReady = false;
    std::optional<RowSet::Bookmark> mShown;
    std::function<unsigned(int)> mPalette;
    QList<QSpinBox *> mAbilities;
    QList<QCheckBox *> mFlags;
    QCheckBox *mShow = nullptr;
    QRadioButton *mByPoints = nullptr;
    QRadioButton *mByPercent = nullptr;
    QLineEdit *mName = nullptr;
    QLineEdit *mHint = nullptr;
    QSpinBox *mItemColour = nullptr;
    QSpinBox *mAttributeColour = nullptr;
};

} // namespace selvin::ui
