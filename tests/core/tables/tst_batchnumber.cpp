/*
 * Checks that FormatBatchNumber writes a double in its shortest general form at fifteen
 * significant digits. There is no group separator and negative zero prints as "0". Integral values
 * of sixteen or more digits use an upper-case E with no plus sign or padding, and values below
 * 0.0001 switch to exponent form.
 */
#include "tables/batchnumber.h"

#include <QTest>

using namespace selvin;

class TestBatchNumber : public QObject {
    Q_OBJECT

private slots:
    void writesTheShortestGeneralForm_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 5.0 << QStringLiteral("5");
        QTest::newRow("half") << 7.5 << QStringLiteral("7.5");
        QTest::newRow("negative") << -30.0 << QStringLiteral("-30");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0");
        QTest::newRow("negative zero") << -0.0 << QStringLiteral("0");
        QTest::newRow("no group separator") << 1234567.0 << QStringLiteral("1234567");
        QTest::newRow("15 integral digits") << 999999999999999.0 << QStringLiteral("999999999999999");
        // Sixteen integral digits no longer print plainly: 1e15 becomes "1E15".
        QTest::newRow("16 integral digits") << 1e15 << QStringLiteral("1E15");
        QTest::newRow("exponent form") << 1e20 << QStringLiteral("1E20");
        // 123456789012345678 rounded to fifteen significant digits is 1.23456789012346, times 10
        // to the 17th.
        QTest::newRow("15 significant digits") << 123456789012345678.0 << QStringLiteral("1.23456789012346E17");
        QTest::newRow("negative exponent form") << -2.5e18 << QStringLiteral("-2.5E18");
        // The sum is 0.30000000000000004 in binary; at fifteen digits it rounds to "0.3".
        QTest::newRow("rounded to 15 digits") << 0.1 + 0.2 << QStringLiteral("0.3");
        QTest::newRow("small") << 0.0001 << QStringLiteral("0.0001");
        // 0.0001 still prints plainly, but one step smaller switches to "1E-5".
        QTest::newRow("smaller") << 0.00001 << QStringLiteral("1E-5");
    }

    void writesTheShortestGeneralForm()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(FormatBatchNumber(value), text);
    }
};

QTEST_GUILESS_MAIN(TestBatchNumber)
#include "tst_batchnumber.moc"
