/*
 * These tests cover ImportTextBox, which keeps a paste of at least heldFromChars characters aside.
 * In that case the box shows only a read-only summary with the first lines. importText must return
 * the same text whether the paste went into the box or was kept aside. Pressing Delete, pasting
 * with Ctrl+V or calling setPlainText all drop the kept text.
 */
#include "transfer/importtextbox.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

using namespace selvin;
using namespace Qt::StringLiterals;

namespace {

// Pastes text into a box holding before, over the characters from..to of it.
QString pastedInto(ui::ImportTextBox &box, const QString &before, int from, int to, const QString &text)
{
    box.setPlainText(before);
    QTextCursor cursor = box.textCursor();
    // Setting the cursor twice with KeepAnchor selects from..to, so paste() replaces that range.
    // When from equals to, it just inserts.
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    box.setTextCursor(cursor);
    QApplication::clipboard()->setText(text);
    box.paste();
    return box.importText();
}

} // namespace

class ImportTextBoxTest : public QObject {
    Q_OBJECT
private slots:
    void keptAsideAsTheBoxWouldHoldIt_data();
    void keptAsideAsTheBoxWouldHoldIt();
    void keptTextGivesWayToNewText();
};

void ImportTextBoxTest::keptAsideAsTheBoxWouldHoldIt_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("text");
    QTest::newRow("CR LF, LF and CR") << QString() << 0 << 0 << u"item;木剑\r\nitem;屠龙\nitem;短剑\ritem;盾\r\n"_s;
    QTest::newRow("paragraph, line and no-break space")
        << QString() << 0 << 0 << u"item;木\u00a0剑\u2029item;屠龙\u2028item;x"_s;
    // "item;甲" is 6 characters and the newline sits at 6, so 7..13 selects exactly the middle line
    // "item;乙".
    QTest::newRow("over a selection") << u"item;甲\nitem;乙\nitem;丙"_s << 7 << 13 << u"item;木剑\r\nitem;屠龙"_s;
    // Position 6 is the end of the single six-character line.
    QTest::newRow("at the end, blank lines") << u"item;甲"_s << 6 << 6 << u"\r\n\r\nitem;屠龙\r\n\r\n"_s;
}

// The import reads the same text whether the box took the paste or kept it aside.
void ImportTextBoxTest::keptAsideAsTheBoxWouldHoldIt()
{
    QFETCH(QString, before);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, text);
    ui::ImportTextBox taken;
    const QString inTheBox = pastedInto(taken, before, from, to, text);
    // These short pastes stay under the default threshold, so the box takes them in directly.
    QVERIFY(!taken.holdsPastedText());

    const qsizetype threshold = ui::ImportTextBox::heldFromChars;
    // Lowering the threshold to 1 forces every paste aside. It is restored before the checks, so a
    // failing check cannot leave it at 1 for later tests.
    ui::ImportTextBox::heldFromChars = 1;
    ui::ImportTextBox kept;
    const QString keptAside = pastedInto(kept, before, from, to, text);
    ui::ImportTextBox::heldFromChars = threshold;
    QVERIFY(kept.holdsPastedText());
    QVERIFY(kept.isReadOnly());
    QCOMPARE(keptAside, inTheBox);
}

void ImportTextBoxTest::keptTextGivesWayToNewText()
{
    ui::ImportTextBox box;
    QString big;
    // Lines are added until the text reaches the threshold, so the paste is always kept aside.
    for (int line = 0; big.size() < ui::ImportTextBox::heldFromChars; ++line)
        big += u"item;剑%1\r\n"_s.arg(line);
    QApplication::clipboard()->setText(big);
    box.paste();
    QVERIFY(box.holdsPastedText());
    QVERIFY(box.toPlainText().size() < 10000); // a summary and the first lines, not the text
    QVERIFY(box.toPlainText().contains(u"\nitem;剑0\nitem;剑1\n"_s));
    QVERIFY(!box.toPlainText().contains(u"item;剑100\n"_s));

    // Delete on the read-only summary discards the kept text. After that the box is editable and
    // empty.
    QTest::keyClick(&box, Qt::Key_Delete);
    QVERIFY(!box.holdsPastedText());
    QVERIFY(!box.isReadOnly());
    QCOMPARE(box.importText(), QString());

    // The clipboard still holds big, so this paste is kept aside again before Ctrl+V replaces it.
    box.paste();
    QApplication::clipboard()->setText(u"item;盾"_s);
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier); // replaces what was kept
    QCOMPARE(box.importText(), u"item;盾"_s);

    QApplication::clipboard()->setText(big);
    box.paste();
    QVERIFY(box.holdsPastedText());
    box.setPlainText(u"item;甲"_s); // text set by the program replaces it too
    QVERIFY(!box.holdsPastedText());
    QCOMPARE(box.importText(), u"item;甲"_s);
}

QTEST_MAIN(ImportTextBoxTest)
#include "tst_importtextbox.moc"
