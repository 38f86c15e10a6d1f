#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

namespace selvin::test {

// Text in the servers' legacy code page, as a file would hold it.
QByteArray gbk(const QString &text);
// The same with every "\n" written as CR LF, for whole files given as one literal.
QByteArray gbkCrlf(const QString &text);
// A file's bytes; "<missing>" when it cannot be read, so a missing file never passes for an empty one.
QByteArray readBytes(const QString &path);
// Writes bytes as they are, creating the folders on the way.
bool writeBytes(const QString &path, const QByteArray &bytes);
// Every entry below folder, hidden ones too, with its bytes; folders as "name/" with none.
// Shows that nothing else was left or changed.
// On Windows the writer lock's file stays in the run folder once a writer released it; it is
// left out, and the run folder with it when nothing else is in it.
QMap<QString, QByteArray> snapshot(const QString &folder);
// No run left behind: the run folder is gone (on Windows: holds nothing but the lock's file).
bool noRunLeft(const QString &runFolder);

} // namespace selvin::test
