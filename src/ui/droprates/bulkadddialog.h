#pragma once

#include "db/rowset.h"
#include "droprates/bulkdrops.h"

#include <QDialog>

class QPlainTextEdit;
class QRadioButton;

namespace selvin::ui {

struct AppContext;
class DataGrid;
class MonsterMarks;

// "爆率添加" (TForm4): a block of drop lines written into the drop files of a list of
// monster names, picked from the monster list or typed.
class BulkAddDialog : public QDialog {
    Q_OBJECT
public:
    explicit BulkAddDialog(AppContext &context, QWidget *parent = nullptr);

    QPlainTextEdit *contentBox() const { return mContent; }
    QPlainTextEdit *nameBox() const { return mNames; }
    DataGrid *picker() const { return mPicker; }
    MonsterMarks *marks() const { return mMarks; }
    BulkAddMode mode() const;

    // "添加": the marked monsters' names, also those the search hides; a double click: the
    // current row's name.
    void addMarkedNames();
    void addNameOfRow(int row);
    // Appends each name as a line of its own unless the list holds it already (ASCII
    // letters compared without regard to case).
    void addNames(const QStringList &names);
    // "执行添加".
    void runBulkAdd();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void openPickerRows();
    void searchPicker(const QString &text);

    AppContext &mContext;
    // Its own copy of the monster list: the picker's search and marks leave the tab's list alone.
    RowSet mRows{QStringLiteral("UniMonster1")};
    DataGrid *mPicker = nullptr;
    MonsterMarks *mMarks = nullptr;
    QPlainTextEdit *mContent = nullptr;
    QPlainTextEdit *mNames = nullptr;
    QRadioButton *mAppend = nullptr;
    QRadioButton *mOverwrite = nullptr;
    QRadioButton *mNew = nullptr;
    bool mSourceChanged = true;
};

} // namespace selvin::ui
