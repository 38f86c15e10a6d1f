/*
 * Tests the quick-open tab against a test suit context that records shell calls, prompts and the
 * settings store. init builds a fresh context for each test: default settings, a server root under
 * a temporary dir, and a stored name in the first custom slot. It then builds the tab on that
 * context, loads it from the setup and shows it, and cleanup destroys the tab before the context
 * it was built on. The three tests check the captions and layout, a drop onto a custom button
 * followed by clicks on it, and searching a drive for versions and picking one.
 */
#include "ui/suits/suitcontext.h"
#include "support/filebytes.h"

#include "platform/drives.h"
#include "quickopen/quickopentab.h"

#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QUrl>

using namespace selvin;
using selvin::test::RecordingShell;
using selvin::test::writeBytes;
using Verb = RecordingShell::Verb;

// The quick-open tab: its controls, a drop, the clicks, and picking a version.
class QuickOpenTabTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void controls();
    void dropStoresTargetAndClickOpensIt();
    void pickingAVersionMovesTheButtons();

private:
    // Looks a widget up by object name in the tab and logs any name it can't find; the result is
    // null then.
    template<typename T> T *child(const char *name) const
    {
        T *widget = mTab->findChild<T *>(QString::fromLatin1(name));
        if (!widget)
            qWarning("no %s", name);
        return widget;
    }

    std::unique_ptr<test::SuitContext> mWorld;
    std::unique_ptr<ui::QuickOpenTab> mTab;
    QStringList mErrors;
};

void QuickOpenTabTest::init()
{
    mWorld = std::make_unique<test::SuitContext>();
    WriteDefaultSettings(mWorld->store);
    LoadSettings(mWorld->store, mWorld->setup);
    mWorld->setup.Path = mWorld->dir.filePath(QStringLiteral("Mirserver"));
    mWorld->setup.MirPath = versionFolderOf(mWorld->setup.Path);
    // The first slot's stored name, which controls() expects as DrapButton1's caption.
    mWorld->setup.FileName[0] = QStringLiteral("stored");
    mErrors.clear();
    // Errors the tab reports are collected here, so that a test can require that none occurred.
    mWorld->context.reportError = [this](const QString &error) { mErrors << error; };
    mTab = std::make_unique<ui::QuickOpenTab>(mWorld->context);
    mTab->loadFromSetup();
    mTab->showVersionLabels();
    // A fixed size keeps the geometry checks in controls() steady.
    mTab->resize(1200, 680);
    mTab->show();
    QVERIFY(QTest::qWaitForWindowExposed(mTab.get()));
}

void QuickOpenTabTest::cleanup()
{
    mTab.reset();
    mWorld.reset();
}

void QuickOpenTabTest::controls()
{
    QStringList titles;
    for (const QGroupBox *box : mTab->findChildren<QGroupBox *>())
        titles << box->title();
    // findChildren gives no set order, so both lists are sorted before they are compared.
    titles.sort();
    QStringList expected{QStringLiteral("Morvane目录"), QStringLiteral("目录"), QStringLiteral("文件"),
                         QStringLiteral("快捷打开(支持所有文件及目录，需自行拖入)"), QStringLiteral("版本选择")};
    expected.sort();
    QCOMPARE(titles, expected);

    QCOMPARE(child<QPushButton>("Dir1")->text(), QStringLiteral("Market_Def"));
    QCOMPARE(child<QPushButton>("Dir1")->toolTip(), QStringLiteral("Mir200\\Envir\\Market_Def"));
    QCOMPARE(child<QPushButton>("Button22")->text(), QStringLiteral("Rungate"));
    QCOMPARE(child<QPushButton>("File13")->text(), QStringLiteral("管理员名单"));
    QCOMPARE(child<QPushButton>("File21")->toolTip(), QStringLiteral("Mir200\\String.ini"));
    QCOMPARE(child<QPushButton>("MorvaneButton4")->text(), QStringLiteral("通区跨服数据"));

    // Four rows of four, left to right; the stored names are their captions.
    auto *first = child<QPushButton>("DrapButton1");
    QCOMPARE(first->size(), QSize(196, 25));
    QCOMPARE(first->text(), QStringLiteral("stored"));
    QVERIFY(child<QPushButton>("DrapButton2")->x() > first->x());
    QCOMPARE(child<QPushButton>("DrapButton2")->y(), first->y());
    QCOMPARE(child<QPushButton>("DrapButton5")->x(), first->x());
    QVERIFY(child<QPushButton>("DrapButton5")->y() > first->y());
    // The sixteenth button sits in the same column as the fourth, the last one of the first row.
    QCOMPARE(child<QPushButton>("DrapButton16")->x(), child<QPushButton>("DrapButton4")->x());

    QCOMPARE(child<QLabel>("Label51")->text(), QStringLiteral("磁盘："));
    QCOMPARE(child<QPushButton>("Button23")->text(), QStringLiteral("开始搜索"));
    QCOMPARE(child<QPushButton>("Button24")->text(), QStringLiteral("默认目录"));
    QCOMPARE(child<QLabel>("Label52")->text(), QStringLiteral("当前版本："));
    QCOMPARE(child<QLabel>("Label52")->toolTip(), QStringLiteral("当前版本：未选择"));
    QCOMPARE(child<QLabel>("Label53")->text(), QStringLiteral("版本路径：") + mWorld->setup.MirPath);
    // The drive list comes from the system, so the combo box is compared with the same call rather
    // than with fixed values.
    const DriveList drives = ListFixedDrives();
    auto *driveBox = child<QComboBox>("ComboBox2");
    QVERIFY(!driveBox->isEditable());
    QCOMPARE(driveBox->count(), drives.entries.size());
    QCOMPARE(driveBox->currentIndex(), drives.selected);
    QCOMPARE(child<QListWidget>("CheckListBox1")->count(), 0);
}

void QuickOpenTabTest::dropStoresTargetAndClickOpensIt()
{
    const QString folder = mWorld->dir.filePath(QStringLiteral("Mirserver/Mir200"));
    QVERIFY(QDir().mkpath(folder));
    auto *button = child<QPushButton>("DrapButton3");
    QMimeData mime;
    // Two URLs are dropped; the caption and the stored path checked below are those of the first,
    // the folder.
    mime.setUrls({QUrl::fromLocalFile(folder), QUrl::fromLocalFile(mWorld->dir.filePath(QStringLiteral("b.txt")))});
    // The drop counts only after the button accepted the drag's entry.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &drop);

    QCOMPARE(button->text(), QStringLiteral("Mir200"));
    const QString native = QDir::toNativeSeparators(folder);
    // The target is stored under the slot number of DrapButton3 with native separators, and its
    // caption under the matching name key.
    QCOMPARE(mWorld->store.RegReadString(settingsKey(), QStringLiteral("CustomFile3"), QString()), std::optional(native));
    QCOMPARE(mWorld->store.RegReadString(settingsKey(), QStringLiteral("CustomName3"), QString()),
             std::optional(QStringLiteral("Mir200")));

    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>("DrapButton4"), Qt::LeftButton); // never assigned: nothing
    // Only the assigned button reached the shell, and it opened the folder once.
    QCOMPARE(mWorld->shell.calls(), (QList<RecordingShell::Call>{{Verb::Folder, native}}));
    QVERIFY(mWorld->prompter.shown().isEmpty());
    QVERIFY(mErrors.isEmpty());
}

void QuickOpenTabTest::pickingAVersionMovesTheButtons()
{
    const QString drive = mWorld->dir.filePath(QStringLiteral("drive"));
    // The trailing separator is part of the text: the list item and MirPath are compared with this
    // exact string.
    const QString second = QDir::toNativeSeparators(drive + QStringLiteral("/Mirserver2/"));
    // Each Config.ini supplies the GameName that the version label shows once that folder is
    // picked.
    QVERIFY(writeBytes(second + QStringLiteral("Config.ini"), "[GameConf]\r\nGameName=Two\r\n"));
    // The file that File8 should open in the text editor after this version is picked.
    QVERIFY(writeBytes(second + QStringLiteral("Mir200/Envir/MonGen.txt"), "x"));
    QVERIFY(writeBytes(drive + QStringLiteral("/Mirserver3/Config.ini"), "[GameConf]\r\nGameName=Three\r\n"));
    auto *driveBox = child<QComboBox>("ComboBox2");
    // The test's folder is added to the combo box so the search runs there.
    driveBox->addItem(QDir::toNativeSeparators(drive)); // as the system lists its drives
    driveBox->setCurrentIndex(driveBox->count() - 1);

    auto *list = child<QListWidget>("CheckListBox1");
    QTest::mouseClick(child<QPushButton>("Button23"), Qt::LeftButton);
    // A second search still lists two versions, so a repeated search adds no duplicates.
    QTest::mouseClick(child<QPushButton>("Button23"), Qt::LeftButton);
    QCOMPARE(list->count(), 2);
    QCOMPARE(child<QLabel>("Label53")->text(), QStringLiteral("版本路径：") + mWorld->setup.MirPath); // search picks nothing
    QListWidgetItem *two = list->findItems(second, Qt::MatchExactly).value(0);
    QVERIFY(two);
    // The other row, whichever order the search listed the two versions in.
    QListWidgetItem *three = list->item(list->row(two) == 0 ? 1 : 0);

    // A double click picks; a click on another box moves the one check mark; clearing it keeps it.
    const QRect rect = list->visualItemRect(three);
    QSignalSpy doubleClicks(list, &QListWidget::itemDoubleClicked);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    // A single click and then a double click on the text; the spy counts one double click, and it
    // checks the item.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(doubleClicks.count(), 1);
    QCOMPARE(three->checkState(), Qt::Checked);
    // Computes the check indicator's rect from the style, so that the click lands on the box
    // rather than on the item's text.
    const auto clickBox = [list](QListWidgetItem *item) {
        QStyleOptionViewItem option;
        option.initFrom(list);
        option.rect = list->visualItemRect(item);
        option.features = QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
    };
    clickBox(two);
    QCOMPARE(three->checkState(), Qt::Unchecked);
    QCOMPARE(two->checkState(), Qt::Checked);
    // Clicking the checked box again leaves it checked; one version stays picked.
    clickBox(two);
    QCOMPARE(two->checkState(), Qt::Checked);
    QVERIFY(two->isSelected() && !three->isSelected());
    // The checked version becomes MirPath and fills both labels.
    QCOMPARE(mWorld->setup.MirPath, second);
    QCOMPARE(child<QLabel>("Label52")->text(), QStringLiteral("当前版本：Two"));
    QCOMPARE(child<QLabel>("Label53")->text(), QStringLiteral("版本路径：") + second);

    QTest::mouseClick(child<QPushButton>("File8"), Qt::LeftButton);
    QCOMPARE(mWorld->shell.calls(),
             (QList<RecordingShell::Call>{{Verb::TextEditor, QDir::toNativeSeparators(second + QStringLiteral("Mir200/Envir/MonGen.txt"))}}));

    // The server root does not exist: back to it, with the fallback lines; the marks stay.
    QTest::mouseClick(child<QPushButton>("Button24"), Qt::LeftButton);
    // The default button goes back to the server root's version folder; that folder does not
    // exist, so both labels show the fallback text.
    QCOMPARE(mWorld->setup.MirPath, versionFolderOf(mWorld->setup.Path));
    QCOMPARE(child<QLabel>("Label52")->text(), QStringLiteral("当前版本：未选择"));
    QCOMPARE(child<QLabel>("Label53")->text(), QStringLiteral("版本路径：未选择"));
    QCOMPARE(two->checkState(), Qt::Checked);
}

QTEST_MAIN(QuickOpenTabTest)
#include "tst_quickopentab.moc"
