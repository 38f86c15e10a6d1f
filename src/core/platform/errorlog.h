#pragma once

#include <QString>

namespace selvin {

// Errors that no command handled: appended with a time stamp to a log file in the user's
// data folder, so a failure the status bar showed can still be read later.
class ErrorLog {
public:
    static QString defaultFile();
    explicit ErrorLog(QString file = defaultFile()) : mFile(std::move(file)) {}
    const QString &file() const { return mFile; }
    void append(const QString &message) const;

private:
    QString mFile;
};

// Where files go that the editor writes "next to the program" (reports, exports without a
// folder): the program's folder when it is writable, else the user's documents folder.
QString programOutputFolder();

} // namespace selvin
