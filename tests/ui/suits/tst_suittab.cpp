#include "db/records.h"
#include "db/rowset.h"
#include "main/appcontext.h"
#include "platform/clock.h"
#include "platform/errorlog.h"
#include "platform/settingsstore.h"
#include "platform/setup.h"
#include "suits/skilladddialog.h"
#include "suits/suitkeyworddialog.h"
#include "suits/suitediting.h"
#include "suits/suitpanel.h"
#include "suits/suitskillgrid.h"
#include "suits/suittab.h"
#include "support/recordingshell.h"
#include "support/scriptedprompter.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace selvin;

namespace {

QString u(const char16_t *text) { return QString::fromUtf16(text); }

// A few columns of the suits table, enough for the panel's editors to find theirs.
const QStringList Columns = {u(u"编号"), u(u"套装名称"), u(u"衣服"), u(u"武器"), u(u"HP"), u(u"显示方式"),
                             u(u"激活颜色"), u(u"麻痹"), u(u"套装注释")};

struct Env {
    QTemporaryDir dir;
    SettingsStore store{dir.filePath(QStringLiteral("settings.ini"))};
    TSetup setup;
    TSuite suite;
    GameDatabase database;
    test::ScriptedPrompter prompter;
    test::RecordingShell shell;
    FixedClock clock{QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))};
    ErrorLog log{dir.filePath(QStringLiteral("errors.log"))};
    ui::AppContext context{store, setup, suite, database, prompter, shell, clock, log, false, {}};
    RowSet suits{QStringLiteral("SuitTable")};
    SuitEdits edits{suits, suite};
    SkillCatalog catalog;
    std::unique_ptr<ui::SuitTab> tab;

    Env()
    {
        QList<RowSetColumn> columns;
        for (const QString &name : Columns)
            columns << RowSetColumn{name, QStringLiteral("TEXT"), ValueKind::Text};
        suits.openMemory(columns);
        suits.appendRowTexts({u(u"1"), u(u"赤月套"), u(u"赤月战衣"), QString(), u(u"70000"), u(u"215"),
                              u(u"210"), u(u"1"), u(u"套装已激活.")});
        suits.appendRowTexts({u(u"2"), u(u"天魔套"), QString(), u(u"天魔剑"), u(u"5"), u(u"0"), u(u"9"),
                              u(u"0"), QString()});
        suite.Save = false; // the rows above are the loaded file
        tab = std::make_unique<ui::SuitTab>(context, edits, catalog);
    }
    template<typename T> T *find(const QString &name) const { return tab->findChild<T *>(name); }
    QString cell(int row, const QString &column) const { return suits.text(row, suits.columnIndex(column)); }
    // Types a path into the custom-file field and leaves it.
    void commitFile(const QString &text)
    {
        auto *field = find<QLineEdit>(QStringLiteral("SuiteFileEdit"));
        field->setText(text);
        emit field->editingFinished();
    }
};

} // namespace

class TestSuitTab : public QObject {
    Q_OBJECT
private slots:
    void layoutNamesAndTexts();
    void dialogsCaptionsAndSizes();
    void fillWritesNothingThenEditsWriteBack();
    void unknownDisplayModeKeepsRadios();
    void fileFieldLoadsOnCommitAndAsksFirst();
    void reloadAndClearAskBeforeDroppingEdits_data();
    void reloadAndClearAskBeforeDroppingEdits();
    void incompleteTableIsShown();
};

void TestSuitTab::layoutNamesAndTexts()
{
    Env env;
    const QList<std::pair<const char *, const char16_t *>> buttons = {
        {"Button15", u"清空路径"}, {"Button12", u"重载"}, {"Button13", u"导出"}, {"Button17", u"打开文本"},
        {"Button16", u"新增技能"}, {"Button14", u"新增套装"}, {"SuitesSave", u"保存数据"}, {"Button19", u"全显"}};
    for (const auto &[name, text] : buttons) {
        auto *b = env.find<QPushButton>(QLatin1String(name));
        QVERIFY2(b, name);
        QCOMPARE(b->text(), u(text));
    }
    QVERIFY(!env.find<QPushButton>(QStringLiteral("Button16"))->isEnabled());
    for (int i = 1; i <= 24; ++i) {
        auto *abi = env.find<QSpinBox>(QStringLiteral("Abi%1").arg(i));
        QVERIFY(abi);
        QCOMPARE(abi->maximum(), 65535);
        QCOMPARE(env.find<QLabel>(QStringLiteral("AbiPercent%1").arg(i))->text(), QStringLiteral("%"));
    }
    QCOMPARE(env.find<QCheckBox>(QStringLiteral("Flag16"))->text(), u(u"身上不掉"));
    QCOMPARE(env.find<QCheckBox>(QStringLiteral("SZFL6"))->text(), u(u"手镯"));
    QVERIFY(env.find<QCheckBox>(QStringLiteral("SZFL15")));
    QCOMPARE(env.find<QCheckBox>(QStringLiteral("CheckBox36"))->text(), u(u"隐藏侧边栏"));
    QCOMPARE(env.find<QCheckBox>(QStringLiteral("CheckBox34"))->text(), u(u"隐藏物品字段"));
    QCOMPARE(env.find<QRadioButton>(QStringLiteral("RadioButton2"))->text(), u(u"百分比计算"));
    QCOMPARE(env.find<QSpinBox>(QStringLiteral("ZBFColor"))->value(), 215);
    QCOMPARE(env.find<QLineEdit>(QStringLiteral("GroupHint"))->maxLength(), 100);
}

void TestSuitTab::dialogsCaptionsAndSizes()
{
    Env env;
    ui::SkillAddDialog *add = env.tab->skillGrid()->addDialog();
    QCOMPARE(add->objectName(), QStringLiteral("TForm8"));
    QCOMPARE(add->windowTitle(), u(u"技能添加"));
    QCOMPARE(add->size(), QSize(407, 298));
    ui::SuitKeywordDialog *replace = env.tab->keywordDialog();
    QCOMPARE(replace->objectName(), QStringLiteral("TForm9"));
    QCOMPARE(replace->windowTitle(), u(u"套装关键字替换"));
    QCOMPARE(replace->size(), QSize(475, 335));
    QCOMPARE(replace->findChild<QPushButton *>(QStringLiteral("Button1"))->text(), u(u"开始替换"));
}

void TestSuitTab::fillWritesNothingThenEditsWriteBack()
{
    Env env;
    QVERIFY(env.suits.setCurrentRow(0));
    env.tab->showCurrentSuit();
    // Filling shows the row without writing: the value above the editor's range stays stored.
    QCOMPARE(env.find<QSpinBox>(QStringLiteral("Abi1"))->value(), 65535);
    QCOMPARE(env.cell(0, u(u"HP")), u(u"70000"));
    QCOMPARE(env.find<QSpinBox>(QStringLiteral("ZBFColor"))->value(), 210);
    QVERIFY(env.find<QCheckBox>(QStringLiteral("Flag1"))->isChecked());
    QCOMPARE(env.find<QLabel>(QStringLiteral("ItemsLine"))->text(), u(u"赤月战衣,,") + QString(15, u','));
    QVERIFY(env.find<QPushButton>(QStringLiteral("Button16"))->isEnabled());
    QVERIFY(!env.suite.Save);

    env.find<QSpinBox>(QStringLiteral("Abi1"))->setValue(12);
    QCOMPARE(env.cell(0, u(u"HP")), u(u"12"));
    QVERIFY(env.suite.Save);
    env.find<QLineEdit>(QStringLiteral("GroupName"))->setText(u(u"新名"));
    QCOMPARE(env.cell(0, u(u"套装名称")), u(u"新名"));
    env.find<QCheckBox>(QStringLiteral("Flag1"))->click();
    QCOMPARE(env.cell(0, u(u"麻痹")), u(u"0"));
    QCOMPARE(env.suits.state(), RowSet::State::Browse);
}

void TestSuitTab::unknownDisplayModeKeepsRadios()
{
    Env env;
    QVERIFY(env.suits.setCurrentRow(1));
    env.tab->showCurrentSuit();
    QVERIFY(env.find<QRadioButton>(QStringLiteral("RadioButton1"))->isChecked());
    QVERIFY(env.suits.setCurrentRow(0)); // 215: neither mode
    env.tab->showCurrentSuit();
    QVERIFY(env.find<QRadioButton>(QStringLiteral("RadioButton1"))->isChecked());
    QCOMPARE(env.cell(0, u(u"显示方式")), u(u"215"));
    env.find<QRadioButton>(QStringLiteral("RadioButton2"))->click();
    QCOMPARE(env.cell(0, u(u"显示方式")), u(u"1"));
}

void TestSuitTab::fileFieldLoadsOnCommitAndAsksFirst()
{
    Env env;
    QSignalSpy loads(env.tab.get(), &ui::SuitTab::loadRequested);
    auto *field = env.find<QLineEdit>(QStringLiteral("SuiteFileEdit"));
    QTest::keyClicks(field, QStringLiteral("/srv/a.txt")); // typing alone loads nothing
    QCOMPARE(loads.count(), 0);
    emit field->editingFinished();
    QCOMPARE(loads.count(), 1);
    QCOMPARE(env.tab->customFile(), QStringLiteral("/srv/a.txt"));
    emit field->editingFinished(); // unchanged text: nothing again
    QCOMPARE(loads.count(), 1);

    env.suite.Save = true;
    env.prompter.queueAnswers({false});
    env.commitFile(QStringLiteral("/srv/b.txt"));
    QCOMPARE(loads.count(), 1);
    QCOMPARE(field->text(), QStringLiteral("/srv/a.txt"));
    QCOMPARE(env.prompter.texts(), QStringList{u(u"套装已修改，尚未保存，是否放弃修改并重新载入")});

    env.prompter.queueAnswers({true});
    env.commitFile(QStringLiteral("/srv/b.txt"));
    QCOMPARE(loads.count(), 2);
    QCOMPARE(env.tab->customFile(), QStringLiteral("/srv/b.txt"));
}

void TestSuitTab::reloadAndClearAskBeforeDroppingEdits_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("loads");
    QTest::addColumn<QString>("fieldAfter");
    QTest::newRow("reload-no") << QStringLiteral("Button12") << false << 0 << QStringLiteral("/srv/a.txt");
    QTest::newRow("reload-yes") << QStringLiteral("Button12") << true << 1 << QStringLiteral("/srv/a.txt");
    QTest::newRow("clear-no") << QStringLiteral("Button15") << false << 0 << QStringLiteral("/srv/a.txt");
    QTest::newRow("clear-yes") << QStringLiteral("Button15") << true << 1 << QString();
}

void TestSuitTab::reloadAndClearAskBeforeDroppingEdits()
{
    QFETCH(QString, button);
    QFETCH(bool, answer);
    QFETCH(int, loads);
    QFETCH(QString, fieldAfter);
    Env env;
    env.commitFile(QStringLiteral("/srv/a.txt"));
    QSignalSpy spy(env.tab.get(), &ui::SuitTab::loadRequested);
    env.suite.Save = true;
    env.prompter.queueAnswers({answer});
    QTest::mouseClick(env.find<QPushButton>(button), Qt::LeftButton);
    QCOMPARE(env.prompter.shown().size(), 1);
    QCOMPARE(spy.count(), loads);
    QCOMPARE(env.find<QLineEdit>(QStringLiteral("SuiteFileEdit"))->text(), fieldAfter);
}

void TestSuitTab::incompleteTableIsShown()
{
    Env env;
    env.tab->show();
    auto *hint = env.find<QLabel>(QStringLiteral("IncompleteHint"));
    QVERIFY(!hint->isVisible());
    env.tab->setIncomplete(QStringLiteral("bad number"));
    QVERIFY(hint->isVisible());
    QVERIFY(hint->text().contains(QStringLiteral("bad number")));
    env.tab->setIncomplete(QString());
    QVERIFY(!hint->isVisible());
}

QTEST_MAIN(TestSuitTab)
#include "tst_suittab.moc"
