#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace selvin {

class Prompter;
class Shell;

// MonUseItems\ + monster name + ".txt" below the server root, the name taken unchanged.
// nullopt when the name cannot be one file name there or a link leads outside the root
// (*error says which).
std::optional<QString> HumanoidConfigFile(const QString &serverRoot, const QString &monsterName,
                                          QString *error = nullptr);

// The template's bytes as a new file holds them: legacy code page, CR LF between lines.
QByteArray humanoidTemplateBytes();

bool isHumanoidRace(int race);

// The drop-down button of a monster's Race cell: for a humanoid monster, creates MonUseItems,
// offers to create the monster's file from the template and opens the file. Returns what
// went wrong, for the status bar and the log; empty when nothing did.
QString OpenHumanoidConfig(const QString &serverRoot, int race, const QString &monsterName, Prompter &prompter,
                           Shell &shell);

} // namespace selvin
