#pragma once

#include "commands.h"

#include "db/records.h"
#include "db/rowset.h"
#include "platform/setup.h"
#include "suits/suitsfile.h"

namespace selvin::cli {

// The suits of a command run: the state the suits tab keeps, for one load and save.
struct SuitsRun {
    TSetup setup;
    TSuite suite;
    RowSet table{QStringLiteral("SuitTable")};
    SuitsFile file{setup, suite, table};
};

// Loads the suits below the run's server root (or of --file, taken as the custom-file text)
// and refuses what must not be saved over: a missing file, a load that stopped early or a
// file that does not decode without loss. False after saying why.
bool loadSuitsForCommand(Context &context, const QString &customText, SuitsRun &run);

// Saves as 保存数据 does; Success, or Refused after printing why.
int saveSuitsForCommand(Context &context, SuitsRun &run);

// Reads "--file PATH" from args; false for anything else.
bool parseSuitsFileOption(const QStringList &args, QString *customText);

} // namespace selvin::cli
