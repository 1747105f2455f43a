#pragma once
// Number entry of the setup dialogs. A numeric field takes digits and turns a typed "," or
// "." into the decimal separator of the locale; a minus sign only where the quantity can
// be negative (temperatures below 0 °C, deviation coefficients, signal limits). Editing
// keys (backspace, delete, arrows) always work. Pasted text is not filtered: every value
// is parsed when the dialog takes it over, and a text that is not a number is named to
// the operator with its field.

#include <QLineEdit>
#include <QString>

enum class TNumberSign { Unsigned, Signed };

class TNumericEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TNumericEdit(TNumberSign sign = TNumberSign::Unsigned, QWidget* parent = nullptr);
    TNumberSign Sign() const { return AllowedSign; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TNumberSign AllowedSign;
};

// Reads a number written with either "," or "." as decimal separator, blanks around it
// allowed. No group separators, no exponent-free infinities: only finite values.
bool ParseNumberText(const QString& text, double& value);

// The text a numeric field shows for a stored value: the pattern "0.0…#" with at least
// `minDecimals` and at most `maxDecimals` digits, as few as give the stored
// single-precision value back when the field is read; a value that needs more (a tiny
// coefficient) is shown with as many digits as it needs rather than rounded away.
QString NumberFieldText(double value, int maxDecimals, int minDecimals = 0);

// Label of a field without its trailing colon, line breaks and padding, for messages.
QString FieldName(const QString& label);

// "Параметр не задан: «<field>»" for a required field left empty.
QString MissingValueText(const QString& fieldName);

// "<field>: <text> is not a number" for the operator.
QString NotANumberText(const QString& fieldName, const QString& text);

// Reads `edit` as a number. When it is not one, tells the operator which field is wrong
// (error box through the message facade), puts the focus on the field and returns false.
bool ReadNumberField(QLineEdit* edit, const QString& fieldName, double& value);
