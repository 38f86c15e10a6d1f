#pragma once

#include <QFrame>

namespace selvin {
class SqliteConnection;
}

namespace selvin::ui {

class SkillList;

// TDropDownForm200: the list that drops down from a 技能名称 cell. A double click closes it
// and hands over the row's SkillID; repeats and the 13-skill limit are the add dialog's
// business, not the picker's.
class SkillPicker : public QFrame {
    Q_OBJECT
public:
    explicit SkillPicker(SqliteConnection &db, QWidget *parent = nullptr);
    SkillList *skillList() const { return mList; }

    // Re-reads the skills and drops down with the top-left corner at `at` (global).
    // False with the reason when the skills could not be read; the list shows what it has.
    bool dropDown(const QPoint &at, QString *error = nullptr);

signals:
    void picked(const QString &skillId);

private:
    SqliteConnection &mDb;
    SkillList *mList = nullptr;
};

} // namespace selvin::ui
