#pragma once

#include "main/appcontext.h"

#include <QWidget>

#include <array>

class QGroupBox;

namespace selvin {
enum class QuickOpenGroup;
}

namespace selvin::ui {

class UserButton;
class VersionGroup;

// "快速打开": fixed buttons for the server's usual folders and files below the selected
// version folder, sixteen buttons for whatever the user dropped on them, and the version search.
class QuickOpenTab : public QWidget {
    Q_OBJECT
public:
    explicit QuickOpenTab(AppContext &context, QWidget *parent = nullptr);

    // Start-up: the user buttons from the settings, and the drive list.
    void loadFromSetup();
    void showVersionLabels();

private:
    QGroupBox *buildFixedGroup(const QString &title, QuickOpenGroup group, int columns);
    QGroupBox *buildUserGroup();
    void dropOn(UserButton *button, const QStringList &paths);
    void openUserButton(const UserButton *button);
    void report(const QString &error);

    AppContext &mContext;
    std::array<UserButton *, 16> mUserButtons{};
    VersionGroup *mVersions = nullptr;
};

} // namespace selvin::ui
