/*
 * Text browser that shows the change log Markdown file located by documentationFile, read as
 * UTF-8, and shows a short note when the file cannot be opened.
 */
#include "main/changelogview.h"
#include "platform/docfiles.h"

#include <QFile>

namespace selvin::ui {

ChangelogView::ChangelogView(QWidget *parent) : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("WebBrowser1"));
    // A clicked link leaves the page in place; the browser only emits anchorClicked.
    setOpenLinks(false);
}

QString ChangelogView::changelogFile()
{
    return documentationFile(QStringLiteral("CHANGELOG.md"));
}

void ChangelogView::reload()
{
    QFile file(changelogFile());
    if (!file.open(QIODevice::ReadOnly)) {
        setPlainText(tr("没有找到更新日志。"));
        return;
    }
    setMarkdown(QString::fromUtf8(file.readAll()));
}

} // namespace selvin::ui
