#pragma once
// The editors' numeric field: a spin box with bounds and decimal places (whole numbers with 0
// decimals). A value typed outside the bounds is kept as typed, shown on a red background with
// the bounds in the tip, also when the field is left or Enter is pressed: the editor's OK then
// refuses it and names the range, so a line never stores a value other than the one shown.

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
    // The value shown, also when the text typed is outside the bounds.
    double currentValue() const;
    // The text shown is a number outside the bounds.
    bool outsideBounds() const;
    // "between <low> and <high>", as the tip names the bounds.
    QString rangeText() const;
    // A tip of its own instead of the bounds.
    void setFixedTip(const QString& tip);

    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

Q_SIGNALS:
    // The text typed is (or is no longer) outside the bounds.
    void outOfBounds(bool outside);

private:
    void onTextEdited(const QString& text);
    void refreshTip();
    // Runs a base handler that would set an out-of-bounds text to the nearest bound, and
    // puts the text typed back.
    template <class F>
    void keepingTypedText(F&& handler);
    bool m_outside = false;
    QString m_fixedTip;
};

}  // namespace kelvanta
