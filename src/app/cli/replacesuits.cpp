/*
 * Implements replace-suits: reads the keyword and replacement files, loads the suits, applies the
 * keyword replace through SuitEdits and saves as resave-suits does. Both user files are read
 * before the suits are loaded, so an unreadable file refuses the run before the suits file is
 * touched. The load passes true as its last argument, as resave-suits does and list-suits does
 * not.
 */
#include "suitsupport.h"

#include "platform/textfile.h"
#include "suits/suitediting.h"
#include "suits/suitkeywords.h"

namespace selvin::cli {
namespace {

int runReplaceSuits(Context &context, const CommandLine &line)
{
    const QString keywordsFile = line.text(QStringLiteral("keywords"));
    const QString replacementsFile = line.text(QStringLiteral("replacements"));
    QString custom;
    // Both file options are required; a false result from readSuitsFileOption for --file refuses
    // the run as bad arguments.
    if (keywordsFile.isEmpty() || replacementsFile.isEmpty() || !readSuitsFileOption(line, &custom))
        return line.refuse(context);

    const std::optional<QString> keywordText = readUserFile(context, keywordsFile);
    // The second file is read only if the first was; checking replacementText alone covers a
    // failure of either.
    const std::optional<QString> replacementText = keywordText ? readUserFile(context, replacementsFile) : std::nullopt;
    if (!replacementText)
        return Refused;
    SuitsRun run;
    if (!loadSuitsForCommand(context, custom, run, true))
        return Refused;
    // The edits work on the table and suite of this run, which saveSuitsForCommand then saves.
    SuitEdits edits(run.table, run.suite);
    QStringList keywords = TextFile::splitLines(*keywordText);
    QStringList replacements = TextFile::splitLines(*replacementText);
    // A refused replace (empty data, unequal counts, a separator in a replacement, per the help)
    // returns before the save, so the file stays as it was.
    if (ReplaceSuitKeywords(edits, keywords, replacements, context.prompter).refused)
        return Refused;
    // The save's status is the command's status.
    return saveSuitsForCommand(context, run);
}

} // namespace

Command replaceSuitsCommand()
{
    return {
        QStringLiteral("replace-suits"),
        QStringLiteral("replace keywords in suit names, items and hints"),
        Command::Shown::Root,
        QStringLiteral("--keywords FILE --replacements FILE [--file PATH]"),
        {valued(QStringLiteral("keywords"), QStringLiteral("FILE")), valued(QStringLiteral("replacements"), QStringLiteral("FILE")),
         suitsFileOption()},
        0,
        QStringLiteral("The suit keyword replace of the suits tab, then a save. FILE of --keywords lists\n"
                       "one keyword per line, FILE of --replacements the replacement of each, line for\n"
                       "line; blank lines are left out of both before they are paired, other lines are\n"
                       "used as written, spaces included. In every suit the name, the 17 item slots and\n"
                       "the hint are searched: the first keyword of the list that a text contains, letter\n"
                       "case ignored, has every occurrence in its exact letter case replaced. An item name\n"
                       "that would grow past 20 bytes stays as it was and is listed after \"替换完成！\".\n"
                       "A replacement holding \",\", \"|\" or a line break, which would split an item slot\n"
                       "in the file, is refused and nothing is replaced.\n"
                       "The suits are then saved as resave-suits does (--file as there; without it the\n"
                       "server's suits file is first copied to Mir200/Envir/SuitBack).\n"),
        {{Success, QStringLiteral("replaced and saved")},
         {Refused, QStringLiteral("refused with the suits file untouched: bad arguments, an unreadable FILE, "
                                  "\"替换的数据为空！\", \"替换的数据数量不相等！\" or a separator in a replacement, no "
                                  "suits file, a suits file not loaded whole, a failed backup or write")}},
        userFileEncodingHelp(QStringLiteral("both FILEs")),
        runReplaceSuits,
    };
}

} // namespace selvin::cli
