/*
 * Runs two commands on the trigger script below the server root. trigger-section checks that the
 * script path stays inside the root, loads it as a TextFile and prints the section
 * ReadTriggerSection returns. move-trigger opens only the item's row and builds a TriggerItem from
 * it for a TriggerEditor. It prepares the pane, has the editor modify it, and saves the file
 * together with the row's AniCount through saveWithItemRow. Each stage maps its own failure to
 * usage, Refused, or FinishedWithFailures when there is nothing to read or do.
 */
#include "commands.h"
#include "tablesupport.h"

#include "common/serverlayout.h"
#include "editors/triggereditor.h"
#include "editors/triggerscript.h"
#include "platform/serverpath.h"
#include "platform/textfile.h"

namespace selvin::cli {
namespace {

const QString kSectionUsage = QStringLiteral("selvin-cli [--root DIR] trigger-section NUMBER");
const QString kMoveUsage =
    QStringLiteral("selvin-cli [--root DIR] move-trigger --item CLASSID --to ANICOUNT [--pane FILE]");

int runTriggerSection(Context &context, const QStringList &args)
{
    // args.value(0) is empty when no argument is given, so isNumber stays false; the size check
    // also refuses extra arguments, such as "5 6".
    bool isNumber = false;
    const int number = args.value(0).toInt(&isNumber);
    if (args.size() != 1 || !isNumber)
        return refuse(context, kSectionUsage);
    const std::optional<QString> root = existingRoot(context);
    if (!root)
        return Refused;
    const QString path = ServerLayout(*root).triggerScript();
    // A script path that leads out of the root is reported in the form of a file error and ends
    // with FinishedWithFailures, not Refused.
    if (!RootGuard(*root).contains(path)) {
        context.err << TextFileError{path, outsideRootReason()}.describe() << Qt::endl;
        return FinishedWithFailures;
    }
    TextFileError error;
    const std::optional<TextFile> file = TextFile::load(path, &error);
    if (!file) {
        context.err << error.describe() << Qt::endl;
        return FinishedWithFailures;
    }
    // An empty result is reported as the header for that number not being found.
    const QStringList section = ReadTriggerSection(file->lines, number);
    if (section.isEmpty()) {
        context.err << QStringLiteral("no section ") << TriggerHeader(number) << Qt::endl;
        return FinishedWithFailures;
    }
    for (const QString &line : section)
        context.out << line << Qt::endl;
    return Success;
}

// aniCount -1 marks --to as absent, and an empty paneFile means the pane is derived from the
// section as read.
struct MoveArguments {
    QString classId;
    int aniCount = -1;
    QString paneFile;
};

std::optional<MoveArguments> parseMove(const QStringList &args)
{
    MoveArguments parsed;
    // Options come only in option/value pairs, so an odd count cannot be parsed.
    if (args.size() % 2 != 0)
        return std::nullopt;
    for (int i = 0; i < args.size(); i += 2) {
        const QString &option = args.at(i);
        const QString &value = args.at(i + 1);
        bool ok = true;
        // A repeated option keeps its last value; a --to value that is not an integer sets ok to
        // false.
        if (option == u"--item")
            parsed.classId = value;
        else if (option == u"--to")
            parsed.aniCount = value.toInt(&ok);
        else if (option == u"--pane")
            parsed.paneFile = value;
        else
            ok = false;
        if (!ok)
            return std::nullopt;
    }
    // The editor's spin box holds 0 to 255.
    if (parsed.classId.isEmpty() || parsed.aniCount < 0 || parsed.aniCount > 255)
        return std::nullopt;
    return parsed;
}

int runMoveTrigger(Context &context, const QStringList &args)
{
    const std::optional<MoveArguments> parsed = parseMove(args);
    if (!parsed)
        return refuse(context, kMoveUsage);
    ServerTable table;
    // The item's row alone: the rest of the table plays no part.
    if (!table.open(context, GameTable::Item, std::pair(QStringLiteral("ClassID"), parsed->classId)))
        return Refused;
    RowSet &items = table.view();
    const int classId = items.columnIndex(QStringLiteral("ClassID"));
    const int name = items.columnIndex(QStringLiteral("Name"));
    const int stdMode = items.columnIndex(QStringLiteral("StdMode"));
    const int aniCount = items.columnIndex(QStringLiteral("AniCount"));
    const int reserved = items.columnIndex(QStringLiteral("Reserved"));
    // All five columns are needed to find the row and build the TriggerItem; a negative index
    // means the column is missing.
    if (classId < 0 || name < 0 || stdMode < 0 || aniCount < 0 || reserved < 0) {
        context.err << QStringLiteral("the item table lacks ClassID, Name, StdMode, AniCount or Reserved") << Qt::endl;
        return Refused;
    }
    // Although the view was opened keyed by ClassID, the row is still searched for by exact text,
    // and a miss is refused.
    int row = 0;
    while (row < items.recordCount() && items.text(row, classId) != parsed->classId)
        ++row;
    if (row == items.recordCount()) {
        context.err << QStringLiteral("no item with ClassID ") << parsed->classId << Qt::endl;
        return Refused;
    }

    TriggerEditor editor;
    editor.setTriggerFile(ServerLayout(context.serverRoot()).triggerScript(), context.serverRoot());
    QString error;
    // The cells are converted with toInt, so a non-numeric cell becomes 0. The help gives the
    // section number as AniCount + Reserved x 256, so AniCount 5 and Reserved 1 give 261.
    const TriggerItem item{items.text(row, name), items.text(row, stdMode).toInt(), items.text(row, aniCount).toInt(),
                           items.text(row, reserved).toInt()};
    // Per the help, StdMode 2 needs AniCount 1-255 and StdMode 31 needs 4-255, so AniCount 0 on
    // StdMode 2 ends with nothing to do.
    if (!editor.open(item, &error)) {
        context.err << QStringLiteral("nothing to do: the editor does not open on this item (StdMode %1, AniCount %2)")
                           .arg(item.stdMode)
                           .arg(item.aniCount)
                    << Qt::endl;
        return FinishedWithFailures;
    }
    QString pane;
    // Without --pane, the section as read gets its header rewritten for the new number, as the
    // editor's spin box would do; with --pane, the file's text is used unchanged, and an
    // unreadable file refuses.
    if (parsed->paneFile.isEmpty()) {
        pane = editor.spinChanged(editor.sectionText(), parsed->aniCount);
    } else if (const std::optional<QString> text = readUserFile(context, parsed->paneFile)) {
        pane = *text;
    } else {
        return Refused;
    }

    // modify only prepares the change, and nothing is written yet; the callback prints each label
    // handed to it on standard error.
    const TriggerModifyResult prepared = editor.modify(pane, parsed->aniCount, context.prompter,
                                                       [&](const QString &label) { context.err << label << Qt::endl; });
    // Only Prepared goes on to the save; Unchanged means nothing to do, and the other statuses
    // refuse with a fixed text, their label or their error.
    switch (prepared.status) {
    case TriggerModifyStatus::Prepared:
        break;
    case TriggerModifyStatus::Unchanged:
        context.err << QStringLiteral("nothing to do: the pane is the section as read") << Qt::endl;
        return FinishedWithFailures;
    case TriggerModifyStatus::Stopped:
        context.err << QStringLiteral("the pane's first line is no header [@StdModeFunc<number>]") << Qt::endl;
        return Refused;
    case TriggerModifyStatus::Conflict:
    case TriggerModifyStatus::Declined:
        context.err << prepared.label << Qt::endl;
        return Refused;
    case TriggerModifyStatus::Failed:
        context.err << prepared.error << Qt::endl;
        return Refused;
    }

    // The file and the item's AniCount as one run: a kill or a refusal never leaves one without the other.
    const TriggerSaveResult saved = saveWithItemRow(editor, items, row);
    // ItemRefused prints only the message, while every other failure appends the save's error text
    // to it.
    switch (saved.status) {
    case TriggerSaveStatus::Saved:
        break;
    case TriggerSaveStatus::ItemRefused:
        context.err << saved.message << Qt::endl;
        return Refused;
    default:
        context.err << saved.message << saved.error << Qt::endl;
        return Refused;
    }
    context.out << QStringLiteral("saved: ") << editor.triggerFile() << Qt::endl;
    // This prints the AniCount reported by the save, next to the ClassID as given.
    context.out << QStringLiteral("AniCount of item %1: %2").arg(parsed->classId).arg(saved.aniCount) << Qt::endl;
    return Success;
}

} // namespace

// Both help texts state the exit statuses the runners return, and move-trigger's help ends with
// the encoding help for FILE.
QList<Command> triggerCommands()
{
    return {
        {QStringLiteral("trigger-section"), QStringLiteral("print a section of the trigger script as the editor reads it"),
         kSectionUsage + QStringLiteral(
             "\n\n"
             "Prints the section [@StdModeFuncNUMBER] of Mir200\\Envir\\Market_Def\\QFunction-0.txt\n"
             "as the trigger number editor shows it: the header and the trimmed lines after it,\n"
             "without empty lines and lines beginning with \"{\", up to a line beginning with \"}\"\n"
             "or \"[@\". Exit status: 0 printed, 1 the file or the header is missing, 2 bad\n"
             "arguments.\n"),
         runTriggerSection},
        {QStringLiteral("move-trigger"), QStringLiteral("give an item another trigger number and rewrite its section"),
         kMoveUsage + QStringLiteral(
             "\n\n"
             "Does what the trigger number editor's 修改 and 保存 do for the item row with that\n"
             "ClassID: the section of its number (AniCount + Reserved x 256) is replaced by the\n"
             "pane, followed by one empty line, and the item's AniCount becomes ANICOUNT (0 to\n"
             "255). The pane is the text of FILE, or by default the section as read with its\n"
             "header rewritten to the new number, which moves the section. Lines of the old\n"
             "section that the pane never showed are printed before they are dropped. The file\n"
             "keeps its encoding and gets CR LF line ends.\n\n"
             "The file and the AniCount change as one run: the item row is written first and\n"
             "the file replaced after it; a run cut short is finished, or undone when the row\n"
             "was not written, at the next start.\n\n"
             "Exit status: 0 saved; 1 nothing to do (the pane is the section as read, or the\n"
             "editor does not open on the item: StdMode 2 needs AniCount 1-255, StdMode 31\n"
             "4-255); 2 refused, nothing written (the number is taken, the file is missing or\n"
             "does not decode without loss, the pane does not begin with a header, the item\n"
             "row refused the new AniCount, another program writes the server, bad\n"
             "arguments).\n\n")
             + userFileEncodingHelp(QStringLiteral("FILE")),
         runMoveTrigger},
    };
}

} // namespace selvin::cli
