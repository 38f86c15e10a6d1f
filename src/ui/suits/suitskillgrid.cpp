/*
 * Shows and edits the skills of the current suit in a grid backed by its own row set. The skills
 * are loaded from the suit's 技能 text into mSkills, and a proxy shows each skill id with its
 * catalogue caption. mSuit holds the bookmark of the suit that was loaded, and mEdited records
 * grid changes not yet stored. storeOnLeaving writes the skills back only while the same suit is
 * still current. The add, delete and clear commands go through helpers that take mEdits, and
 * mEdited is cleared when they succeed. Ctrl+Delete deletes rows, Down on the last row appends
 * one, and the skill cell's ellipsis drops down a picker.
 */
#include "suits/suitskillgrid.h"

#include "db/gamedatabase.h"
#include "db/rowsetmodel.h"
#include "platform/prompter.h"
#include "suits/skilladddialog.h"
#include "suits/skillpicker.h"
#include "suits/suitediting.h"
#include "grid/currentrowlink.h"
#include "grid/datagrid.h"
#include "grid/gridview.h"

#include <QBrush>
#include <QCoreApplication>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

namespace selvin::ui {
namespace {

// The skill table as the grid shows it: 技能名称 through the catalogue (an id the catalogue
// does not know as its id, marked), every cell centred. Edits still go to the id.
class SkillCaptions : public QIdentityProxyModel {
public:
    // Keeps a reference to the catalogue, so the catalogue must outlive the proxy.
    SkillCaptions(const SkillCatalog &catalog, QObject *parent) : QIdentityProxyModel(parent), mCatalog(catalog) {}

    // Every cell is centred. Only the display, colour and tooltip of the skill column are
    // replaced; every other role and column passes through.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        if (index.column() != SuitSkillColumn::Skill
            || (role != Qt::DisplayRole && role != Qt::ForegroundRole && role != Qt::ToolTipRole))
            return QIdentityProxyModel::data(index, role);
        // The id is read through the edit role, so editing still sees the raw id and not the
        // caption.
        const QString idText = QIdentityProxyModel::data(index, Qt::EditRole).toString();
        bool isNumber = false;
        const qint32 id = idText.toInt(&isNumber);
        // A text that is not a number is shown as it is and is never marked unknown.
        const bool unknown = isNumber && isUnknownSkill(mCatalog, id);
        switch (role) {
        case Qt::DisplayRole:
            if (!isNumber)
                return idText;
            // A numeric id the catalogue does not know is shown as the id with an "unknown"
            // marker; a known id is shown as its catalogue caption.
            return unknown ? QCoreApplication::translate("SuitSkillGrid", "%1（未知）").arg(idText)
                           : suitSkillCaption(mCatalog, id);
        case Qt::ForegroundRole:
            return unknown ? QVariant(QBrush(Qt::red)) : QVariant();
        default:
            // The tooltip appears only on unknown ids and says they are kept as they are when
            // saved.
            return unknown ? QVariant(QCoreApplication::translate("SuitSkillGrid", "技能表中没有这个技能编号，保存时原样保留"))
                           : QVariant();
        }
    }

private:
    const SkillCatalog &mCatalog;
};

bool isDeleteRowKey(const QKeyEvent *key)
{
    // Only Ctrl alone counts: Ctrl+Shift+Delete does not match.
    return key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier;
}

bool isDownKey(const QKeyEvent *key)
{
    // Only a plain Down counts, so Shift+Down still extends the selection.
    return key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier;
}

} // namespace

SuitSkillGrid::SuitSkillGrid(AppContext &context, SuitEdits &edits, const SkillCatalog &catalog, QWidget *parent)
    : QWidget(parent), mContext(context), mEdits(edits), mCatalog(catalog)
{
    setObjectName(QStringLiteral("SuitSkillPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The table is opened before its model is created, so the model starts with its columns.
    openSuitSkillTable(mSkills);
    mGrid = new DataGrid(QStringLiteral("SuitesSkillGrid"), this);
    mGrid->setMinimumHeight(120);
    mGrid->searchBox()->hide();
    // The grid owns the proxy, and the proxy owns the row set model.
    auto *captions = new SkillCaptions(mCatalog, mGrid);
    captions->setSourceModel(new RowSetModel(&mSkills, captions));
    mGrid->setModel(captions);
    mGrid->setTitleAlignmentCentered(true);
    // Reopening the table resets the model, and with it the header's widths.
    connect(&mSkills, &RowSet::columnsReset, this, &SuitSkillGrid::layOutColumns);
    layOutColumns();
    layout->addWidget(mGrid);

    // Loading a suit fires these signals too, but showCurrentSuit clears mEdited right after
    // loading.
    const auto edited = [this] { mEdited = true; };
    connect(&mSkills, &RowSet::rowChanged, this, edited);
    connect(&mSkills, &RowSet::rowsInserted, this, edited);
    connect(&mSkills, &RowSet::rowsRemoved, this, edited);
    new CurrentRowLink(*mGrid, mSkills, [this](const QString &error) { report(error); }, this);
    // Focus leaving the grid is the point at which typed or picked skills are stored.
    connect(mGrid, &DataGrid::focusLeft, this, &SuitSkillGrid::storeOnLeaving);
    connect(mGrid, &DataGrid::ellipsisClicked, this, [this](int row, int column) {
        if (column == SuitSkillColumn::Skill)
            dropDownPicker(row);
    });
    // The filter watches the table view for the Ctrl+Delete and Down keys.
    mGrid->tableView()->installEventFilter(this);

    mMenu = new QMenu(this);
    mMenu->setObjectName(QStringLiteral("SkillMenu"));
    mMenu->addAction(tr("添加技能"), this, &SuitSkillGrid::openAddDialog)->setObjectName(QStringLiteral("SkillAdd"));
    mMenu->addSeparator();
    mDeleteAction = mMenu->addAction(tr("删除技能"), this, &SuitSkillGrid::deleteSkills);
    mDeleteAction->setObjectName(QStringLiteral("SkillDelete"));
    mMenu->addSeparator();
    mMenu->addAction(tr("清空技能"), this, &SuitSkillGrid::clearSkills)->setObjectName(QStringLiteral("SkillClear"));
    // Checked each time the menu opens, so deleting is offered only when there are rows.
    connect(mMenu, &QMenu::aboutToShow, this, [this] { mDeleteAction->setEnabled(mSkills.recordCount() > 0); });
    // The frozen columns are a separate view, so both views get the same menu.
    const QList<QAbstractItemView *> views = {mGrid->tableView(), mGrid->tableView()->frozenView()};
    for (QAbstractItemView *view : views) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint &at) { showMenu(view, at); });
    }

    mAddDialog = new SkillAddDialog(context.database.connection(), this);
    connect(mAddDialog, &SkillAddDialog::addRequested, this, &SuitSkillGrid::addSkill);
    connect(mAddDialog, &SkillAddDialog::listFailed, this, &SuitSkillGrid::report);
    // A child of the grid, so that focus going to the list is not leaving the grid.
    mPicker = new SkillPicker(context.database.connection(), mGrid);
    connect(mPicker, &SkillPicker::picked, this, &SuitSkillGrid::takePick);
}

void SuitSkillGrid::layOutColumns()
{
    // Reapplied after each columnsReset, because resetting the model drops these settings.
    mGrid->setFrozenColumnCount(2);
    mGrid->setColumnWidth(SuitSkillColumn::Skill, 106);
    for (int column : {SuitSkillColumn::Level, SuitSkillColumn::Power, SuitSkillColumn::Resist})
        mGrid->setColumnWidth(column, 65);
    mGrid->setEllipsisColumn(SuitSkillColumn::Skill, true);
}

void SuitSkillGrid::showCurrentSuit()
{
    const RowSet &suits = mEdits.suits();
    // Records which suit is loaded, or nullopt when no suit is current.
    mSuit = suits.currentRow() >= 0 ? std::optional(suits.bookmark()) : std::nullopt;
    QString error;
    // With no suit or no 技能 column, an empty text is loaded.
    if (!LoadSuitSkills(mSkills, currentSuitSkills().value_or(QString()), &error))
        report(error);
    mEdited = false;
}

void SuitSkillGrid::followCurrentSuit()
{
    // Unstored edits are kept while the grid still shows the current suit; in any other case the
    // grid reloads.
    if (mEdited && showsCurrentSuit())
        return;
    showCurrentSuit();
}

bool SuitSkillGrid::showsCurrentSuit() const
{
    const RowSet &suits = mEdits.suits();
    // True only when a suit was loaded and the current suit has the same bookmark.
    return mSuit && suits.currentRow() >= 0 && suits.bookmark() == *mSuit;
}

std::optional<QString> SuitSkillGrid::currentSuitSkills() const
{
    const RowSet &suits = mEdits.suits();
    const int row = suits.currentRow();
    const int column = suits.columnIndex(QStringLiteral("技能"));
    // nullopt tells "no suit or no column" apart from a suit whose skills text is empty.
    if (row < 0 || column < 0)
        return std::nullopt;
    return suits.text(row, column);
}

void SuitSkillGrid::setMenuAttached(bool attached)
{
    mMenuAttached = attached;
}

void SuitSkillGrid::showMenu(QWidget *view, const QPoint &at)
{
    if (!mMenuAttached)
        return;
    const auto *scrolled = qobject_cast<QAbstractItemView *>(view);
    // The position is given in the viewport's coordinates for item views and in the widget's own
    // otherwise.
    mMenu->popup((scrolled ? scrolled->viewport() : view)->mapToGlobal(at));
}

void SuitSkillGrid::settle()
{
    // The open editor is committed first, so storeOnLeaving sees the value being typed.
    mGrid->tableView()->commitOpenEditor();
    storeOnLeaving();
}

void SuitSkillGrid::openAddDialog()
{
    if (!showsCurrentSuit())
        showCurrentSuit();
    QString error;
    // A pending row edit is posted, or cancelled if posting fails, so the dialog starts from a
    // settled table.
    if (mSkills.isEditing() && !mSkills.post(&error))
        mSkills.cancel();
    // A snapshot of the ids already present, taken before the modal dialog opens and passed to
    // AddSuitSkill.
    mPresent = suitSkillIds(mSkills);
    mAddDialog->exec();
}

void SuitSkillGrid::addSkill(const SuitSkillChoice &choice)
{
    if (!showsCurrentSuit()) { // the suit moved on under the open dialog
        showCurrentSuit();
        mPresent = suitSkillIds(mSkills);
    }
    // When AddSuitSkill succeeds, mEdited is cleared, so leaving the grid does not store the
    // skills again.
    if (AddSuitSkill(mSkills, mPresent, choice, mEdits, mContext.prompter))
        mEdited = false;
}

void SuitSkillGrid::deleteSkills()
{
    // If the grid shows another suit, the grid only reloads and the delete is dropped.
    if (!showsCurrentSuit()) {
        showCurrentSuit();
        return;
    }
    if (mSkills.recordCount() == 0)
        return;
    const int current = mGrid->currentRow();
    // The grid's current row is moved into the table before the marked rows are deleted.
    if (current >= 0 && current != mSkills.currentRow())
        mSkills.setCurrentRow(current);
    QString error;
    if (DeleteSuitSkills(mSkills, mGrid->markedRows(), mEdits, &error))
        mEdited = false;
    else
        report(error);
}

void SuitSkillGrid::clearSkills()
{
    if (!showsCurrentSuit()) {
        showCurrentSuit();
        return;
    }
    QString error;
    if (ClearSuitSkills(mSkills, mEdits, &error))
        mEdited = false;
    else
        report(error);
}

bool SuitSkillGrid::eventFilter(QObject *watched, QEvent *event)
{
    // Accepting the ShortcutOverride makes Ctrl+Delete arrive as a key press instead of firing a
    // shortcut. Both events are consumed, but only the key press asks the question.
    if (watched == mGrid->tableView() && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        && isDeleteRowKey(static_cast<QKeyEvent *>(event))) {
        event->accept();
        if (event->type() == QEvent::KeyPress && mSkills.recordCount() > 0
            && mContext.prompter.askYesNo(GameDatabase::deleteQuestion(), GameDatabase::deleteCaption(),
                                          Prompter::Icon::Question))
            deleteSkills();
        return true;
    }
    // Down is swallowed only when a row was appended; otherwise the view moves down as usual.
    if (watched == mGrid->tableView() && event->type() == QEvent::KeyPress
        && isDownKey(static_cast<QKeyEvent *>(event)) && appendAtEnd())
        return true;
    return QWidget::eventFilter(watched, event);
}

// Down on the last row opens a new one for the picker, as long as the last row has its skill.
bool SuitSkillGrid::appendAtEnd()
{
    const int count = mSkills.recordCount();
    // The key appends only on an empty table, or on the last row when that row has a skill. For
    // example, with 3 rows, Down on row 2 with a skill appends row 3, while Down on row 1 just
    // moves.
    if (count > 0 && (mGrid->currentRow() != count - 1 || mSkills.text(count - 1, SuitSkillColumn::Skill).isEmpty()))
        return false;
    // A pending edit that cannot be posted blocks the append.
    if (mSkills.isEditing() && !mSkills.post())
        return false;
    const QString zero = QStringLiteral("0");
    // The new row has an empty skill and three zeros, so pressing Down again on it appends
    // nothing.
    mSkills.appendRowTexts({QString(), zero, zero, zero});
    // count was read before the append, so it is the new row's index.
    mGrid->tableView()->setCurrentIndex(mGrid->model()->index(count, SuitSkillColumn::Skill));
    return true;
}

void SuitSkillGrid::dropDownPicker(int row)
{
    // The row is kept because the picker answers later, through picked.
    mPickRow = row;
    GridView *view = mGrid->tableView();
    const QRect cell = view->visualRect(view->model()->index(row, SuitSkillColumn::Skill));
    QString error;
    if (!mPicker->dropDown(view->viewport()->mapToGlobal(cell.bottomLeft()), &error))
        report(error);
}

// The picked id goes into the cell only; it reaches 技能 when the grid is left.
void SuitSkillGrid::takePick(const QString &skillId)
{
    // The remembered row may be gone by the time the pick arrives, for example after a reload or a
    // delete.
    if (mPickRow < 0 || mPickRow >= mSkills.recordCount())
        return;
    QString error;
    if (!mSkills.setCurrentRow(mPickRow, &error) || !mSkills.setText(SuitSkillColumn::Skill, skillId, &error)
        || !mSkills.post(&error))
        report(error);
}

// Leaving the grid stores what was typed or picked; a failure is not worth a message.
void SuitSkillGrid::storeOnLeaving()
{
    // If a pending edit cannot be posted, it stays open and nothing is stored.
    if (mSkills.isEditing() && !mSkills.post())
        return;
    if (!mEdited)
        return;
    // Cleared before the checks below, so a reload or a failure also ends the edited state.
    mEdited = false;
    if (!showsCurrentSuit()) { // the skills of another suit: never written into this one
        showCurrentSuit();
        return;
    }
    // A row without a skill holds nothing to keep, and its entry would stop the next reading.
    QList<int> empty;
    // Rows whose skill is empty are collected and deleted in one call.
    for (int row = 0; row < mSkills.recordCount(); ++row) {
        if (mSkills.text(row, SuitSkillColumn::Skill).isEmpty())
            empty << row;
    }
    // If they cannot be deleted, the skills are not stored.
    if (!empty.isEmpty() && !mSkills.deleteRows(empty))
        return;
    const std::optional<QString> stored = currentSuitSkills();
    if (!stored || *stored == suitSkillText(mSkills))
        return; // no suit, or nothing to change: no reason to count the suits as modified
    QString error;
    // Reached only when the skills text differs from what the suit holds, and storing it changes
    // the suits.
    if (!StoreSuitSkills(mSkills, mEdits, &error))
        report(error);
}

void SuitSkillGrid::report(const QString &error)
{
    // Empty errors are dropped, and so is every error when no reporter is set.
    if (!error.isEmpty() && mContext.reportError)
        mContext.reportError(error);
}

} // namespace selvin::ui
