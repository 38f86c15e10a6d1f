/*
 * Exports one of the three tables to a file. Radio groups choose which data, the file type, the
 * text layout and the table, and a group sets text to add at the head or tail. The add mode,
 * output mode, output type and head and tail texts go to the shared setup and the settings as the
 * user changes them. Showing the dialog fills those widgets back from the setup, with a flag set
 * so the change handlers do not write the same values back. Starting an export commits the chosen
 * tab's open editor, gathers the options and runs ExportRows under a progress window; afterwards
 * the dialog may open the file and close itself.
 */
#include "transfer/exportdialog.h"

#include "transfer/exportrows.h"
#include "transfer/radiogroup.h"
#include "main/appcontext.h"
#include "main/directoryedit.h"
#include "main/runprogress.h"
#include "platform/errorlog.h"
#include "platform/shell.h"
#include "tables/tabletab.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>


namespace selvin::ui {

ExportDialog::ExportDialog(AppContext &context, const std::array<TableTab *, 3> &tabs, QWidget *parent)
    : QDialog(parent), mContext(context), mTabs(tabs)
{
    setObjectName(QStringLiteral("TForm2"));
    setWindowTitle(tr("导出数据"));
    setModal(true);

    const RadioBox outMode = makeRadioBox(tr("导出选项"),
                                          {{QStringLiteral("RadioButton5"), tr("当前数据")},
                                           {QStringLiteral("RadioButton6"), tr("名字")},
                                           {QStringLiteral("RadioButton7"), tr("全部")}},
                                          this);
    const RadioBox outType = makeRadioBox(
        tr("导出类型"), {{QStringLiteral("RadioButton8"), QStringLiteral("Text")}, {QStringLiteral("RadioButton9"), QStringLiteral("CSV")}},
        this);
    const RadioBox layout = makeRadioBox(
        tr("文本数据类型"), {{QStringLiteral("DataType1"), QStringLiteral("SQLite")}, {QStringLiteral("DataType2"), QStringLiteral("DBC")}},
        this);
    const RadioBox table = makeRadioBox(tr("导出数据"),
                                        {{QStringLiteral("RadioButton10"), tr("物品数据库")},
                                         {QStringLiteral("RadioButton11"), tr("怪物数据库")},
                                         {QStringLiteral("RadioButton12"), tr("技能数据库")}},
                                        this);
    // Only the button groups are kept; the boxes go straight into the grid layout.
    mOutMode = outMode.group;
    mOutType = outType.group;
    mLayout = layout.group;
    mTable = table.group;
    // fillFromSetup leaves the layout and table groups alone, so they keep the last choice across
    // shows instead of being reset from the setup.
    checkTag(mLayout, int(ExchangeLayout::SQLite));
    checkTag(mTable, 0);
    auto *reserved = new QGroupBox(tr("预留"), this);
    reserved->setObjectName(QStringLiteral("GroupBox8"));

    // The folder group spans both columns of row 0, and the add group spans rows 1 and 2 beside
    // the output mode and type boxes.
    auto *grid = new QGridLayout(this);
    grid->addWidget(buildFolderGroup(), 0, 0, 1, 2);
    grid->addWidget(buildAddGroup(), 1, 0, 2, 1);
    grid->addWidget(outMode.box, 1, 1);
    grid->addWidget(outType.box, 2, 1);
    grid->addWidget(layout.box, 3, 0);
    grid->addWidget(table.box, 3, 1);
    grid->addWidget(buildRunGroup(), 4, 0);
    grid->addWidget(reserved, 4, 1);
    // The dialog takes its layout's size and cannot be resized by the user.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // idClicked comes only from user clicks, not from checkTag, so the mode is stored and the text
    // boxes re-enabled only on a real choice.
    connect(mAddMode, &QButtonGroup::idClicked, this, [this](int tag) {
        storeInteger(mContext.setup.AddMode, QStringLiteral("AddMode"), tag);
        enableAddTexts();
    });
    connect(mOutMode, &QButtonGroup::idClicked, this,
            [this](int tag) { storeInteger(mContext.setup.OutMode, QStringLiteral("OutMode"), tag); });
    connect(mOutType, &QButtonGroup::idClicked, this,
            [this](int tag) { storeInteger(mContext.setup.OutType, QStringLiteral("OutType"), tag); });
    // textChanged also fires on the setText calls in fillFromSetup, which is why storeText checks
    // mFilling.
    connect(mHead, &QLineEdit::textChanged, this,
            [this](const QString &text) { storeText(mContext.setup.AddStart, QStringLiteral("AddStart"), text); });
    connect(mTail, &QLineEdit::textChanged, this,
            [this](const QString &text) { storeText(mContext.setup.Addend, QStringLiteral("Addend"), text); });
    // "清空" empties its box; the box's change stores the empty text.
    connect(mClearHead, &QPushButton::clicked, mHead, &QLineEdit::clear);
    connect(mClearTail, &QPushButton::clicked, mTail, &QLineEdit::clear);
}

QWidget *ExportDialog::buildFolderGroup()
{
    auto *box = new QGroupBox(tr("导出目录（留空则保存至程序同目录下）"), this);
    box->setObjectName(QStringLiteral("GroupBox1"));
    mFolder = new DirectoryEdit(box);
    mFolder->setObjectName(QStringLiteral("JvDirectoryEdit1"));
    mFolder->setPickerCaption(tr("选择导出目录"));
    mFolder->lineEdit()->setPlaceholderText(tr("留空则保存至程序同目录下"));
    mFolder->setToolTip(tr("留空则保存至程序同目录下"));
    auto *layout = new QHBoxLayout(box);
    layout->addWidget(mFolder);
    return box;
}

QWidget *ExportDialog::buildAddGroup()
{
    // The radios two to a row, the head and tail boxes below them.
    const RadioBox add = makeRadioBox(tr("附加数据"),
                                      {{QStringLiteral("RadioButton1"), tr("不附加")},
                                       {QStringLiteral("RadioButton2"), tr("数据首附加")},
                                       {QStringLiteral("RadioButton3"), tr("数据尾附加")},
                                       {QStringLiteral("RadioButton4"), tr("数据首尾附加")}},
                                      this, 2);
    mAddMode = add.group;
    // Each text row goes under the four radios laid two to a row, spanning both columns; clearing
    // both boxes is wired in the constructor.
    auto textRow = [add](int row, const QString &label, const QString &editName, const QString &buttonName,
                         QLineEdit *&edit, QPushButton *&clear) {
        auto *caption = new QLabel(label, add.box);
        edit = new QLineEdit(add.box);
        edit->setObjectName(editName);
        caption->setBuddy(edit);
        clear = new QPushButton(tr("清空"), add.box);
        clear->setObjectName(buttonName);
        // Not auto-default, so Enter in the neighbouring text box does not press it.
        clear->setAutoDefault(false);
        auto *line = new QHBoxLayout;
        line->addWidget(caption);
        line->addWidget(edit, 1);
        line->addWidget(clear);
        add.layout->addLayout(line, row, 0, 1, 2);
    };
    textRow(2, tr("数据首："), QStringLiteral("Edit1"), QStringLiteral("Button1"), mHead, mClearHead);
    textRow(3, tr("数据尾："), QStringLiteral("Edit2"), QStringLiteral("Button2"), mTail, mClearTail);
    return add.box;
}

QWidget *ExportDialog::buildRunGroup()
{
    auto *box = new QGroupBox(tr("导出"), this);
    mCloseAfter = new QCheckBox(tr("导出后关闭窗口"), box);
    mCloseAfter->setObjectName(QStringLiteral("CheckBox1"));
    mOpenAfter = new QCheckBox(tr("导出后打开"), box);
    mOpenAfter->setObjectName(QStringLiteral("CheckBox2"));
    auto *start = new QPushButton(tr("开始导出"), box);
    start->setObjectName(QStringLiteral("Button3"));
    start->setAutoDefault(false); // Enter in a text box does not start an export
    auto *layout = new QHBoxLayout(box);
    layout->addWidget(mCloseAfter);
    layout->addWidget(mOpenAfter);
    layout->addStretch(1);
    layout->addWidget(start);
    connect(start, &QPushButton::clicked, this, &ExportDialog::startExport);
    return box;
}

void ExportDialog::chooseTable(GameTable table)
{
    // The table radios' tags are taken as GameTable values, so chooseTable and chosenTable rely on
    // the two agreeing.
    checkTag(mTable, int(table));
}

GameTable ExportDialog::chosenTable() const
{
    return GameTable(checkedTag(mTable));
}

void ExportDialog::showEvent(QShowEvent *event)
{
    // The widgets are filled before the base class shows the dialog, so it opens with the stored
    // values.
    fillFromSetup();
    QDialog::showEvent(event);
}

void ExportDialog::fillFromSetup()
{
    const TSetup &setup = mContext.setup;
    // While set, storeInteger and storeText return at once, so filling writes nothing back to the
    // setup or the settings.
    mFilling = true;
    checkTag(mAddMode, setup.AddMode);
    mHead->setText(setup.AddStart);
    mTail->setText(setup.Addend);
    checkTag(mOutMode, setup.OutMode);
    checkTag(mOutType, setup.OutType);
    mCloseAfter->setChecked(setup.OutClose);
    mOpenAfter->setChecked(setup.OutOpenFile);
    mFilling = false;
    // Runs after the flag is cleared so the boxes match the restored add mode.
    enableAddTexts();
}

// The head box serves modes 1 and 3, the tail box 2 and 3; each "清空" follows its box.
void ExportDialog::enableAddTexts()
{
    // checkedId is -1 when no radio is checked, which disables both boxes; mode 2 disables the
    // head box and enables the tail box.
    const int mode = mAddMode->checkedId();
    mHead->setEnabled(mode == 1 || mode == 3);
    mTail->setEnabled(mode == 2 || mode == 3);
    mClearHead->setEnabled(mHead->isEnabled());
    mClearTail->setEnabled(mTail->isEnabled());
}

void ExportDialog::storeInteger(qint32 &field, const QString &name, int value)
{
    if (mFilling)
        return;
    // The setup field and the settings entry are updated together under this dialog's settings
    // key.
    field = value;
    mContext.settings.RegWriteInteger(settingsKey(), name, value);
}

void ExportDialog::storeText(QString &field, const QString &name, const QString &value)
{
    if (mFilling)
        return;
    field = value;
    mContext.settings.RegWriteString(settingsKey(), name, value);
}

void ExportDialog::startExport()
{
    // The tabs are indexed by the table's value, so mTabs must be in the same order as the table
    // radios.
    TableTab &tab = *mTabs[size_t(chosenTable())];
    if (!tab.commitOpenEditor())
        return;
    ExportOptions options;
    options.table = chosenTable();
    options.layout = ExchangeLayout(checkedTag(mLayout));
    options.outMode = checkedTag(mOutMode);
    options.outType = checkedTag(mOutType);
    options.addMode = checkedTag(mAddMode);
    options.head = mHead->text();
    options.tail = mTail->text();
    options.folder = mFolder->text();
    RunProgress progress(this, tr("正在导出…"));
    // The chosen folder text, which may be empty, and the program's own output folder both go to
    // ExportRows.
    const ExportResult result
        = ExportRows(tab.rows(), options, programOutputFolder(), mContext.prompter, progress.callback());
    // The export can set the view's search aside, so the grid is shown the search in force again.
    tab.showSearchTextOfView();
    if (!result.written) {
        mContext.reportError(result.failure); // shown already; the log keeps it
        return;
    }
    if (mOpenAfter->isChecked()) {
        // Output type 1 opens the file with the system's handler; any other type opens it in a
        // text editor.
        const bool opened = options.outType == 1 ? mContext.shell.openWithSystem(result.path)
                                                 : mContext.shell.openInTextEditor(result.path);
        if (!opened)
            mContext.reportError(tr("无法打开导出文件：") + QDir::toNativeSeparators(result.path));
    }
    // The dialog closes only after a written file; a failed export returns earlier and keeps it
    // open, while a file that could not be opened still closes it.
    if (mCloseAfter->isChecked())
        accept();
}

} // namespace selvin::ui
