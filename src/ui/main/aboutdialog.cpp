/*
 * About dialog: a scaled program icon beside a word-wrapped rich-text label and an OK button that
 * accepts the dialog. The label fills in the program's file version and build date from
 * FileVersionText and BuildDateText as %1 and %2.
 */
#include "main/aboutdialog.h"

#include "common/version.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace selvin::ui {

AboutDialog::AboutDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TForm6"));
    setWindowTitle(tr("关于"));
    auto *text = new QLabel(tr("<h3>Selvin编辑器</h3>"
                               "<p>版本 %1，构建日期 %2</p>"
                               "<p>TESSIK 引擎 SQL 版服务器数据编辑器：物品、怪物、技能数据库，"
                               "爆率文件、套装、触发脚本与人形怪配置。</p>")
                                .arg(FileVersionText(), BuildDateText()),
                            this);
    text->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Image1"));
    // Loaded from the Qt resource system and fitted into 64×64 keeping the aspect ratio, so a
    // 128×96 image becomes 64×48.
    icon->setPixmap(QPixmap(QStringLiteral(":/selvin/icon.png"))
                        .scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    icon->setAlignment(Qt::AlignTop);
    auto *row = new QHBoxLayout;
    row->addWidget(icon);
    // Stretch factor 1 gives the text all the spare width, while the icon keeps its size and sits
    // at the top.
    row->addWidget(text, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    resize(360, 200);
}

} // namespace selvin::ui
