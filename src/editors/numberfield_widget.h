#pragma once
// The editors' numeric field: a spin box with bounds and decimal places (whole numbers with 0
// decimals). While the user types, a value outside the bounds is allowed but shown on a red
// background with the bounds in the tip; when the field is left (or Enter is pressed) the
// value is set to the nearest bound.

#include <QDoubleSpinBox>

namespace kelvanta {

class NumberField : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit NumberField(QWidget* parent = nullptr);
    // Bounds and decimals at once; the tip then reads "Between <low> and <high>".
    void setBounds(double low, double high, int decimals);
    // The decimals of a unit's display format ("0.00" gives 2).
    void setUnitFormat(const QString& format);
    // The value shown, also while the text typed is outside the bounds (clamped then).
    double currentValue() const;
    // A tip of its own instead of the bounds.
    void setFixedTip(const QString& tip);

    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

Q_SIGNALS:
    // The text typed is (or is no longer) outside the bounds.
    void outOfBounds(bool outside);

private:
    void onTextEdited(const QString& text);
    void refreshTip();
    bool m_outside = false;
    QString m_fixedTip;
};

}  // namespace kelvanta
