#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace selvin {

// Where every server file lives, from the two base folders: the server root (ServerRoot,
// the Path setting) and the selected version folder (MirPath). Paths come back native and
// resolved without regard to letter case where the tree already exists.
class ServerLayout {
public:
    // Relative paths below the server root, Windows-style as the servers document them.
    static const QString Database;          // \Mud2\DB\DataTable_HeroDB.db
    static const QString BackupFolder;      // \Mud2\DB\Back
    static const QString MonItemsFolder;    // \Mir200\Envir\MonItems
    static const QString MonItemsBackFolder; // \Mir200\Envir\MonItemsBack (drop files moved aside)
    static const QString SuitsFile;         // \Mir200\Envir\SuiteItemsList.txt
    static const QString SuitBackFolder;    // \Mir200\Envir\SuitBack
    static const QString TriggerScript;     // \Mir200\Envir\Market_Def\QFunction-0.txt
    static const QString MapEventScript;    // \Mir200\Envir\Market_Def\QMapEvent-0.txt
    static const QString MonUseItemsFolder; // \Mir200\Envir\MonUseItems

    // Below the version folder.
    static const QString ConfigIni;             // Config.ini
    static const QStringList QuickOpenFolders;  // the folder buttons of the quick-open tab
    static const QStringList QuickOpenFiles;    // the file buttons of the quick-open tab
    static const QStringList EngineFolders;     // engine-specific folders of the quick-open tab, in button order

    ServerLayout(QString serverRoot, QString versionFolder = QString());

    const QString &serverRoot() const { return mRoot; }
    const QString &versionFolder() const { return mVersion; }

    QString belowRoot(const QString &backslashPath) const;
    QString belowVersion(const QString &backslashPath) const;

    QString database() const { return belowRoot(Database); }
    // The database when neither it nor a folder on the way is a link leading out of the root;
    // otherwise nullopt and, in problem, the path and why ("path：reason"). The server's own
    // database is never written elsewhere: a file chosen by hand does not come through here.
    std::optional<QString> databaseInside(QString *problem = nullptr) const;
    QString backupFolder() const { return belowRoot(BackupFolder); }
    QString monItemsFolder() const { return belowRoot(MonItemsFolder); }
    QString suitsFile() const { return belowRoot(SuitsFile); }
    QString suitBackFolder() const { return belowRoot(SuitBackFolder); }
    QString triggerScript() const { return belowRoot(TriggerScript); }
    QString mapEventScript() const { return belowRoot(MapEventScript); }
    QString monUseItemsFolder() const { return belowRoot(MonUseItemsFolder); }
    QString configIni() const { return belowVersion(ConfigIni); }

    // A file named after a monster (file name given whole, separators in it are refused).
    std::optional<QString> fileInFolder(const QString &backslashFolder, const QString &fileName) const;

private:
    QString mRoot;
    QString mVersion;
};

} // namespace selvin
