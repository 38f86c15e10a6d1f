#pragma once

#include "commands.h"

#include "suits/suitrecords.h"
#include "db/rowset.h"
#include "platform/rootlock.h"
#include "platform/setup.h"
#include "suits/suitsfile.h"

namespace selvin::cli {

// The suits of a command run: the state the suits tab keeps, for one load and save.
struct SuitsRun {
    TSetup setup;
    TSuite suite;
    RowSet table{QStringLiteral("SuitTable")};
    SuitsFile file{setup, suite, table};
    RootLock lock; // a command that saves holds it from its load on
};

// Loads the suits below the run's server root (or of --file, taken as the custom-file text)
// and refuses what must not be saved over: a missing file, a load that stopped early or a
// file that does not decode without loss. False after saying why.
// toSave: the command saves what it loaded; the server's lock is taken before the load, so that
// another writer cannot change the file in between (it waits for that writer, or refuses).
bool loadSuitsForCommand(Context &context, const QString &customText, SuitsRun &run, bool toSave = false);

// Saves as 保存数据 does; Success, or Refused after printing why.
int saveSuitsForCommand(Context &context, SuitsRun &run);

// The option --file PATH of the suits commands.
QCommandLineOption suitsFileOption();
// The text of --file, empty when not given; false when given empty.
bool readSuitsFileOption(const CommandLine &line, QString *customText);

} // namespace selvin::cli
