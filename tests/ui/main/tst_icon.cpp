#include <QFile>
#include <QImage>
#include <QTest>

class IconTest : public QObject {
    Q_OBJECT
private slots:
    void iconIsCompiledIntoTheWidgets();
};

// The resource lives in a static library: linking it must still bring the icon along.
void IconTest::iconIsCompiledIntoTheWidgets()
{
    const QImage png(QStringLiteral(":/selvin/icon.png"));
    QCOMPARE(png.size(), QSize(256, 256));
    QVERIFY(png.hasAlphaChannel());

    QFile svg(QStringLiteral(":/selvin/icon.svg"));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    QVERIFY(svg.readAll().contains("<svg"));
}

QTEST_MAIN(IconTest)
#include "tst_icon.moc"
