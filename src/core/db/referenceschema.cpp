/*
 * Builds the reference column layout for the item, monster and skill tables, and turns it into
 * CREATE TABLE statements and a new SQLite file. buildColumns sets the order: the fixed leading
 * columns, then the field dictionary's caption columns in their listed order, skipping names
 * already present. declaredType gives each column its SQL type from the table's own list, then the
 * common list, and otherwise INTEGER. referenceColumns builds each layout once, and createTableSql
 * and createGameDatabase both read from it.
 */
#include "db/referenceschema.h"

#include "db/sqliteconnection.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include <cstddef>
#include <memory>

namespace selvin {

namespace {

// Column names come from the field dictionary in its listed order, after the columns of
// the fixed positions; a column not named below is declared INTEGER.
struct TypedColumn {
    const char16_t *name;
    const char16_t *type;
};

// Consulted only after the table's own list, so an entry in itemTypes, monsterTypes or skillTypes
// would win over one here.
const TypedColumn commonTypes[] = {
    {u"ClassName", u"VARCHAR(50)"}, {u"ClassType", u"VARCHAR(50)"}, {u"Name", u"VARCHAR(50)"},
    {u"Desc", u"TEXT"},             {u"Element", u"VARCHAR(255)"},
};

const TypedColumn itemTypes[] = {
    {u"StdMode", u"TINYINT"},        {u"Weight", u"SMALLINT"},          {u"Need", u"TINYINT"},
    {u"StackType", u"TINYINT"},      {u"ShineType", u"SMALLINT"},       {u"IncExp", u"REAL"},
    {u"RaceDamage", u"VARCHAR(255)"}, {u"ShapeDamage", u"VARCHAR(255)"}, {u"RaceShapeDamageType", u"TINYINT"},
    {u"Evalable", u"TINYINT"},       {u"RareItem", u"TINYINT"},         {u"FrameCount", u"SMALLINT"},
    {u"Log", u"TINYINT"},
};

const TypedColumn monsterTypes[] = {
    {u"Lvl", u"SMALLINT"},          {u"Undead", u"TINYINT"},          {u"CoolEye", u"TINYINT"},
    {u"Speed", u"SMALLINT"},        {u"Hit", u"SMALLINT"},            {u"WalkSpd", u"SMALLINT"},
    {u"WalkStep", u"TINYINT"},      {u"WalkWait", u"SMALLINT"},       {u"AttackSpd", u"SMALLINT"},
    {u"Digable", u"TINYINT"},       {u"InnerPowerLvl", u"SMALLINT"},  {u"Palsy", u"TINYINT"},
    {u"BreakRevive", u"TINYINT"},   {u"BreakMagicShield", u"TINYINT"}, {u"BreakBubbleDefence", u"TINYINT"},
    {u"AntiPalsy", u"TINYINT"},     {u"AntiRedPoison", u"TINYINT"},   {u"AntiGreenPoison", u"TINYINT"},
    {u"AntiAllDebuff", u"TINYINT"}, {u"HitTrigger", u"TINYINT"},
};

const TypedColumn skillTypes[] = {
    {u"SkillName", u"VARCHAR(50)"}, {u"Job", u"TINYINT"},       {u"OnTeam", u"TINYINT"},
    {u"OnEnemy", u"TINYINT"},       {u"OnSummon", u"TINYINT"},  {u"OnCorpse", u"TINYINT"},
    {u"OnTrigger", u"TINYINT"},     {u"PVPFix", u"REAL"},       {u"MaxTrainLv", u"TINYINT"},
    {u"Script", u"VARCHAR(100)"},   {u"SkillEndScript", u"VARCHAR(100)"}, {u"Buff", u"VARCHAR(50)"},
    {u"BuffType", u"VARCHAR(50)"},
};

// A linear search by exact, case-sensitive name. The empty result for an unknown name is what
// tells declaredType to try the next list.
template <std::size_t N>
QString typeIn(const TypedColumn (&types)[N], const QString &name)
{
    for (const TypedColumn &t : types) {
        if (name == QStringView(t.name))
            return QString::fromUtf16(t.type);
    }
    return QString();
}

QString declaredType(GameTable table, const QString &name)
{
    // Any table other than Item or Monster is looked up in skillTypes. For example, Item's
    // "IncExp" gives REAL, while an unlisted "Price" falls through both lists to INTEGER.
    QString type = table == GameTable::Item      ? typeIn(itemTypes, name)
                   : table == GameTable::Monster ? typeIn(monsterTypes, name)
                                                 : typeIn(skillTypes, name);
    if (type.isEmpty())
        type = typeIn(commonTypes, name);
    return type.isEmpty() ? QStringLiteral("INTEGER") : type;
}

QList<ReferenceColumn> buildColumns(GameTable table)
{
    // Skill has no Name column and only Monster gets Race. Item therefore starts with four fixed
    // columns, monster with five and skill with three, and dictionary columns follow from there.
    QStringList names = {QStringLiteral("ClassID"), QStringLiteral("ClassName"), QStringLiteral("ClassType")};
    if (table != GameTable::Skill)
        names << QStringLiteral("Name");
    if (table == GameTable::Monster)
        names << QStringLiteral("Race");
    for (const FieldCaption &entry : captionEntries(table)) {
        // A dictionary entry that repeats a fixed or earlier name is skipped, so each column
        // appears once and keeps its first position.
        if (!names.contains(entry.column))
            names << entry.column;
    }
    QList<ReferenceColumn> columns;
    for (const QString &name : names)
        columns.append({name, declaredType(table, name)});
    return columns;
}

// The deleter closes the connection whenever a DatabaseHandle goes out of scope or is reset,
// including on every early return below.
struct DatabaseCloser {
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
using DatabaseHandle = std::unique_ptr<sqlite3, DatabaseCloser>;

QString lastError(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

} // namespace

const QList<ReferenceColumn> &referenceColumns(GameTable table)
{
    // Each layout is built on the first call and kept for the life of the program. The returned
    // reference therefore stays valid, and C++ initialises these statics only once even with
    // concurrent callers.
    static const QList<ReferenceColumn> item = buildColumns(GameTable::Item);
    static const QList<ReferenceColumn> monster = buildColumns(GameTable::Monster);
    static const QList<ReferenceColumn> skill = buildColumns(GameTable::Skill);
    return perTable(table, item, monster, skill);
}

QString createTableSql(GameTable table, KeyStyle keyStyle)
{
    QStringList definitions;
    for (const ReferenceColumn &column : referenceColumns(table)) {
        QString definition = quoteIdentifier(column.name) + u' ' + column.type;
        // Only ClassID gets a key clause, placed after its type. For example, with
        // IntegerPrimaryKey it ends as INTEGER PRIMARY KEY, and with UniqueBesideRowid as INTEGER
        // NOT NULL UNIQUE.
        if (column.name == QLatin1String("ClassID")) {
            definition += keyStyle == KeyStyle::IntegerPrimaryKey ? QStringLiteral(" PRIMARY KEY")
                                                                  : QStringLiteral(" NOT NULL UNIQUE");
        }
        definitions << definition;
    }
    return QStringLiteral("CREATE TABLE ") + quoteIdentifier(tableName(table)) + QStringLiteral(" (")
        + definitions.join(QStringLiteral(", ")) + u')';
}

bool createGameDatabase(const QString &file, KeyStyle keyStyle, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    // Checked before opening because SQLITE_OPEN_CREATE would otherwise open an existing file and
    // add tables to it.
    if (QFileInfo::exists(file))
        return fail(QStringLiteral("file already exists: ") + file);

    sqlite3 *raw = nullptr;
    // sqlite3_open_v2 may hand back a handle even when it fails, so the handle is wrapped straight
    // away and closed on both paths.
    const int opened = sqlite3_open_v2(file.toUtf8().constData(), &raw,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    DatabaseHandle db(raw);
    if (opened != SQLITE_OK) {
        // If no handle was allocated, there is no connection to ask, so the message comes from the
        // result code.
        const QString reason = raw ? lastError(raw) : QString::fromUtf8(sqlite3_errstr(opened));
        // The connection is closed before removing the file, so the half-created file can be
        // deleted.
        db.reset();
        QFile::remove(file);
        return fail(reason);
    }

    // All three statements go to one sqlite3_exec call inside a transaction. sqlite3_exec stops at
    // the first failing statement, and the file is then deleted, so no partial schema is left
    // behind.
    QString script = QStringLiteral("BEGIN;");
    for (GameTable table : {GameTable::Item, GameTable::Monster, GameTable::Skill})
        script += createTableSql(table, keyStyle) + u';';
    script += QStringLiteral("COMMIT;");

    char *message = nullptr;
    if (sqlite3_exec(db.get(), script.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        // The message is allocated by SQLite and must be released with sqlite3_free. It can be
        // null, in which case the connection's last error is used.
        const QString reason = message ? QString::fromUtf8(message) : lastError(db.get());
        sqlite3_free(message);
        db.reset();
        QFile::remove(file);
        return fail(reason);
    }
    return true;
}

} // namespace selvin
