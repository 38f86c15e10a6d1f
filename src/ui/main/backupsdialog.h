#pragma once

#include "common/backuplist.h"

#include <QDialog>

#include <functional>

class QPushButton;
class QTableWidget;

namespace selvin::ui {

struct AppContext;

// "备份": the backups kept below the server root, and the restore of a database backup.
class BackupsDialog : public QDialog {
    Q_OBJECT
public:
    // How the window takes part in a restore: settle lets it refuse (an edit that cannot be
    // posted), reopen brings the views back on the restored database.
    struct WindowSteps {
        std::function<bool()> settle;
        std::function<void()> reopen;
    };
    BackupsDialog(AppContext &context, WindowSteps steps, QWidget *parent = nullptr);

    enum Column { Time, Reason, Kind, Size, ItemRows, MonsterRows, SkillRows, Location, ColumnCount };

    QTableWidget *table() const { return mTable; }
    // Reads the list afresh from the server root.
    void refresh();
    // The chosen row's backup; nullptr when none is chosen.
    const BackupEntry *chosen() const;

private:
    void updateButtons();
    void restoreChosen();
    void openChosenFolder();

    AppContext &mContext;
    WindowSteps mSteps;
    QList<BackupEntry> mBackups;
    QTableWidget *mTable = nullptr;
    QPushButton *mRestore = nullptr;
    QPushButton *mOpenFolder = nullptr;
};

// A size for people: bytes below a kilobyte, else KB, MB or GB with one decimal.
QString readableSize(qint64 bytes);

} // namespace selvin::ui
