/*
 * Reads the suits file into sections and from them into the suit table, and writes the table back
 * as the whole file in the GBK code page. A load is loadSuitsFile followed by fillSuitTable
 * (reload runs both); mReport records what the table leaves out, so that a later save asks before
 * it overwrites. A save posts any pending edit and takes the server's run. It then checks through
 * mStamp that the file is unchanged since it was read, backs it up, renumbers the rows 0 to n-1
 * and writes atomically. tableAsGbk is tried first, with buildSections and toGbk as the second
 * way; the bytes written are kept, so sections() and exportBytes() reflect the saved file.
 */
#include "suits/suitsfile.h"

#include "common/databasebackup.h"
#include "common/serverlayout.h"
#include "common/texthelpers.h"
#include "suits/suitrecords.h"
#include "db/rowset.h"
#include "platform/clock.h"
#include "platform/filebatch.h"
#include "platform/filewriter.h"
#include "platform/filereading.h"
#include "platform/gbkcodec.h"
#include "platform/prompter.h"
#include "platform/runjournal.h"
#include "platform/serverpath.h"
#include "platform/setup.h"
#include "platform/textfile.h"
#include "suits/suittable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <map>

namespace selvin {

const QString SuitsFile::MissingFileMessage = QStringLiteral("  套装文件不存在！加载失败！");
const QString SuitsFile::SavedMessage = QStringLiteral("保存完成！");

namespace {

const QString kListSection = QStringLiteral("SuiteItems");
const QString kCount = QStringLiteral("Count");
// Used for any of the two colours and two switches whose key is missing or not a whole number; it
// is then written as plain decimal and still has to pass the column's range.
constexpr qint64 kDefaultColor = 215;

// The keys of a suit section, in the order the writer puts them.
const QString kName = QStringLiteral("SuiteName");
const QString kItemColor = QStringLiteral("ItemColor");
const QString kAbilColor = QStringLiteral("AbilColor");
const QString kClientShow = QStringLiteral("ClientShow");
const QString kCalcByPercent = QStringLiteral("CalcByPercent");
const QString kHint = QStringLiteral("Hint");
const QString kUseItems = QStringLiteral("UseItems");
const QString kAttribute = QStringLiteral("Attribute");
const QString kSkillPlus = QStringLiteral("SkillPlus");

// The enumerators follow kSuitKeys one for one, and tableAsGbk writes each suit's keys in this
// order.
enum SuitKey { KeyName, KeyItemColor, KeyAbilColor, KeyClientShow, KeyCalcByPercent, KeyHint, KeyUseItems,
               KeyAttribute, KeySkillPlus, SuitKeyCount };
const std::array<const QString *, SuitKeyCount> kSuitKeys = {&kName, &kItemColor, &kAbilColor, &kClientShow,
                                                             &kCalcByPercent, &kHint, &kUseItems, &kAttribute,
                                                             &kSkillPlus};

// Returns the index into kSuitKeys, or -1 for a key of no suit column; "useitems" fails the exact
// pass and is found as KeyUseItems in the second.
int suitKeyIndex(const QString &key)
{
    // Files nearly always spell the keys as written: an exact match first spares folding.
    for (int k = 0; k < SuitKeyCount; ++k)
        if (key == *kSuitKeys[size_t(k)])
            return k;
    // Equal length is checked first, a cheap reject before the case-insensitive compare.
    for (int k = 0; k < SuitKeyCount; ++k)
        if (key.size() == kSuitKeys[size_t(k)]->size() && key.compare(*kSuitKeys[size_t(k)], Qt::CaseInsensitive) == 0)
            return k;
    return -1;
}

// The first value of each key of a suit section, nullptr where missing; the entries that
// are not read (unknown keys, repeats) are counted.
using SuitValues = std::array<const QString *, SuitKeyCount>;
// The pointers point into the section's entries and stay valid only while mSections is unchanged.
// A second entry of a key is counted and ignored: two Hint lines and one unknown key add 2 to
// unread.
SuitValues suitValues(const SuitSections::Section &section, int *unread)
{
    SuitValues values{};
    for (const SuitSections::Entry &e : section.entries) {
        const int k = suitKeyIndex(e.key);
        if (k < 0 || values[size_t(k)])
            ++*unread;
        else
            values[size_t(k)] = &e.value;
    }
    return values;
}

// A missing key reads as NULL, an empty value as an empty text.
QStringView viewOf(const QString *value)
{
    // The callers test isEmpty(), which treats a missing key and an empty value alike.
    return value ? QStringView(*value) : QStringView();
}

// The suit number a section name stands for: plain decimal without leading zeros.
std::optional<qint64> suitNumberOf(const QString &name)
{
    // At most 10 digits, so toLongLong always succeeds: "0" and "12" pass, while "07", "-1" and
    // "1a" do not.
    if (name.isEmpty() || name.size() > 10 || (name.size() > 1 && name.front() == u'0'))
        return std::nullopt;
    for (const QChar c : name)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return name.toLongLong();
}

QString columnName(int column)
{
    return suitTableColumns().at(column).name;
}

// Digits only, without a leading zero: the form the file gets. Text or its UTF-8 bytes.
template <typename Text>
bool isPlainDecimal(Text text)
{
    // Used with QStringView and with QByteArrayView: "0" and "40" pass, while "", "00" and "+4" do
    // not.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](auto c) { return c >= u'0' && c <= u'9'; })
           && (text.size() == 1 || text.front() != u'0');
}

// A whole number as the column stores it: the token itself when the number was read from it
// and it is in plain decimal, else the number written into keep. False with the reason when
// it does not fit.
bool columnNumber(int column, QStringView token, qint64 number, bool readFromToken, QStringView *cell,
                  QString *keep, QString *error)
{
    // The range comes from suitColumnRange; a value outside it fails with a message naming the
    // column and the original token.
    qint64 low = 0;
    qint64 high = 0;
    suitColumnRange(column, &low, &high);
    if (number < low || number > high) {
        *error = QStringLiteral("%1 的值 %2 超出范围 %3–%4").arg(columnName(column), token.toString()).arg(low).arg(high);
        return false;
    }
    // A plain decimal token becomes the cell itself and needs no new text; "0x10" or "$10" is
    // written into keep as "16". A defaulted value (readFromToken false) is always written anew.
    if (readFromToken && isPlainDecimal(token)) {
        *cell = token;
    } else {
        *keep = QString::number(number);
        *cell = *keep;
    }
    return true;
}

bool columnToken(int column, QStringView token, QStringView *cell, QString *keep, QString *error)
{
    // Hexadecimal is accepted, but anything else, including an empty token, is refused with the
    // column's name.
    const std::optional<qint64> number = parseWholeNumber(token);
    if (!number) {
        *error = QStringLiteral("%1 的值“%2”不是整数").arg(columnName(column), token.toString());
        return false;
    }
    return columnNumber(column, token, *number, true, cell, keep, error);
}

// The text a number cell is written as: plain decimal. Empty cells are written by the caller.
QString numberText(const QString &cell)
{
    // "0x1F" becomes "31". Text that does not parse is returned as it is, so such a cell reaches
    // the file unchanged.
    if (cell.isEmpty() || isPlainDecimal(QStringView(cell)))
        return cell;
    const std::optional<qint64> number = parseWholeNumber(cell);
    return number ? QString::number(*number) : cell;
}

QString describe(const QString &path, const QString &reason)
{
    return TextFileError{path, reason}.describe();
}

} // namespace

// The read problem takes precedence over the stop problem, and both take precedence over the
// left-out suits.
QString SuitsLoadReport::incompleteReason() const
{
    if (!readProblem.isEmpty())
        return readProblem;
    if (!stopProblem.isEmpty())
        return stopProblem;
    return leftOutProblem;
}

// The first backup of a moment has no suffix; the second gets "_2", and so on.
QString suitBackupName(const QDateTime &at, int sequence)
{
    QString name = QStringLiteral("套装备份_") + backupTimeText(at);
    if (sequence > 1)
        name += u'_' + QString::number(sequence);
    return name + QStringLiteral(".txt");
}

// Keeps references only: the setup, suit state and table must outlive this object.
SuitsFile::SuitsFile(TSetup &setup, TSuite &suite, RowSet &table) : mSetup(setup), mSuite(suite), mTable(table) {}

void SuitsFile::switchOffFilters()
{
    mSetup.TZFieldSeach.clear();
    // The table's filter is touched only when the table is open; the search field setting is
    // cleared either way.
    if (mTable.isOpen()) {
        mTable.setFilter(QString());
        mTable.setFiltered(false);
    }
}

void SuitsFile::emptyTable()
{
    // Reopening drops every row at once; the columns stay the same.
    openSuitTable(mTable);
}

// Every piece of state from a previous file is reset first, so a failed load leaves nothing of the
// old file to be saved or exported.
bool SuitsFile::loadSuitsFile(Prompter &prompter)
{
    switchOffFilters();
    mSections.clear();
    mWritten.clear();
    mSectionsFromWritten = false;
    mReadStats = {};
    mReport = {};
    mStamp = {};
    if (mTable.isOpen())
        emptyTable();

    const QString root = mCustom.isEmpty() ? mSetup.Path : mCustom;
    mSetup.SuitePath = ServerLayout(root).suitsFile();
    // When the layout has no suits file there, mCustom is tried as a file path itself; when that
    // also fails, the message starts with whatever path was last tried.
    if (!QFileInfo(mSetup.SuitePath).isFile()) {
        mSetup.SuitePath = mCustom;
        if (mCustom.isEmpty() || !QFileInfo(mCustom).isFile()) {
            prompter.message(mSetup.SuitePath + MissingFileMessage);
            return false;
        }
    }
    // found is set before the root check, so reload passes on a root problem as an error instead
    // of leaving it to the missing-file message.
    mReport.found = true;
    mReport.readProblem = outsideRootProblem(mSetup.SuitePath);
    return mReport.readProblem.isEmpty() && readFile(mSetup.SuitePath);
}

// Only the layout's own suits file is checked; a custom path that is not that file gives no
// problem. Both the file and the backup folder must lie inside the root.
QString SuitsFile::outsideRootProblem(const QString &path) const
{
    const QString root = mCustom.isEmpty() ? mSetup.Path : mCustom;
    if (path != ServerLayout(root).suitsFile())
        return QString();
    const RootGuard guard(root);
    const ServerLayout layout(root);
    for (const QString &inside : {path, layout.suitBackFolder()})
        if (!guard.contains(inside))
            return describe(inside, outsideRootReason());
    return QString();
}

bool SuitsFile::readFile(const QString &path)
{
    QString reason;
    const std::optional<QByteArray> bytes = readRegularFile(path, &reason);
    // The stamp is taken even when the read fails; saveSuitsFile later compares it with the file
    // through changedSinceRead.
    mStamp = FileStamp::of(path, bytes);
    if (!bytes) {
        mReport.readProblem = describe(path, reason);
        return false;
    }
    std::optional<QString> text = TextFile::decodeToText(*bytes, &reason);
    // After a lossy decode the sections are still filled, but readProblem makes the load return
    // false and marks the table incomplete.
    if (!text) {
        // Read what decodes so the suits can be looked at, but say the table is not the file.
        mReport.readProblem = describe(path, reason);
        text = TextFile::decodeToTextLossy(*bytes);
    }
    mSections = SuitSections::fromText(*text, &mReadStats);
    return mReport.readProblem.isEmpty();
}

// After a direct save the sections are decoded again from the bytes written, the first time they
// are asked for.
const SuitSections &SuitsFile::sections()
{
    readBackWritten();
    return mSections;
}

std::optional<QByteArray> SuitsFile::exportBytes(QString *error) const
{
    // After a save this returns exactly the bytes written; before one, the loaded sections are
    // encoded.
    if (!mWritten.isNull())
        return mWritten;
    return mSections.toGbk(error);
}

void SuitsFile::readBackWritten()
{
    // The flag is set only after a save through tableAsGbk, which leaves mSections holding the
    // file as it was loaded.
    if (!mSectionsFromWritten)
        return;
    mSectionsFromWritten = false;
    mReadStats = {};
    const std::optional<QString> text = TextFile::decodeText(mWritten, TextEncoding::Gbk);
    // Bytes that do not decode give empty sections.
    mSections = SuitSections::fromText(text.value_or(QString()), &mReadStats);
}

bool SuitsFile::fillSuitTable(QString *error)
{
    readBackWritten();
    switchOffFilters();
    const qint64 count = mSections.readInteger(kListSection, kCount, 0);
    // Count is clamped into 32 bits: a Count of 5000000000 becomes INT_MAX.
    mSuite.Cout = qint32(std::clamp<qint64>(count, INT_MIN, INT_MAX));
    mSuite.Save = false;
    // A table that is closed, or whose columns differ, is reopened with the suit columns.
    if (!mTable.isOpen() || mTable.columnCount() != SuitColumn::Count)
        openSuitTable(mTable);
    mTable.suspendNotifications();

    // Only the sections named 0 ... Count-1 are suits; visiting the sections that exist
    // instead of every number keeps a huge Count cheap.
    std::map<qint64, std::pair<const SuitSections::Section *, SuitValues>> suits;
    int unknownSections = 0;
    int unknownKeys = 0;
    // Suits that Count leaves out: a save would write the file without them.
    QStringList leftOut;
    for (const SuitSections::Section &s : mSections.sections()) {
        const std::optional<qint64> number = suitNumberOf(s.name);
        // With Count 3, only sections 0, 1 and 2 are suits; a Count of zero or less loads none.
        if (number && *number < count) {
            suits.emplace(*number, std::pair{&s, suitValues(s, &unknownKeys)});
        } else if (number) {
            int unread = 0;
            // A numbered section beyond Count is named as left out only when it has items; every
            // such section is also counted as unused.
            if (!viewOf(suitValues(s, &unread)[KeyUseItems]).isEmpty())
                leftOut << s.name;
            ++unknownSections;
        } else if (s.name.compare(kListSection, Qt::CaseInsensitive) == 0) {
            // Only the first Count entry of SuiteItems is read; every other entry there, repeats
            // included, is counted as an unknown key.
            bool seen = false;
            for (const SuitSections::Entry &e : s.entries) {
                const bool counted = !seen && e.key.compare(kCount, Qt::CaseInsensitive) == 0;
                seen = seen || counted;
                unknownKeys += counted ? 0 : 1;
            }
        } else {
            ++unknownSections;
        }
    }

    QStringList skipped;
    int surplus = 0;
    QString problem;
    // The cells point into the sections' texts, or into keep for numbers written anew.
    std::array<QStringView, SuitColumn::Count> row;
    std::array<QString, SuitColumn::Count> keep;
    for (const auto &[number, suit] : suits) {
        const auto &[section, values] = suit;
        const QString &name = section->name;
        const QStringView useItems = viewOf(values[KeyUseItems]);
        // A suit without items is not loaded, and its name is listed in the summary.
        if (useItems.isEmpty()) {
            skipped << name;
            continue;
        }
        row.fill(QStringView());
        // The Number column keeps the section name until a save renumbers the rows.
        row[SuitColumn::Number] = name;
        row[SuitColumn::Name] = viewOf(values[KeyName]);

        QStringView rest = useItems;
        for (int column = SuitColumn::FirstSlot; column <= SuitColumn::LastSlot; ++column) {
            const TokenSpan cut = NextToken(rest, u",");
            // The first empty token ends the item list, and the remaining slot columns stay empty.
            if (cut.token.isEmpty())
                break;
            rest = cut.rest;
            // NULL in any letter case leaves the slot empty, the form both writers use for empty
            // slots: "Sword,NULL,Ring" fills slots 1 and 3.
            if (cut.token.size() != 4 || cut.token.compare(u"NULL", Qt::CaseInsensitive) != 0)
                row[column] = cut.token;
        }
        // A token left after the last slot is counted as surplus; the save writes only the slot
        // columns.
        if (!NextToken(rest, u",").token.isEmpty())
            ++surplus;

        const std::pair<int, SuitKey> numbers[] = {{SuitColumn::ItemColor, KeyItemColor},
                                                   {SuitColumn::AbilColor, KeyAbilColor},
                                                   {SuitColumn::ClientShow, KeyClientShow},
                                                   {SuitColumn::CalcByPercent, KeyCalcByPercent}};
        for (const auto &[column, key] : numbers) {
            const QStringView text = viewOf(values[key]);
            const std::optional<qint64> read = parseWholeNumber(text);
            // A missing or non-numeric value takes kDefaultColor; a value out of range stops the
            // whole fill, with the error in problem.
            if (!columnNumber(column, text, read.value_or(kDefaultColor), read.has_value(), &row[column], &keep[column],
                              &problem))
                break;
        }

        rest = viewOf(values[KeyAttribute]);
        // Attribute tokens must be integers in range; the attribute columns after the last token
        // stay null.
        for (int column = SuitColumn::FirstAttribute; problem.isEmpty() && column <= SuitColumn::LastAttribute; ++column) {
            const TokenSpan cut = NextToken(rest, u",");
            if (cut.token.isEmpty())
                break;
            rest = cut.rest;
            columnToken(column, cut.token, &row[column], &keep[column], &problem);
        }
        if (!problem.isEmpty()) {
            // Rows already appended stay in the table; stopProblem marks the table incomplete, so
            // a save asks first.
            mReport.stopProblem = QStringLiteral("套装 [%1]：%2").arg(name, problem);
            break;
        }
        if (!NextToken(rest, u",").token.isEmpty())
            ++surplus;
        row[SuitColumn::Skills] = viewOf(values[KeySkillPlus]);
        row[SuitColumn::Hint] = viewOf(values[KeyHint]);
        mTable.appendRowViews(row);
    }

    QStringList dropped;
    if (mReadStats.comments)
        dropped << QStringLiteral("注释 %1 行").arg(mReadStats.comments);
    if (mReadStats.strayLines)
        dropped << QStringLiteral("无法识别的行 %1 行").arg(mReadStats.strayLines);
    if (unknownSections)
        dropped << QStringLiteral("未用的段 %1 个").arg(unknownSections);
    if (unknownKeys)
        dropped << QStringLiteral("未知或重复的键 %1 个").arg(unknownKeys);
    if (!skipped.isEmpty())
        dropped << QStringLiteral("UseItems 为空而未载入的套装 %1 个（%2）").arg(skipped.size()).arg(skipped.join(u'、'));
    if (surplus)
        dropped << QStringLiteral("物品或属性超出的值 %1 处").arg(surplus);
    if (!dropped.isEmpty())
        mReport.droppedSummary = QStringLiteral("保存时不会写回：") + dropped.join(QStringLiteral("，"));

    if (!leftOut.isEmpty()) {
        const std::optional<QString> countText = mSections.value(kListSection, kCount);
        // At most 10 section names are shown, and " 等" marks that there are more.
        const qsizetype listed = std::min<qsizetype>(leftOut.size(), 10);
        const QString sections = u'[' + leftOut.mid(0, listed).join(QStringLiteral("]、[")) + u']'
                                 + (listed < leftOut.size() ? QStringLiteral(" 等") : QString());
        mReport.leftOutProblem = QStringLiteral("[SuiteItems] 的 Count（%1）没有包括套装段 %2，共 %3 个套装未载入")
                                     .arg(countText ? *countText : QStringLiteral("缺失"), sections)
                                     .arg(leftOut.size());
    }

    mTable.first();
    mTable.resumeNotifications();
    if (!mReport.stopProblem.isEmpty()) {
        if (error)
            *error = mReport.stopProblem;
        return false;
    }
    return true;
}

// The error is set from the read only when the file was found; otherwise the prompter has already
// shown the missing-file message.
bool SuitsFile::reload(Prompter &prompter, QString *error)
{
    const bool loaded = loadSuitsFile(prompter);
    if (!loaded && error && mReport.found)
        *error = mReport.readProblem;
    // The table is rebuilt even after a failed load, so it never shows another file's suits.
    const bool filled = fillSuitTable(loaded ? error : nullptr);
    return loaded && filled;
}

// Works on the configured server's file, not mCustom; saveSuitsFile calls it only when no custom
// path is set.
std::optional<SuitsFile::Backup> SuitsFile::backup(const Clock &clock, FileBatch &run, QString *error) const
{
    const ServerLayout layout(mSetup.Path);
    const QString source = layout.suitsFile();
    if (!QFileInfo::exists(source)) {
        *error = describe(source, QStringLiteral("文件不存在"));
        return std::nullopt;
    }
    const QString folder = layout.suitBackFolder();
    if (!QDir().mkpath(folder)) {
        *error = describe(folder, QStringLiteral("无法创建文件夹"));
        return std::nullopt;
    }
    const QDateTime now = clock.now();
    QString target;
    for (int sequence = 1;; ++sequence) {
        target = QDir(folder).filePath(suitBackupName(now, sequence));
        // A dangling symbolic link is not seen by exists(), so isSymLink() also keeps that name
        // from being taken.
        if (!QFileInfo::exists(target) && !QFileInfo(target).isSymLink())
            break;
    }
    // A kill before the save replaces the file would leave the backup a second name of it.
    if (!run.noteSecondName(target, source, error))
        return std::nullopt;
    const BackupKind kind = backupFile(source, target, error);
    if (kind == BackupKind::Failed)
        return std::nullopt;
    return Backup{target, kind};
}

// The sections a save writes, for a table holding a character the code-page tables cannot
// vouch for; tableAsGbk() writes the same keys in the same order straight into bytes.
void SuitsFile::buildSections()
{
    mSections.clear();
    const int rows = mTable.recordCount();
    mSections.append(kListSection, kCount, QString::number(rows));
    // The stored cells are UTF-8: the two lists are joined as bytes and decoded once each.
    QVarLengthArray<char, 1024> items;
    QVarLengthArray<char, 1024> attributes;
    // A comma follows every element, so both lists end in ",", just as tableAsGbk writes them.
    const auto add = [](QVarLengthArray<char, 1024> &list, QByteArrayView text) {
        list.append(text.data(), text.size());
        list.append(',');
    };
    const auto decoded = [](const QVarLengthArray<char, 1024> &list) {
        return QString::fromUtf8(QByteArrayView(list.constData(), list.size()));
    };
    std::array<QString, SuitColumn::Count> texts;
    for (int r = 0; r < rows; ++r) {
        items.clear();
        attributes.clear();
        // A cell given as nullopt, or empty, takes the list's placeholder.
        mTable.forEachStoredCell(r, [&](int c, const std::optional<QByteArrayView> &cell) {
            const bool empty = !cell || cell->isEmpty();
            if (c >= SuitColumn::FirstSlot && c <= SuitColumn::LastSlot)
                add(items, empty ? QByteArrayView("NULL") : *cell);
            else if (c >= SuitColumn::FirstAttribute && c <= SuitColumn::LastAttribute)
                add(attributes, empty ? QByteArrayView("0")
                                : isPlainDecimal(*cell) ? *cell
                                                         : QByteArrayView(numberText(QString::fromUtf8(*cell)).toUtf8()));
            else if (c < SuitColumn::Count)
                texts[size_t(c)] = cell ? QString::fromUtf8(*cell) : QString();
        });
        mSections.appendSection(QString::number(r),
                                {{kName, texts[SuitColumn::Name]},
                                 {kItemColor, numberText(texts[SuitColumn::ItemColor])},
                                 {kAbilColor, numberText(texts[SuitColumn::AbilColor])},
                                 {kClientShow, numberText(texts[SuitColumn::ClientShow])},
                                 {kCalcByPercent, numberText(texts[SuitColumn::CalcByPercent])},
                                 {kHint, texts[SuitColumn::Hint]},
                                 {kUseItems, decoded(items)},
                                 {kAttribute, decoded(attributes)},
                                 {kSkillPlus, texts[SuitColumn::Skills]}});
    }
}

namespace {

// The key a column's value goes to, for the columns written one to a key.
std::optional<SuitKey> singleKeyOf(int column)
{
    // Number has no key: its value is the section name. Slot and attribute columns go into the two
    // lists.
    switch (column) {
    case SuitColumn::Name: return KeyName;
    case SuitColumn::ItemColor: return KeyItemColor;
    case SuitColumn::AbilColor: return KeyAbilColor;
    case SuitColumn::ClientShow: return KeyClientShow;
    case SuitColumn::CalcByPercent: return KeyCalcByPercent;
    case SuitColumn::Hint: return KeyHint;
    case SuitColumn::Skills: return KeySkillPlus;
    default: return std::nullopt;
    }
}

} // namespace

// Returns nullopt when any non-ASCII cell has no GBK code in the tables; the remaining rows are
// then skipped, and the caller goes through buildSections.
std::optional<QByteArray> SuitsFile::tableAsGbk() const
{
    // A cell is valid only while it is visited: each row's values are encoded into these first.
    using Buffer = QVarLengthArray<char, 512>;
    bool vouched = true;
    const auto text = [&vouched](Buffer &to, QByteArrayView utf8) {
        // An ASCII cell is the same in UTF-8 and GBK and is copied as it is.
        if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return uchar(c) < 0x80; })) {
            to.append(utf8.data(), utf8.size());
            return;
        }
        const QString decoded = QString::fromUtf8(utf8);
        const qsizetype at = to.size();
        // Room for two bytes per UTF-16 unit, enough for any character encodeInto handles.
        to.resize(at + 2 * decoded.size());
        char *end = gbk::encodeInto(to.data() + at, decoded);
        vouched = vouched && end;
        // On failure the buffer is cut back to its size before this value.
        to.resize(end ? end - to.constData() : at);
    };
    const auto number = [&text](Buffer &to, QByteArrayView cell) {
        if (cell.isEmpty() || isPlainDecimal(cell))
            text(to, cell);
        else
            text(to, numberText(QString::fromUtf8(cell)).toUtf8());
    };
    std::array<QByteArray, SuitKeyCount> keyTexts;
    for (size_t k = 0; k < keyTexts.size(); ++k)
        keyTexts[k] = kSuitKeys[k]->toLatin1() + '=';

    const int rows = mTable.recordCount();
    QByteArray out;
    out.reserve(qsizetype(rows) * 448 + 64);
    // Laid out as toText() lays out a section: a header, key=value lines and an empty line, all
    // ending in CR LF.
    out.append("[" + kListSection.toLatin1() + "]\r\n" + kCount.toLatin1() + '=' + QByteArray::number(rows)
               + "\r\n\r\n");
    std::array<Buffer, SuitKeyCount> values;
    for (int r = 0; r < rows && vouched; ++r) {
        for (Buffer &value : values)
            value.clear();
        mTable.forEachStoredCell(r, [&](int c, const std::optional<QByteArrayView> &stored) {
            const QByteArrayView cell = stored.value_or(QByteArrayView());
            if (c >= SuitColumn::FirstSlot && c <= SuitColumn::LastSlot) {
                text(values[KeyUseItems], cell.isEmpty() ? QByteArrayView("NULL") : cell);
                values[KeyUseItems].append(',');
            } else if (c >= SuitColumn::FirstAttribute && c <= SuitColumn::LastAttribute) {
                number(values[KeyAttribute], cell.isEmpty() ? QByteArrayView("0") : cell);
                values[KeyAttribute].append(',');
            } else if (const std::optional<SuitKey> key = singleKeyOf(c)) {
                // The colour and switch columns are normalized to plain decimal; name, hint and
                // skills are written as text.
                const bool isNumber = *key != KeyName && *key != KeyHint && *key != KeySkillPlus;
                isNumber ? number(values[*key], cell) : text(values[*key], cell);
            }
        });
        out.append("[" + QByteArray::number(r) + "]\r\n");
        // All nine keys are written for every row, even when their value is empty.
        for (size_t k = 0; k < values.size(); ++k)
            out.append(keyTexts[k]).append(values[k].constData(), values[k].size()).append("\r\n");
        out.append("\r\n");
    }
    if (!vouched)
        return std::nullopt;
    return out;
}

SuitsSaveResult SuitsFile::saveSuitsFile(Prompter &prompter, const Clock &clock, QString *error, const RootLock *held)
{
    QString problem;
    // A failure puts the modified flag back to its value before the save and hands out problem.
    const auto fail = [&](bool wasModified) {
        mSuite.Save = wasModified;
        if (error)
            *error = problem;
        return SuitsSaveResult::Failed;
    };
    // An incomplete table would lose the parts not loaded, so the user is asked first; No leaves
    // the file and the table untouched.
    if (mReport.incomplete()
        && !prompter.askYesNo(QStringLiteral("套装表不完整：%1\n保存会用表中的内容覆盖整个套装文件，未载入的部分将丢失。是否仍然保存？")
                                  .arg(mReport.incompleteReason()),
                              QStringLiteral("提示")))
        return SuitsSaveResult::Declined;
    const bool wasModified = mSuite.Save;
    if (!mTable.isOpen())
        openSuitTable(mTable);
    // A pending edit is posted first, so that it is part of what is written.
    if (mTable.isEditing() && !mTable.post(&problem))
        return fail(wasModified);
    if (mSetup.SuitePath.isEmpty())
        mSetup.SuitePath = ServerLayout(mSetup.Path).suitsFile();
    problem = outsideRootProblem(mSetup.SuitePath);
    if (!problem.isEmpty())
        return fail(wasModified);
    // The configured server's file is saved as a run of that server, which its next start
    // finishes or cleans up after a kill; a custom file's folder need not be a server root.
    // The run holds the server's lock from here: no other writer between the check and the write.
    const QString runFolder = mCustom.isEmpty() ? runFolderOf(mSetup.Path) : QString();
    std::optional<FileBatch> batch;
    // A lock the caller already holds is handed to the run instead of being taken again.
    held ? batch.emplace(runFolder, *held) : batch.emplace(runFolder);
    FileBatch &run = *batch;
    if (!run.begin(&problem))
        return fail(wasModified);
    // A file changed since it was read gets its own result, so the caller can tell it apart from
    // other failures.
    problem = changedSinceRead(mSetup.SuitePath, mStamp);
    if (!problem.isEmpty()) {
        fail(wasModified);
        return SuitsSaveResult::ChangedElsewhere;
    }
    switchOffFilters();
    mSuite.Save = false;
    std::optional<Backup> backupMade;
    // Only the configured server's file is backed up; a custom file is written without a backup.
    if (mCustom.isEmpty() && !(backupMade = backup(clock, run, &problem)))
        return fail(wasModified);

    const RowSet::Bookmark position = mTable.bookmark();
    mTable.suspendNotifications();
    const QString search = mTable.searchText();
    const QList<int> searchColumns = mTable.searchColumns();
    // The search is lifted so that every row is renumbered, including the rows it hides.
    mTable.setSearch(QString(), searchColumns);
    // The rows take the numbers they get in the file.
    for (int r = 0; r < mTable.recordCount(); ++r) {
        const QString number = QString::number(r);
        // Only rows whose number differs are edited: rows "0", "2" and "5" have the last two set
        // to "1" and "2".
        if (mTable.text(r, SuitColumn::Number) == number)
            continue;
        // A failed renumber leaves problem set, and nothing is written.
        if (!mTable.setCurrentRow(r, &problem) || !mTable.setText(SuitColumn::Number, number, &problem)
            || !mTable.post(&problem))
            break;
    }
    bool written = problem.isEmpty();
    if (written) {
        QString reason;
        // Straight from the table; through the sections when the code-page tables cannot
        // vouch for a character, so that the system converter decides and says why.
        std::optional<QByteArray> bytes = tableAsGbk();
        const bool direct = bytes.has_value();
        if (!direct) {
            buildSections();
            bytes = mSections.toGbk(&reason);
        }
        written = bytes && writeFileAtomically(run, mSetup.SuitePath, *bytes, &reason);
        if (written) {
            mWritten = *bytes;
            // Read back later only after the direct write; buildSections has already made
            // mSections match the bytes.
            mSectionsFromWritten = direct;
            // The stamp is taken from the bytes written, so the next save's check compares with
            // this save.
            mStamp = FileStamp::of(mSetup.SuitePath, *bytes);
        } else {
            problem = describe(mSetup.SuitePath, reason);
        }
    }
    mTable.first();
    mTable.gotoBookmark(position);
    mTable.setSearch(search, searchColumns);
    mTable.resumeNotifications();
    if (!written) {
        // A second name of the unchanged file would follow its later edits: not a backup.
        if (backupMade && backupMade->kind == BackupKind::Linked)
            QFile::remove(backupMade->path);
        return fail(wasModified);
    }
    mSuite.Save = false;
    // The table now is the whole file, so the next save does not ask.
    mReport = {};
    mReport.found = true;
    prompter.message(SavedMessage);
    return SuitsSaveResult::Saved;
}

} // namespace selvin
