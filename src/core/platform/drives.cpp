#include "platform/drives.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace selvin {
namespace {

#ifndef Q_OS_WIN
// Kernel and memory file systems, and network ones: Windows would not call them fixed drives.
bool isExcludedType(const QByteArray &type)
{
    static const char *const kTypes[] = {
        "proc", "sysfs", "tmpfs", "devtmpfs", "devpts", "ramfs", "rootfs", "squashfs",
        "securityfs", "pstore", "debugfs", "tracefs", "configfs", "fusectl", "mqueue",
        "hugetlbfs", "bpf", "autofs", "binfmt_misc", "efivarfs", "nsfs", "selinuxfs",
        "rpc_pipefs", "nfsd", "iso9660", "udf",
        "nfs", "nfs4", "cifs", "smbfs", "smb3", "9p", "afs", "ceph", "glusterfs", "davfs",
        "sshfs",
    };
    if (type.startsWith("cgroup"))
        return true;
    // User-space mounts (sshfs, gvfs, portals, app images) are not drives; "fuseblk" is a
    // real disk (NTFS partitions, where Windows server trees often live) and stays.
    if (type.startsWith("fuse.") || type == "fuse")
        return true;
    for (const char *t : kTypes) {
        if (type == t)
            return true;
    }
    return false;
}

bool isBelow(const QString &path, const QString &top)
{
    return path == top || path.startsWith(top + u'/');
}
#endif

} // namespace

int preselectedDrive(int count)
{
    if (count <= 0)
        return -1;
    if (count == 1)
        return 0;
    if (count <= 24)
        return 1;
    return 0;
}

DriveList ListFixedDrives()
{
    DriveList drives;
#ifdef Q_OS_WIN
    const DWORD mask = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if (!(mask & (1u << i)))
            continue;
        const QChar letter(char16_t(u'A' + i));
        const std::wstring root = QString(letter + QStringLiteral(":\\")).toStdWString();
        if (GetDriveTypeW(root.c_str()) == DRIVE_FIXED)
            drives.entries.append(QString(letter));
    }
#else
    const QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    for (const QStorageInfo &volume : volumes) {
        if (!volume.isValid() || !volume.isReady() || volume.isReadOnly())
            continue;
        if (isExcludedType(volume.fileSystemType()))
            continue;
        const QString root = volume.rootPath();
        // Kernel trees and boot partitions hold no server installations.
        if (isBelow(root, QStringLiteral("/proc")) || isBelow(root, QStringLiteral("/sys"))
            || isBelow(root, QStringLiteral("/dev")) || isBelow(root, QStringLiteral("/boot")))
            continue;
        // Containers bind single files (/etc/hosts); only folders can be searched.
        if (!QFileInfo(root).isDir())
            continue;
        if (!drives.entries.contains(root))
            drives.entries.append(root);
    }
#endif
    drives.selected = preselectedDrive(int(drives.entries.size()));
    return drives;
}

QString driveSearchFolder(const QString &entry)
{
#ifdef Q_OS_WIN
    if (entry.size() == 1)
        return entry + QStringLiteral(":\\");
#endif
    if (entry.isEmpty() || entry.endsWith(QDir::separator()) || entry.endsWith(u'/'))
        return entry;
    return entry + QDir::separator();
}

QString driveRootOf(const QString &path)
{
    // A version folder that is gone still lives on its drive: ask the nearest folder that exists.
    QString existing = QDir::cleanPath(QDir::fromNativeSeparators(path));
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const qsizetype cut = existing.lastIndexOf(u'/');
        if (cut < 0)
            return {};
        existing = cut == 0 ? QStringLiteral("/") : existing.left(cut);
    }
    const QStorageInfo info(existing);
    if (!info.isValid())
        return {};
    return QDir::toNativeSeparators(info.rootPath());
}

} // namespace selvin
