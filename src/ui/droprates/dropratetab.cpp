/*
 * Runs the drop-rate tab: a checkable monster list over the shared UniMonster1 row set, a drop
 * file shown as an include tree beside a text pane, and buttons for opening files and for bulk
 * runs. Clicking a monster loads its drop file through loadIntoPane; every edit in the pane is
 * written back by writePane, and the tree is rebuilt from the pane's lines. mCurrentFile,
 * mShownMonster, mEncoding and mStamp describe what the pane shows, and clearing mCurrentFile
 * stops all writing. mPaneLoading keeps text the code puts in the pane from being written, and
 * mTreeBuilding lets the tree change while users cannot fold it. Bulk commands freeze the list
 * under a progress window, then re-read the pane.
 */
#include "droprates/dropratetab.h"

#include "common/serverlayout.h"
#include "db/rowset.h"
#include "db/rowsetmodel.h"
#include "droprates/bulkadddialog.h"
#include "droprates/bulkdrops.h"
#include "droprates/dropfile.h"
#include "droprates/monsternamegrid.h"
#include "droprates/monsternames.h"
#include "droprates/rateadjust.h"
#include "main/runprogress.h"
#include "droprates/unwrittenreport.h"
#include "main/appcontext.h"
#include "platform/errorlog.h"
#include "platform/filewriter.h"
#include "platform/prompter.h"
#include "platform/rootlock.h"
#include "platform/shell.h"
#include "grid/currentrowlink.h"
#include "grid/datagrid.h"
#include "grid/gridview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTextDocument>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace selvin::ui {
namespace {

// Tree item data: PathRole holds the file a node opens, empty when there is none usable. It is
// read by showNodeFile and openNodeFile.
constexpr int PathRole = Qt::UserRole;
constexpr int ReferenceRole = Qt::UserRole + 1; // of a child: its include reference as written

// Sets a flag for one scope; the flags of the tab must never stay set after an error.
class FlagScope {
public:
    // The old value is kept so nested scopes on one flag unwind correctly: ShowDropFile's scope
    // stays in force after loadIntoPane's inner scope ends.
    explicit FlagScope(bool &flag) : mFlag(flag), mOld(flag) { mFlag = true; }
    ~FlagScope() { mFlag = mOld; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &mFlag;
    bool mOld;
};

// The list frozen for a bulk command, given back repainting and on its row however the
// command ends.
class FrozenList {
public:
    // currentColumn() reads mGrid, which is declared, and so initialized, before mColumn;
    // reordering the fields would break that.
    explicit FrozenList(DataGrid *grid) : mGrid(grid), mRow(grid->currentRow()), mColumn(currentColumn())
    {
        mGrid->setUpdatesEnabled(false);
    }
    ~FrozenList()
    {
        QAbstractItemView *view = mGrid->tableView();
        QAbstractItemModel *model = view->model();
        // The row goes back only if it still exists and the current index moved, and a column of
        // -1 becomes 0. NoUpdate leaves the selection and the marks alone.
        if (model && mRow >= 0 && mRow < model->rowCount() && view->currentIndex().row() != mRow)
            view->selectionModel()->setCurrentIndex(model->index(mRow, std::max(mColumn, 0)),
                                                    QItemSelectionModel::NoUpdate);
        // Repainting resumes only after the row is set, so the list repaints in its final state.
        mGrid->setUpdatesEnabled(true);
    }
    FrozenList(const FrozenList &) = delete;
    FrozenList &operator=(const FrozenList &) = delete;

private:
    int currentColumn() const { return mGrid->tableView()->currentIndex().column(); }
    DataGrid *mGrid;
    int mRow;
    int mColumn;
};

bool isFile(const QString &path)
{
    // An empty path counts as no file, checked before any file system query.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QString paneText(const TextFile &file)
{
    // The final break is added back so that splitting the pane text again yields the same lines
    // and the same endedWithLineBreak for writePane.
    QString text = file.lines.join(u'\n');
    if (file.endedWithLineBreak)
        text += u'\n';
    return text;
}

// The pane's text as the file holds it. toPlainText() would also turn U+00A0 into a blank
// and U+2028 into a line break; the raw text has only the document's own line breaks
// (U+2029) to map back.
QString paneFileText(const QPlainTextEdit *pane)
{
    QString text = pane->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

// The references of the include lines, in line order: one per child of the include tree.
QStringList includeReferences(const QStringList &lines)
{
    QStringList references;
    for (const QString &line : lines) {
        if (viewerLineKind(line) == DropLineKind::Include)
            references << includeReference(line);
    }
    return references;
}

// The bytes of a file that reads but does not decode without loss; nullopt when the file
// cannot be read or decodes after all (then it failed for another reason).
std::optional<QByteArray> undecodableBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || TextFile::decode(bytes))
        return std::nullopt;
    return bytes;
}

// The document turns these into line breaks of its own when text is put in, so a file
// holding them cannot come back from the pane as it was.
bool paneKeepsText(const QStringList &lines)
{
    for (const QString &line : lines) {
        for (const QChar c : line) {
            if (c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1))
                return false;
        }
    }
    return true;
}

} // namespace

DropRateTab::DropRateTab(AppContext &context, QWidget *parent) : QWidget(parent), mContext(context)
{
    setObjectName(QStringLiteral("TabSheet4"));

    mList = new DataGrid(QStringLiteral("DBGridEh4"), this);
    // The list is re-read whenever the tab comes to the front and searched; the marks stay.
    mMarks = new MonsterMarks(mList, rows(), this);
    mModel = mMarks->model();
    mList->setReadOnly(true);
    mList->setRowCheckMarks(true);
    mList->setEmptyText(tr("暂无任何数据"));
    mList->setMinimumWidth(250);
    showNameColumnOnly(mList, rows());

    mListMenu = new QMenu(mList);
    mListMenu->setObjectName(QStringLiteral("PopupMenu2"));
    QAction *markAll = mListMenu->addAction(tr("全  选"));
    markAll->setObjectName(QStringLiteral("q1"));
    mListMenu->addSeparator();
    QAction *invert = mListMenu->addAction(tr("反  选"));
    invert->setObjectName(QStringLiteral("N4"));
    mListMenu->addSeparator();
    QAction *clear = mListMenu->addAction(tr("取  消"));
    clear->setObjectName(QStringLiteral("N6"));
    connect(markAll, &QAction::triggered, mMarks, &MonsterMarks::markAllShown);
    connect(invert, &QAction::triggered, mMarks, &MonsterMarks::invertShown);
    connect(clear, &QAction::triggered, mMarks, &MonsterMarks::clear);
    QTableView *listView = mList->tableView();
    // The request's position is in viewport coordinates, so it is mapped from the viewport to
    // place the menu.
    listView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(listView, &QWidget::customContextMenuRequested, this,
            [this, listView](const QPoint &at) { mListMenu->popup(listView->viewport()->mapToGlobal(at)); });

    // The shown file: the include tree at the left of the text pane.
    mFrame = new QGroupBox(this);
    mFrame->setObjectName(QStringLiteral("GroupBox4"));
    mTree = new QTreeWidget(mFrame);
    mTree->setObjectName(QStringLiteral("TreeView1"));
    mTree->setHeaderHidden(true);
    mTree->setColumnCount(1);
    mTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mTree->setItemsExpandable(false); // the user may not fold the tree; building expands it
    mTree->setExpandsOnDoubleClick(false);
    QPalette treePalette = mTree->palette();
    // The inactive highlight copies the active one, so the shown node stays marked while focus is
    // in the pane.
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        treePalette.setColor(QPalette::Inactive, role, treePalette.color(QPalette::Active, role));
    mTree->setPalette(treePalette);
    mPane = new QPlainTextEdit(mFrame);
    mPane->setObjectName(QStringLiteral("Memo1"));
    mPane->setLineWrapMode(QPlainTextEdit::NoWrap);
    mPane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mPane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Says why the pane takes no typing, whenever it does not.
    mPaneHint = new QLabel(mFrame);
    mPaneHint->setObjectName(QStringLiteral("PaneHint"));
    QPalette hintPalette = mPaneHint->palette();
    hintPalette.setColor(QPalette::WindowText, QColor(0xB0, 0x30, 0x00));
    mPaneHint->setPalette(hintPalette);
    auto *paneBox = new QWidget(mFrame);
    auto *paneLayout = new QVBoxLayout(paneBox);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    paneLayout->setSpacing(2);
    paneLayout->addWidget(mPaneHint);
    paneLayout->addWidget(mPane, 1);
    // Any hint makes the pane read-only, so nothing can be typed before a file is loaded.
    setPaneHint(tr("单击左侧的怪物名显示它的爆率文件"));
    auto *fileSplitter = new QSplitter(mFrame);
    fileSplitter->addWidget(mTree);
    fileSplitter->addWidget(paneBox);
    fileSplitter->setChildrenCollapsible(false);
    fileSplitter->setStretchFactor(1, 1);
    fileSplitter->setSizes({170, 500});
    auto *frameLayout = new QVBoxLayout(mFrame);
    frameLayout->setContentsMargins(4, 4, 4, 4);
    frameLayout->addWidget(fileSplitter);

    auto *commands = new QWidget(this);
    auto *commandLayout = new QVBoxLayout(commands);
    commandLayout->setContentsMargins(0, 0, 0, 0);
    commandLayout->addWidget(buildQuickOpenGroup());
    commandLayout->addWidget(buildAdjustGroup());
    commandLayout->addWidget(buildOtherGroup());
    commandLayout->addStretch(1);
    commands->setFixedWidth(290);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(mList);
    layout->addWidget(mFrame, 1);
    layout->addWidget(commands);

    // A single click shows a monster's file. A double click creates the file if it does not exist
    // yet and opens it in the text editor.
    connect(mList, &DataGrid::cellClicked, this, [this](const QModelIndex &index) { ShowDropFile(index.row()); });
    connect(mList->tableView(), &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { createOrOpenDropFile(index.row()); });
    connect(mList, &DataGrid::searchTextChanged, this, [this](const QString &text) {
        QString error;
        if (!searchNames(rows(), text, &error))
            mContext.reportError(error);
    });
    mListLink = new CurrentRowLink(*mList, rows(), [this](const QString &error) { mContext.reportError(error); }, this);
    // The lambda looks the column up at each call, so it stays correct after the row set's columns
    // are reset.
    mListLink->setFollowColumn([this] { return rows().columnIndex(QStringLiteral("Name")); });
    connect(&rows(), &RowSet::columnsReset, this, &DropRateTab::onRowsReopened);

    connect(mPane, &QPlainTextEdit::textChanged, this, &DropRateTab::onPaneChanged);
    // The filter catches the save shortcut in the pane; see eventFilter.
    mPane->installEventFilter(this);
    connect(mTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *node) { showNodeFile(node); });
    connect(mTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *node) { openNodeFile(node); });
    connect(mTree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *node) {
        // Any collapse outside a build is undone at once, so every node stays visible.
        if (!mTreeBuilding)
            node->setExpanded(true);
    });
}

QWidget *DropRateTab::buildQuickOpenGroup()
{
    auto *group = new QGroupBox(tr("快速打开"), this);
    auto *mapEvent = new QPushButton(tr("QMapEvent文本"), group);
    mapEvent->setObjectName(QStringLiteral("Button20"));
    auto *monItems = new QPushButton(tr("MonItems目录"), group);
    monItems->setObjectName(QStringLiteral("Button21"));
    auto *layout = new QHBoxLayout(group);
    layout->addWidget(mapEvent);
    layout->addWidget(monItems);
    connect(mapEvent, &QPushButton::clicked, this, &DropRateTab::openMapEventScript);
    connect(monItems, &QPushButton::clicked, this, &DropRateTab::openMonItemsFolder);
    return group;
}

QWidget *DropRateTab::buildAdjustGroup()
{
    auto *group = new QGroupBox(tr("批量调整（怪物名可右键全选、反选、取消）"), this);
    mValue = new QDoubleSpinBox(group);
    mValue->setObjectName(QStringLiteral("RzSpinEdit1"));
    mValue->setDecimals(kRateValueDecimals);
    mValue->setRange(0, kHighestRateValue);
    mValue->setValue(0);
    mOperation = new QComboBox(group);
    mOperation->setObjectName(QStringLiteral("ComboBox1"));
    mOperation->setEditable(false);
    mOperation->addItems({tr("加"), tr("减"), tr("乘"), tr("除"), tr("等于")});
    mOperation->setCurrentIndex(0);
    mLow = new QSpinBox(group);
    mLow->setObjectName(QStringLiteral("RzSpinEdit2"));
    mLow->setRange(kLowestDenominator, kHighestDenominator);
    mLow->setValue(2);
    mHigh = new QSpinBox(group);
    mHigh->setObjectName(QStringLiteral("RzSpinEdit3"));
    mHigh->setRange(kLowestDenominator, kHighestDenominator);
    mHigh->setValue(2);
    mIntervalOnly = new QCheckBox(tr("仅区间调整"), group);
    mIntervalOnly->setObjectName(QStringLiteral("CheckBox24"));
    mIncludeCalls = new QCheckBox(tr("包含Call"), group);
    mIncludeCalls->setObjectName(QStringLiteral("CheckBox33"));
    auto *current = new QPushButton(tr("调整当前"), group);
    current->setObjectName(QStringLiteral("Button5"));
    auto *all = new QPushButton(tr("调整全部"), group);
    all->setObjectName(QStringLiteral("Button10"));

    auto *valueLabel = new QLabel(tr("爆率："), group);
    valueLabel->setBuddy(mValue);
    auto *intervalLabel = new QLabel(tr("区间："), group);
    intervalLabel->setBuddy(mLow);
    auto *dash = new QLabel(QStringLiteral("-"), group);
    dash->setAlignment(Qt::AlignCenter);

    auto *layout = new QGridLayout(group);
    layout->addWidget(valueLabel, 0, 0);
    layout->addWidget(mValue, 0, 1);
    layout->addWidget(mOperation, 0, 2, 1, 2);
    layout->addWidget(intervalLabel, 1, 0);
    layout->addWidget(mLow, 1, 1);
    layout->addWidget(dash, 1, 2);
    layout->addWidget(mHigh, 1, 3);
    layout->addWidget(mIntervalOnly, 2, 1);
    layout->addWidget(mIncludeCalls, 2, 2, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(current);
    buttons->addWidget(all);
    layout->addLayout(buttons, 3, 0, 1, 4);
    layout->setColumnStretch(1, 1);
    layout->setColumnStretch(3, 1);

    // Current adjusts the marked monsters; all adjusts every monster the row set holds.
    connect(current, &QPushButton::clicked, this, [this] { adjustRates(false); });
    connect(all, &QPushButton::clicked, this, [this] { adjustRates(true); });
    return group;
}

QWidget *DropRateTab::buildOtherGroup()
{
    auto *group = new QGroupBox(tr("其他"), this);
    auto *createEmpty = new QPushButton(tr("一键创建空爆率"), group);
    createEmpty->setObjectName(QStringLiteral("Button8"));
    auto *deleteOrphans = new QPushButton(tr("一键删除无怪物主爆率"), group);
    deleteOrphans->setObjectName(QStringLiteral("Button7"));
    auto *bulkAdd = new QPushButton(tr("批量增加爆率"), group);
    bulkAdd->setObjectName(QStringLiteral("Button6"));
    auto *layout = new QVBoxLayout(group);
    layout->addWidget(createEmpty);
    layout->addWidget(deleteOrphans);
    layout->addWidget(bulkAdd);
    connect(createEmpty, &QPushButton::clicked, this, &DropRateTab::createEmptyDropFiles);
    connect(deleteOrphans, &QPushButton::clicked, this, &DropRateTab::deleteOrphanDropFiles);
    connect(bulkAdd, &QPushButton::clicked, this, &DropRateTab::showBulkAddDialog);
    return group;
}

RowSet &DropRateTab::rows() const
{
    return mContext.database.UniMonster1();
}

QString DropRateTab::serverRoot() const
{
    return mContext.setup.Path;
}

QString DropRateTab::monsterName(int row) const
{
    const QStringList names = monsterNamesAt(rows(), {row});
    // An empty name comes back when the row yields no name.
    return names.isEmpty() ? QString() : names.first();
}

void DropRateTab::onRowsReopened()
{
    showNameColumnOnly(mList, rows());
    // Columns reset on a re-read, so the name-only layout is applied again before the grid follows
    // the row set's current row.
    followCurrentRow();
}

// The list is re-read whenever the tab comes to the front; the grid keeps the row set's row.
void DropRateTab::followCurrentRow()
{
    mListLink->follow();
}

void DropRateTab::setPaneHint(const QString &readOnlyHint)
{
    // The pane is editable exactly when the hint is empty, so the hint and the read-only state
    // cannot disagree.
    mPane->setReadOnly(!readOnlyHint.isEmpty());
    mPaneHint->setText(readOnlyHint);
    mPaneHint->setVisible(!readOnlyHint.isEmpty());
}

bool DropRateTab::loadIntoPane(const QString &path)
{
    // Returns false only when nothing could be shown. A lossy file or one with unusual separators
    // still loads, read-only.
    QString reason;
    const std::optional<QByteArray> read = readRegularFile(path, &reason);
    // Decoding is tried only on bytes that were read; reason holds whichever step failed.
    std::optional<TextFile> file = read ? TextFile::decode(*read, &reason) : std::nullopt;
    // Built now so it carries the first failure's reason, before the second read below.
    const TextFileError error{path, reason};
    QString hint;
    if (!file) {
        // A second read tells a file that decodes lossily from one that cannot be read at all;
        // only the first is shown.
        const std::optional<QByteArray> bytes = undecodableBytes(path);
        mContext.reportError(error.describe());
        if (!bytes)
            return false;
        // Shown as well as it decodes, for reading only: written back it would lose bytes.
        file = TextFile::decodeLossy(*bytes);
        hint = tr("只读：文件含有无法识别的字节，显示的内容不完整，请用文本编辑器修改");
    } else if (!paneKeepsText(file->lines)) {
        // Typing would write back line breaks where the file has none.
        mContext.reportError(tr("文件含有编辑框无法原样保存的分隔字符，只能查看，请用文本编辑器修改：")
                             + QDir::toNativeSeparators(path));
        hint = tr("只读：文件含有编辑框无法原样保存的分隔字符，请用文本编辑器修改");
    }
    // Set so that setPlainText's textChanged is not taken for typing and written back.
    FlagScope loading(mPaneLoading);
    mPane->setPlainText(paneText(*file));
    // An empty hint here makes the pane editable.
    setPaneHint(hint);
    mEncoding = file->encoding;
    mCurrentFile = path;
    // The stamp of the bytes just read; writePane hands it to rewriteReadFile to notice changes
    // made elsewhere.
    mStamp = FileStamp::of(path, read);
    // A new file may ask about reloading again.
    mReloadOffered = false;
    return true;
}

void DropRateTab::ShowDropFile(int row)
{
    // Covers every pane change in this call, the nested load included, so nothing here writes to
    // disk.
    FlagScope loading(mPaneLoading);
    clearTree();
    mPane->clear();
    // With no current file, onPaneChanged and writePane refuse to write until a load succeeds.
    mCurrentFile.clear();
    // A name is shown only together with its file: no file, nothing to write to.
    mShownMonster.clear();
    mFrame->setTitle(QString());
    const QString name = monsterName(row);
    const std::optional<QString> path = DropFilePath(serverRoot(), name);
    // DropFilePath gives nullopt for a name that cannot make a file name.
    if (name.isEmpty() || !path) {
        setPaneHint(tr("只读：怪物名字无法用作爆率文件名"));
        return;
    }
    // A monster without a file gets a hint and leaves mCurrentFile empty, so typing has nowhere to
    // go.
    if (!isFile(*path)) {
        setPaneHint(tr("只读：该怪物还没有爆率文件，双击怪物名可创建"));
        return;
    }
    // loadIntoPane has already reported why.
    if (!loadIntoPane(*path)) {
        // An unreadable file is shown as nothing, so nothing can rewrite it.
        setPaneHint(tr("只读：爆率文件无法读取"));
        return;
    }
    mShownMonster = name;
    mFrame->setTitle(name);
    // The tree is built from the pane's text once the load has set mShownMonster.
    rebuildTree();
}

void DropRateTab::clearTree()
{
    // Done under mTreeBuilding, like every tree change the code makes, so the collapse handler
    // stays out of it.
    FlagScope building(mTreeBuilding);
    mTree->clear();
}

void DropRateTab::rebuildTree()
{
    FlagScope building(mTreeBuilding);
    mTree->clear();
    // Built from the pane, not the disk, so the tree shows the lines as typed even when the last
    // write failed.
    const QStringList lines = TextFile::splitLines(paneFileText(mPane));
    const IncludeTree tree = BuildIncludeTree(lines, serverRoot(), mShownMonster);
    // Without a root the tree stays empty.
    if (!tree.hasRoot)
        return;
    auto *root = new QTreeWidgetItem(mTree, {tree.root.label});
    root->setData(0, PathRole, tree.root.path);
    const QStringList references = includeReferences(lines);
    for (qsizetype i = 0; i < tree.children.size(); ++i) {
        auto *node = new QTreeWidgetItem(root, {tree.children[i].label});
        node->setData(0, PathRole, tree.children[i].path);
        // value(i) gives an empty reference when there are fewer include lines than children.
        node->setData(0, ReferenceRole, references.value(i));
    }
    // Expanded while the flag is still set.
    root->setExpanded(true);
}

bool DropRateTab::writePane(bool asked)
{
    // Nothing is written when no file is shown or the pane is read-only.
    if (mCurrentFile.isEmpty() || mPane->isReadOnly())
        return false;
    bool endsWithBreak = false;
    // The pane's final break and the encoding the file was read with are kept, so an edit changes
    // only what was typed.
    const TextFile file(TextFile::splitLines(paneFileText(mPane), &endsWithBreak), mEncoding);
    QString reason;
    const std::optional<QByteArray> bytes = file.encode(endsWithBreak ? FinalLineBreak::Yes : FinalLineBreak::No, &reason);
    // When encoding fails, the file is left as it was and the reason is reported.
    if (!bytes) {
        mContext.reportError(TextFileError{mCurrentFile, reason}.describe());
        return false;
    }
    // Writes from keystrokes wait 0 ms for the root lock; an explicit save waits the lock's
    // default time.
    const RewriteResult result = rewriteReadFile(serverRoot(), mCurrentFile, *bytes, mStamp, &reason,
                                                 asked ? RootLock::kDefaultWaitMs : 0);
    // Only Written counts; every other result is reported below.
    if (result == RewriteResult::Written)
        return true;
    mContext.reportError(reason);
    // Asked once: the pane writes at every keystroke, a No keeps the typing on screen.
    if (result == RewriteResult::ChangedElsewhere && !mReloadOffered) {
        mReloadOffered = true;
        // Yes re-reads the file and drops the typing. No keeps mReloadOffered set, so later
        // keystroke writes report the error without asking until Ctrl+S resets it.
        if (mContext.prompter.askYesNo(reason + tr("\n是否重新读取该文件？编辑框中的修改将丢失。"), tr("文件已被修改"),
                                       Prompter::Icon::Question))
            loadIntoPane(mCurrentFile);
    }
    return false;
}

void DropRateTab::onPaneChanged()
{
    // Skips text the code puts in, and panes with nothing to write to.
    if (mPaneLoading || mCurrentFile.isEmpty() || mPane->isReadOnly())
        return;
    // Writing comes first; the tree then follows the pane even when the write failed.
    writePane();
    if (mShownMonster.isEmpty())
        return;
    clearTree();
    const std::optional<QString> own = DropFilePath(serverRoot(), mShownMonster);
    // Rebuilt only while the shown monster's own drop file still exists; otherwise the tree stays
    // cleared.
    if (own && isFile(*own))
        rebuildTree();
}

// Ctrl+S in the pane writes its file again: the pane writes at every change, but the last
// write may have failed. A file another program changed since is not written over; Ctrl+S
// offers to re-read it again. The key is the pane's own, whatever the window binds it to elsewhere.
bool DropRateTab::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mPane && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Save)) {
        // Accepting the ShortcutOverride keeps the window's own binding from taking the key; only
        // the KeyPress that follows writes.
        event->accept();
        if (event->type() == QEvent::KeyPress) {
            // Reset so a file changed elsewhere can offer a reload again.
            mReloadOffered = false;
            writePane(true);
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void DropRateTab::showNodeFile(QTreeWidgetItem *node)
{
    if (!node)
        return;
    const QString path = node->data(0, PathRole).toString();
    // Loads the node's file into the pane but leaves mShownMonster and the tree as they are.
    if (isFile(path))
        loadIntoPane(path);
}

void DropRateTab::openNodeFile(QTreeWidgetItem *node)
{
    if (!node)
        return;
    const QString path = node->data(0, PathRole).toString();
    if (path.isEmpty()) {
        // A missing file below the root still goes to the text editor; these name no file there.
        const QString reference = node->data(0, ReferenceRole).toString();
        mContext.reportError(reference.isEmpty() ? tr("包含行没有写出文件名，无法打开")
                                                 : tr("包含的文件在服务端目录之外，拒绝打开：") + reference);
        return;
    }
    if (!mContext.shell.openInTextEditor(path))
        mContext.reportError(tr("无法打开文件：") + path);
}

void DropRateTab::createOrOpenDropFile(int row)
{
    const QString name = monsterName(row);
    // A row with no name does nothing.
    if (name.isEmpty())
        return;
    QString refusal;
    // refusal, when set, tells why the name cannot be a file name and is shown in brackets.
    const std::optional<QString> path = DropFilePath(serverRoot(), name, &refusal);
    if (!path) {
        mContext.reportError(tr("怪物名字无法用作文件名：") + name
                             + (refusal.isEmpty() ? QString() : QStringLiteral("（%1）").arg(refusal)));
        return;
    }
    // The question comes only when no file exists yet.
    if (!isFile(*path)
        && mContext.prompter.askYesNo(tr("爆率文件不存在是否创建？"), tr("爆率文件创建"), Prompter::Icon::Question)) {
        QString reason;
        const RootLock lock = RootLock::acquire(serverRoot(), &reason);
        // Without the lock, the reason is reported and nothing is created. With it, folders are
        // made before the empty file is written in one step.
        if (!lock.isHeld())
            mContext.reportError(reason);
        else if (!isFile(*path) // one made meanwhile by another program stays
                 && (!QDir().mkpath(QFileInfo(*path).absolutePath())
                     || !writeFileAtomically(*path, QByteArray(), &reason)))
            mContext.reportError(TextFileError{*path, reason}.describe());
        else if (mCurrentFile.isEmpty())
            ShowDropFile(row); // the pane waited for this file: it takes typing now
    }
    // Reached from every branch: an existing or just-created file opens in the editor, while after
    // a No or a failed create nothing opens.
    if (isFile(*path) && !mContext.shell.openInTextEditor(*path))
        mContext.reportError(tr("无法打开文件：") + *path);
}

void DropRateTab::openMapEventScript()
{
    const QString path = ServerLayout(serverRoot()).mapEventScript();
    if (!isFile(path)) {
        mContext.prompter.message(QDir::toNativeSeparators(path) + QStringLiteral("\r\n") + tr("文件不存在，打开失败！"),
                                  tr("打开错误"), Prompter::Icon::Information);
        return;
    }
    if (!mContext.shell.openInTextEditor(path))
        mContext.reportError(tr("无法打开文件：") + path);
}

void DropRateTab::openMonItemsFolder()
{
    const QString folder = ServerLayout(serverRoot()).monItemsFolder();
    if (!QFileInfo(folder).isDir()) {
        mContext.prompter.message(QDir::toNativeSeparators(folder) + QDir::separator() + QStringLiteral("\r\n")
                                      + tr("目录不存在，打开失败！"),
                                  tr("打开错误"), Prompter::Icon::Information);
        return;
    }
    if (!mContext.shell.openFolder(folder))
        mContext.reportError(tr("无法打开目录：") + folder);
}

RateAdjustment DropRateTab::adjustment() const
{
    RateAdjustment adjustment;
    // The cast relies on the combo items being added in the RateOperation order.
    adjustment.operation = RateOperation(mOperation->currentIndex());
    // An empty box counts as 0, whatever value() holds.
    adjustment.value = mValue->cleanText().trimmed().isEmpty() ? 0 : mValue->value();
    adjustment.intervalOnly = mIntervalOnly->isChecked();
    adjustment.low = mLow->value();
    adjustment.high = mHigh->value();
    adjustment.includeCalls = mIncludeCalls->isChecked();
    return adjustment;
}

void DropRateTab::adjustRates(bool all)
{
    // Marks belong to monsters: a search narrows what the list shows, not what a run adjusts.
    const QStringList names = all ? monsterNames(rows(), MonsterRows::Held).value_or(QStringList()) : mMarks->markedNames();
    // Held in optionals so that written can end them early through reset(); otherwise they end
    // with this function.
    std::optional<FrozenList> frozen(std::in_place, mList);
    std::optional<RunProgress> progress(std::in_place, this, tr("正在调整爆率…"));
    // Once the files are written and before the closing message, the window shows what the
    // run left: the list back, the pane re-read, and no marks after a run of every monster.
    // A refused or cancelled run changes none of it.
    const auto written = [&] {
        progress.reset();
        frozen.reset();
        rereadPane();
        if (all)
            mMarks->clear();
    };
    const RateRunResult result = runRateAdjustment(all, names, adjustment(), serverRoot(), programOutputFolder(),
                                                   mContext.prompter, mContext.shell, progress->callback(), written);
    showUnwrittenReport(this, result.unwrittenReport);
}

void DropRateTab::createEmptyDropFiles()
{
    BulkResult result;
    {
        // Both end with this block, so the list is back before the pane is re-read.
        FrozenList frozen(mList);
        RunProgress progress(this, tr("正在创建空爆率…"));
        // value_or turns a failed lookup into an empty name list.
        result = CreateEmptyDropFiles(monsterNames(rows(), MonsterRows::Shown).value_or(QStringList()), serverRoot(), programOutputFolder(),
                                      mContext.prompter, mContext.shell, progress.callback());
    }
    rereadPane();
    showUnwrittenReport(this, result.unwrittenReport);
}

std::optional<QStringList> DropRateTab::wholeMonsterTable() const
{
    if (!rows().isOpen())
        return std::nullopt; // the run says that no database is open
    QString error;
    std::optional<QStringList> names = monsterNames(rows(), MonsterRows::InTable, nullptr, &error);
    // The error is reported here; the nullopt still goes on to the run.
    if (!names)
        mContext.reportError(error);
    return names;
}

void DropRateTab::deleteOrphanDropFiles()
{
    {
        RunProgress progress(this, tr("正在删除无怪物主爆率…"));
        // A nullopt name list is passed on as it is.
        DeleteOrphanDropFiles(wholeMonsterTable(), serverRoot(), mContext.clock, mContext.prompter,
                              progress.callback());
    }
    rereadPane();
}

BulkAddDialog *DropRateTab::bulkAddDialog()
{
    // Made once and kept as the tab's child, so the dialog's picker copy and marks last between
    // openings.
    if (!mBulkAdd)
        mBulkAdd = new BulkAddDialog(mContext, this);
    return mBulkAdd;
}

void DropRateTab::showBulkAddDialog()
{
    bulkAddDialog()->exec();
    // exec() returns only when the dialog closes. The run may have changed the shown file, so it
    // is re-read.
    rereadPane();
}

void DropRateTab::rereadPane()
{
    // Nothing is shown, so there is nothing to re-read.
    if (mCurrentFile.isEmpty())
        return;
    // Checked first, so that a missing file and an unreadable one get different hints.
    const bool present = isFile(mCurrentFile);
    // A successful load also refreshes the stamp and the encoding.
    if (present && loadIntoPane(mCurrentFile))
        return;
    // Gone (moved away by the orphan clean-up) or unreadable now: nothing left to write to.
    FlagScope loading(mPaneLoading);
    mPane->clear();
    mCurrentFile.clear();
    // The hint tells the two cases apart.
    setPaneHint(present ? tr("只读：文件无法读取") : tr("只读：文件已不存在"));
}

} // namespace selvin::ui
