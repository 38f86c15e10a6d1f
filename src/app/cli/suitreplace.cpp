/*
 * Implements replace-suits with its own argument loop. Each argument must be --keywords,
 * --replacements or --file followed by a value, and anything else refuses with the usage line. It
 * then reads both user files, loads the suits, runs ReplaceSuitKeywords on SuitEdits over the
 * loaded table and suite, and saves. The Command here carries the name, the summary and
 * runReplaceSuits, which takes the raw argument list. It also carries a help text built from
 * kUsage, the description, the encoding help and the exit statuses.
 */
#include "suitscli.h"

#include "platform/textfile.h"
#include "suits/suitediting.h"
#include "suits/suitkeywords.h"

namespace selvin::cli {
namespace {

// Serves as the usage shown on every refusal and as the first line of the help text.
const QString kUsage =
    QStringLiteral("selvin-cli [--root DIR] replace-suits --keywords FILE --replacements FILE [--file PATH]");

int runReplaceSuits(Context &context, const QStringList &args)
{
    QString keywordsFile;
    QString replacementsFile;
    QStringList fileOption;
    // Options are taken in pairs: "--keywords k.txt --file D:\srv" sets keywordsFile to "k.txt"
    // and fileOption to {"--file", "D:\srv"}.
    for (int i = 0; i < args.size(); ++i) {
        const QString &option = args.at(i);
        // A word in last place has no value after it, so an option missing its value, or a stray
        // word at the end, refuses the run.
        if (i + 1 >= args.size())
            return refuse(context, kUsage);
        // A repeated option keeps its later value.
        if (option == u"--keywords")
            keywordsFile = args.at(++i);
        else if (option == u"--replacements")
            replacementsFile = args.at(++i);
        else if (option == u"--file")
            fileOption = QStringList{option, args.at(++i)};
        else
            return refuse(context, kUsage);
    }
    QString custom;
    // Both files are required, and a --file value that parseSuitsFileOption rejects refuses the
    // run with the usage line.
    if (keywordsFile.isEmpty() || replacementsFile.isEmpty() || !parseSuitsFileOption(fileOption, &custom))
        return refuse(context, kUsage);

    const std::optional<QString> keywordText = readUserFile(context, keywordsFile);
    // The second file is read only after the first was read, so checking replacementText alone
    // covers a failure of either read.
    const std::optional<QString> replacementText = keywordText ? readUserFile(context, replacementsFile) : std::nullopt;
    if (!replacementText)
        return Refused;
    SuitsRun run;
    // The suits are loaded only after both files were read, so an unreadable file leaves the suits
    // file untouched.
    if (!loadSuitsForCommand(context, custom, run, true))
        return Refused;
    SuitEdits edits(run.table, run.suite);
    QStringList keywords = TextFile::splitLines(*keywordText);
    QStringList replacements = TextFile::splitLines(*replacementText);
    // A refused replace returns before the save, so the suits file stays as it was.
    if (ReplaceSuitKeywords(edits, keywords, replacements, context.prompter).refused)
        return Refused;
    // The save's status is the command's status.
    return saveSuitsForCommand(context, run);
}

} // namespace

Command replaceSuitsCommand()
{
    return {QStringLiteral("replace-suits"), QStringLiteral("replace keywords in suit names, items and hints"),
            kUsage + QStringLiteral(
                "\n\n"
                "The suit keyword replace of the suits tab, then a save. FILE of --keywords lists\n"
                "one keyword per line, FILE of --replacements the replacement of each, line for\n"
                "line; blank lines are left out of both before they are paired, other lines are\n"
                "used as written, spaces included. In every suit the name, the 17 item slots and\n"
                "the hint are searched: the first keyword of the list that a text contains, letter\n"
                "case ignored, has every occurrence in its exact letter case replaced. An item name\n"
                "that would grow past 20 bytes stays as it was and is listed after \"替换完成！\".\n"
                "A replacement holding \",\", \"|\" or a line break, which would split an item slot\n"
                "in the file, is refused and nothing is replaced.\n"
                "The suits are then saved as resave-suits does (--file as there; without it the\n"
                "server's suits file is first copied to Mir200/Envir/SuitBack).\n\n")
                + userFileEncodingHelp(QStringLiteral("both FILEs"))
                + QStringLiteral(
                "\nExit status: 0 replaced and saved; 2 refused with the suits file untouched: bad\n"
                "arguments, an unreadable FILE, \"替换的数据为空！\", \"替换的数据数量不相等！\" or a\n"
                "separator in a replacement,\n"
                "no suits file, a suits file not loaded whole, a failed backup or write.\n"),
            runReplaceSuits};
}

} // namespace selvin::cli
