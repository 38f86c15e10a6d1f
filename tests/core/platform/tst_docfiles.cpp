/*
 * Checks how documentationFileFor chooses between the copy beside the program folder and the
 * installed copy under share/doc/selvin. Each data row names the files that exist under a
 * temporary root, and the test creates those files empty. An entry ending in a slash is created as
 * a folder instead. The test then compares the returned path with the expected one.
 */
#include "platform/docfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace selvin;

class DocFilesTest : public QObject {
    Q_OBJECT
private slots:
    void findsTheDocumentBesideOrInstalled_data();
    void findsTheDocumentBesideOrInstalled();
};

void DocFilesTest::findsTheDocumentBesideOrInstalled_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("expected");
    const QString beside = QStringLiteral("bin/README.md");
    const QString installed = QStringLiteral("share/doc/selvin/README.md");
    QTest::newRow("build-tree") << QStringList{beside} << beside;
    QTest::newRow("installed") << QStringList{installed} << installed;
    // When both copies exist, the one beside the program wins.
    QTest::newRow("beside-wins") << QStringList{beside, installed} << beside;
    // When neither copy exists, the path beside the program is still returned rather than an empty
    // string.
    QTest::newRow("nowhere-names-beside") << QStringList{} << beside;
    // A folder of that name is not the document.
    QTest::newRow("folder-beside") << QStringList{QStringLiteral("bin/README.md/"), installed} << installed;
}

void DocFilesTest::findsTheDocumentBesideOrInstalled()
{
    QFETCH(QStringList, present);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QDir root(dir.path());
    QVERIFY(root.mkpath(QStringLiteral("bin")));
    QVERIFY(root.mkpath(QStringLiteral("share/doc/selvin")));
    for (const QString &path : present) {
        // A trailing slash marks an entry that is made as a folder, not a file.
        if (path.endsWith(u'/')) {
            QVERIFY(root.mkpath(path));
            continue;
        }
        QFile file(root.filePath(path));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Only root/bin is passed in, so the installed copy is found in share/doc/selvin, a sibling
    // tree of bin under the same root.
    QCOMPARE(documentationFileFor(root.filePath(QStringLiteral("bin")), QStringLiteral("README.md")),
             root.filePath(expected));
}

QTEST_GUILESS_MAIN(DocFilesTest)
#include "tst_docfiles.moc"
