/*
 * Implements resave-suits: loads the suits file of the server root, or of the path --file names,
 * and saves it back through saveSuitsForCommand. The save's status becomes the command's. The
 * option check comes first, so bad arguments refuse before anything is read, and a failed load
 * refuses before any backup or write.
 */
#include "suitsupport.h"

namespace selvin::cli {
namespace {

int runResaveSuits(Context &context, const CommandLine &line)
{
    line.once(QStringLiteral("file"));
    QString custom;
    // Refused when --file cannot be read as an option value or the command line did not parse
    // cleanly.
    if (!readSuitsFileOption(line, &custom) || !line.ok())
        return line.refuse(context);
    SuitsRun run;
    // Loaded with true as the last argument, as replace-suits does before its own save.
    if (!loadSuitsForCommand(context, custom, run, true))
        return Refused;
    return saveSuitsForCommand(context, run);
}

} // namespace

Command resaveSuitsCommand()
{
    return {
        QStringLiteral("resave-suits"),
        QStringLiteral("load the suits file and save it as the suits tab does"),
        Command::Shown::Root,
        QStringLiteral("[--file PATH]"),
        {suitsFileOption()},
        0,
        QStringLiteral("Loads the suits file below the server root, or the one --file names (a server\n"
                       "root or a suits file, as the custom-file field of the suits tab), and saves it\n"
                       "as the save button does: without --file the server's suits file is first copied\n"
                       "to Mir200/Envir/SuitBack.\n"),
        {{Success, QStringLiteral("saved")},
         {Refused, QStringLiteral("refused, the file then untouched (no suits file, a value that does not fit, a file "
                                  "that does not decode without loss, a failed backup or write, suit sections that "
                                  "[SuiteItems] Count leaves out)")}},
        QString(),
        runResaveSuits,
    };
}

} // namespace selvin::cli
