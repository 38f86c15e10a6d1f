#pragma once

#include <QString>
#include <QStringList>

namespace selvin {

class Prompter;
class SettingsStore;
class Shell;
struct TSetup;

// The extension of a path as the user buttons see it: the last part from its last "." on,
// or nothing.
QString userTargetExtension(const QString &path);

// The caption of a dropped path: its last part with every occurrence of the extension removed
// (letter case must match).
QString userTargetName(const QString &path);

// A drop on user button number (1 to 16): only the first dropped path counts. The button's
// path and name go into setup and the store at once. Returns the name; nothing happens for an
// empty drop.
QString dropOnUserButton(SettingsStore &store, TSetup &setup, int number, const QStringList &droppedPaths);

// A click on a user button: a folder opens in the file manager; a file with an extension opens
// with the system (".exe", ".chm") or in the text editor, a missing one is reported; a path
// with no extension that is no folder does nothing. Returns what the desktop refused.
QString openUserTarget(const QString &path, Prompter &prompter, Shell &shell);

} // namespace selvin
