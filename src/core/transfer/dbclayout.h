#pragma once

#include "db/fielddictionary.h"

#include <QList>
#include <QString>

namespace selvin {

// How rows are laid out in exported and imported text.
enum class ExchangeLayout { SQLite = 0, DBC = 1 };

// How the import stores one "DBC" field into its column(s).
enum class DbcRead {
    Skip,        // not read back (the source key, fields that are always "0")
    AsIs,        // the value unchanged, empty included
    ZeroIfEmpty, // the value, or "0" when it is empty
    NulIfEmpty,  // the value, or the one-character text U+0000 when it is empty
};

// One field of a "DBC" line, read in both directions: the export writes the column at
// position (or fixedText where there is none); the import stores the value back into
// position, and into pairedPosition too where the layout carries one value for two columns.
struct DbcField {
    int position = -1;
    QString fixedText;
    DbcRead read = DbcRead::Skip;
    int pairedPosition = -1;
};

// One step of filling a new row from a "DBC" line, in the order the import takes them.
struct DbcStep {
    enum class Kind {
        Key,       // the new key, as a number
        ClassName, // classPrefix + the new key
        Text,      // text, whatever the line holds
        Field,     // field `field` of the line, stored as `read` says
    };
    int position = 0;
    Kind kind = Kind::Text;
    QString text;
    int field = -1;
    DbcRead read = DbcRead::AsIs;
};

struct DbcLayout {
    GameTable table = GameTable::Item;
    QList<DbcField> fields;   // the line, field by field (item 46, monster 28, skill 46)
    QString classPrefix;      // of the class names the import makes: "item_", "mon_", "Skill_"
    QList<DbcStep> steps;     // the import's filling of a row, by position (0 to lastPosition)

    int fieldCount() const { return int(fields.size()); }
    // Values a valid line splits into with ";": one more than fields, for the closing separator.
    int valueCount() const { return fieldCount() + 1; }
    // The highest column the layouts address: the table needs at least lastPosition + 1 columns.
    int lastPosition() const;
};

const DbcLayout &dbcLayout(GameTable table);

// ";" for type 0 "Text", "," for 1 "CSV".
QString exportSeparator(int outType);
// ".TXT" for type 0 "Text", ".CSV" for 1 "CSV".
QString exportExtension(int outType);

// The text U+0000 the import stores for an empty SkillType.
QString nulText();

} // namespace selvin
