#pragma once

#include <QStringList>

namespace selvin {

// The content of a new humanoid monster file: CR LF between lines, no break after the
// last, legacy code page, no mark.
const QStringList &humanoidTemplateLines();

} // namespace selvin
