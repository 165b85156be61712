#pragma once
// A program-line field that holds either a number or a text. The two are kept apart exactly:
// the number -1 and the text "-1" are different values, as are 5 and "5", and the empty text.
// A text that begins with a backslash is a variable reference (\8005h).

#include <QString>
#include <variant>

namespace kelvanta {

class LineValue {
public:
    LineValue() : m_value(-1.0) {}
    LineValue(double v) : m_value(v) {}
    LineValue(int v) : m_value(double(v)) {}
    LineValue(const QString& v) : m_value(v) {}
    LineValue(const char* v) : m_value(QString::fromUtf8(v)) {}

    bool isNumber() const { return std::holds_alternative<double>(m_value); }
    bool isText() const { return !isNumber(); }
    // A text naming a controller variable ("\8005h", or "\9005h" for a distance value).
    bool isReference() const { return isText() && text().contains(QLatin1Char('\\')); }
    bool isEmptyText() const { return isText() && text().isEmpty(); }

    // The number, or the text read as a number. ok is false for a text that is not numeric.
    double toDouble(bool* ok = nullptr) const;
    // The text, or the number written as the user would read it (15 significant digits).
    QString toText() const;
    // Only for texts; empty for numbers.
    QString text() const { return isText() ? std::get<QString>(m_value) : QString(); }

    bool operator==(const LineValue& other) const { return m_value == other.m_value; }

private:
    std::variant<double, QString> m_value;
};

// A number as a text, without trailing zeros and without exponent for ordinary magnitudes.
QString numberText(double v);

}  // namespace kelvanta
