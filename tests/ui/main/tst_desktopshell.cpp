/*
 * Checks how the desktop shell handles a text file that does not exist off Windows: it asks
 * through the prompter with the path and a question on a CRLF-separated line, creates nothing when
 * told no, and when told yes but the folder is missing reports the failure as a second message.
 * openInTextEditor returns true in both cases.
 */
#include "main/guiservices.h"
#include "support/scriptedprompter.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace selvin;

// What Notepad does with a missing file, off Windows: ask, and create it only when told to.
class TestDesktopShell : public QObject {
    Q_OBJECT

private slots:
    void missingFileIsCreatedOnlyWhenWanted()
    {
#ifdef Q_OS_WIN
        QSKIP("Notepad asks by itself");
#endif
        QTemporaryDir dir;
        test::ScriptedPrompter prompter;
        ui::DesktopShell shell(prompter);

        const QString declined = dir.filePath(QStringLiteral("未建.txt"));
        prompter.queueAnswers({false});
        QVERIFY(shell.openInTextEditor(declined));
        QVERIFY(!QFileInfo::exists(declined));
        QCOMPARE(prompter.texts(), QStringList{declined + QStringLiteral("\r\n文件不存在，是否创建新文件？")});

        prompter.clear();
        // The parent folder does not exist, so the yes answer leads to a creation error.
        const QString unreachable = dir.filePath(QStringLiteral("没有的目录/新.txt"));
        prompter.queueAnswers({true});
        QVERIFY(shell.openInTextEditor(unreachable));
        QCOMPARE(prompter.shown().size(), 2);
        QVERIFY(prompter.shown().at(1).text.startsWith(unreachable + QStringLiteral("\r\n无法创建文件：")));
    }
};

QTEST_MAIN(TestDesktopShell)
#include "tst_desktopshell.moc"
