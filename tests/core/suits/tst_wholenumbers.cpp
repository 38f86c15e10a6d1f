/*
 * Table-driven check of parseWholeNumber: decimal text with an optional sign and leading zeros,
 * and hexadecimal with a "$" or "0X" prefix written after any sign. Decimal text is limited to
 * sixteen digits and hexadecimal to the qint64 maximum. Empty text, a lone prefix or sign, an
 * inner blank or a hex digit without a prefix yields no value.
 */
#include "suits/suitsections.h"

#include <QTest>

using namespace selvin;

class WholeNumbersTest : public QObject {
    Q_OBJECT
private slots:
    void reads_data();
    void reads();
};

void WholeNumbersTest::reads_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("value");
    QTest::newRow("decimal") << QStringLiteral("215") << true << qint64(215);
    QTest::newRow("leading zeros") << QStringLiteral("007") << true << qint64(7);
    QTest::newRow("signs") << QStringLiteral("-12") << true << qint64(-12);
    QTest::newRow("plus") << QStringLiteral("+5") << true << qint64(5);
    QTest::newRow("dollar hex") << QStringLiteral("$1f") << true << qint64(31);
    QTest::newRow("0X hex") << QStringLiteral("0X1F") << true << qint64(31);
    QTest::newRow("negative hex") << QStringLiteral("-$10") << true << qint64(-16);
    QTest::newRow("sixteen decimal digits") << QStringLiteral("9999999999999999") << true << qint64(9999999999999999);
    QTest::newRow("largest hex") << QStringLiteral("$7FFFFFFFFFFFFFFF") << true << std::numeric_limits<qint64>::max();
    // One past the qint64 maximum is refused rather than wrapping to a negative value.
    QTest::newRow("hex beyond 63 bits") << QStringLiteral("$8000000000000000") << false << qint64(0);
    QTest::newRow("all ones") << QStringLiteral("0xFFFFFFFFFFFFFFFF") << false << qint64(0);
    // Seventeen digits are refused although the value fits in qint64, so decimal text is bounded
    // by its digit count.
    QTest::newRow("seventeen digits") << QStringLiteral("10000000000000000") << false << qint64(0);
    QTest::newRow("hex digit in decimal") << QStringLiteral("1a") << false << qint64(0);
    QTest::newRow("prefix alone") << QStringLiteral("$") << false << qint64(0);
    QTest::newRow("sign alone") << QStringLiteral("-") << false << qint64(0);
    QTest::newRow("blank inside") << QStringLiteral("1 2") << false << qint64(0);
    QTest::newRow("empty") << QString() << false << qint64(0);
}

void WholeNumbersTest::reads()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint64, value);
    const std::optional<qint64> read = parseWholeNumber(text);
    QCOMPARE(read.has_value(), valid);
    // The value column is checked only for rows that should parse.
    if (valid)
        QCOMPARE(*read, value);
}

// Needs no application object, since only a free function is tested.
QTEST_APPLESS_MAIN(WholeNumbersTest)
#include "tst_wholenumbers.moc"
