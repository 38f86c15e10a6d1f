#include "platform/filelist.h"

#include <QDirIterator>
#include <QFileInfo>

namespace selvin {

bool matchesWildcard(const QString &name, const QString &pattern)
{
    // "*.*" means every file on Windows, names without a dot included.
    if (pattern == u"*.*" || pattern == u"*")
        return true;
    const qsizetype n = name.size();
    const qsizetype m = pattern.size();
    qsizetype i = 0;
    qsizetype j = 0;
    qsizetype starAt = -1; // pattern position after the last '*'
    qsizetype starMatch = 0; // name position that '*' is currently extended to
    while (i < n) {
        if (j < m && pattern.at(j) == u'*') {
            starAt = ++j;
            starMatch = i;
        } else if (j < m && (pattern.at(j) == u'?'
                             || pattern.at(j).toCaseFolded() == name.at(i).toCaseFolded())) {
            ++i;
            ++j;
        } else if (starAt >= 0) {
            j = starAt;
            i = ++starMatch;
        } else {
            return false;
        }
    }
    while (j < m && pattern.at(j) == u'*')
        ++j;
    return j == m;
}

int ListFileNames(QStringList &list, const QString &folder, const QString &pattern, int mode)
{
    if (mode != ListRecursive && mode != ListThisFolder)
        return int(list.size());
    const QDirIterator::IteratorFlags flags =
        mode == ListRecursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags;
    // Hidden and system files count too: a Windows listing shows them.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, flags);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (matchesWildcard(name, pattern))
            list.append(name);
    }
    return int(list.size());
}

} // namespace selvin
