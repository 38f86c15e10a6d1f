/*
 * These tests check how the main window's Button1 and Button2 under Panel1 open the import and
 * export dialogs. Button2 should open the TForm2 dialog modally, with the table picked from the
 * PageControl1 tab in front. Button1 should show the import dialog without blocking, and the
 * dialog's radio buttons should stay in step with the current tab. init rebuilds a temporary data
 * folder, server root and started window before each test, so no state carries over between tests.
 */
#include "transfer/exportdialog.h"
#include "transfer/importdialog.h"
#include "fixtures/gamedatabase.h"
#include "main/mainwindow.h"
#include "ui/main/startedwindow.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace selvin;
using namespace Qt::StringLiterals;

// How the main window's "导入数据" and "导出数据" open their dialogs.
class ExchangeOpeningTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void exportOpensModallyOnTheTableInFront();
    void importOpensBesideTheWindowAndMovesItsTab();

private:
    QPushButton *topButton(const QString &name) const
    {
        return mWindow->findChild<QWidget *>(u"Panel1"_s)->findChild<QPushButton *>(name);
    }
    void showPage(int page) const { mWindow->findChild<QTabWidget *>(u"PageControl1"_s)->setCurrentIndex(page); }
    int page() const { return mWindow->findChild<QTabWidget *>(u"PageControl1"_s)->currentIndex(); }

    std::optional<QTemporaryDir> mDir;
    std::unique_ptr<ui::MainWindow> mWindow;
};

void ExchangeOpeningTest::init()
{
    // The old window goes first, before emplace deletes the previous temporary folder and makes a
    // new one.
    mWindow.reset();
    mDir.emplace();
    test::keepDataFolderIn(mDir->path());
    const QString root = mDir->filePath(u"Mirserver"_s);
    QVERIFY(!test::makeServerRoot(root).isEmpty());
    mWindow = test::startedWindow(mDir->filePath(u"settings.ini"_s), root);
}

void ExchangeOpeningTest::exportOpensModallyOnTheTableInFront()
{
    QVERIFY(topButton(u"Button2"_s)->isEnabled());
    // page shown -> table the dialog is open on; the drop-rate page keeps the last choice
    const QList<std::pair<int, GameTable>> cases = {
        {1, GameTable::Monster}, {3, GameTable::Monster}, {2, GameTable::Skill}, {0, GameTable::Item}};
    for (const auto &[shownPage, table] : cases) {
        showPage(shownPage);
        QString modal;
        // If no modal dialog ever appears, modal stays empty and both comparisons fail.
        GameTable chosen{};
        // The zero-delay timer only runs once control reaches an event loop, which here is the
        // dialog's modal loop entered by click(). It records the dialog's name and chosen table,
        // then rejects the dialog so click() returns.
        QTimer::singleShot(0, this, [&] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                modal = dialog->objectName();
                chosen = mWindow->exportDialog()->chosenTable();
                dialog->reject();
            }
        });
        topButton(u"Button2"_s)->click();
        QCOMPARE(modal, u"TForm2"_s);
        QCOMPARE(chosen, table);
    }
}

void ExchangeOpeningTest::importOpensBesideTheWindowAndMovesItsTab()
{
    QVERIFY(topButton(u"Button1"_s)->isEnabled());
    ui::ImportDialog *dialog = mWindow->importDialog();
    showPage(2);
    topButton(u"Button1"_s)->click();
    QVERIFY(dialog->isVisible());
    // No modal widget is active, so the import dialog sits beside the window rather than blocking
    // it.
    QVERIFY(!QApplication::activeModalWidget());
    // With page 2 in front, the dialog opens with RadioButton3 checked.
    QVERIFY(dialog->findChild<QRadioButton *>(u"RadioButton3"_s)->isChecked());
    QCOMPARE(page(), 2);

    // Picking RadioButton2 brings page 1 forward, so the link also runs from the dialog back to
    // the tabs.
    dialog->findChild<QRadioButton *>(u"RadioButton2"_s)->click();
    QCOMPARE(page(), 1);
    // From a page with no table the choice stays.
    showPage(5);
    topButton(u"Button1"_s)->click();
    // Monster is the table chosen through RadioButton2 earlier, and it survives reopening from
    // page 5.
    QCOMPARE(dialog->chosenTable(), GameTable::Monster);
}

QTEST_MAIN(ExchangeOpeningTest)
#include "tst_exchangeopening.moc"
