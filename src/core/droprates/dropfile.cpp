#include "droprates/dropfile.h"

#include "common/serverlayout.h"
#include "common/texthelpers.h"
#include "platform/serverpath.h"

#include <QDir>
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

DropFileFinder::DropFileFinder(const QString &serverRoot) : mFolder(ServerLayout(serverRoot).monItemsFolder()) {}

std::optional<QString> DropFileFinder::path(const QString &monsterName)
{
    const QString fileName = DropFileName(monsterName);
    if (!isSafePathComponent(fileName))
        return std::nullopt;
    const QString exact = mFolder + QDir::separator() + fileName;
#ifndef Q_OS_WIN
    if (!QFileInfo::exists(exact)) {
        if (!mIndexed)
            index();
        const auto found = mByFolded.constFind(fileName.toCaseFolded());
        if (found != mByFolded.cend())
            return mFolder + QDir::separator() + *found;
    }
#endif
    return exact;
}

void DropFileFinder::noteCreated(const QString &path)
{
    if (!mIndexed)
        return;
    const QString name = QFileInfo(path).fileName();
    if (!mByFolded.contains(name.toCaseFolded()))
        mByFolded.insert(name.toCaseFolded(), name);
}

void DropFileFinder::index()
{
    mIndexed = true;
    // The same entries, and the first of several matches, as the resolver takes.
    const QStringList entries =
        QDir(mFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (auto it = entries.crbegin(); it != entries.crend(); ++it)
        mByFolded.insert(it->toCaseFolded(), *it); // a later insert wins, so walk backwards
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

RateLine parseRateLine(QStringView line)
{
    constexpr QStringView separators = u"/ \t";
    RateLine rate;
    const TokenSpan first = NextToken(line, separators);
    rate.numerator = first.token;
    const TokenSpan second = NextToken(first.rest, separators);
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
