#include "main/mainwindow.h"

#include "common/version.h"

#include <QLabel>
#include <QTabWidget>

namespace selvin::ui {

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(mainWindowTitle());
    mPages = new QTabWidget(this);
    mPages->setObjectName(QStringLiteral("PageControl1"));
    const QStringList captions = {tr("物品数据库"), tr("怪物数据库"), tr("技能数据库"), tr("爆率设置"),
                                  tr("套装修改"),   tr("快速打开"),   tr("更新日志")};
    for (const QString &caption : captions)
        mPages->addTab(new QLabel(caption, mPages), caption);
    setCentralWidget(mPages);
    resize(1232, 731);
}

} // namespace selvin::ui
