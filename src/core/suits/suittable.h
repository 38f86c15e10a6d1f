#pragma once

#include "db/rowset.h"

#include <QList>
#include <QString>

namespace selvin {

// The in-memory table of suits, one row per suit section of the suits file. The column
// positions are fixed: the suits tab, the suit skills and the keyword replace address
// columns by them.
namespace SuitColumn {
constexpr int Number = 0;      // 编号
constexpr int Name = 1;        // 套装名称
constexpr int FirstSlot = 2;   // 衣服 ... 时装, in the order of UseItems
constexpr int LastSlot = 18;
constexpr int ItemColor = 19;  // 激活颜色
constexpr int AbilColor = 20;  // 属性颜色
constexpr int ClientShow = 21; // 显示套装
constexpr int CalcByPercent = 22; // 显示方式
constexpr int FirstAttribute = 23; // Attribute positions 1-40
constexpr int FirstSwitch = 37;    // Attribute positions 15-30 (0 off, 1 on)
constexpr int LastSwitch = 52;
constexpr int LastAttribute = 62;
constexpr int Skills = 63;     // 技能: the SkillPlus text
constexpr int Hint = 64;       // 套装注释
constexpr int Count = 65;
constexpr int SlotCount = LastSlot - FirstSlot + 1;           // 17
constexpr int AttributeCount = LastAttribute - FirstAttribute + 1; // 40
} // namespace SuitColumn

// Widest item name a slot takes, in bytes of the file's code page.
constexpr int SuitSlotBytes = 20;

// Declared types of the suit table's columns; each reads as a whole number or a text.
namespace SuitColumnType {
inline constexpr char Int32[] = "INT32";
inline constexpr char UInt8[] = "UINT8";
inline constexpr char UInt32[] = "UINT32";
inline constexpr char Text[] = "TEXT";
inline constexpr char Slot[] = "VARCHAR(20)";
} // namespace SuitColumnType

// The columns in table order: names, declared types and value kinds.
const QList<RowSetColumn> &suitTableColumns();

// Opens (or reopens, emptied) a memory-only view with the suit table's columns.
void openSuitTable(RowSet &table);

// The range of whole numbers a numeric column holds; false for text columns.
bool suitColumnRange(int column, qint64 *lowest, qint64 *highest);

} // namespace selvin
