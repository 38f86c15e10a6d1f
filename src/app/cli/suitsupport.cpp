/*
 * Shared suits support for commands built on CommandLine: it defines and reads the --file PATH
 * option, loads a SuitsRun (locking the server root first when saving the server's own file) and
 * saves it with that lock, printing each failure's reason and returning false or Refused.
 */
#include "suitsupport.h"

#include "platform/clock.h"

namespace selvin::cli {

QCommandLineOption suitsFileOption()
{
    return valued(QStringLiteral("file"), QStringLiteral("PATH"));
}

// The text is read whether or not the option is set, so an absent --file gives an empty customText
// and true; the result is false only when --file was given with an empty value.
bool readSuitsFileOption(const CommandLine &line, QString *customText)
{
    *customText = line.text(QStringLiteral("file"));
    return !line.isSet(QStringLiteral("file")) || !customText->isEmpty();
}

bool loadSuitsForCommand(Context &context, const QString &customText, SuitsRun &run, bool toSave)
{
    const std::optional<QString> root = existingRoot(context);
    if (!root)
        return false;
    if (toSave && customText.isEmpty()) {
        QString why;
        run.lock = RootLock::acquire(*root, &why);
        if (!run.lock.isHeld()) {
            context.err << why << Qt::endl;
            return false;
        }
    }
    run.setup.Path = *root;
    run.file.setCustomText(customText);
    QString error;
    const bool loaded = run.file.reload(context.prompter, &error);
    const SuitsLoadReport &report = run.file.report();
    if (!report.found)
        return false; // the missing-file message has been printed
    if (!loaded || report.incomplete()) {
        context.err << QStringLiteral("套装表不完整，不保存：") << report.incompleteReason() << Qt::endl;
        return false;
    }
    if (!report.droppedSummary.isEmpty())
        context.err << report.droppedSummary << Qt::endl;
    return true;
}

int saveSuitsForCommand(Context &context, SuitsRun &run)
{
    QString error;
    const SystemClock clock;
    // A --file save, or any run without a held lock, passes nullptr here.
    if (run.file.saveSuitsFile(context.prompter, clock, &error, run.lock.isHeld() ? &run.lock : nullptr)
        != SuitsSaveResult::Saved) {
        context.err << error << Qt::endl;
        return Refused;
    }
    return Success;
}

} // namespace selvin::cli
