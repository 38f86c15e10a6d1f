/*
 * Implements replace-names: applies a keyword-to-replacement list to the names in the item or
 * monster table, and can move monsters' drop files along. runReplaceNames checks its options,
 * opens the table, reads the two user files and splits each into lines. It passes the lines to
 * RunKeywordReplace with a TableWork, and the pairing, backup, transaction and drop-file moves
 * happen there. The result's done flag and its list of unmoved drop files give the exit status.
 */
#include "tablesupport.h"

#include "platform/textfile.h"
#include "tables/keywordreplace.h"

namespace selvin::cli {
namespace {

// The keyword replace is offered on the item and monster tabs only.
std::optional<GameTable> namedTable(const QString &name)
{
    // Skill is turned into nullopt just like an unknown name, so "--table skill" is refused as bad
    // arguments.
    const std::optional<GameTable> table = tableNamed(name);
    // Comparing an empty optional with Skill is false, so an unknown name stays nullopt.
    return table == GameTable::Skill ? std::nullopt : table;
}

int runReplaceNames(Context &context, const CommandLine &line)
{
    const std::optional<GameTable> table = line.last(QStringLiteral("table"), namedTable);
    const QString keywordsFile = line.text(QStringLiteral("keywords"));
    const QString replacementsFile = line.text(QStringLiteral("replacements"));
    // A plain flag, which the check below allows only together with --table monster.
    const bool moveDropFiles = line.isSet(QStringLiteral("move-drop-files"));
    // The dialog offers the drop files only for monsters.
    if (!line.ok() || !table || keywordsFile.isEmpty() || replacementsFile.isEmpty()
        || (moveDropFiles && *table != GameTable::Monster))
        return line.refuse(context);

    // The table is opened before the files are read, so a missing database refuses the run without
    // touching the user files.
    ServerTable server;
    if (!server.open(context, *table))
        return Refused;
    const std::optional<QString> keywordText = readUserFile(context, keywordsFile);
    // The replacements file is read only after the keywords file was, so checking replacementText
    // alone covers a failure of either read.
    const std::optional<QString> replacementText = keywordText ? readUserFile(context, replacementsFile) : std::nullopt;
    if (!replacementText)
        return Refused;
    QStringList keywords = TextFile::splitLines(*keywordText);
    QStringList replacements = TextFile::splitLines(*replacementText);
    TableWork work = server.work(context);
    // The keyword and replacement lists are handed over whole; checks for empty or unequal lists
    // belong to RunKeywordReplace, which reports them by a false done.
    const KeywordRunResult result = RunKeywordReplace(work, keywords, replacements, moveDropFiles);
    if (!result.done)
        return Refused;
    // Finished, but with drop files left in place, counts as FinishedWithFailures rather than
    // Success.
    return result.unmovedDropFiles.isEmpty() ? Success : FinishedWithFailures;
}

} // namespace

Command replaceNamesCommand()
{
    return {
        QStringLiteral("replace-names"),
        QStringLiteral("replace keywords in item or monster names"),
        Command::Shown::Root,
        QStringLiteral("--table item|monster --keywords FILE --replacements FILE [--move-drop-files]"),
        {valued(QStringLiteral("table"), QStringLiteral("TABLE")), valued(QStringLiteral("keywords"), QStringLiteral("FILE")),
         valued(QStringLiteral("replacements"), QStringLiteral("FILE")), QCommandLineOption(QStringLiteral("move-drop-files"))},
        0,
        QStringLiteral("The keyword replace of the item or monster tab. FILE of --keywords lists one\n"
                       "keyword per line, FILE of --replacements the replacement of each, line for line;\n"
                       "blank lines are left out of both before they are paired, other lines are used as\n"
                       "written, spaces included. A name that contains a keyword, letter case ignored,\n"
                       "gets every occurrence of it in its exact letter case replaced; only the first\n"
                       "keyword of the list that a name contains is applied. The database is backed up\n"
                       "first (Mud2\\DB\\Back\\关键字_<time>) and all names change in one transaction.\n"
                       "With --move-drop-files (monsters only) the drop file of each renamed monster in\n"
                       "Mir200\\Envir\\MonItems is moved to the new name, never over an existing file;\n"
                       "each file that stays is listed on standard error, a line each, after \"替换完成！\";\n"
                       "a file shared by monsters of one name moves once. The names and the moves are one\n"
                       "run: the moves are recorded before the names commit and made after; a run cut\n"
                       "short is finished, or undone when the names were not committed, at the next\n"
                       "start. Another program writing the server's files refuses the run.\n"),
        {{Success, QStringLiteral("done")},
         {FinishedWithFailures, QStringLiteral("done but some drop files not moved")},
         {Refused, QStringLiteral("refused with nothing changed: bad arguments, no database, an unreadable FILE, "
                                  "\"替换的数据为空！\" or \"替换的数据数量不相等！\" (no backup made for these), or a "
                                  "name the database refuses")}},
        userFileEncodingHelp(QStringLiteral("both FILEs")),
        runReplaceNames,
    };
}

} // namespace selvin::cli
