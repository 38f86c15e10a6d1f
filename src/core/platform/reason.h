#pragma once

#include <QString>

namespace selvin {

// For the optional "QString *error" out-parameter of the file and path functions.
inline void setReason(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace selvin
