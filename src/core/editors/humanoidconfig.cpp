#include "editors/humanoidconfig.h"

#include "common/serverlayout.h"
#include "editors/humanoidtemplate.h"
#include "platform/filewriter.h"
#include "platform/prompter.h"
#include "platform/rootlock.h"
#include "platform/serverpath.h"
#include "platform/shell.h"
#include "platform/textfile.h"

#include <QDir>
#include <QFileInfo>

namespace selvin {

std::optional<QString> HumanoidConfigFile(const QString &serverRoot, const QString &monsterName, QString *error)
{
    // The name is taken unchanged, so a "\" in it would be a folder on Windows: refused on
    // every platform, as are the other names Windows cannot hold.
    const QString fileName = monsterName + QStringLiteral(".txt");
    if (const QString refusal = windowsNameRefusal(fileName); !refusal.isEmpty()) {
        if (error)
            *error = refusal;
        return std::nullopt;
    }
    return resolveInside(serverRoot, splitServerPath(ServerLayout::MonUseItemsFolder) << fileName, error);
}

QByteArray humanoidTemplateBytes()
{
    // The template is all GBK text, so encoding cannot fail.
    return TextFile(humanoidTemplateLines(), TextEncoding::Gbk).encode(FinalLineBreak::No).value_or(QByteArray());
}

bool isHumanoidRace(int race)
{
    return race == 60 || race == 61;
}

QString OpenHumanoidConfig(const QString &serverRoot, int race, const QString &monsterName, Prompter &prompter,
                           Shell &shell)
{
    if (!isHumanoidRace(race) || monsterName.isEmpty())
        return {};
    const QString folder = ServerLayout(serverRoot).monUseItemsFolder();
    if (!QDir().mkpath(folder))
        return TextFileError{folder, QStringLiteral("无法创建目录")}.describe();
    QString reason;
    const std::optional<QString> file = HumanoidConfigFile(serverRoot, monsterName, &reason);
    if (!file)
        return TextFileError{folder + u'/' + monsterName + QStringLiteral(".txt"), reason}.describe();
    if (!QFileInfo::exists(*file)
        && prompter.askYesNo(QStringLiteral("人型怪配置不存在是否创建？"), QStringLiteral("人型怪配置创建"),
                             Prompter::Icon::Question)) {
        const RootLock lock = RootLock::acquire(serverRoot, &reason);
        if (!lock.isHeld())
            return reason;
        // Another program may have made it while the question was open: that one stays.
        if (!QFileInfo::exists(*file) && !writeFileAtomically(*file, humanoidTemplateBytes(), &reason))
            return TextFileError{*file, reason}.describe();
    }
    if (QFileInfo(*file).isFile())
        shell.openInTextEditor(*file);
    return {};
}

} // namespace selvin
