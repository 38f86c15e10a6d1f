/*
 * Implements move-trigger: gives an item a new trigger number (its AniCount) and rewrites that
 * item's section of the trigger script to match. moveArguments checks --item, --to and --pane.
 * runMoveTrigger opens only the item's row of the item table, builds a TriggerItem from it and
 * opens a TriggerEditor on the server's trigger script for that item. The pane text goes through
 * editor.modify; it comes from --pane, or by default from the current section with its header
 * moved to the new number. Only a Prepared result reaches saveWithItemRow, which writes the row
 * and the file together, so every earlier return writes nothing.
 */
#include "tablesupport.h"

#include "common/serverlayout.h"
#include "editors/triggereditor.h"
#include "editors/triggerscript.h"
#include "platform/serverpath.h"
#include "platform/textfile.h"

namespace selvin::cli {
namespace {

// The checked options of one run; moveArguments returns one only when all of them passed.
struct MoveArguments {
    QString classId;
    // Holds -1 until a valid --to is stored; a returned value is always within 0 to
    // kHighestAniCount.
    int aniCount = -1;
    // Empty means no --pane was given, and the default pane is built instead.
    QString paneFile;
};

std::optional<MoveArguments> moveArguments(const CommandLine &line)
{
    MoveArguments parsed;
    parsed.classId = line.text(QStringLiteral("item"));
    parsed.paneFile = line.text(QStringLiteral("pane"));
    // nullopt when --to is missing or wholeNumber does not accept it; a number outside the bounds
    // is refused just below.
    const std::optional<int> aniCount = line.last(QStringLiteral("to"), wholeNumber);
    // The editor's number box stops at the same bounds.
    if (!line.ok() || parsed.classId.isEmpty() || !aniCount || *aniCount < 0 || *aniCount > kHighestAniCount)
        return std::nullopt;
    parsed.aniCount = *aniCount;
    return parsed;
}

int runMoveTrigger(Context &context, const CommandLine &line)
{
    const std::optional<MoveArguments> parsed = moveArguments(line);
    if (!parsed)
        return line.refuse(context);
    ServerTable table;
    // The item's row alone: the rest of the table plays no part.
    if (!table.open(context, GameTable::Item, std::pair(QStringLiteral("ClassID"), parsed->classId)))
        return Refused;
    RowSet &items = table.view();
    // columnIndex yields a negative index for a missing column, and the check below refuses if any
    // of the five is missing.
    const int classId = items.columnIndex(QStringLiteral("ClassID"));
    const int name = items.columnIndex(QStringLiteral("Name"));
    const int stdMode = items.columnIndex(QStringLiteral("StdMode"));
    const int aniCount = items.columnIndex(QStringLiteral("AniCount"));
    const int reserved = items.columnIndex(QStringLiteral("Reserved"));
    if (classId < 0 || name < 0 || stdMode < 0 || aniCount < 0 || reserved < 0) {
        context.err << QStringLiteral("the item table lacks ClassID, Name, StdMode, AniCount or Reserved") << Qt::endl;
        return Refused;
    }
    // Looks for the row whose ClassID text equals the given one exactly. Reaching recordCount
    // means no such item, for example when the ClassID is unknown and the view is empty.
    int row = 0;
    while (row < items.recordCount() && items.text(row, classId) != parsed->classId)
        ++row;
    if (row == items.recordCount()) {
        context.err << QStringLiteral("no item with ClassID ") << parsed->classId << Qt::endl;
        return Refused;
    }

    TriggerEditor editor;
    // The trigger script's path comes from the server layout below the root.
    editor.setTriggerFile(ServerLayout(context.serverRoot()).triggerScript(), context.serverRoot());
    QString error;
    // Non-numeric cells read as 0 through toInt. Reserved stays as read. Per the help the section
    // number is AniCount + Reserved x 256, so with Reserved 1, moving to AniCount 5 targets
    // section 261.
    const TriggerItem item{items.text(row, name), items.text(row, stdMode).toInt(), items.text(row, aniCount).toInt(),
                           items.text(row, reserved).toInt()};
    // An item the editor cannot open on is reported as nothing to do, with status
    // FinishedWithFailures rather than Refused.
    if (!editor.open(item, &error)) {
        context.err << QStringLiteral("nothing to do: the editor does not open on this item (StdMode %1, AniCount %2)")
                           .arg(item.stdMode)
                           .arg(item.aniCount)
                    << Qt::endl;
        return FinishedWithFailures;
    }
    QString pane;
    if (parsed->paneFile.isEmpty()) {
        // The default pane is the section as read, with its header rewritten by spinChanged for
        // the new number.
        pane = editor.spinChanged(editor.sectionText(), parsed->aniCount);
    } else if (const std::optional<QString> text = readUserFile(context, parsed->paneFile)) {
        pane = *text;
    } else {
        return Refused;
    }

    // Each label the editor reports while preparing goes to standard error on its own line.
    const TriggerModifyResult prepared = editor.modify(pane, parsed->aniCount, context.prompter,
                                                       [&](const QString &label) { context.err << label << Qt::endl; });
    // Every status of the preparation is handled, and only Prepared goes on to the save.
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
    // ItemRefused prints only the save's message; any other failure prints the message followed by
    // its error text.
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
    // Prints the AniCount the save reports, not the value parsed from --to.
    context.out << QStringLiteral("AniCount of item %1: %2").arg(parsed->classId).arg(saved.aniCount) << Qt::endl;
    return Success;
}

} // namespace

Command moveTriggerCommand()
{
    return {
        QStringLiteral("move-trigger"),
        QStringLiteral("give an item another trigger number and rewrite its section"),
        Command::Shown::Root,
        QStringLiteral("--item CLASSID --to ANICOUNT [--pane FILE]"),
        {valued(QStringLiteral("item"), QStringLiteral("CLASSID")), valued(QStringLiteral("to"), QStringLiteral("ANICOUNT")),
         valued(QStringLiteral("pane"), QStringLiteral("FILE"))},
        0,
        QStringLiteral("Does what the trigger number editor's 修改 and 保存 do for the item row with that\n"
                       "ClassID: the section of its number (AniCount + Reserved x 256) is replaced by the\n"
                       "pane, followed by one empty line, and the item's AniCount becomes ANICOUNT (0 to\n"
                       "%1). The pane is the text of FILE, or by default the section as read with its\n"
                       "header rewritten to the new number, which moves the section. Lines of the old\n"
                       "section that the pane never showed are printed before they are dropped. The file\n"
                       "keeps its encoding and gets CR LF line ends.\n\n"
                       "The file and the AniCount change as one run: the item row is written first and\n"
                       "the file replaced after it; a run cut short is finished, or undone when the row\n"
                       "was not written, at the next start.\n\n")
            .arg(kHighestAniCount),
        {{Success, QStringLiteral("saved")},
         {FinishedWithFailures, QStringLiteral("nothing to do (the pane is the section as read, or the editor does not "
                                               "open on the item: StdMode 2 needs AniCount 1-%1, StdMode 31 4-%1)")
                                    .arg(kHighestAniCount)},
         {Refused, QStringLiteral("refused with nothing written (the number is taken, the file is missing or does not "
                                  "decode without loss, the pane does not begin with a header, the item row refused "
                                  "the new AniCount, another program writes the server, bad arguments)")}},
        userFileEncodingHelp(QStringLiteral("FILE")),
        runMoveTrigger,
    };
}

} // namespace selvin::cli
