#pragma once

#include "suits/suitrecords.h"
#include "db/rowset.h"
#include "main/appcontext.h"
#include "platform/clock.h"
#include "platform/errorlog.h"
#include "platform/settingsstore.h"
#include "platform/setup.h"
#include "suits/suitediting.h"
#include "suits/suitskills.h"
#include "support/recordingshell.h"
#include "support/scriptedprompter.h"

#include <QTemporaryDir>

namespace selvin::test {

// What the suits widgets are built on: the shared context (settings and log in a temporary
// folder, scripted answers, a recording shell, a fixed clock), the suits table with its
// edits and the skill catalogue. The table is left closed for the test to open.
struct SuitContext {
    QTemporaryDir dir;
    SettingsStore store{dir.filePath(QStringLiteral("settings.ini"))};
    TSetup setup;
    TSuite suite;
    GameDatabase database;
    ScriptedPrompter prompter;
    RecordingShell shell;
    FixedClock clock{QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))};
    ErrorLog log{dir.filePath(QStringLiteral("errors.log"))};
    ui::AppContext context{store, setup, suite, database, prompter, shell, clock, log, false, {}};
    RowSet suits{QStringLiteral("SuitTable")};
    SuitEdits edits{suits, suite};
    SkillCatalog catalog;
};

} // namespace selvin::test
