#include "main/aboutdialog.h"

#include "common/version.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace selvin::ui {

AboutDialog::AboutDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TForm6"));
    setWindowTitle(tr("关于"));
    auto *text = new QLabel(tr("<h3>Selvin编辑器</h3>"
                               "<p>版本 %1</p>"
                               "<p>TESSIK 引擎 SQL 版服务器数据编辑器：物品、怪物、技能数据库，"
                               "爆率文件、套装、触发脚本与人形怪配置。</p>")
                                .arg(FileVersionText()),
                            this);
    text->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(buttons);
    resize(360, 200);
}

} // namespace selvin::ui
