#include "suits/suitsfile.h"

#include "common/backup.h"
#include "common/serverlayout.h"
#include "common/texthelpers.h"
#include "db/records.h"
#include "db/rowset.h"
#include "platform/clock.h"
#include "platform/filereading.h"
#include "platform/prompter.h"
#include "platform/serverpath.h"
#include "platform/setup.h"
#include "platform/textfile.h"
#include "suits/suittable.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <map>

namespace selvin {

const QString SuitsFile::MissingFileMessage = QStringLiteral("  套装文件不存在！加载失败！");
const QString SuitsFile::SavedMessage = QStringLiteral("保存完成！");

namespace {

const QString kListSection = QStringLiteral("SuiteItems");
const QString kCount = QStringLiteral("Count");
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

enum SuitKey { KeyName, KeyItemColor, KeyAbilColor, KeyClientShow, KeyCalcByPercent, KeyHint, KeyUseItems,
               KeyAttribute, KeySkillPlus, SuitKeyCount };
const std::array<const QString *, SuitKeyCount> kSuitKeys = {&kName, &kItemColor, &kAbilColor, &kClientShow,
                                                             &kCalcByPercent, &kHint, &kUseItems, &kAttribute,
                                                             &kSkillPlus};

int suitKeyIndex(const QString &key)
{
    for (int k = 0; k < SuitKeyCount; ++k)
        if (key.size() == kSuitKeys[size_t(k)]->size() && key.compare(*kSuitKeys[size_t(k)], Qt::CaseInsensitive) == 0)
            return k;
    return -1;
}

// The first value of each key of a suit section, nullptr where missing; the entries that
// are not read (unknown keys, repeats) are counted.
using SuitValues = std::array<const QString *, SuitKeyCount>;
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

QString textOf(const QString *value)
{
    return value ? *value : QString();
}

// The suit number a section name stands for: plain decimal without leading zeros.
std::optional<qint64> suitNumberOf(const QString &name)
{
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

// A whole number as the column stores it, or the reason it does not fit.
std::optional<QString> columnNumber(int column, QStringView token, qint64 number, QString *reason)
{
    qint64 low = 0;
    qint64 high = 0;
    suitColumnRange(column, &low, &high);
    if (number < low || number > high) {
        *reason = QStringLiteral("%1 的值 %2 超出范围 %3–%4").arg(columnName(column), token.toString()).arg(low).arg(high);
        return std::nullopt;
    }
    return QString::number(number);
}

std::optional<QString> columnToken(int column, QStringView token, QString *reason)
{
    const std::optional<qint64> number = parseWholeNumber(token);
    if (!number) {
        *reason = QStringLiteral("%1 的值“%2”不是整数").arg(columnName(column), token.toString());
        return std::nullopt;
    }
    return columnNumber(column, token, *number, reason);
}

// The text a cell is written as: empty slots "NULL", empty attributes "0", numbers plain.
QString numberText(const QString &cell, const QString &empty)
{
    if (cell.isEmpty())
        return empty;
    const bool plain = std::all_of(cell.cbegin(), cell.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; })
                       && (cell.size() == 1 || cell.front() != u'0');
    if (plain)
        return cell;
    const std::optional<qint64> number = parseWholeNumber(cell);
    return number ? QString::number(*number) : cell;
}

QString describe(const QString &path, const QString &reason)
{
    return TextFileError{path, reason}.describe();
}

} // namespace

QString SuitsLoadReport::incompleteReason() const
{
    if (!readProblem.isEmpty())
        return readProblem;
    return stopProblem;
}

QString suitBackupName(const QDateTime &at, int sequence)
{
    QString name = QStringLiteral("套装备份_") + backupTimeText(at);
    if (sequence > 1)
        name += u'_' + QString::number(sequence);
    return name + QStringLiteral(".txt");
}

SuitsFile::SuitsFile(TSetup &setup, TSuite &suite, RowSet &table) : mSetup(setup), mSuite(suite), mTable(table) {}

void SuitsFile::switchOffFilters()
{
    mSetup.TZFieldSeach.clear();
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

bool SuitsFile::loadSuitsFile(Prompter &prompter)
{
    switchOffFilters();
    mSections.clear();
    mReadStats = {};
    mReport = {};
    if (mTable.isOpen())
        emptyTable();

    const QString root = mCustom.isEmpty() ? mSetup.Path : mCustom;
    mSetup.SuitePath = ServerLayout(root).suitsFile();
    if (!QFileInfo(mSetup.SuitePath).isFile()) {
        mSetup.SuitePath = mCustom;
        if (mCustom.isEmpty() || !QFileInfo(mCustom).isFile()) {
            prompter.message(mSetup.SuitePath + MissingFileMessage);
            return false;
        }
    }
    mReport.found = true;
    mReport.readProblem = outsideRootProblem(mSetup.SuitePath);
    return mReport.readProblem.isEmpty() && readFile(mSetup.SuitePath);
}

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
    if (!bytes) {
        mReport.readProblem = describe(path, reason);
        return false;
    }
    std::optional<TextFile> text = TextFile::decode(*bytes, &reason);
    if (!text) {
        // Read what decodes so the suits can be looked at, but say the table is not the file.
        mReport.readProblem = describe(path, reason);
        text = TextFile::decodeLossy(*bytes);
    }
    mSections = SuitSections::fromLines(text->lines, &mReadStats);
    return mReport.readProblem.isEmpty();
}

bool SuitsFile::fillSuitTable(QString *error)
{
    switchOffFilters();
    const qint64 count = mSections.readInteger(kListSection, kCount, 0);
    mSuite.Cout = qint32(std::clamp<qint64>(count, INT_MIN, INT_MAX));
    mSuite.Save = false;
    if (!mTable.isOpen() || mTable.columnCount() != SuitColumn::Count)
        openSuitTable(mTable);
    mTable.suspendNotifications();

    // Only the sections named 0 ... Count-1 are suits; visiting the sections that exist
    // instead of every number keeps a huge Count cheap.
    std::map<qint64, std::pair<const SuitSections::Section *, SuitValues>> suits;
    int unknownSections = 0;
    int unknownKeys = 0;
    for (const SuitSections::Section &s : mSections.sections()) {
        const std::optional<qint64> number = suitNumberOf(s.name);
        if (number && *number < count) {
            suits.emplace(*number, std::pair{&s, suitValues(s, &unknownKeys)});
        } else if (s.name.compare(kListSection, Qt::CaseInsensitive) == 0) {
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
    QStringList row;
    for (const auto &[number, suit] : suits) {
        const auto &[section, values] = suit;
        const QString &name = section->name;
        const QString useItems = textOf(values[KeyUseItems]);
        if (useItems.isEmpty()) {
            skipped << name;
            continue;
        }
        row.fill(QString(), SuitColumn::Count);
        row[SuitColumn::Number] = name;
        row[SuitColumn::Name] = textOf(values[KeyName]);

        QStringView rest = useItems;
        for (int column = SuitColumn::FirstSlot; column <= SuitColumn::LastSlot; ++column) {
            const TokenSpan cut = NextToken(rest, u",");
            if (cut.token.isEmpty())
                break;
            rest = cut.rest;
            if (cut.token.compare(u"NULL", Qt::CaseInsensitive) != 0)
                row[column] = cut.token.toString();
        }
        if (!NextToken(rest, u",").token.isEmpty())
            ++surplus;

        const std::pair<int, SuitKey> numbers[] = {{SuitColumn::ItemColor, KeyItemColor},
                                                   {SuitColumn::AbilColor, KeyAbilColor},
                                                   {SuitColumn::ClientShow, KeyClientShow},
                                                   {SuitColumn::CalcByPercent, KeyCalcByPercent}};
        for (const auto &[column, key] : numbers) {
            const QString text = textOf(values[key]);
            const qint64 value = parseWholeNumber(text).value_or(kDefaultColor);
            const std::optional<QString> stored = columnNumber(column, text, value, &problem);
            if (!stored)
                break;
            row[column] = *stored;
        }

        const QString attribute = textOf(values[KeyAttribute]);
        rest = attribute;
        for (int column = SuitColumn::FirstAttribute; problem.isEmpty() && column <= SuitColumn::LastAttribute; ++column) {
            const TokenSpan cut = NextToken(rest, u",");
            if (cut.token.isEmpty())
                break;
            rest = cut.rest;
            const std::optional<QString> stored = columnToken(column, cut.token, &problem);
            if (stored)
                row[column] = *stored;
        }
        if (!problem.isEmpty()) {
            mReport.stopProblem = QStringLiteral("套装 [%1]：%2").arg(name, problem);
            break;
        }
        if (!NextToken(rest, u",").token.isEmpty())
            ++surplus;
        row[SuitColumn::Skills] = textOf(values[KeySkillPlus]);
        row[SuitColumn::Hint] = textOf(values[KeyHint]);
        mTable.appendRowTexts(row);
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

    mTable.first();
    mTable.resumeNotifications();
    if (!mReport.stopProblem.isEmpty()) {
        if (error)
            *error = mReport.stopProblem;
        return false;
    }
    return true;
}

bool SuitsFile::reload(Prompter &prompter, QString *error)
{
    const bool loaded = loadSuitsFile(prompter);
    if (!loaded && error && mReport.found)
        *error = mReport.readProblem;
    // The table is rebuilt even after a failed load, so it never shows another file's suits.
    const bool filled = fillSuitTable(loaded ? error : nullptr);
    return loaded && filled;
}

bool SuitsFile::backup(const Clock &clock, QString *error) const
{
    const ServerLayout layout(mSetup.Path);
    const QString source = layout.suitsFile();
    QString reason;
    const std::optional<QByteArray> bytes = readRegularFile(source, &reason);
    if (!bytes) {
        *error = describe(source, reason);
        return false;
    }
    const QString folder = layout.suitBackFolder();
    if (!QDir().mkpath(folder)) {
        *error = describe(folder, QStringLiteral("无法创建文件夹"));
        return false;
    }
    const QDateTime now = clock.now();
    QString target;
    for (int sequence = 1;; ++sequence) {
        target = QDir(folder).filePath(suitBackupName(now, sequence));
        if (!QFileInfo::exists(target) && !QFileInfo(target).isSymLink())
            break;
    }
    if (!writeFileAtomically(target, *bytes, &reason)) {
        *error = describe(target, reason);
        return false;
    }
    return true;
}

void SuitsFile::buildSections()
{
    mSections.clear();
    const int rows = mTable.recordCount();
    mSections.append(kListSection, kCount, QString::number(rows));
    std::array<QString, SuitColumn::Count> cells;
    QString items;
    QString attributes;
    for (int r = 0; r < rows; ++r) {
        // One pass over the stored row: its cells are packed one after another.
        mTable.forEachStoredCell(r, [&](int c, const std::optional<QByteArrayView> &cell) {
            if (c < SuitColumn::Count)
                cells[size_t(c)] = cell ? QString::fromUtf8(*cell) : QString();
        });
        items.clear();
        for (int c = SuitColumn::FirstSlot; c <= SuitColumn::LastSlot; ++c) {
            items.append(cells[size_t(c)].isEmpty() ? QStringLiteral("NULL") : cells[size_t(c)]);
            items.append(u',');
        }
        attributes.clear();
        for (int c = SuitColumn::FirstAttribute; c <= SuitColumn::LastAttribute; ++c) {
            attributes.append(numberText(cells[size_t(c)], QStringLiteral("0")));
            attributes.append(u',');
        }
        mSections.appendSection(QString::number(r),
                                {{kName, cells[SuitColumn::Name]},
                                 {kItemColor, numberText(cells[SuitColumn::ItemColor], QString())},
                                 {kAbilColor, numberText(cells[SuitColumn::AbilColor], QString())},
                                 {kClientShow, numberText(cells[SuitColumn::ClientShow], QString())},
                                 {kCalcByPercent, numberText(cells[SuitColumn::CalcByPercent], QString())},
                                 {kHint, cells[SuitColumn::Hint]},
                                 {kUseItems, items},
                                 {kAttribute, attributes},
                                 {kSkillPlus, cells[SuitColumn::Skills]}});
    }
}

SuitsSaveResult SuitsFile::saveSuitsFile(Prompter &prompter, const Clock &clock, QString *error)
{
    QString problem;
    const auto fail = [&](bool wasModified) {
        mSuite.Save = wasModified;
        if (error)
            *error = problem;
        return SuitsSaveResult::Failed;
    };
    if (mReport.incomplete()
        && !prompter.askYesNo(QStringLiteral("套装表不完整：%1\n保存会用表中的内容覆盖整个套装文件，未载入的部分将丢失。是否仍然保存？")
                                  .arg(mReport.incompleteReason()),
                              QStringLiteral("提示")))
        return SuitsSaveResult::Declined;
    const bool wasModified = mSuite.Save;
    if (!mTable.isOpen())
        openSuitTable(mTable);
    if (mTable.isEditing() && !mTable.post(&problem))
        return fail(wasModified);
    switchOffFilters();
    mSuite.Save = false;
    if (mSetup.SuitePath.isEmpty())
        mSetup.SuitePath = ServerLayout(mSetup.Path).suitsFile();
    problem = outsideRootProblem(mSetup.SuitePath);
    if (!problem.isEmpty())
        return fail(wasModified);
    if (mCustom.isEmpty() && !backup(clock, &problem))
        return fail(wasModified);

    const RowSet::Bookmark position = mTable.bookmark();
    mTable.suspendNotifications();
    const QString search = mTable.searchText();
    const QList<int> searchColumns = mTable.searchColumns();
    mTable.setSearch(QString(), searchColumns);
    // The rows take the numbers they get in the file.
    for (int r = 0; r < mTable.recordCount(); ++r) {
        const QString number = QString::number(r);
        if (mTable.text(r, SuitColumn::Number) == number)
            continue;
        if (!mTable.setCurrentRow(r, &problem) || !mTable.setText(SuitColumn::Number, number, &problem)
            || !mTable.post(&problem))
            break;
    }
    bool written = problem.isEmpty();
    if (written) {
        buildSections();
        QString reason;
        const std::optional<QByteArray> bytes = TextFile(mSections.toLines(), TextEncoding::Gbk).encode(FinalLineBreak::Yes, &reason);
        written = bytes && writeFileAtomically(mSetup.SuitePath, *bytes, &reason);
        if (!written)
            problem = describe(mSetup.SuitePath, reason);
    }
    mTable.first();
    mTable.gotoBookmark(position);
    mTable.setSearch(search, searchColumns);
    mTable.resumeNotifications();
    if (!written)
        return fail(wasModified);
    mSuite.Save = false;
    mReport = {};
    mReport.found = true;
    prompter.message(SavedMessage);
    return SuitsSaveResult::Saved;
}

} // namespace selvin
