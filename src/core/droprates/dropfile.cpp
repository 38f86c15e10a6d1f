/*
 * Maps monster names to drop files in the server's MonItems folder, and sorts and parses the lines
 * of those files. DropFilePath resolves one name at a time. DropFileFinder serves many names
 * against one folder: it lists the folder once, on first need, and keeps a case-folded index of
 * that listing for later lookups and for noteCreated. The line-kind functions, includeReference
 * and includedFilePath classify a line and turn an include line into a path. BuildIncludeTree
 * combines them into the one-level tree of a shown file, and parseRateLine cuts a rate line into
 * views without copying it.
 */
#include "droprates/dropfile.h"

#include "common/serverlayout.h"
#include "common/texthelpers.h"
#include "platform/serverpath.h"

#include <QDir>
#include <QFileInfo>

namespace selvin {

QString DropFileName(const QString &monsterName)
{
    // Only "\" is replaced, so "A\B" becomes "A-B.txt". A "/" or any other character is left for
    // windowsNameRefusal and the resolver to judge.
    QString name = monsterName;
    name.replace(u'\\', u'-');
    return name + QStringLiteral(".txt");
}

std::optional<QString> DropFilePath(const QString &serverRoot, const QString &monsterName, QString *error)
{
    // The Windows-name check runs before resolveInside on every platform, so a name Windows could
    // not hold is refused on other systems too.
    if (const QString refusal = windowsNameRefusal(DropFileName(monsterName)); !refusal.isEmpty()) {
        if (error)
            *error = refusal;
        return std::nullopt;
    }
    return resolveInside(serverRoot, splitServerPath(ServerLayout::MonItemsFolder) << DropFileName(monsterName),
                         error);
}

// The folder is checked against the guard once, here, so each later path call only has to check
// the file itself. This depends on mGuard being declared before mFolderInside, since members are
// initialised in declaration order.
DropFileFinder::DropFileFinder(const QString &serverRoot)
    : mFolder(ServerLayout(serverRoot).monItemsFolder()), mGuard(serverRoot), mFolderInside(mGuard.contains(mFolder))
{
}

std::optional<QString> DropFileFinder::path(const QString &monsterName, QString *error)
{
    // The checks run in a fixed order: Windows name, path component, folder inside the root, then
    // a letter-case fallback, then a link test on the final entry. For example, "Slime" asks for
    // Slime.txt. If only slime.txt is on disk, the index maps "slime.txt" to that spelling, and
    // that spelling is the path returned.
    const QString fileName = DropFileName(monsterName);
    auto refuse = [error](const QString &why) -> std::optional<QString> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (const QString refusal = windowsNameRefusal(fileName); !refusal.isEmpty())
        return refuse(refusal);
    if (!isSafePathComponent(fileName))
        return refuse(refusedNameReason());
    if (!mFolderInside)
        return refuse(outsideRootReason());
    QString path = mFolder + QDir::separator() + fileName;
    QFileInfo entry(path);
#ifndef Q_OS_WIN
    // When nothing of the index's spelling exists either, path keeps the exact spelling, which a
    // caller may then create.
    if (!entry.exists()) {
        if (!mIndexed)
            index();
        const auto found = mByFolded.constFind(fileName.toCaseFolded());
        if (found != mByFolded.cend()) {
            path = mFolder + QDir::separator() + *found;
            entry.setFile(path);
        }
    }
#endif
    // The folder is known to be inside: only a link at the file itself can lead out.
    if (entry.isSymLink() && !mGuard.contains(path))
        return refuse(outsideRootReason());
    return path;
}

void DropFileFinder::noteCreated(const QString &path)
{
    // Before the first listing there is nothing to keep current, because index() will see the new
    // file itself when it runs.
    if (!mIndexed)
        return;
    const QString name = QFileInfo(path).fileName();
    // An existing entry for the folded name is kept, so the spelling the index already chose stays
    // the one found.
    if (!mByFolded.contains(name.toCaseFolded()))
        mByFolded.insert(name.toCaseFolded(), name);
}

const QStringList &DropFileFinder::listing()
{
    if (!mIndexed)
        index();
    return mListing;
}

void DropFileFinder::index()
{
    // Set first, so the folder is listed at most once per finder, even when the listing comes back
    // empty.
    mIndexed = true;
    // The same entries, and the first of several matches, as the resolver takes.
    mListing = QDir(mFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const QStringList &entries = mListing;
    // Each insert overwrites the one before, so walking in reverse leaves the earliest listed name
    // for each folded spelling. For example, the listing ["A.txt", "a.txt"] leaves "a.txt" mapped
    // to "A.txt".
    for (auto it = entries.crbegin(); it != entries.crend(); ++it)
        mByFolded.insert(it->toCaseFolded(), *it); // a later insert wins, so walk backwards
}

DropLineKind viewerLineKind(const QString &line)
{
    // Only a line of zero characters is Empty here. A line of blanks falls through to Rate, which
    // adjustmentLineKind treats differently.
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
    // lastIndexOf gives -1 when a separator is absent, so with none at all cut is -1 and the whole
    // reference is kept. For "sub\boss.txt", cut is 3 and the result is "boss.txt".
    const qsizetype cut = std::max({reference.lastIndexOf(u'\\'), reference.lastIndexOf(u'/'), reference.lastIndexOf(u':')});
    return reference.mid(cut + 1);
}

std::optional<QString> includedFilePath(const QString &serverRoot, const QString &reference, QString *error)
{
    // The servers take "/" as well as "\" and resolve ".." by the text of the path, so the
    // reference is walked the same way from MonItems; it may not climb above the root.
    QStringList parts = splitServerPath(ServerLayout::MonItemsFolder);
    // named records whether any part other than "." was seen. Any ":" sets outside at once, so
    // drive-qualified references are refused before the walk.
    bool named = false;
    bool outside = reference.contains(u':'); // a drive letter
    // Each ".." drops the last collected part, so a reference may climb out of MonItems while
    // parts remain. A ".." met with parts already empty sets outside.
    for (const QString &part : QString(reference).replace(u'/', u'\\').split(u'\\', Qt::SkipEmptyParts)) {
        if (outside)
            break;
        if (part == u".")
            continue;
        named = true;
        if (part != u"..")
            parts.append(part);
        else if (parts.isEmpty())
            outside = true;
        else
            parts.removeLast();
    }
    // parts can end empty when enough ".." parts remove every base part. That case is refused as
    // outside even though no ".." was left over.
    if (outside || parts.isEmpty()) {
        if (error)
            *error = outsideRootReason();
        return std::nullopt;
    }
    // A reference of "", "." or only separators names nothing. It gets the refused-name reason
    // rather than the outside one.
    if (!named) {
        if (error)
            *error = refusedNameReason();
        return std::nullopt;
    }
    return resolveInside(serverRoot, parts, error);
}

RateLine parseRateLine(QStringView line)
{
    constexpr QStringView separators = u"/ \t";
    RateLine rate;
    // The separators are "/", blank and tab. With NextToken cutting as its header describes,
    // "1/100\tGold" gives numerator "1", denominator "100" and the item part "Gold".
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
    // addRoot adds the root at most once. The root is added for an empty pane, or at the first
    // line that is neither empty nor a comment, so a pane of only comments yields no root.
    auto addRoot = [&] {
        if (tree.hasRoot)
            return;
        tree.hasRoot = true;
        tree.root.label = DropFileName(monsterName);
        // A refused monster name leaves the root with its label but an empty path.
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
        // Every include line adds a child, repeats included. The child's path is empty when the
        // reference is refused, and it is never expanded further.
        tree.children.append({referenceFileName(reference), includedFilePath(serverRoot, reference).value_or(QString())});
    }
    return tree;
}

} // namespace selvin
