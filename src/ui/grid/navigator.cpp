/*
 * Builds a horizontal bar of auto-raised tool buttons, one for each entry of a local table, and
 * turns every click into one pressed signal that carries that button's NavigatorButton value. The
 * buttons are laid out in table order, so reordering the table reorders the bar. Each button's
 * object name is the bar's own name plus a fixed English suffix, which lets each one be found by
 * name.
 */
#include "grid/navigator.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

namespace selvin::ui {

Navigator::Navigator(const QString &objectName, QWidget *parent) : QWidget(parent)
{
    setObjectName(objectName);
    struct Button {
        NavigatorButton button;
        const char16_t *hint;
        QStyle::StandardPixmap icon;
        const char16_t *name;
    };
    // Table order is the left-to-right order of the bar; hint becomes the tooltip and name becomes
    // the object-name suffix.
    const Button buttons[] = {
        {NavigatorButton::First, u"首行", QStyle::SP_MediaSkipBackward, u"First"},
        {NavigatorButton::Prior, u"上一行", QStyle::SP_MediaSeekBackward, u"Prior"},
        {NavigatorButton::Next, u"下一行", QStyle::SP_MediaSeekForward, u"Next"},
        {NavigatorButton::Last, u"尾行", QStyle::SP_MediaSkipForward, u"Last"},
        {NavigatorButton::Insert, u"插入/增加", QStyle::SP_FileDialogNewFolder, u"Insert"},
        {NavigatorButton::Delete, u"删除", QStyle::SP_TrashIcon, u"Delete"},
        {NavigatorButton::Edit, u"修改", QStyle::SP_FileDialogDetailedView, u"Edit"},
        {NavigatorButton::Post, u"保存", QStyle::SP_DialogApplyButton, u"Post"},
        {NavigatorButton::Cancel, u"取消", QStyle::SP_DialogCancelButton, u"Cancel"},
        {NavigatorButton::Refresh, u"刷新", QStyle::SP_BrowserReload, u"Refresh"},
    };
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (const Button &b : buttons) {
        auto *tool = new QToolButton(this);
        // For example, a bar named "Nav" gets a button named "NavFirst" for the first entry.
        tool->setObjectName(objectName + QString::fromUtf16(b.name));
        tool->setToolTip(QString::fromUtf16(b.hint));
        tool->setIcon(style()->standardIcon(b.icon));
        tool->setAutoRaise(true);
        // This is copied out of b so the lambda captures a value, because buttons is a local array
        // that is gone long before any click arrives.
        const NavigatorButton which = b.button;
        connect(tool, &QToolButton::clicked, this, [this, which] { emit pressed(which); });
        layout->addWidget(tool);
    }
}

} // namespace selvin::ui
