#pragma once

#include "db/fielddictionary.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace selvin {

// The values of one import line cut at the separator: blanks (codes up to 32) around values
// are skipped and separate values too; a value may be double-quoted with doubled quotes
// inside; a separator that ends the line adds one more, empty, value.
QStringList splitImportValues(QStringView line, QChar separator);

// The separator of "SQLite" lines: ',' when the text, its lines joined with CR LF, has a
// comma among its first 29 characters, else ';'.
QChar sqliteSeparatorOf(const QStringList &lines);

// A line whose values name the ClassID column (any letter case) is a header, not a row.
bool isHeaderLine(const QStringList &values);

// True when the line holds nothing but blanks and control characters.
bool isBlankImportLine(QStringView line);

// The text itself, or the one-character text U+0000 when it is empty.
QString nullData(const QString &text);

// The message shown when the first "DBC" line has another count.
QString dbcFormatMessage(GameTable table);
// The message of a "DBC" line that could not be imported whole.
QString dbcLineFailureMessage(GameTable table);

} // namespace selvin
