#pragma once

#include "db/fielddictionary.h"

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QRadioButton;

namespace selvin::ui {

class TableTab;

// TForm7: renames the items or monsters whose names hold a keyword. Created once; the lists,
// the table choice and the option keep their state between uses.
class KeywordDialog : public QDialog {
    Q_OBJECT
public:
    KeywordDialog(TableTab &items, TableTab &monsters, QWidget *parent = nullptr);

    // The table the next run works on (items or monsters).
    void chooseTable(GameTable table);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void enableOption();
    void start();

    TableTab &mItems;
    TableTab &mMonsters;
    QPlainTextEdit *mKeywords = nullptr;
    QPlainTextEdit *mReplacements = nullptr;
    QRadioButton *mItemChoice = nullptr;
    QRadioButton *mMonsterChoice = nullptr;
    QCheckBox *mMoveDropFiles = nullptr;
};

} // namespace selvin::ui
