#include "droprates/dropfile.h"

#include "common/serverlayout.h"
#include "common/texthelpers.h"
#include "platform/serverpath.h"

#include <QFileInfo>

namespace selvin {

QString DropFileName(const QString &monsterName)
{
    QString name = monsterName;
    name.replace(u'\\', u'-');
    return name + QStringLiteral(".txt");
}

std::optional<QString> DropFilePath(const QString &serverRoot, const QString &monsterName)
{
    return ServerLayout(serverRoot).fileInFolder(ServerLayout::MonItemsFolder, DropFileName(monsterName));
}

DropLineKind viewerLineKind(const QString &line)
{
    if (line.isEmpty())
        return DropLineKind::Empty;
    if (line.at(0) == u';')
        return DropLineKind::Comment;
    if (SameTextPrefix(line, QStringLiteral("#CALL"), 5))
        return DropLineKind::Include;
    return DropLineKind::Rate;
}

DropLineKind adjustmentLineKind(const QString &line)
{
    if (TrimBlanks(line).isEmpty())
        return DropLineKind::Empty;
    return viewerLineKind(line);
}

QString includeReference(const QString &line)
{
    return ExtractBetween(line, u'[', u']').inner;
}

QString referenceFileName(const QString &reference)
{
    const qsizetype cut = std::max(reference.lastIndexOf(u'\\'), reference.lastIndexOf(u':'));
    return reference.mid(cut + 1);
}

std::optional<QString> includedFilePath(const QString &serverRoot, const QString &reference)
{
    if (reference.contains(u':'))
        return std::nullopt; // a drive letter: outside the server root
    const QStringList parts = splitServerPath(reference);
    if (parts.isEmpty())
        return std::nullopt;
    return resolveBelow(serverRoot, splitServerPath(ServerLayout::MonItemsFolder) + parts);
}

RateLine parseRateLine(const QString &line)
{
    static const QString separators = QStringLiteral("/ \t");
    RateLine rate;
    const TokenSplit first = NextToken(line, separators);
    rate.numerator = first.token;
    const TokenSplit second = NextToken(first.rest, separators);
    rate.denominator = second.token;
    rate.itemPart = second.rest;
    return rate;
}

IncludeTree BuildIncludeTree(const QStringList &paneLines, const QString &serverRoot, const QString &monsterName)
{
    IncludeTree tree;
    auto addRoot = [&] {
        if (tree.hasRoot)
            return;
        tree.hasRoot = true;
        tree.root.label = DropFileName(monsterName);
        tree.root.path = DropFilePath(serverRoot, monsterName).value_or(QString());
    };
    if (paneLines.isEmpty())
        addRoot();
    for (const QString &line : paneLines) {
        const DropLineKind kind = viewerLineKind(line);
        if (kind == DropLineKind::Empty || kind == DropLineKind::Comment)
            continue;
        addRoot();
        if (kind != DropLineKind::Include)
            continue;
        const QString reference = includeReference(line);
        tree.children.append({referenceFileName(reference), includedFilePath(serverRoot, reference).value_or(QString())});
    }
    return tree;
}

} // namespace selvin
