#pragma once

#include "main/appcontext.h"

#include <QGroupBox>

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;

namespace selvin {
struct VersionLabels;
}

namespace selvin::ui {

// "版本选择": searches a drive for server installations and picks the version folder (MirPath)
// that the quick-open buttons open below.
class VersionGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit VersionGroup(AppContext &context, QWidget *parent = nullptr);

    // Start-up: the fixed drives, one of them preselected.
    void fillDriveList();
    // The lines for the current MirPath, as start-up shows them.
    void showVersionLabels();

private:
    void search();
    void returnToDefault();
    void pick(QListWidgetItem *item);
    void onItemChanged(QListWidgetItem *item);
    void showLabels(const VersionLabels &labels);

    AppContext &mContext;
    QComboBox *mDrives = nullptr;
    QLabel *mName = nullptr;
    QLabel *mPath = nullptr;
    QListWidget *mInstallations = nullptr;
    bool mMarking = false; // check marks set by the pick itself
};

} // namespace selvin::ui
