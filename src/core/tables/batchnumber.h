#pragma once

#include <QString>

namespace selvin {

// A value of the batch value change as it is written into a cell: the shortest general
// decimal form with up to 15 significant digits, "." as separator, no decimal point for an
// integral value, and exponent form ("1E20", "1.5E-5") where the integral part needs more
// than 15 digits or the value is below 0.0001.
QString FormatBatchNumber(double value);

} // namespace selvin
