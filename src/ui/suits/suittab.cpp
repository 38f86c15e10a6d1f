#include "suits/suittab.h"

#include "db/rowset.h"
#include "db/rowsetmodel.h"
#include "platform/prompter.h"
#include "suits/suitediting.h"
#include "suits/suitkeyworddialog.h"
#include "suits/suitpanel.h"
#include "suits/suitskillgrid.h"
#include "tables/datagrid.h"
#include "tables/gridview.h"
#include "tables/navigator.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace selvin::ui {
namespace {

const char16_t *const kCategories[] = {
    u"衣服", u"武器", u"勋章", u"项链", u"头盔", u"手镯", u"戒指", u"毒符",
    u"腰带", u"靴子", u"宝石", u"斗笠", u"军鼓", u"马牌", u"时装",
};

const char16_t *const kSlots[] = {
    u"衣服", u"武器", u"勋章", u"项链", u"头盔", u"左手镯", u"右手镯", u"左戒指", u"右戒指",
    u"毒符", u"腰带", u"靴子", u"宝石", u"斗笠", u"军鼓", u"马牌", u"时装",
};

QPushButton *button(const QString &objectName, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(objectName);
    return b;
}

} // namespace

SuitTab::SuitTab(AppContext &context, SuitEdits &edits, const SkillCatalog &catalog, QWidget *parent)
    : QWidget(parent), mContext(context), mEdits(edits), mSuits(edits.suits())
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
    mIncompleteHint->hide();
    side->addWidget(mIncompleteHint);
    mPanel = new SuitPanel(mSuits, mSide);
    side->addWidget(mPanel);
    mSkills = new SuitSkillGrid(mContext, mEdits, catalog, mSide);
    side->addWidget(mSkills, 1);
    side->addWidget(buildSideButtons());
    mSplitter->addWidget(mSide);
    mSplitter->addWidget(buildSuitsArea());
    mSplitter->setCollapsible(1, false);
    mSplitter->setStretchFactor(1, 1);
    layout->addWidget(mSplitter);

    connect(mPanel, &SuitPanel::written, this, [this] {
        mContext.suite.Save = true;
        showItemsLine();
    });
    connect(mPanel, &SuitPanel::writeFailed, this, [this](const QString &reason) {
        if (mContext.reportError)
            mContext.reportError(reason);
    });
}

QWidget *SuitTab::buildFileGroup()
{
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
    return group;
}

QWidget *SuitTab::buildSideButtons()
{
    auto *box = new QWidget(mSide);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    mAddSkill = button(QStringLiteral("Button16"), tr("新增技能"), box);
    mAddSkill->setEnabled(false);
    QPushButton *save = button(QStringLiteral("SuitesSave"), tr("保存数据"), box);
    row->addWidget(mAddSkill);
    row->addWidget(button(QStringLiteral("Button14"), tr("新增套装"), box));
    row->addWidget(save);
    connect(mAddSkill, &QPushButton::clicked, mSkills, &SuitSkillGrid::openAddDialog);
    connect(save, &QPushButton::clicked, this, &SuitTab::saveRequested);
    return box;
}

QWidget *SuitTab::buildSuitsArea()
{
    auto *area = new QWidget(mSplitter);
    area->setObjectName(QStringLiteral("SuitsArea"));
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *info = new QGroupBox(tr("套装信息"), area);
    info->setObjectName(QStringLiteral("GroupBox2"));
    auto *infoLayout = new QVBoxLayout(info);
    mItemsLine = new QLabel(info);
    mItemsLine->setObjectName(QStringLiteral("ItemsLine"));
    mItemsLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    infoLayout->addWidget(mItemsLine);
    layout->addWidget(info);

    mSuitsGrid = new DataGrid(QStringLiteral("SuitesGrid"), area);
    mSuitsGrid->setModel(new RowSetModel(&mSuits, mSuitsGrid));
    mSuitsGrid->setFrozenColumnCount(2);
    mSuitsGrid->setEmptyText(tr("暂无数据"));
    auto *menu = new QMenu(mSuitsGrid);
    menu->setObjectName(QStringLiteral("SuitMenu"));
    menu->addAction(tr("复制添加该行套装(&F1)"))->setObjectName(QStringLiteral("SuitDuplicate"));
    mKeywordDialog = new SuitKeywordDialog(this);
    menu->addAction(tr("套装关键字替换"), mKeywordDialog, &QDialog::exec)->setObjectName(QStringLiteral("SuitReplace"));
    mSuitsGrid->tableView()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(mSuitsGrid->tableView(), &QWidget::customContextMenuRequested, menu, [this, menu](const QPoint &at) {
        menu->popup(mSuitsGrid->tableView()->viewport()->mapToGlobal(at));
    });
    layout->addWidget(mSuitsGrid, 1);
    connect(mSuitsGrid, &DataGrid::currentRowChanged, this, [this](int row) {
        QString error;
        if (row != mSuits.currentRow() && !mSuits.setCurrentRow(row, &error) && mContext.reportError)
            mContext.reportError(error);
    });
    connect(mSuitsGrid, &DataGrid::cellClicked, this, &SuitTab::showCurrentSuit);
    connect(mSuitsGrid, &DataGrid::upDownReleased, this, &SuitTab::showCurrentSuit);
    // The wheel refreshes only the items line; the panel keeps its row.
    connect(mSuitsGrid, &DataGrid::wheelTurned, this, &SuitTab::showItemsLine);
    layout->addWidget(buildCategories());

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new Navigator(QStringLiteral("SuitNavigator"), area));
    auto *hideSide = new QCheckBox(tr("隐藏侧边栏"), area);
    hideSide->setObjectName(QStringLiteral("CheckBox36"));
    auto *hideItems = new QCheckBox(tr("隐藏物品字段"), area);
    hideItems->setObjectName(QStringLiteral("CheckBox34"));
    bottom->addWidget(hideSide);
    bottom->addWidget(hideItems);
    bottom->addStretch(1);
    layout->addLayout(bottom);
    connect(hideSide, &QCheckBox::toggled, this, [this](bool hide) {
        mSide->setVisible(!hide);
        if (!hide && mSplitter->sizes().value(0) == 0)
            mSplitter->setSizes({mSide->sizeHint().width(), mSplitter->width() - mSide->sizeHint().width()});
    });
    return area;
}

QWidget *SuitTab::buildCategories()
{
    auto *group = new QGroupBox(tr("分类显示"), this);
    group->setObjectName(QStringLiteral("GroupBox4"));
    auto *row = new QHBoxLayout(group);
    for (int i = 0; i < 15; ++i) {
        auto *check = new QCheckBox(QString::fromUtf16(kCategories[i]), group);
        check->setObjectName(QStringLiteral("SZFL%1").arg(i + 1));
        row->addWidget(check);
    }
    QPushButton *all = button(QStringLiteral("Button19"), tr("全显"), group);
    row->addWidget(all);
    row->addStretch(1);
    connect(all, &QPushButton::clicked, this, [group] {
        for (QCheckBox *check : group->findChildren<QCheckBox *>())
            check->setChecked(false);
    });
    return group;
}

void SuitTab::setIncomplete(const QString &reason)
{
    mIncompleteHint->setText(reason.isEmpty() ? QString() : tr("套装表不完整：") + reason);
    mIncompleteHint->setVisible(!reason.isEmpty());
}

// Unsaved edits go only when the user says so.
bool SuitTab::keepUnsavedChanges()
{
    return mContext.suite.Save
        && !mContext.prompter.askYesNo(tr("套装已修改，尚未保存，是否放弃修改并重新载入"), tr("提示"),
                                       Prompter::Icon::Question);
}

void SuitTab::commitFileField()
{
    const QString text = mFileField->text();
    if (text == mLoadedFile)
        return;
    if (text.isEmpty()) // an emptied field loads nothing until 清空路径
        return;
    if (keepUnsavedChanges()) {
        mFileField->setText(mLoadedFile);
        return;
    }
    mLoadedFile = text;
    dropTableForLoad();
}

void SuitTab::browseFile()
{
    const QString file = QFileDialog::getOpenFileName(this, tr("自定义文件"), mFileField->text());
    if (file.isEmpty())
        return;
    mFileField->setText(file);
    commitFileField();
}

void SuitTab::clearFile()
{
    if (keepUnsavedChanges())
        return;
    mFileField->clear();
    mLoadedFile.clear();
    dropTableForLoad();
}

void SuitTab::reloadFile()
{
    if (keepUnsavedChanges())
        return;
    const QString search = mSuitsGrid->searchBox()->text();
    mSuitsGrid->setSearchText(QString());
    mSkills->setMenuAttached(false);
    dropTableForLoad();
    mSuitsGrid->setSearchText(search);
}

void SuitTab::dropTableForLoad()
{
    mPanel->setUnready();
    mAddSkill->setEnabled(false);
    emit loadRequested();
}

void SuitTab::showCurrentSuit()
{
    mPanel->fill();
    showItemsLine();
    mSkills->showCurrentSuit();
    mSkills->setMenuAttached(mSuits.currentRow() >= 0);
    mAddSkill->setEnabled(mSuits.currentRow() >= 0);
}

void SuitTab::showItemsLine()
{
    const int row = mSuits.currentRow();
    QString line;
    for (const char16_t *slot : kSlots) {
        const int column = mSuits.columnIndex(QString::fromUtf16(slot));
        if (row >= 0 && column >= 0)
            line += mSuits.text(row, column);
        line += u',';
    }
    mItemsLine->setText(line);
}

} // namespace selvin::ui
