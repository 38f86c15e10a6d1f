/*
 * Builds the side panel's editors for the current suit: 24 number editors, 16 flag boxes, a show
 * box, two mode buttons, two text fields and two colour editors with swatches. Every editor
 * carries its column name and, on a change, calls write(), which sets that column in the current
 * row and posts it at once. fill() turns writing off while it loads the editors, records the shown
 * row's bookmark, and only then turns writing back on. write() acts only while the table's current
 * row still has that bookmark. setPalette supplies the colours the swatches show.
 */
#include "suits/suitpanel.h"

#include "db/rowset.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>

namespace selvin::ui {
namespace {

// Pairs a table column name with the caption shown beside its editor.
struct Attribute {
    const char16_t *column;
    const char16_t *caption;
};

// buildAttributes reads exactly 24 entries; entries 1 to 12 fill the left column group and 13 to
// 24 the right one.
const Attribute kAttributes[] = {
    {u"HP", u"HP上限:"}, {u"MP", u"MP上限:"}, {u"物防", u"物  防:"}, {u"魔防", u"魔  防:"},
    {u"攻击", u"攻击力:"}, {u"魔法", u"魔法力:"}, {u"道术", u"道术力:"}, {u"准确", u"准  确:"},
    {u"敏捷", u"敏  捷:"}, {u"魔法躲避", u"魔躲避:"}, {u"毒物躲避", u"毒躲避:"}, {u"毒物恢复", u"毒恢复:"},
    {u"HP恢复", u"HP恢复:"}, {u"MP恢复", u"MP恢复:"}, {u"内功恢复", u"内功恢复:"}, {u"暴击", u"暴  击:"},
    {u"目标爆率", u"目标爆率:"}, {u"防爆", u"防  爆:"}, {u"忽视防御", u"忽视防御:"}, {u"增加伤害", u"增加伤害:"},
    {u"伤害反射", u"伤害反射:"}, {u"物伤减免", u"物伤减免:"}, {u"魔伤减免", u"魔伤减免:"}, {u"经验吸收", u"经验吸收:"},
};

// Each name serves both as the box's caption and as the column it writes.
const char16_t *const kFlags[] = {
    u"麻痹", u"护身", u"传送", u"复活", u"负载", u"技巧", u"探测", u"吸血",
    u"隐身", u"防麻痹", u"防全毒", u"破复活", u"破护身", u"记忆属性", u"背包不掉", u"身上不掉",
};

QString text(const char16_t *utf16) { return QString::fromUtf16(utf16); }

// The limit of 名称 and 提示 holds for typing only: a longer text from the file is shown and
// kept whole, and may be shortened, but typing never takes a text past the limit.
class TypingLimit : public QValidator {
public:
    // The validator is parented to its field, so it is deleted with it.
    TypingLimit(QLineEdit *field, qsizetype limit) : QValidator(field), mLimit(limit)
    {
        // textChanged also fires on setText in fill(), so a longer text loaded from the file
        // raises mBefore to its length.
        connect(field, &QLineEdit::textChanged, this, [this](const QString &now) { mBefore = now.size(); });
    }
    State validate(QString &input, int &) const override
    {
        // The longer of the limit and the current length is allowed. For example, with a loaded
        // 120-character text, typing may keep up to 120 characters; deleting to 110 lowers the
        // bound to 110. A field at 100 characters refuses a 101st.
        return input.size() <= std::max(mLimit, mBefore) ? Acceptable : Invalid;
    }

private:
    qsizetype mLimit;
    qsizetype mBefore = 0;
};

// The same limit applies to both the name and the hint field.
constexpr qsizetype kTypedTextLimit = 100;

QSpinBox *numberEditor(const QString &objectName, const QString &column, int maximum, QWidget *parent)
{
    auto *editor = new QSpinBox(parent);
    editor->setObjectName(objectName);
    // write() reads this property back to know which column an editor sets.
    editor->setProperty("column", column);
    editor->setRange(0, maximum);
    return editor;
}

} // namespace

SuitPanel::SuitPanel(RowSet &table, QWidget *parent) : QWidget(parent), mTable(table)
{
    setObjectName(QStringLiteral("SuitPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *group = new QGroupBox(tr("附加属性设置"), this);
    group->setObjectName(QStringLiteral("GroupBox3"));
    auto *inner = new QVBoxLayout(group);
    inner->addWidget(buildAttributes());
    inner->addWidget(buildFlags());
    inner->addWidget(buildTexts());
    layout->addWidget(group);
}

QWidget *SuitPanel::buildAttributes()
{
    auto *box = new QWidget(this);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 24; ++i) {
        auto *editor = numberEditor(QStringLiteral("Abi%1").arg(i + 1), text(kAttributes[i].column), 65535, box);
        // A stored value above the range would be cut by the editor: it shows in the record view.
        auto *caption = new QLabel(text(kAttributes[i].caption), box);
        caption->setBuddy(editor);
        auto *percent = new QLabel(QStringLiteral("%"), box);
        percent->setObjectName(QStringLiteral("AbiPercent%1").arg(i + 1));
        // With 12 rows per group and three cells per attribute, i = 13 lands in row 1, cells 3 to
        // 5.
        const int row = i % 12;
        const int column = (i / 12) * 3;
        grid->addWidget(caption, row, column);
        grid->addWidget(editor, row, column + 1);
        grid->addWidget(percent, row, column + 2);
        // This also fires while fill() sets values, but then write() returns at once because
        // mReady is false.
        connect(editor, &QSpinBox::valueChanged, this, [this, editor](int value) {
            write(editor->property("column").toString(), QString::number(value));
        });
        mAbilities << editor;
    }
    return box;
}

QWidget *SuitPanel::buildFlags()
{
    auto *box = new QWidget(this);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    auto addSwitch = [this, box](QCheckBox *check, const QString &column) {
        check->setProperty("column", column);
        // clicked comes only from the user, never from setChecked, so fill() cannot trigger this.
        connect(check, &QCheckBox::clicked, this, [this, check](bool on) {
            write(check->property("column").toString(), on ? QStringLiteral("1") : QStringLiteral("0"));
        });
        Q_UNUSED(box);
    };
    for (int i = 0; i < 16; ++i) {
        auto *check = new QCheckBox(text(kFlags[i]), box);
        check->setObjectName(QStringLiteral("Flag%1").arg(i + 1));
        addSwitch(check, text(kFlags[i]));
        // 16 flags make a 4 by 4 grid in rows 0 to 3; row 4 holds the show box and the two mode
        // buttons.
        grid->addWidget(check, i / 4, i % 4);
        mFlags << check;
    }
    mShow = new QCheckBox(tr("显示套装"), box);
    mShow->setObjectName(QStringLiteral("Show1"));
    addSwitch(mShow, QStringLiteral("显示套装"));
    mByPoints = new QRadioButton(tr("点数计算"), box);
    mByPoints->setObjectName(QStringLiteral("RadioButton1"));
    mByPercent = new QRadioButton(tr("百分比计算"), box);
    mByPercent->setObjectName(QStringLiteral("RadioButton2"));
    // Both buttons write the same column: 0 for points, 1 for percent.
    connect(mByPoints, &QRadioButton::clicked, this, [this] { write(QStringLiteral("显示方式"), QStringLiteral("0")); });
    connect(mByPercent, &QRadioButton::clicked, this, [this] { write(QStringLiteral("显示方式"), QStringLiteral("1")); });
    grid->addWidget(mShow, 4, 0);
    grid->addWidget(mByPoints, 4, 1);
    grid->addWidget(mByPercent, 4, 2);
    return box;
}

QWidget *SuitPanel::buildTexts()
{
    auto *box = new QWidget(this);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    auto textField = [this, box](const QString &objectName, const QString &column) {
        auto *field = new QLineEdit(box);
        field->setObjectName(objectName);
        field->setValidator(new TypingLimit(field, kTypedTextLimit));
        // setText in fill() fires this as well; write() ignores it until the panel is ready.
        connect(field, &QLineEdit::textChanged, this, [this, column](const QString &value) { write(column, value); });
        return field;
    };
    mName = textField(QStringLiteral("GroupName"), QStringLiteral("套装名称"));
    mHint = textField(QStringLiteral("GroupHint"), QStringLiteral("套装注释"));
    grid->addWidget(new QLabel(tr("名称:"), box), 0, 0);
    grid->addWidget(mName, 0, 1, 1, 3);
    grid->addWidget(new QLabel(tr("提示:"), box), 1, 0);
    grid->addWidget(mHint, 1, 1, 1, 3);
    auto colourEditor = [this, box, grid](const QString &objectName, const QString &column, const QString &caption, int row) {
        QSpinBox *editor = numberEditor(objectName, column, 255, box);
        // The value shown before any fill(), the same default fill() uses for an empty value.
        editor->setValue(215);
        auto *swatch = new QLabel(box);
        swatch->setObjectName(objectName + QStringLiteral("Swatch"));
        swatch->setFixedSize(16, 16);
        swatch->setFrameShape(QFrame::Box);
        swatch->setAutoFillBackground(true);
        grid->addWidget(new QLabel(caption, box), row, 0);
        grid->addWidget(editor, row, 1);
        grid->addWidget(swatch, row, 2);
        // The swatch follows the value also while the panel is being filled.
        connect(editor, &QSpinBox::valueChanged, this, [this, editor](int value) {
            // The swatch is updated even when write() does nothing.
            showSwatch(editor);
            write(editor->property("column").toString(), QString::number(value));
        });
        return editor;
    };
    mItemColour = colourEditor(QStringLiteral("ZBFColor"), QStringLiteral("激活颜色"), tr("装备激活颜色:"), 2);
    mAttributeColour = colourEditor(QStringLiteral("SXColor"), QStringLiteral("属性颜色"), tr("属性激活颜色:"), 3);
    return box;
}

void SuitPanel::setPalette(std::function<unsigned(int)> palette)
{
    mPalette = std::move(palette);
    // Both swatches change to the new palette at once, using their current values.
    showSwatch(mItemColour);
    showSwatch(mAttributeColour);
}

void SuitPanel::showSwatch(QSpinBox *editor)
{
    // Without a palette the swatches keep their default background.
    if (!mPalette)
        return;
    // Finds the swatch by the name colourEditor gave it, for example "ZBFColor" plus "Swatch".
    auto *swatch = findChild<QLabel *>(editor->objectName() + QStringLiteral("Swatch"));
    QPalette colours = swatch->palette();
    // The palette's unsigned result is read as an RGB value.
    colours.setColor(QPalette::Window, QColor::fromRgb(mPalette(editor->value())));
    swatch->setPalette(colours);
}

void SuitPanel::fill()
{
    // Must come first, so the setValue, setChecked and setText calls below write nothing back.
    mReady = false;
    const int row = mTable.currentRow();
    auto cell = [this, row](const QString &column) {
        const int index = mTable.columnIndex(column);
        // An empty text stands for no current row or an unknown column, so number() reads it as 0.
        return row < 0 || index < 0 ? QString() : mTable.text(row, index);
    };
    auto number = [&cell](QWidget *editor) { return cell(editor->property("column").toString()).toLongLong(); };
    for (QSpinBox *editor : mAbilities)
        editor->setValue(int(qMin<qint64>(number(editor), editor->maximum())));
    for (QCheckBox *check : mFlags)
        check->setChecked(number(check) != 0);
    mShow->setChecked(number(mShow) != 0);
    const QString mode = cell(QStringLiteral("显示方式"));
    // Any mode other than "0" or "1" leaves both buttons as they were.
    if (mode == QLatin1String("0"))
        mByPoints->setChecked(true);
    else if (mode == QLatin1String("1"))
        mByPercent->setChecked(true);
    mName->setText(cell(QStringLiteral("套装名称")));
    mHint->setText(cell(QStringLiteral("套装注释")));
    // No value (or no suit) is what the file reads as 215.
    for (QSpinBox *colour : {mItemColour, mAttributeColour}) {
        const QString value = cell(colour->property("column").toString());
        // A colour above 255 is clamped to 255 for display only.
        colour->setValue(value.isEmpty() ? 215 : int(qMin<qint64>(value.toLongLong(), 255)));
    }
    // The bookmark lets write() tell later whether the current row is still the one shown here.
    mShown = row >= 0 ? std::optional(mTable.bookmark()) : std::nullopt;
    // With no current row, the panel stays unready, so edits go nowhere.
    mReady = row >= 0;
}

void SuitPanel::write(const QString &column, const QString &value)
{
    // Edits are dropped when the panel was never filled, has no suit, or the current row has moved
    // to another bookmark.
    if (!mReady || !mShown || mTable.currentRow() < 0 || mTable.bookmark() != *mShown)
        return;
    const int index = mTable.columnIndex(column);
    QString error;
    // A missing column fails with an empty error. Otherwise the value is set and posted, and a
    // failure at either step is reported through writeFailed.
    if (index < 0 || mTable.currentRow() < 0 || !mTable.setText(index, value, &error) || !mTable.post(&error)) {
        emit writeFailed(error);
        return;
    }
    emit written();
}

} // namespace selvin::ui
