/*
 * Builds the bulk drop-adding dialog: a content box, a names box with three write modes and a run
 * button, and a monster picker over the dialog's own copy of the monster list. Names reach the
 * names box from marked picker rows or a double click, deduplicated by addNames. runBulkAdd hands
 * both boxes, the mode and the server path to BulkAddDrops under a progress window. Every showing
 * clears the boxes and picks Append, while the picker copy is re-made only when it is not open or
 * the monster list signalled a change.
 */
#include "droprates/bulkadddialog.h"

#include "droprates/dropexempt.h"
#include "droprates/monsternamegrid.h"
#include "main/runprogress.h"
#include "droprates/unwrittenreport.h"
#include "main/appcontext.h"
#include "platform/errorlog.h"
#include "platform/textfile.h"
#include "grid/datagrid.h"
#include "grid/gridview.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTextCursor>
#include <QVBoxLayout>

namespace selvin::ui {

BulkAddDialog::BulkAddDialog(AppContext &context, QWidget *parent) : QDialog(parent), mContext(context)
{
    setObjectName(QStringLiteral("TForm4"));
    setWindowTitle(tr("爆率添加"));
    setModal(true);
    resize(1115, 591);

    auto *contentGroup = new QGroupBox(tr("爆率内容"), this);
    mContent = new QPlainTextEdit(contentGroup);
    mContent->setObjectName(QStringLiteral("Memo1"));
    mContent->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *contentLayout = new QVBoxLayout(contentGroup);
    contentLayout->addWidget(mContent);

    auto *nameGroup = new QGroupBox(tr("怪物名字"), this);
    mNames = new QPlainTextEdit(nameGroup);
    mNames->setObjectName(QStringLiteral("Memo2"));
    mNames->setLineWrapMode(QPlainTextEdit::NoWrap);
    mAppend = new QRadioButton(tr("追加"), nameGroup);
    mAppend->setObjectName(QStringLiteral("RadioButton1"));
    mAppend->setToolTip(tr("爆率文件存在时，追加数据") + u'\n' + tr("爆率文件不存在时，创建并增加"));
    mOverwrite = new QRadioButton(tr("覆盖"), nameGroup);
    mOverwrite->setObjectName(QStringLiteral("RadioButton2"));
    mOverwrite->setToolTip(tr("无论爆率文件是否存在，内容均替换为爆率内容"));
    mNew = new QRadioButton(tr("新增"), nameGroup);
    mNew->setObjectName(QStringLiteral("RadioButton3"));
    mNew->setToolTip(tr("爆率文件存在时跳过") + u'\n' + tr("爆率文件不存在时，创建并保存爆率内容"));
    auto *run = new QPushButton(tr("执行添加"), nameGroup);
    run->setObjectName(QStringLiteral("Button1"));
    // Off so the button never becomes the dialog's default and Enter cannot start a run; the
    // picker buttons below get the same.
    run->setAutoDefault(false);
    auto *modes = new QHBoxLayout;
    modes->addWidget(mAppend);
    modes->addWidget(mOverwrite);
    modes->addWidget(mNew);
    auto *nameLayout = new QVBoxLayout(nameGroup);
    nameLayout->addWidget(mNames, 1);
    nameLayout->addLayout(modes);
    nameLayout->addWidget(run);
    nameGroup->setFixedWidth(280);

    auto *pickerGroup = new QGroupBox(tr("怪物名字"), this);
    mPicker = new DataGrid(QStringLiteral("DBGridEh4"), pickerGroup);
    // mRows, a member, exists before the body runs, so the marks object can hold it from the
    // start.
    mMarks = new MonsterMarks(mPicker, mRows, this);
    mPicker->setReadOnly(true);
    mPicker->setRowCheckMarks(true);
    mPicker->setEmptyText(tr("暂无任何数据"));
    auto *add = new QPushButton(tr("添加"), pickerGroup);
    add->setObjectName(QStringLiteral("Button2"));
    auto *markAll = new QPushButton(tr("全选"), pickerGroup);
    markAll->setObjectName(QStringLiteral("Button3"));
    auto *invert = new QPushButton(tr("反选"), pickerGroup);
    invert->setObjectName(QStringLiteral("Button4"));
    auto *clear = new QPushButton(tr("取消"), pickerGroup);
    clear->setObjectName(QStringLiteral("Button5"));
    for (QPushButton *button : {add, markAll, invert, clear})
        button->setAutoDefault(false);
    auto *markButtons = new QHBoxLayout;
    markButtons->addWidget(add);
    markButtons->addWidget(markAll);
    markButtons->addWidget(invert);
    markButtons->addWidget(clear);
    auto *pickerLayout = new QVBoxLayout(pickerGroup);
    pickerLayout->addWidget(mPicker, 1);
    pickerLayout->addLayout(markButtons);
    pickerGroup->setFixedWidth(320);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(contentGroup, 1);
    layout->addWidget(nameGroup);
    layout->addWidget(pickerGroup);

    connect(run, &QPushButton::clicked, this, &BulkAddDialog::runBulkAdd);
    connect(add, &QPushButton::clicked, this, &BulkAddDialog::addMarkedNames);
    connect(markAll, &QPushButton::clicked, mMarks, &MonsterMarks::markAllShown);
    connect(invert, &QPushButton::clicked, mMarks, &MonsterMarks::invertShown);
    connect(clear, &QPushButton::clicked, mMarks, &MonsterMarks::clear);
    connect(mPicker->tableView(), &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { addNameOfRow(index.row()); });
    connect(mPicker, &DataGrid::searchTextChanged, this, [this](const QString &text) { searchPicker(text); });
    // A reopened copy gets the name-only column layout again.
    connect(&mRows, &RowSet::columnsReset, this, [this] { showNameColumnOnly(mPicker, mRows); });

    // A re-read monster list may hold other rows; the copy follows at the next showing.
    RowSet &source = mContext.database.UniMonster1();
    // Either signal only sets the flag; the copy itself is taken in openPickerRows.
    connect(&source, &RowSet::columnsReset, this, [this] { mSourceChanged = true; });
    connect(&source, &RowSet::rowsReplaced, this, [this] { mSourceChanged = true; });
}

BulkAddMode BulkAddDialog::mode() const
{
    if (mOverwrite->isChecked())
        return BulkAddMode::Overwrite;
    if (mNew->isChecked())
        return BulkAddMode::New;
    // Append is the fallback when neither other button is checked.
    return BulkAddMode::Append;
}

void BulkAddDialog::showEvent(QShowEvent *event)
{
    // Mode and boxes are reset first, then the picker rows are brought up to date, then the base
    // class shows the window.
    mAppend->setChecked(true);
    mContent->clear();
    mNames->clear();
    openPickerRows();
    QDialog::showEvent(event);
}

// Reopened only when the monster list changed, so the picker's marks outlive a showing.
void BulkAddDialog::openPickerRows()
{
    const RowSet &source = mContext.database.UniMonster1();
    // A closed monster list closes the copy and sets the flag, so the first showing after it opens
    // takes a fresh copy.
    if (!source.isOpen()) {
        mRows.close();
        mSourceChanged = true;
        return;
    }
    // An open, unchanged copy is kept, so its marks and search stay as the user left them.
    if (mRows.isOpen() && !mSourceChanged)
        return;
    // A fresh copy resets the model; the marks of the monsters still listed come back.
    const QList<RowSet::Bookmark> marks = mMarks->bookmarks();
    mRows.openCopyOf(source);
    mSourceChanged = false;
    // The search still typed in the picker is applied to the new copy before the marks are put
    // back.
    if (!mPicker->searchText().isEmpty())
        searchPicker(mPicker->searchText());
    mMarks->setBookmarks(marks);
}

void BulkAddDialog::searchPicker(const QString &text)
{
    QString error;
    if (!searchNames(mRows, text, &error))
        mContext.reportError(error);
}

void BulkAddDialog::addMarkedNames()
{
    addNames(mMarks->markedNames());
}

void BulkAddDialog::addNameOfRow(int row)
{
    // The row is an index into mRows, the picker's copy, not into the tab's list.
    addNames(monsterNamesAt(mRows, {row}));
}

void BulkAddDialog::addNames(const QStringList &names)
{
    QString text = mNames->toPlainText();
    QSet<QString> present;
    for (const QString &line : TextFile::splitLines(text))
        present.insert(upperAscii(line));
    QString added;
    // A break goes before the first new name only when the text lacks a final one: "A" plus "B"
    // gives "A\nB", and "A\n" plus "B" gives "A\nB".
    bool needsBreak = !text.isEmpty() && !text.endsWith(u'\n');
    for (const QString &name : names) {
        if (name.isEmpty())
            continue; // an empty name would only add a blank line
        const QString key = upperAscii(name);
        if (present.contains(key))
            continue;
        present.insert(key);
        if (needsBreak)
            added += u'\n';
        added += name;
        needsBreak = true;
    }
    if (added.isEmpty())
        return;
    // A cursor insert keeps the typed text and the undo history, which setPlainText would discard.
    QTextCursor cursor(mNames->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(added);
    // Leaves the visible cursor after the new names.
    mNames->setTextCursor(cursor);
}

void BulkAddDialog::runBulkAdd()
{
    BulkResult result;
    {
        // The progress object ends with this block, before showUnwrittenReport runs.
        RunProgress progress(this, tr("正在添加爆率…"));
        result = BulkAddDrops(mNames->toPlainText(), mContent->toPlainText(), mode(), mContext.setup.Path,
                              programOutputFolder(), mContext.prompter, mContext.shell, progress.callback());
    }
    showUnwrittenReport(this, result.unwrittenReport);
}

} // namespace selvin::ui
