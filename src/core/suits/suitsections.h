#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace selvin {

// What reading lines into sections passed over: the save writes none of it back.
struct IniReadStats {
    int comments = 0;        // ";" lines
    int strayLines = 0;      // lines before the first section, or entries without "="
};

// The suits file as an ordered store of sections, each an ordered list of key-value
// entries. Section names and keys compare without regard to letter case; a section named
// again continues the earlier one; a key read finds its first entry.
class SuitSections {
public:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        QList<Entry> entries;
    };

    void clear();
    bool isEmpty() const { return mSections.isEmpty(); }
    const QList<Section> &sections() const { return mSections; }
    const Section *find(const QString &name) const;

    std::optional<QString> value(const QString &section, const QString &key) const;
    QString readString(const QString &section, const QString &key, const QString &fallback = {}) const;
    // A whole number in decimal, or in hexadecimal after "$" or "0x"; fallback otherwise.
    qint64 readInteger(const QString &section, const QString &key, qint64 fallback) const;

    // Sets the first entry of key, or appends one; a new section goes to the end.
    void write(const QString &section, const QString &key, const QString &value);
    // Appends without looking for an earlier entry: for writers that fill a fresh section.
    void append(const QString &section, const QString &key, const QString &value);

    // Appends a section of that name with these entries; for a writer that builds the store
    // from scratch, each name once.
    void appendSection(const QString &name, QList<Entry> entries);

    // Reads text by the INI rules, its lines ending in CR LF, LF or CR; stats counts what was
    // passed over.
    static SuitSections fromText(QStringView text, IniReadStats *stats = nullptr);
    // "[name]", its entries as key=value, then one empty line, for each section in order;
    // every line ends in CR LF.
    QString toText() const;
    // The same text in the legacy code page (windows-936). Without a reason when a character
    // has no code there.
    std::optional<QByteArray> toGbk(QString *error = nullptr) const;

private:
    Section &sectionFor(const QString &name);
    // Visits the pieces of toText() in order: put(QStringView); returns the number of UTF-16 units.
    template <typename Put>
    qsizetype forEachPiece(Put put) const;
    QList<Section> mSections;
    QHash<QString, int> mIndex; // folded name -> position
};

// Whole number in decimal or hexadecimal ("$" or "0x" prefix); nullopt for anything else.
std::optional<qint64> parseWholeNumber(QStringView text);

} // namespace selvin
