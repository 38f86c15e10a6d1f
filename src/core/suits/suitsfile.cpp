#include "suits/suitsfile.h"

#include "common/backup.h"
#include "common/serverlayout.h"
#include "common/texthelpers.h"
#include "db/records.h"
#include "db/rowset.h"
#include "platform/clock.h"
#include "platform/filereading.h"
#include "platform/prompter.h"
#include "platform/setup.h"
#include "platform/textfile.h"
#include "suits/suittable.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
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

bool isSuitKey(const QString &key)
{
    for (const QString *known : {&kName, &kItemColor, &kAbilColor, &kClientShow, &kCalcByPercent, &kHint,
                                 &kUseItems, &kAttribute, &kSkillPlus})
        if (key.compare(*known, Qt::CaseInsensitive) == 0)
            return true;
    return false;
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
    return readFile(mSetup.SuitePath);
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
    return true;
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
    std::map<qint64, const SuitSections::Section *> suits;
    int unknownSections = 0;
    int unknownKeys = 0;
    for (const SuitSections::Section &s : mSections.sections()) {
        const std::optional<qint64> number = suitNumberOf(s.name);
        const bool list = s.name.compare(kListSection, Qt::CaseInsensitive) == 0;
        if (number && *number < count) {
            suits.emplace(*number, &s);
        } else if (!list) {
            ++unknownSections;
            continue;
        }
        QStringList seen;
        for (const SuitSections::Entry &e : s.entries) {
            const bool known = list ? e.key.compare(kCount, Qt::CaseInsensitive) == 0 : isSuitKey(e.key);
            if (!known || seen.contains(e.key, Qt::CaseInsensitive))
                ++unknownKeys; // a repeated key is read once and written once
            else
                seen << e.key;
        }
    }

    QStringList skipped;
    int surplus = 0;
    QString problem;
    QStringList row;
    for (const auto &[number, section] : suits) {
        const QString name = section->name;
        const QString useItems = mSections.readString(name, kUseItems);
        if (useItems.isEmpty()) {
            skipped << name;
            continue;
        }
        row.fill(QString(), SuitColumn::Count);
        row[SuitColumn::Number] = name;
        row[SuitColumn::Name] = mSections.readString(name, kName);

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

        const std::pair<int, const QString *> numbers[] = {{SuitColumn::ItemColor, &kItemColor},
                                                           {SuitColumn::AbilColor, &kAbilColor},
                                                           {SuitColumn::ClientShow, &kClientShow},
                                                           {SuitColumn::CalcByPercent, &kCalcByPercent}};
        for (const auto &[column, key] : numbers) {
            const qint64 value = mSections.readInteger(name, *key, kDefaultColor);
            const std::optional<QString> stored =
                columnNumber(column, mSections.readString(name, *key), value, &problem);
            if (!stored)
                break;
            row[column] = *stored;
        }

        const QString attribute = mSections.readString(name, kAttribute);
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
        row[SuitColumn::Skills] = mSections.readString(name, kSkillPlus);
        row[SuitColumn::Hint] = mSections.readString(name, kHint);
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
    QString items;
    QString attributes;
    for (int r = 0; r < rows; ++r) {
        const QString section = QString::number(r);
        const auto cell = [&](int column) { return mTable.text(r, column); };
        mSections.append(section, kName, cell(SuitColumn::Name));
        mSections.append(section, kItemColor, numberText(cell(SuitColumn::ItemColor), QString()));
        mSections.append(section, kAbilColor, numberText(cell(SuitColumn::AbilColor), QString()));
        mSections.append(section, kClientShow, numberText(cell(SuitColumn::ClientShow), QString()));
        mSections.append(section, kCalcByPercent, numberText(cell(SuitColumn::CalcByPercent), QString()));
        mSections.append(section, kHint, cell(SuitColumn::Hint));
        items.clear();
        for (int c = SuitColumn::FirstSlot; c <= SuitColumn::LastSlot; ++c) {
            const QString slot = cell(c);
            items += (slot.isEmpty() ? QStringLiteral("NULL") : slot) + u',';
        }
        mSections.append(section, kUseItems, items);
        attributes.clear();
        for (int c = SuitColumn::FirstAttribute; c <= SuitColumn::LastAttribute; ++c)
            attributes += numberText(cell(c), QStringLiteral("0")) + u',';
        mSections.append(section, kAttribute, attributes);
        mSections.append(section, kSkillPlus, cell(SuitColumn::Skills));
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
    if (mCustom.isEmpty() && !backup(clock, &problem))
        return fail(wasModified);
    if (mSetup.SuitePath.isEmpty())
        mSetup.SuitePath = ServerLayout(mSetup.Path).suitsFile();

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
