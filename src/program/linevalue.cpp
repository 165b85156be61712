/*
 * Reads a LineValue back as a number or text for display and arithmetic.
 */
#include "program/linevalue.h"

namespace kelvanta {

QString numberText(double v)
{
    // Negative zero equals 0 too, so it also prints as "0" instead of "-0".
    if (v == 0)
        return QStringLiteral("0");
    return QString::number(v, 'g', 15);
}

double LineValue::toDouble(bool* ok) const
{
    if (isNumber()) {
        if (ok)
            *ok = true;
        return std::get<double>(m_value);
    }
    bool good = false;
    const double v = text().trimmed().toDouble(&good);
    if (ok)
        *ok = good;
    return good ? v : 0.0;
}

QString LineValue::toText() const
{
    return isNumber() ? numberText(std::get<double>(m_value)) : text();
}

}  // namespace kelvanta
