/*
 * A numeric spin box that keeps a number typed outside its bounds instead of silently clamping it.
 * validate lets such text through as Intermediate. onTextEdited tracks whether the text is
 * outside, turns the field red and emits outOfBounds whenever that state changes. keepingTypedText
 * restores the typed text after the base class's focus-out and hide handling has corrected it. The
 * tooltip shows either a fixed tip or the current range, so every setter that changes decimals or
 * bounds ends with refreshTip.
 */
#include "editors/numberfield_widget.h"

#include "setup/units.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <optional>

namespace kelvanta {

namespace {

// The number in a field's text without its prefix and suffix; nothing when it is not one.
std::optional<double> parse(const QDoubleSpinBox& box, QString text)
{
    text = text.trimmed();
    // Prefix and suffix are stripped only when present: with suffix " mm", the text "12.5 mm"
    // leaves "12.5".
    if (!box.prefix().isEmpty() && text.startsWith(box.prefix()))
        text.remove(0, box.prefix().size());
    if (!box.suffix().isEmpty() && text.endsWith(box.suffix()))
        text.chop(box.suffix().size());
    text = text.trimmed();
    bool ok = false;
    double v = box.locale().toDouble(text, &ok);
    if (!ok)
        v = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

}  // namespace

NumberField::NumberField(QWidget* parent) : QDoubleSpinBox(parent)
{
    // The default range reaches 9e9 with 2 decimals; editors narrow it with setBounds.
    setRange(0, 9000000000.0);
    setDecimals(2);
    setAccelerated(true);
    setKeyboardTracking(true);
    // The base class would pull a bad value to the nearest bound; the fixup override below does
    // that clamping itself.
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    setMinimumWidth(110);
    setAlignment(Qt::AlignRight);
    connect(lineEdit(), &QLineEdit::textEdited, this, &NumberField::onTextEdited);
    // textEdited fires only for typing, so the state is checked again on the final text when
    // editing ends.
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] { onTextEdited(text()); });
    refreshTip();
}

void NumberField::setBounds(double low, double high, int decimals)
{
    // Decimals are set before the range, because QDoubleSpinBox rounds its bounds to the current
    // decimals.
    setDecimals(decimals);
    setRange(low, high);
    refreshTip();
}

void NumberField::setUnitFormat(const QString& format)
{
    setDecimals(decimalPlaces(format));
    refreshTip();
}

void NumberField::setFixedTip(const QString& tip)
{
    m_fixedTip = tip;
    refreshTip();
}

double NumberField::currentValue() const
{
    // The text is parsed rather than using value(), because value() holds the clamped number. With
    // bounds 0..100 and the text "150", this returns 150. Text that does not parse falls back to
    // value().
    const std::optional<double> v = parse(*this, text());
    if (!v)
        return value();
    return *v;
}

bool NumberField::outsideBounds() const
{
    const std::optional<double> v = parse(*this, text());
    // Text that does not parse counts as inside the bounds.
    return v && (*v < minimum() || *v > maximum());
}

QString NumberField::rangeText() const
{
    return QStringLiteral("between ") + textFromValue(minimum()) + QStringLiteral(" and ") + textFromValue(maximum());
}

template <class F>
void NumberField::keepingTypedText(F&& handler)
{
    // The text and its state are taken before the base handler can rewrite it to a bound. Only an
    // outside text is put back, and onTextEdited then re-evaluates it.
    const QString typed = lineEdit()->text();
    const bool keep = outsideBounds();
    handler();
    if (keep && lineEdit()->text() != typed) {
        lineEdit()->setText(typed);
        onTextEdited(typed);
    }
}

void NumberField::focusOutEvent(QFocusEvent* event)
{
    keepingTypedText([&] { QDoubleSpinBox::focusOutEvent(event); });
}

void NumberField::hideEvent(QHideEvent* event)
{
    keepingTypedText([&] { QDoubleSpinBox::hideEvent(event); });
}

void NumberField::keyPressEvent(QKeyEvent* event)
{
    // An ignored key event goes on to the parent.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && outsideBounds()) {
        // Left to the window's default button, which refuses the value and names the range.
        event->ignore();
        return;
    }
    QDoubleSpinBox::keyPressEvent(event);
}

QValidator::State NumberField::validate(QString& input, int& pos) const
{
    // Only text the base class rejects is examined further.
    const QValidator::State state = QDoubleSpinBox::validate(input, pos);
    if (state != QValidator::Invalid)
        return state;
    // A number outside the bounds is allowed while typing; fixup brings it back in.
    const std::optional<double> v = parse(*this, input);
    if (!v)
        return QValidator::Invalid;
    // Text with more characters after the decimal point than decimals plus the suffix length is
    // rejected. Example: with 2 decimals and no suffix, "150.25" is Intermediate but "1.234" is
    // Invalid.
    QString digits = input;
    const int dot = digits.indexOf(locale().decimalPoint());
    if (dot >= 0 && digits.size() - dot - 1 > decimals() + suffix().size())
        return QValidator::Invalid;
    return QValidator::Intermediate;
}

void NumberField::fixup(QString& input) const
{
    const std::optional<double> v = parse(*this, input);
    if (!v) {
        QDoubleSpinBox::fixup(input);
        return;
    }
    // Example: bounds 0..100 with 2 decimals turn "150" into "100.00" inside the prefix and
    // suffix. Unparsable text goes to the base fixup instead.
    input = prefix() + textFromValue(std::clamp(*v, minimum(), maximum())) + suffix();
}

void NumberField::onTextEdited(const QString& text)
{
    const std::optional<double> v = parse(*this, text);
    const bool outside = v && (*v < minimum() || *v > maximum());
    // Styling and the signal run only when the state flips, so outOfBounds is emitted once per
    // crossing.
    if (outside == m_outside)
        return;
    m_outside = outside;
    // Clearing sets an empty style sheet, which also drops any other sheet set directly on the
    // field.
    setStyleSheet(outside ? QStringLiteral("QDoubleSpinBox { background: #F8C8C8; }") : QString());
    Q_EMIT outOfBounds(outside);
}

void NumberField::refreshTip()
{
    if (!m_fixedTip.isEmpty()) {
        setToolTip(m_fixedTip);
        return;
    }
    QString range = rangeText();
    // rangeText always starts with "between", so index 0 exists; the tip reads "Between 0.00 and
    // 100.00".
    range[0] = range[0].toUpper();
    setToolTip(range);
}

}  // namespace kelvanta
