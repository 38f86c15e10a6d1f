#include "commands.h"

#include "demo/demoserver.h"
#include "platform/serverpath.h"
#include "platform/setup.h"

#include <QDir>
#include <QFileInfo>

namespace selvin::cli {

int runMakeDemo(Context &context, const QStringList &args)
{
    if (args.size() != 1) {
        context.err << QStringLiteral("usage: selvin-cli [--settings FILE] make-demo DIR") << Qt::endl;
        return Refused;
    }
    if (const QString refusal = serverRootRefusal(args.first()); !refusal.isEmpty()) {
        context.err << refusal << Qt::endl;
        return Refused;
    }
    const QString root = QDir::toNativeSeparators(QFileInfo(args.first()).absoluteFilePath());
    DemoServerSummary summary;
    QString error;
    if (!makeDemoServer(root, &summary, &error)) {
        context.err << error << Qt::endl;
        return Refused;
    }
    context.out << QStringLiteral("演示服务器已生成：%1\n物品 %2，怪物 %3，技能 %4，爆率文件 %5，套装 %6")
                       .arg(root)
                       .arg(summary.items)
                       .arg(summary.monsters)
                       .arg(summary.skills)
                       .arg(summary.dropFiles)
                       .arg(summary.suits)
                << Qt::endl;
    if (context.settingsGiven) {
        TSetup setup;
        WriteDefaultSettings(context.settings);
        SavePath(context.settings, setup, root);
        context.out << QStringLiteral("服务器路径已写入设置：%1").arg(QDir::toNativeSeparators(context.settings.iniFile()))
                    << Qt::endl;
    }
    return Success;
}

} // namespace selvin::cli
