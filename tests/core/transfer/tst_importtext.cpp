/*
 * Checks the text-import helpers against fixed cases: how one line splits into values, which
 * separator a text gets, which rows count as headers, when text is worth importing, and how an
 * empty value becomes NULL. The two split and separator tests are data-driven: each _data method
 * fills a table of named rows and its partner fetches one row per run. The rest is a single test
 * with direct checks.
 */
#include "transfer/importrows.h"
#include "transfer/importtext.h"
#include "platform/textfile.h"

#include <QTest>

using namespace selvin;

class TestImportText : public QObject {
    Q_OBJECT
private slots:
    void splitsValues_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QStringList>("values");
        const QString semi = QStringLiteral(";");
        // Both plain separators and blanks split values; an empty value stays in place between
        // separators.
        QTest::newRow("empty value between") << QStringLiteral("a;;b") << semi << QStringList{u"a"_qs, {}, u"b"_qs};
        QTest::newRow("trailing separator") << QStringLiteral("a;b;") << semi << QStringList{u"a"_qs, u"b"_qs, {}};
        QTest::newRow("space separates") << QStringLiteral("a b;c") << semi << QStringList{u"a"_qs, u"b"_qs, u"c"_qs};
        // Unlike "a;b;", a blank after the last separator adds no empty value.
        QTest::newRow("space after closing separator")
            << QStringLiteral("a;b; ") << semi << QStringList{u"a"_qs, u"b"_qs};
        QTest::newRow("quoted, doubled quotes")
            << QStringLiteral("\"x;\"\"y\"\" z\";w") << semi << QStringList{u"x;\"y\" z"_qs, u"w"_qs};
        QTest::newRow("blanks and tabs around values")
            << QStringLiteral("\t a ;\tb") << semi << QStringList{u"a"_qs, u"b"_qs};
        QTest::newRow("leading separator") << QStringLiteral(";b") << semi << QStringList{QString(), u"b"_qs};
        QTest::newRow("comma separator keeps ;") << QStringLiteral("a;b,c,") << QStringLiteral(",")
                                                 << QStringList{u"a;b"_qs, u"c"_qs, {}};
        // A NUL character is dropped rather than kept or treated as the end of the line.
        QTest::newRow("NUL does not stall") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << semi
                                            << QStringList{u"a"_qs, u"b"_qs};
        // An empty line yields no values at all, while ";b" keeps its leading empty one.
        QTest::newRow("empty line") << QString() << semi << QStringList{};
    }
    void splitsValues()
    {
        QFETCH(QString, line);
        QFETCH(QString, separator);
        QFETCH(QStringList, values);
        // The separator is kept as a one-character string in the table, and only its first
        // character is passed.
        QCOMPARE(splitImportValues(line, separator.at(0)), values);
    }

    void choosesSeparatorFromFirst29Characters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
        const QString x28(28, u'x');
        // 28 x's put the comma 29th, just inside the range, so the comma wins; one more x pushes
        // it out and ';' is the default.
        QTest::newRow("comma at 29th") << x28 + QStringLiteral(",y") << QStringLiteral(",");
        QTest::newRow("comma at 30th") << x28 + QStringLiteral("x,y") << QStringLiteral(";");
        // The joining CR LF counts: 13 + 2 + 13 characters put the comma 29th.
        QTest::newRow("second line, counted with CR LF")
            << QString(13, u'x') + QStringLiteral("\n") + QString(13, u'x') + QStringLiteral(",") << QStringLiteral(",");
        // 14 + 2 + 13 characters put the comma 30th, one past the range.
        QTest::newRow("second line, past 29")
            << QString(14, u'x') + QStringLiteral("\n") + QString(13, u'x') + QStringLiteral(",") << QStringLiteral(";");
        QTest::newRow("none") << QStringLiteral("a;b") << QStringLiteral(";");
    }
    void choosesSeparatorFromFirst29Characters()
    {
        QFETCH(QString, text);
        QFETCH(QString, separator);
        // The text is split into lines first, so the separator check sees lines joined again by
        // the two-character CR LF.
        QCOMPARE(sqliteSeparatorOf(TextFile::splitLines(text)), separator.at(0));
    }

    void recognisesHeadersAndBlankText()
    {
        QVERIFY(isHeaderLine({u"Name"_qs, u"classid"_qs}));
        // "classid" matches in any letter case and inside a longer value, but not when split
        // across two values.
        QVERIFY(isHeaderLine({u"x_CLASSID_y"_qs}));
        QVERIFY(!isHeaderLine({u"Class"_qs, u"ID"_qs}));
        // Blanks, tabs, line breaks and a control character alone do not make usable text.
        QVERIFY(!importTextUsable(QStringLiteral(" \t\r\n\x01")));
        QVERIFY(importTextUsable(QStringLiteral("\n x")));
        // An empty value turns into a single NUL character, and any other value is returned
        // unchanged.
        QCOMPARE(nullData(QString()), QString(QChar(0)));
        QCOMPARE(nullData(QStringLiteral("3")), QStringLiteral("3"));
    }
};

QTEST_GUILESS_MAIN(TestImportText)
#include "tst_importtext.moc"
