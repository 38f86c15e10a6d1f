#pragma once

#include "suits/suitskills.h"

#include <QDialog>

class QLineEdit;
class QSpinBox;

namespace selvin {
class SqliteConnection;
}

namespace selvin::ui {

class SkillList;

// TForm8: picks a skill from the skill list and adds it with its level, power and
// resistance to the current suit; stays open for the next one.
class SkillAddDialog : public QDialog {
    Q_OBJECT
public:
    explicit SkillAddDialog(SqliteConnection &db, QWidget *parent = nullptr);
    SkillList *skillList() const { return mList; }

signals:
    // 添加 with the 技能： field, the id of the row last clicked and the three numbers.
    void addRequested(const selvin::SuitSkillChoice &choice);
    void listFailed(const QString &reason);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void choose(int row);

    SqliteConnection &mDb;
    SkillList *mList = nullptr;
    QLineEdit *mSkill = nullptr;
    QSpinBox *mLevel = nullptr;
    QSpinBox *mPower = nullptr;
    QSpinBox *mResistance = nullptr;
    qint32 mChosenId = 0;
};

} // namespace selvin::ui
