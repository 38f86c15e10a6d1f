#include "tables/batchnumber.h"

#include <QLocale>

namespace selvin {

QString FormatBatchNumber(double value)
{
    if (value == 0)
        return QStringLiteral("0"); // also for -0
    // The C locale's 'g' form has the digits and the switch points; only the exponent is
    // written differently: "1e+20" becomes "1E20", "1e-05" becomes "1E-5".
    QString text = QLocale::c().toString(value, 'g', 15);
    const qsizetype e = text.indexOf(u'e');
    if (e < 0)
        return text;
    QString exponent = text.mid(e + 1);
    const bool negative = exponent.startsWith(u'-');
    exponent.remove(0, 1); // the sign, always written by 'g'
    while (exponent.size() > 1 && exponent.startsWith(u'0'))
        exponent.remove(0, 1);
    return text.left(e) + u'E' + (negative ? QStringLiteral("-") : QString()) + exponent;
}

} // namespace selvin
