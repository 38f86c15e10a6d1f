#pragma once

#include <QString>
#include <QStringList>

namespace selvin {

// The places to search for server installations. On Windows the letters of the fixed
// drives ("C", "D", ...); elsewhere the mount points of local, writable, real file systems,
// in mount order (so "/" usually comes first, as the system drive does on Windows).
struct DriveList {
    QStringList entries;
    int selected = -1;
};

DriveList ListFixedDrives();

// Which entry of a drive list of count entries starts selected: the second for 2 to 24
// (usually the first drive after the system drive), the only one for 1, the first for
// more than 24, none (-1) for an empty list.
int preselectedDrive(int count);

// The folder to search for a drive list entry: "C" gives "C:\", a mount point gets a
// trailing separator.
QString driveSearchFolder(const QString &entry);

// The root of the file system that holds path (where Windows would take "D:").
QString driveRootOf(const QString &path);

} // namespace selvin
