/*
 * Builds the suits tab: a horizontal splitter holding the side panel (file group, incomplete-table
 * hint, record view, suit panel, skill grid and side buttons) and the suit grid area. The record
 * view, panel, skill grid and grid area all work on the one row set that the edits hold. Signals
 * from that row set and from the grid area make the panel, the items line and the skill grid
 * follow the current suit. Every file command passes keepUnsavedChanges and prepareForLoad before
 * loadRequested is emitted. Save, undo and redo each run settleEdits first, so texts still in open
 * editors reach the table.
 */
#include "suits/suittab.h"

#include "db/rowset.h"
#include "platform/filewriter.h"
#include "platform/prompter.h"
#include "platform/shell.h"
#include "platform/textfile.h"
#include "suits/gamepalette.h"
#include "suits/suitediting.h"
#include "suits/suitgridarea.h"
#include "suits/suitmodels.h"
#include "suits/suitpanel.h"
#include "suits/suitsfile.h"
#include "suits/suitskillgrid.h"
#include "grid/datagrid.h"
#include "grid/gridview.h"
#include "grid/recordview.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace selvin::ui {
namespace {

// Sets the object name on the new button; the parent owns it.
QPushButton *button(const QString &objectName, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(objectName);
    return b;
}

} // namespace

// mSuits is bound to edits.suits() in the initializer list, so every child built below that is
// given mSuits works on the same row set as the edits and their history.
SuitTab::SuitTab(AppContext &context, SuitEdits &edits, const SuitsFile &file, const SkillCatalog &catalog,
                 QWidget *parent)
    : QWidget(parent), mContext(context), mEdits(edits), mFile(file), mSuits(edits.suits())
{
    setObjectName(QStringLiteral("TabSheet5"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    mSplitter = new QSplitter(Qt::Horizontal, this);
    mSplitter->setObjectName(QStringLiteral("SuitSplitter"));

    mSide = new QWidget(mSplitter);
    mSide->setObjectName(QStringLiteral("SidePanel"));
    auto *side = new QVBoxLayout(mSide);
    side->setContentsMargins(0, 0, 0, 0);
    side->addWidget(buildFileGroup());
    mIncompleteHint = new QLabel(mSide);
    mIncompleteHint->setObjectName(QStringLiteral("IncompleteHint"));
    mIncompleteHint->setStyleSheet(QStringLiteral("color: #C00000"));
    mIncompleteHint->setWordWrap(true);
    // Stays hidden until setIncomplete gets a non-empty reason.
    mIncompleteHint->hide();
    side->addWidget(mIncompleteHint);
    auto *parts = new QHBoxLayout;
    // Needs mSide to exist, because the record view is its child, and has to run before
    // mRecordView is added on the next line.
    buildRecordView();
    parts->addWidget(mRecordView);
    auto *editors = new QVBoxLayout;
    mPanel = new SuitPanel(mSuits, mSide);
    mPanel->setPalette(&gamePaletteRgb);
    editors->addWidget(mPanel);
    // The skill grid must exist before buildSideButtons runs two lines below, because that method
    // connects 新增技能 to mSkills.
    mSkills = new SuitSkillGrid(mContext, mEdits, catalog, mSide);
    editors->addWidget(mSkills, 1);
    editors->addWidget(buildSideButtons());
    parts->addLayout(editors);
    side->addLayout(parts, 1);

    mArea = new SuitGridArea(mContext, mEdits, mSplitter);
    mSplitter->addWidget(mSide);
    mSplitter->addWidget(mArea);
    // Index 1 is the grid area, since the side panel was added first: only the side panel can be
    // collapsed, and the area takes the extra width.
    mSplitter->setCollapsible(1, false);
    mSplitter->setStretchFactor(1, 1);
    layout->addWidget(mSplitter);

    // A panel write sets suite.Save, the flag keepUnsavedChanges tests, and redraws the items
    // line.
    connect(mPanel, &SuitPanel::written, this, [this] {
        mContext.suite.Save = true;
        mArea->showItemsLine();
    });
    connect(mPanel, &SuitPanel::writeFailed, this, [this](const QString &reason) {
        if (mContext.reportError)
            mContext.reportError(reason);
    });
    // A cell click hides the 技能 row of the record view, then goes through showCurrentSuit, which
    // also attaches the skill menu and enables 新增技能 when there is a current row.
    connect(mArea, &SuitGridArea::cellClicked, this, [this] {
        mRecordView->setRowHidden(mSuits.columnIndex(QStringLiteral("技能")), true);
        showCurrentSuit();
    });
    // Moving to another row of the record view makes the grid area post its pending edit.
    connect(mRecordView->selectionModel(), &QItemSelectionModel::currentRowChanged, mArea,
            &SuitGridArea::postPendingEdit);
    // Releasing an up/down key does what a click does. A plain current-suit change only refreshes,
    // leaving the menu and 新增技能 as they were.
    connect(mArea, &SuitGridArea::upDownReleased, this, &SuitTab::showCurrentSuit);
    connect(mArea, &SuitGridArea::currentSuitChanged, this, &SuitTab::refreshPanel);
    // Whatever moves the current suit (the grid, its keys, the navigator, a category, the
    // search, a reload, a command), the panel and the skill grid show it before anything is
    // written: they write into the suit they show and no other.
    connect(&mSuits, &RowSet::currentRowChanged, this, &SuitTab::followCurrentSuit);
    // Replaced rows and reset columns come from reloads, so the panel and skill grid list the suit
    // that is now current.
    connect(&mSuits, &RowSet::rowsReplaced, this, &SuitTab::followCurrentSuit);
    connect(&mSuits, &RowSet::columnsReset, this, &SuitTab::followCurrentSuit);
    // A new suit is another suit once posted; rows going can leave another one current.
    const auto followIfMoved = [this] {
        if (!showsCurrentSuit())
            followCurrentSuit();
    };
    connect(&mSuits, &RowSet::rowChanged, this, followIfMoved);
    connect(&mSuits, &RowSet::rowsRemoved, this, followIfMoved);

    auto *save = new QAction(tr("保存数据"), this);
    save->setObjectName(QStringLiteral("SuitsSaveShortcut"));
    save->setShortcut(QKeySequence::Save);
    // Fires only while the focus is inside this tab, so other tabs keep their own Ctrl+S.
    save->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(save);
    connect(save, &QAction::triggered, this, &SuitTab::requestSave);
    // Only while this tab has the focus: the window's own undo is the database's.
    auto *undo = new QAction(tr("撤销"), this);
    undo->setObjectName(QStringLiteral("SuitsUndoShortcut"));
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    undo->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(undo);
    connect(undo, &QAction::triggered, this, &SuitTab::undo);
    auto *redo = new QAction(tr("重做"), this);
    redo->setObjectName(QStringLiteral("SuitsRedoShortcut"));
    // Two key sequences both trigger redo.
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    redo->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(redo);
    connect(redo, &QAction::triggered, this, &SuitTab::redo);
    connect(&mEdits.history(), &SuitHistory::changed, this, &SuitTab::showHistory);
    // Sets the buttons' enabled state and tooltips once at start; after that the history's changed
    // signal keeps them current.
    showHistory();
    connect(mArea, &SuitGridArea::sidePanelHidden, this, &SuitTab::showSidePanel);
    // Collapsed by its handle, the side panel takes the record view with it.
    connect(mSplitter, &QSplitter::splitterMoved, this,
            [this] { mRecordView->setVisible(mSplitter->sizes().value(0) > 0); });
}

QWidget *SuitTab::buildFileGroup()
{
    // Row 0 holds the label, the path field spanning columns 1 to 3, and the browse button. Row 1
    // holds the four file commands.
    auto *group = new QGroupBox(tr("设置"), mSide);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto *grid = new QGridLayout(group);
    auto *label = new QLabel(tr("自定义文件："), group);
    mFileField = new QLineEdit(group);
    mFileField->setObjectName(QStringLiteral("SuiteFileEdit"));
    label->setBuddy(mFileField);
    auto *browse = new QToolButton(group);
    browse->setObjectName(QStringLiteral("SuiteFileBrowse"));
    browse->setText(QStringLiteral("..."));
    grid->addWidget(label, 0, 0);
    grid->addWidget(mFileField, 0, 1, 1, 3);
    grid->addWidget(browse, 0, 4);
    QPushButton *clear = button(QStringLiteral("Button15"), tr("清空路径"), group);
    QPushButton *reload = button(QStringLiteral("Button12"), tr("重载"), group);
    QPushButton *exportFile = button(QStringLiteral("Button13"), tr("导出"), group);
    QPushButton *openText = button(QStringLiteral("Button17"), tr("打开文本"), group);
    grid->addWidget(clear, 1, 0);
    grid->addWidget(reload, 1, 1);
    grid->addWidget(exportFile, 1, 2);
    grid->addWidget(openText, 1, 3, 1, 2);
    // A half-typed path loads nothing: the field counts once its text is committed.
    connect(mFileField, &QLineEdit::editingFinished, this, &SuitTab::commitFileField);
    connect(browse, &QToolButton::clicked, this, &SuitTab::browseFile);
    connect(clear, &QPushButton::clicked, this, &SuitTab::clearFile);
    connect(reload, &QPushButton::clicked, this, &SuitTab::reloadFile);
    connect(exportFile, &QPushButton::clicked, this, &SuitTab::exportFile);
    connect(openText, &QPushButton::clicked, this, &SuitTab::openText);
    return group;
}

QWidget *SuitTab::buildSideButtons()
{
    auto *box = new QWidget(mSide);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    mAddSkill = button(QStringLiteral("Button16"), tr("新增技能"), box);
    mAddSkill->setEnabled(false);
    QPushButton *newSuit = button(QStringLiteral("Button14"), tr("新增套装"), box);
    QPushButton *save = button(QStringLiteral("SuitesSave"), tr("保存数据"), box);
    mUndo = button(QStringLiteral("SuitsUndo"), tr("撤销"), box);
    mRedo = button(QStringLiteral("SuitsRedo"), tr("重做"), box);
    row->addWidget(mAddSkill);
    row->addWidget(newSuit);
    row->addWidget(save);
    row->addWidget(mUndo);
    row->addWidget(mRedo);
    connect(mUndo, &QPushButton::clicked, this, &SuitTab::undo);
    connect(mRedo, &QPushButton::clicked, this, &SuitTab::redo);
    connect(mAddSkill, &QPushButton::clicked, mSkills, &SuitSkillGrid::openAddDialog);
    connect(newSuit, &QPushButton::clicked, this, [this] { mArea->newSuit(); });
    connect(save, &QPushButton::clicked, this, &SuitTab::requestSave);
    return box;
}

void SuitTab::buildRecordView()
{
    mRecordView = new RecordView(mSide);
    mRecordView->setObjectName(QStringLiteral("DBVertGridEh4"));
    auto *model = new SuitRecordModel(&mSuits, mRecordView);
    mRecordView->setModel(model);
    mRecordView->setColumnWidth(0, 99);
    // Labels and a readable value: the editors beside it take the rest of the side panel.
    mRecordView->setMinimumWidth(99 + 140);
    // reportError may be unset, in which case the refusal is dropped silently.
    connect(model, &RecordViewModel::valueRefused, this, [this](const QString &reason) {
        if (mContext.reportError)
            mContext.reportError(reason);
    });
}

void SuitTab::showSidePanel(bool hidden)
{
    // When showing a panel the splitter had squeezed to zero width, gives it its size-hint width
    // and the area the rest. For example, a splitter 1000 wide with a hint of 300 gets sizes {300,
    // 700}.
    mSide->setVisible(!hidden);
    if (!hidden && mSplitter->sizes().value(0) == 0) {
        mSplitter->setSizes({mSide->sizeHint().width(), mSplitter->width() - mSide->sizeHint().width()});
        // Undoes the hiding done by the splitterMoved handler when the panel was collapsed.
        mRecordView->show();
    }
}

DataGrid *SuitTab::suitsGrid() const
{
    return mArea->grid();
}

SuitKeywordDialog *SuitTab::keywordDialog() const
{
    return mArea->keywordDialog();
}

void SuitTab::setIncomplete(const QString &reason)
{
    // An empty reason clears and hides the hint; any other reason shows it after the 套装表不完整：
    // prefix.
    mIncompleteHint->setText(reason.isEmpty() ? QString() : tr("套装表不完整：") + reason);
    mIncompleteHint->setVisible(!reason.isEmpty());
}

// Unsaved edits go only when the user says so.
bool SuitTab::keepUnsavedChanges()
{
    // True means abort the command. That happens only with unsaved changes and a "no" answer.
    // Without unsaved changes nothing is asked and the result is false.
    return mContext.suite.Save
        && !mContext.prompter.askYesNo(tr("套装已修改，尚未保存，是否放弃修改并重新载入"), tr("提示"),
                                       Prompter::Icon::Question);
}

void SuitTab::commitFileField()
{
    const QString text = mFileField->text();
    // editingFinished also fires on focus loss with an unchanged text; this comparison keeps that
    // from reloading.
    if (text == mLoadedFile)
        return;
    if (text.isEmpty()) // an emptied field loads nothing until 清空路径
        return;
    if (keepUnsavedChanges()) {
        // The user kept their changes, so the field goes back to the path that is actually loaded.
        mFileField->setText(mLoadedFile);
        return;
    }
    mLoadedFile = text;
    // The skill menu is taken away and the panel stops writing before the load. showCurrentSuit
    // gives them back once a suit is chosen.
    mSkills->setMenuAttached(false);
    prepareForLoad();
    emit loadRequested();
}

void SuitTab::browseFile()
{
    const QString file = QFileDialog::getOpenFileName(this, tr("自定义文件"), mFileField->text());
    if (file.isEmpty())
        return;
    // setText does not emit editingFinished, so the commit is called directly.
    mFileField->setText(file);
    commitFileField();
}

void SuitTab::clearFile()
{
    if (keepUnsavedChanges())
        return;
    mFileField->clear();
    // An empty mLoadedFile is what loadRequested receivers read as the default file.
    mLoadedFile.clear();
    prepareForLoad();
    emit loadRequested();
}

void SuitTab::reloadFile()
{
    if (keepUnsavedChanges())
        return;
    DataGrid *grid = mArea->grid();
    // The search text is saved, emptied around the emit, and put back afterwards, so the user's
    // search survives the reload.
    const QString search = grid->searchText();
    grid->setSearchText(QString());
    mSkills->setMenuAttached(false);
    prepareForLoad();
    emit loadRequested();
    grid->setSearchText(search);
}

void SuitTab::prepareForLoad()
{
    mPanel->setUnready();
    mAddSkill->setEnabled(false);
}

void SuitTab::clearCategories()
{
    mArea->clearCategories();
}

QString SuitTab::settleEdits()
{
    // The braced list evaluates both commitOpenEditor calls before the loop, so both editors are
    // committed even when the first refuses. The first non-empty refusal then returns before the
    // skill grid settles or anything is posted.
    for (const QString &refusal : {mArea->grid()->tableView()->commitOpenEditor(), mRecordView->commitOpenEditor()})
        if (!refusal.isEmpty())
            return refusal;
    // Stores the skill grid's typed or picked skills into 技能 before the row is posted.
    mSkills->settle();
    QString error;
    // Posts only when a row is being edited; a failed post returns its error text.
    if (mSuits.isEditing() && !mSuits.post(&error))
        return error;
    return QString();
}

void SuitTab::exportFile()
{
    QFileDialog dialog(this, tr("导出"));
    dialog.setObjectName(QStringLiteral("SaveDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(tr("套装文本 (*.txt)"));
    // The txt suffix is appended when the chosen name has none. A cancelled dialog exports
    // nothing.
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    exportTo(dialog.selectedFiles().constFirst());
}

bool SuitTab::exportTo(const QString &path)
{
    QString reason;
    const std::optional<QByteArray> bytes = mFile.exportBytes(&reason);
    // reason is filled by whichever step failed, either building the bytes or the atomic write.
    // Both failures are reported with the path and return false.
    if (bytes && writeFileAtomically(path, *bytes, &reason))
        return true;
    if (mContext.reportError)
        mContext.reportError(TextFileError{path, reason}.describe());
    return false;
}

void SuitTab::openText()
{
    // Opens the configured SuitePath, not the field's text. It does nothing when that path is
    // empty or is not an existing file.
    const QString path = mContext.setup.SuitePath;
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    if (!mContext.shell.openInTextEditor(path) && mContext.reportError)
        mContext.reportError(tr("无法打开文件：") + path);
}

// Ctrl+S saves with the focus still in an editor: what it holds is part of the save.
void SuitTab::requestSave()
{
    // A refusal is reported and saveRequested is not emitted, so a save never proceeds past a text
    // the table refused.
    const QString refusal = settleEdits();
    if (!refusal.isEmpty()) {
        if (mContext.reportError)
            mContext.reportError(refusal);
        return;
    }
    emit saveRequested();
}

void SuitTab::undo()
{
    stepHistory(true);
}

void SuitTab::redo()
{
    stepHistory(false);
}

// An edit still open is the newest step: undo takes it back first.
void SuitTab::stepHistory(bool back)
{
    // An open editor's text must first become a history step before undo can take it back. If the
    // table refuses that text, neither undo nor redo runs.
    const QString refusal = settleEdits();
    if (!refusal.isEmpty()) {
        if (mContext.reportError)
            mContext.reportError(refusal);
        return;
    }
    SuitHistory &history = mEdits.history();
    if (back)
        history.undo();
    else
        history.redo();
}

void SuitTab::showHistory()
{
    const SuitHistory &history = mEdits.history();
    mUndo->setEnabled(history.canUndo());
    // The tooltips name the step each button would undo or redo, as reported by the history.
    mUndo->setToolTip(history.undoName());
    mRedo->setEnabled(history.canRedo());
    mRedo->setToolTip(history.redoName());
}

bool SuitTab::showsCurrentSuit() const
{
    // Without a current row, this is true only when the panel shows no suit. With one, the panel's
    // suit must equal the current bookmark and the skill grid must list that suit too.
    if (mSuits.currentRow() < 0)
        return !mPanel->shownSuit();
    return mPanel->shownSuit() == mSuits.bookmark() && mSkills->showsCurrentSuit();
}

void SuitTab::followCurrentSuit()
{
    mPanel->fill();
    mArea->showItemsLine();
    // Unlike refreshPanel, this keeps skills typed into the skill grid for the suit it already
    // lists.
    mSkills->followCurrentSuit();
}

void SuitTab::refreshPanel()
{
    mPanel->fill();
    mArea->showItemsLine();
    // Re-lists the skills unconditionally from the current suit's 技能.
    mSkills->showCurrentSuit();
}

void SuitTab::showCurrentSuit()
{
    refreshPanel();
    // The skill menu and 新增技能 are available only while there is a current row (currentRow() >= 0).
    mSkills->setMenuAttached(mSuits.currentRow() >= 0);
    mAddSkill->setEnabled(mSuits.currentRow() >= 0);
}

} // namespace selvin::ui
