#pragma once

#include <QDialog>

class QLineEdit;
class QSpinBox;

namespace selvin::ui {

class DataGrid;

// TForm8: picks a skill from the skill list and adds it with its level, power and
// resistance to the current suit; stays open for the next one.
class SkillAddDialog : public QDialog {
    Q_OBJECT
public:
    explicit SkillAddDialog(QWidget *parent = nullptr);
    DataGrid *skillList() const { return mList; }

signals:
    // 添加 with the chosen skill's name and the three numbers.
    void addRequested(const QString &skill, int level, int power, int resistance);

protected:
    void showEvent(QShowEvent *event) override;

private:
    DataGrid *mList = nullptr;
    QLineEdit *mSkill = nullptr;
    QSpinBox *mLevel = nullptr;
    QSpinBox *mPower = nullptr;
    QSpinBox *mResistance = nullptr;
};

} // namespace selvin::ui
