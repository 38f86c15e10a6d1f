#pragma once

#include <QList>
#include <QString>

namespace selvin {

class Prompter;
class Shell;

// A fixed button of the quick-open tab: a server folder or text file below the selected
// version folder (MirPath), or below the root of the file system that holds it.
struct QuickOpenTarget {
    enum class Kind { Folder, File };
    enum class Base { VersionFolder, DriveOfVersion };

    QString objectName;
    QString caption;
    QString relativePath; // Windows-style, shown as the button's hint
    Kind kind = Kind::Folder;
    Base base = Base::VersionFolder;
};

enum class QuickOpenGroup { Engine, Folders, Files };

// The buttons of a group in their order on the tab.
const QList<QuickOpenTarget> &quickOpenTargets(QuickOpenGroup group);

// The native path a button opens for this version folder; empty when it cannot be built.
QString quickOpenPath(const QuickOpenTarget &target, const QString &mirPath);

// The button's click: opens the folder or, for a file, the text editor; a missing target is
// reported with its path. Returns what the desktop refused, for the status bar.
QString openQuickTarget(const QuickOpenTarget &target, const QString &mirPath, Prompter &prompter, Shell &shell);

} // namespace selvin
