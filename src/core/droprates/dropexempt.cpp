/*
 * Tells which monster names are exempt from drop files: names compare with ASCII letters folded to
 * upper case, so "maindoor" matches "MainDoor", and the fixed list is folded the same way once, on
 * first use.
 */
#include "droprates/dropexempt.h"

namespace selvin {

QString upperAscii(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        // Only ASCII a to z change; Chinese and full-width letters stay as they are.
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    }
    return result;
}

const QSet<QString> &DropExemptNames()
{
    // A function-local static is built once, and C++ makes that first build thread-safe.
    static const QSet<QString> names = [] {
        const char16_t *const listed[] = {u"MainDoor", u"LeftWall", u"CenterWall", u"RightWall",
                                          u"城门",     u"左城墙",   u"中城墙",     u"右城墙",
                                          u"带刀护卫", u"卫士"};
        QSet<QString> set;
        for (const char16_t *name : listed)
            set.insert(upperAscii(QString::fromUtf16(name)));
        return set;
    }();
    return names;
}

bool isDropExempt(const QString &monsterName)
{
    return DropExemptNames().contains(upperAscii(monsterName));
}

} // namespace selvin
