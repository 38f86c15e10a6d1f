#pragma once

#include <QTextBrowser>

namespace selvin::ui {

// The update log (WebBrowser1): the project's own change log, shown locally.
class ChangelogView : public QTextBrowser {
    Q_OBJECT
public:
    explicit ChangelogView(QWidget *parent = nullptr);
    // Reads the change log again; a missing file shows a short note. Never fails loudly.
    void reload();

    static QString changelogFile();
};

} // namespace selvin::ui
