#pragma once

#include <QString>

namespace selvin {

// For the optional "QString *reason" out-parameter of the file and path functions.
inline void setReason(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
}

} // namespace selvin
