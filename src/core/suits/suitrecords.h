#pragma once

#include <QString>

namespace selvin {

// Suits state, one program-wide instance. Only Cout and Save carry state between
// operations; the rest mirror the keys of one suit section while it is read.
struct TSuite {
    qint32 Cout = 0;        // number the next new or duplicated suit receives
    bool Save = false;      // suits changed and not yet saved
    QString SuiteName;
    qint32 ItemColor = 0;   // colour index of the activated-items text
    qint32 AbilColor = 0;   // colour index of the attribute text
    qint32 ClientShow = 0;  // client display switch
    qint32 CalcByPercent = 0; // points (0) or percentages (1)
    QString Hint;
    QString UseItems;       // item names of the suit
    QString Attribute;      // attribute values of the suit
    QString SkillPlus;      // skills of the suit
};

// One skill of the skill catalogue: its SkillID and SkillName.
struct TSkillData {
    qint32 ID = 0;
    QString Name;
};

} // namespace selvin
