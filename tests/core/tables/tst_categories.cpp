/*
 * Checks the fixed category lists. Item categories carry a caption, an SQL condition and a page,
 * and suit categories carry an action, a caption and a condition. One test runs each item
 * condition against a real item table of nine known items built with makeServerRoot, so a
 * condition naming a wrong column or selecting the wrong rows fails. Another pins the order and
 * content of both lists at their first, last and selected entries.
 */
#include "tables/categories.h"
#include "suits/suitcategories.h"
#include "fixtures/gamedatabase.h"

#include <QTemporaryDir>
#include <QTest>

using namespace selvin;
using namespace selvin::test;
using namespace Qt::StringLiterals;

class TestCategories : public QObject {
    Q_OBJECT

private slots:
    void itemCategoryList();
    void itemConditionsRunOnTheItemTable_data();
    void itemConditionsRunOnTheItemTable();
    void suitCategoryList();
};

void TestCategories::itemCategoryList()
{
    const QList<ItemCategory> &categories = itemCategories();
    // Entries are checked by position, so adding or moving a category breaks these indexes.
    QCOMPARE(categories.size(), 28);

    QCOMPARE(categories.first().caption, u"武器"_s);
    QCOMPARE(categories.first().condition, u"Stdmode=5 or Stdmode=6"_s);
    QCOMPARE(categories.first().page, CategoryPage::Equipment);
    QCOMPARE(categories.at(16).caption, u"气血石"_s);
    QCOMPARE(categories.at(16).condition,
             u"(Stdmode=7 and Shape>=1 and Shape<=3) or (Stdmode=53 and Anicount>=1 and Anicount<=3)"_s);
    QCOMPARE(categories.at(17).caption, u"双击触发"_s);
    QCOMPARE(categories.at(17).page, CategoryPage::Trigger);
    QCOMPARE(categories.at(24).caption, u"杂物"_s);
    QCOMPARE(categories.at(24).page, CategoryPage::Trigger);
    QCOMPARE(categories.at(25).page, CategoryPage::Equipment);
    QCOMPARE(categories.last().caption, u"镶嵌宝石"_s);
    QCOMPARE(categories.last().condition, u"Stdmode=48"_s);
    QCOMPARE(categories.last().page, CategoryPage::Equipment);

    int trigger = 0;
    for (const ItemCategory &category : categories)
        trigger += category.page == CategoryPage::Trigger;
    // Each Trigger entry adds one through the bool-to-int conversion, giving eight of the 28.
    QCOMPARE(trigger, 8);

    QCOMPARE(pageCaption(CategoryPage::Equipment), u"装备类"_s);
    QCOMPARE(pageCaption(CategoryPage::Trigger), u"触发类"_s);
}

void TestCategories::itemConditionsRunOnTheItemTable_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("武器") << u"武器"_s << QStringList{u"sword"_s, u"staff"_s};
    // Stone (StdMode 7, Shape 2) and sun water (StdMode 53, AniCount 3) match, while dull stone
    // has Shape 4, outside 1 to 3.
    QTest::newRow("气血石") << u"气血石"_s << QStringList{u"stone"_s, u"sun water"_s};
    QTest::newRow("普通药品") << u"普通药品"_s << QStringList{u"potion"_s};
    QTest::newRow("快速药品") << u"快速药品"_s << QStringList{u"quick potion"_s};
    QTest::newRow("食物") << u"食物"_s << QStringList{u"bread"_s};
    // Bread also appears under 食物, so an item may fall into more than one category.
    QTest::newRow("杂物") << u"杂物"_s << QStringList{u"bread"_s, u"chest"_s};
    QTest::newRow("宝箱钥匙") << u"宝箱钥匙"_s << QStringList{u"chest"_s};
    // No item has StdMode 48, so the condition must still run without error and find nothing.
    QTest::newRow("镶嵌宝石") << u"镶嵌宝石"_s << QStringList();
}

// The conditions name real item columns (in any letter case) and select what they say.
void TestCategories::itemConditionsRunOnTheItemTable()
{
    QFETCH(QString, caption);
    QFETCH(QStringList, names);

    QTemporaryDir dir;
    // Returns the database file path, or empty text when the root could not be made.
    const QString file = makeServerRoot(dir.path());
    QVERIFY(!file.isEmpty());
    // Items fill only the columns the conditions test, with the other columns left out.
    const auto item = [](int id, const QString &name, int stdMode, int shape, int aniCount) {
        return RowValues{{u"ClassID"_s, QString::number(id)}, {u"Name"_s, name},
                         {u"StdMode"_s, QString::number(stdMode)}, {u"Shape"_s, QString::number(shape)},
                         {u"AniCount"_s, QString::number(aniCount)}};
    };
    QString error;
    QVERIFY2(insertRows(file, u"item"_s,
                        {item(1, u"sword"_s, 5, 0, 0), item(2, u"staff"_s, 6, 0, 0),
                         item(3, u"stone"_s, 7, 2, 0), item(4, u"sun water"_s, 53, 0, 3),
                         item(5, u"dull stone"_s, 7, 4, 0), item(6, u"potion"_s, 0, 0, 0),
                         item(7, u"quick potion"_s, 0, 1, 0), item(8, u"bread"_s, 1, 0, 0),
                         item(9, u"chest"_s, 46, 0, 0)},
                        &error),
             qPrintable(error));

    // Picks the condition by caption; it stays empty if no entry has that caption.
    QString condition;
    for (const ItemCategory &category : itemCategories()) {
        if (category.caption == caption)
            condition = category.condition;
    }
    QVERIFY(!condition.isEmpty());
    const QList<QStringList> rows =
        selectAll(file, u"SELECT Name FROM item WHERE "_s + condition + u" ORDER BY ClassID"_s, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList found;
    for (const QStringList &row : rows)
        found << row.first();
    QCOMPARE(found, names);
}

void TestCategories::suitCategoryList()
{
    const QList<SuitCategory> &categories = suitCategories();
    // Fifteen suit categories, first and last pinned like the item list.
    QCOMPARE(categories.size(), 15);
    QCOMPARE(categories.first().action, u"衣服分"_s);
    QCOMPARE(categories.first().caption, u"衣服"_s);
    QCOMPARE(categories.first().condition, u"衣服 <> ''"_s);
    QCOMPARE(categories.at(5).action, u"手镯分"_s);
    // A slot with two sides counts when either side is filled.
    QCOMPARE(categories.at(5).condition, u"左手镯 <> '' or 右手镯 <> ''"_s);
    QCOMPARE(categories.last().action, u"时装分"_s);
    QCOMPARE(categories.last().caption, u"时装"_s);
    QCOMPARE(categories.last().condition, u"时装 <> ''"_s);
    // Every action is the caption followed by 分.
    for (const SuitCategory &category : categories)
        QCOMPARE(category.action, category.caption + u'分');
}

QTEST_GUILESS_MAIN(TestCategories)
#include "tst_categories.moc"
