/*
 * Builds a dialog with two line lists, the keywords and their replacements, an item-or-monster
 * table choice, and a drop-file option that is enabled only for monsters. start commits the chosen
 * tab's open editor and runs RunKeywordReplace on that tab's work under a progress display. It
 * then writes both lists back as the replace left them and refreshes the tab's search text.
 */
#include "tables/keyworddialog.h"

#include "main/runprogress.h"
#include "tables/keywordreplace.h"
#include "tables/tabletab.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace selvin::ui {
namespace {

QPlainTextEdit *addListGroup(QHBoxLayout *row, const QString &caption, const QString &name, QWidget *parent)
{
    auto *group = new QGroupBox(caption, parent);
    auto *list = new QPlainTextEdit(group);
    list->setObjectName(name);
    // No wrapping, so each visible line is exactly one list entry.
    list->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *layout = new QVBoxLayout(group);
    layout->addWidget(list);
    row->addWidget(group, 1);
    return list;
}

QStringList linesOf(const QPlainTextEdit *list)
{
    // Splits on newline and keeps empty parts. An empty list gives one empty string, and a
    // trailing newline adds an empty last entry.
    return list->toPlainText().split(QLatin1Char('\n'));
}

} // namespace

KeywordDialog::KeywordDialog(TableTab &items, TableTab &monsters, QWidget *parent)
    : QDialog(parent), mItems(items), mMonsters(monsters)
{
    setObjectName(QStringLiteral("TForm7"));
    setWindowTitle(tr("关键字替换"));

    auto *lists = new QHBoxLayout;
    mKeywords = addListGroup(lists, tr("被替换关键字"), QStringLiteral("Memo1"), this);
    mReplacements = addListGroup(lists, tr("替换为"), QStringLiteral("Memo2"), this);

    auto *tableGroup = new QGroupBox(tr("数据库"), this);
    mItemChoice = new QRadioButton(tr("物品"), tableGroup);
    mItemChoice->setObjectName(QStringLiteral("RadioButton1"));
    mItemChoice->setChecked(true);
    mMonsterChoice = new QRadioButton(tr("怪物"), tableGroup);
    mMonsterChoice->setObjectName(QStringLiteral("RadioButton2"));
    auto *tableLayout = new QHBoxLayout(tableGroup);
    tableLayout->addWidget(mItemChoice);
    tableLayout->addWidget(mMonsterChoice);

    auto *optionGroup = new QGroupBox(tr("可选项"), this);
    mMoveDropFiles = new QCheckBox(tr("同步修改爆率文件名"), optionGroup);
    mMoveDropFiles->setObjectName(QStringLiteral("CheckBox1"));
    auto *optionLayout = new QHBoxLayout(optionGroup);
    optionLayout->addWidget(mMoveDropFiles);

    auto *start = new QPushButton(tr("开始替换"), this);
    start->setObjectName(QStringLiteral("Button1"));

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(tableGroup);
    bottom->addWidget(optionGroup, 1);
    bottom->addWidget(start);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(bottom);
    resize(520, 420);

    // Both toggles are connected; enableOption reads only the monster button, which is correct
    // whichever of the two fired.
    connect(mItemChoice, &QRadioButton::toggled, this, &KeywordDialog::enableOption);
    connect(mMonsterChoice, &QRadioButton::toggled, this, &KeywordDialog::enableOption);
    connect(start, &QPushButton::clicked, this, &KeywordDialog::start);
    enableOption();
}

void KeywordDialog::chooseTable(GameTable table)
{
    (table == GameTable::Monster ? mMonsterChoice : mItemChoice)->setChecked(true);
}

void KeywordDialog::showEvent(QShowEvent *event)
{
    // Re-evaluated on each show, in case chooseTable changed the choice while the dialog was
    // hidden.
    enableOption();
    QDialog::showEvent(event);
}

// The drop files belong to monsters only.
void KeywordDialog::enableOption()
{
    mMoveDropFiles->setEnabled(mMonsterChoice->isChecked());
}

void KeywordDialog::start()
{
    const bool monsters = mMonsterChoice->isChecked();
    TableTab &tab = monsters ? mMonsters : mItems;
    // If the tab's open editor refuses its text, nothing is replaced.
    if (!tab.commitOpenEditor())
        return;
    QStringList keywords = linesOf(mKeywords);
    QStringList replacements = linesOf(mReplacements);
    {
        RunProgress progress(this, tr("正在替换…"));
        TableWork replace = tab.work(progress.callback());
        // Drop files are moved only for monsters with the box checked; a checked box is ignored
        // when items are chosen.
        RunKeywordReplace(replace, keywords, replacements, monsters && mMoveDropFiles->isChecked());
    }
    // Shows the lists as they stand after RunKeywordReplace.
    mKeywords->setPlainText(keywords.join(QLatin1Char('\n')));
    mReplacements->setPlainText(replacements.join(QLatin1Char('\n')));
    tab.showSearchTextOfView();
}

} // namespace selvin::ui
