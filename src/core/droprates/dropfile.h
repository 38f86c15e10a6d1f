#pragma once

#include "platform/serverpath.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace selvin {

// A monster's drop file: MonItems\ + its name with every "\" turned into "-" + ".txt".
QString DropFileName(const QString &monsterName);
// The full path below the server root; nullopt when the name cannot be a file name there
// (a "/" in it, or "." / "..") or when a link on the way leads outside the root, which
// callers report like a name the file system refuses (*error says which).
std::optional<QString> DropFilePath(const QString &serverRoot, const QString &monsterName,
                                    QString *error = nullptr);

// DropFilePath for many names in one run. A name without a file of that exact spelling
// makes the resolver look through MonItems for another letter case; over thousands of
// monsters that listing is made once here instead of once per name.
class DropFileFinder {
public:
    explicit DropFileFinder(const QString &serverRoot);
    std::optional<QString> path(const QString &monsterName, QString *error = nullptr);
    // A file the run has just created, so later lookups find it without listing again.
    void noteCreated(const QString &path);
    // The names in the folder, from the one listing the finder makes.
    const QStringList &listing();

private:
    void index();

    QString mFolder;
    RootGuard mGuard;
    bool mFolderInside;
    bool mIndexed = false;
    QHash<QString, QString> mByFolded; // case-folded name -> name on disk
    QStringList mListing;
};

// The line kinds of a drop file. Comments start with ";" in the first character; includes
// start with "#CALL" in any ASCII case; everything else that is not empty is a rate line.
enum class DropLineKind { Empty, Comment, Include, Rate };
// As the viewer sees it: empty means no characters at all.
DropLineKind viewerLineKind(const QString &line);
// As the rate adjustment sees it: empty means nothing but blanks and control characters.
DropLineKind adjustmentLineKind(const QString &line);

// The reference of an include line: the text between its first "[" and the next "]".
QString includeReference(const QString &line);
// The part of a reference after its last "\", "/" or ":" (the label of its tree node).
QString referenceFileName(const QString &reference);
// MonItems\ + reference, with "/" taken as "\" and ".." parts walked; nullopt when the
// reference is empty or leads outside the server root (too many "..", a drive, a link
// that points out), with the reason in *error.
std::optional<QString> includedFilePath(const QString &serverRoot, const QString &reference,
                                        QString *error = nullptr);

// A rate line cut by NextToken with "/", blank and tab: numerator, denominator and the
// item part (the rest after the separator that ends the denominator, kept as it is).
// The parts are views into the line, which must outlive them: a run over thousands of
// files cuts every line without copying it.
struct RateLine {
    QStringView numerator;
    QStringView denominator; // empty when the line has no second token
    QStringView itemPart;
};
RateLine parseRateLine(QStringView line);

// The include tree of the shown drop file: the monster's file as root, one child per
// include line (in line order, repeats kept), never deeper.
struct IncludeNode {
    QString label;
    QString path; // empty when the reference leads nowhere (outside the root, or empty)
};
struct IncludeTree {
    bool hasRoot = false;
    IncludeNode root;
    QList<IncludeNode> children;
};
IncludeTree BuildIncludeTree(const QStringList &paneLines, const QString &serverRoot, const QString &monsterName);

} // namespace selvin
