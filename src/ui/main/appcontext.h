#pragma once

#include "db/gamedatabase.h"
#include "suits/suitrecords.h"
#include "platform/errorlog.h"
#include "platform/settingsstore.h"
#include "platform/setup.h"

#include <functional>

namespace selvin {
class Prompter;
class Shell;
class Clock;
}

namespace selvin::ui {

// What every tab and dialog shares for the whole run.
struct AppContext {
    SettingsStore &settings;
    TSetup &setup;
    TSuite &suite;
    GameDatabase &database;
    Prompter &prompter;
    Shell &shell;
    const Clock &clock;
    ErrorLog &errorLog;
    bool loading = false; // set while the start-up sequence runs
    // An error no command handled: status bar and log file.
    std::function<void(const QString &)> reportError;
};

} // namespace selvin::ui
