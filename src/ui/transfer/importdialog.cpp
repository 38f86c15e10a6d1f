#include "transfer/importdialog.h"

#include "droprates/unwrittenreport.h"
#include "transfer/importrows.h"
#include "transfer/importtextbox.h"
#include "transfer/radiogroup.h"
#include "main/appcontext.h"
#include "platform/errorlog.h"
#include "tables/tabletab.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace selvin::ui {
namespace {
// Often enough to look alive, rarely enough that a long text imports at full speed.
constexpr qint64 PaintEveryMs = 40;
}

ImportDialog::ImportDialog(AppContext &context, const std::array<TableTab *, 3> &tabs,
                           std::function<void(GameTable)> showTable, QWidget *parent)
    : QDialog(parent), mContext(context), mTabs(tabs)
{
    setObjectName(QStringLiteral("TForm3"));
    setWindowTitle(tr("导入"));
    setModal(false);
    setSizeGripEnabled(true);

    mText = new ImportTextBox(this);
    mText->setObjectName(QStringLiteral("Memo1"));
    mText->setLineWrapMode(QPlainTextEdit::NoWrap);
    mText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto *options = new QGroupBox(tr("设置"), this);
    mEmptyFirst = new QCheckBox(tr("导入前清空"), options);
    mEmptyFirst->setObjectName(QStringLiteral("CheckBox1"));
    auto *optionLayout = new QHBoxLayout(options);
    optionLayout->addWidget(mEmptyFirst);

    const RadioBox table = makeRadioBox(tr("导入数据库"),
                                        {{QStringLiteral("RadioButton1"), tr("物品数据库")},
                                         {QStringLiteral("RadioButton2"), tr("怪物数据库")},
                                         {QStringLiteral("RadioButton3"), tr("技能数据库")}},
                                        this);
    const RadioBox layout = makeRadioBox(
        tr("导入数据类型"), {{QStringLiteral("RadioButton4"), QStringLiteral("SQLite")}, {QStringLiteral("RadioButton5"), QStringLiteral("DBC")}},
        this);
    mTable = table.group;
    mLayout = layout.group;
    checkTag(mTable, 0);
    checkTag(mLayout, int(ExchangeLayout::SQLite));

    mStart = new QPushButton(tr("开始导入"), this);
    mStart->setObjectName(QStringLiteral("Button1"));
    mStart->setAutoDefault(false);
    mProgress = new QProgressBar(this);
    mProgress->setObjectName(QStringLiteral("ProgressBar1"));
    mProgress->setRange(0, 1); // empty, not the busy bar of a range of 0 to 0
    mProgress->setValue(0);
    mBusyNote = new QLabel(this);
    mBusyNote->setObjectName(QStringLiteral("BusyNote"));
    mBusyNote->hide();

    auto *controls = new QHBoxLayout;
    controls->addWidget(options);
    controls->addWidget(table.box);
    controls->addWidget(layout.box);
    controls->addStretch(1);
    controls->addWidget(mStart);
    auto *main = new QVBoxLayout(this);
    main->addWidget(mText, 1);
    main->addLayout(controls);
    main->addWidget(mProgress);
    main->addWidget(mBusyNote);
    resize(900, 560);

    connect(mText, &QPlainTextEdit::textChanged, this, &ImportDialog::enableStart);
    connect(mLayout, &QButtonGroup::idClicked, this, &ImportDialog::enableStart);
    connect(mTable, &QButtonGroup::idClicked, this, [showTable = std::move(showTable)](int tag) {
        if (showTable)
            showTable(GameTable(tag));
    });
    connect(mStart, &QPushButton::clicked, this, &ImportDialog::startImport);
    enableStart();
}

void ImportDialog::chooseTable(GameTable table)
{
    checkTag(mTable, int(table));
}

GameTable ImportDialog::chosenTable() const
{
    return GameTable(checkedTag(mTable));
}

void ImportDialog::showEvent(QShowEvent *event)
{
    enableStart();
    QDialog::showEvent(event);
}

void ImportDialog::closeEvent(QCloseEvent *event)
{
    if (mRunning) {
        event->ignore();
        refuseToStop();
    } else {
        QDialog::closeEvent(event);
    }
}

// Escape closes a dialog without a close event.
void ImportDialog::reject()
{
    if (mRunning)
        refuseToStop();
    else
        QDialog::reject();
}

// An import cannot stop half way: its rows go into the table in one transaction, which the
// window does not hold.
void ImportDialog::refuseToStop()
{
    mBusyNote->setText(tr("正在导入，导入完成前不能停止或关闭"));
    mBusyNote->show();
}

// Installed only while an import lets the window paint: what the user types or clicks then is
// dropped, not kept for later, where an Escape would close the window once the import is over
// and a click would act on a grid the user no longer looks at. Escape gets its answer at once.
bool ImportDialog::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        event->accept(); // no shortcut either
        return true;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            refuseToStop();
        return true;
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return QDialog::eventFilter(watched, event);
    }
}

void ImportDialog::enableStart()
{
    mStart->setEnabled(!mRunning && importTextUsable(mText->importText()));
}

void ImportDialog::showProgress(int done, int total)
{
    mProgress->setRange(0, std::max(total, 1));
    mProgress->setValue(std::clamp(done, 0, std::max(total, 1)));
    // Paint, but take no clicks: the rows go into the table inside one transaction, and an
    // edit of the grid meanwhile would land in it.
    if (!mSincePaint.isValid() || mSincePaint.elapsed() >= PaintEveryMs) {
        qApp->installEventFilter(this);
        QCoreApplication::processEvents();
        qApp->removeEventFilter(this);
        mSincePaint.start();
    }
}

void ImportDialog::startImport()
{
    if (mRunning)
        return;
    TableTab &tab = *mTabs[size_t(chosenTable())];
    if (!tab.commitOpenEditor())
        return;
    mRunning = true;
    mBusyNote->hide();
    enableStart();
    mSincePaint.invalidate();
    TableWork work = tab.work([this](int done, int total) { showProgress(done, total); });
    const ImportResult result
        = ImportRows(work, mText->importText(), ExchangeLayout(checkedTag(mLayout)),
                     mEmptyFirst->isChecked(),
                     mReportFolder.isEmpty() ? programOutputFolder() : mReportFolder, mContext.shell);
    mRunning = false;
    mBusyNote->hide();
    enableStart();
    tab.showSearchTextOfView();
    showUnwrittenReport(this, result.unwrittenReport);
}

} // namespace selvin::ui
