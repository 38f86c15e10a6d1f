#pragma once

#include "db/fielddictionary.h"

#include <QDialog>

#include <array>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace selvin::ui {

struct AppContext;
class DirectoryEdit;
class TableTab;

// TForm2 "导出数据": writes the rows a table tab shows to a text or CSV file. Created once; the
// folder, layout and table choice keep their state while the program runs, the other options
// are stored the moment they change.
class ExportDialog : public QDialog {
    Q_OBJECT
public:
    ExportDialog(AppContext &context, const std::array<TableTab *, 3> &tabs, QWidget *parent = nullptr);

    // The table the next export reads (the main window picks the one in front).
    void chooseTable(GameTable table);
    GameTable chosenTable() const;

    // "开始导出".
    void startExport();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildFolderGroup();
    QWidget *buildAddGroup();
    QWidget *buildRunGroup();
    void fillFromSetup();
    void enableAddTexts();
    void storeInteger(qint32 &field, const QString &name, int value);
    void storeText(QString &field, const QString &name, const QString &value);

    AppContext &mContext;
    std::array<TableTab *, 3> mTabs;
    DirectoryEdit *mFolder = nullptr;
    QButtonGroup *mAddMode = nullptr;
    QButtonGroup *mOutMode = nullptr;
    QButtonGroup *mOutType = nullptr;
    QButtonGroup *mLayout = nullptr;
    QButtonGroup *mTable = nullptr;
    QLineEdit *mHead = nullptr;
    QLineEdit *mTail = nullptr;
    QPushButton *mClearHead = nullptr;
    QPushButton *mClearTail = nullptr;
    QCheckBox *mCloseAfter = nullptr;
    QCheckBox *mOpenAfter = nullptr;
    bool mFilling = false; // while the stored options are put into the controls, nothing is stored
};

} // namespace selvin::ui
