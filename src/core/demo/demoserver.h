#pragma once

#include <QString>

namespace selvin {

struct DemoServerSummary {
    int items = 0;
    int monsters = 0;
    int skills = 0;
    int dropFiles = 0;
    int suits = 0;
};

// Writes an invented, complete server installation below root (which must not exist or be
// empty): the game database, drop files (mostly GBK, some UTF-8 and one UTF-16 with marks,
// shared include files), the suits file, the trigger script, humanoid monster files,
// Config.ini and the files and folders of the quick-open tab. Beside root, a second server
// version (root's folder name + "2": Config.ini and the quick-open files) unless that folder
// already holds something. Deterministic: the same root content every time. Returns false
// with a reason on the first failure.
bool makeDemoServer(const QString &root, DemoServerSummary *summary = nullptr, QString *error = nullptr);

} // namespace selvin
