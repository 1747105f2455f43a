#pragma once
// Number entry of the setup dialogs. A numeric field takes digits and turns a typed "," or
// "." into the decimal separator of the locale; a minus sign only where the quantity can
// be negative (temperatures below 0 °C, deviation coefficients, signal limits). Editing
// keys (backspace, delete, arrows) always work. Pasted text is not filtered: every value
// is parsed when the dialog takes it over, and a text that is not a number is named to
// the operator with its field.

#include "metrology/number_format.h"
#include "process/editor_rules.h"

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

// The text a numeric field shows for a stored value: the pattern "0.0…#" with at least
// `minDecimals` and at most `maxDecimals` digits, as few as give the stored
// single-precision value back when the field is read; a value that needs more (a tiny
// coefficient) is shown with as many digits as it needs rather than rounded away.
QString NumberFieldText(double value, int maxDecimals, int minDecimals = 0);

// FieldName, MissingValueText and NotANumberText, the texts of a field's problems, are
// the editors' rules' (process/editor_rules.h).

// Reads `edit` as a number. When it is not one, tells the operator which field is wrong
// (error box through the message facade), puts the focus on the field and returns false.
bool ReadNumberField(QLineEdit* edit, const QString& fieldName, double& value);

// Tells the operator why an editor's check failed (error box through the message facade)
// and puts the focus on its field, selecting the text of a line edit. Returns false, the
// editor's answer to "OK".
bool ShowFieldCheck(const TFieldCheck& check, QWidget* field);
