#pragma once

#include <QString>

namespace selvin {

class Prompter;
class Shell;

// How a file is handed to the desktop.
enum class FileOpening { TextEditor, System };

// Opens folder in the file manager when it is an existing folder; otherwise shows shownPath,
// CR LF and "目录不存在，打开失败！" captioned "打开错误". Returns what the desktop refused,
// for the status bar; empty when it opened or the message was shown.
QString openFolderOrSay(const QString &folder, const QString &shownPath, Prompter &prompter, Shell &shell);

// The same for a file, with "文件不存在，打开失败！".
QString openFileOrSay(const QString &file, const QString &shownPath, FileOpening how, Prompter &prompter,
                      Shell &shell);

} // namespace selvin
