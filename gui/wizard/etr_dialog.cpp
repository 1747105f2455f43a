/*
 * Edits a reference resistance thermometer record in place: its serial number, seven certificate
 * coefficients and the certificate fields. The constructor copies the record into widgets and
 * hides two rows for some process kinds. accept checks and parses everything before writing any of
 * it back into the TEtalon it was given, so a failed check or a cancel leaves the record as it
 * was. The record's number is shown but never written.
 */
#include "gui/wizard/etr_dialog.h"

#include "gui/widgets/dialog_buttons.h"
#include "gui/widgets/numeric_edit.h"
#include "gui/widgets/text_guard.h"
#include "gui/wizard/certificate_fields.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/messages.h"
#include "model/string_ids.h"
#include "model/string_table.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kNameLength = 255;
// Labels in the order of Ui.Coeffs and Thermistor.Coeffs; each also names its field when accept
// fails to parse it.
const std::array<QString, kRefThermistorCoeffCount> kCoeffLabels{
    QStringLiteral("Rттв, Ом"),
    StringText(StringId::kLabelEtrCoefficientA),
    StringText(StringId::kLabelEtrCoefficientB),
    StringText(StringId::kLabelEtrCoefficientC),
    StringText(StringId::kLabelEtrCoefficientM),
    QStringLiteral("Нестабильность за межповер. интервал, °С"),
    QStringLiteral("U градуировки ЭТС (Расш. неопр), °С"),
};

} // namespace

TEtrDialogForm::TEtrDialogForm(const TCalibrator& process, TEtalon& record, QWidget* parent)
    : QDialog(parent)
    , Record(record)
{
    setWindowTitle(QStringLiteral("Эталонный термометр (ЭТС)"));
    auto* form = new QFormLayout;
    // The number names the stored record; changing it would make the next update write
    // to another thermometer, so it is shown only.
    Ui.Number = new QLineEdit(record.EtrId ? QString::number(record.EtrId) : QString(), this);
    Ui.Number->setReadOnly(true);
    Ui.Serial = new QLineEdit(record.Thermistor.Name, this);
    Ui.Serial->setMaxLength(kNameLength);
    GuardDatabaseText(Ui.Serial, QStringLiteral("Серийный номер ЭТС"));
    form->addRow(QStringLiteral("Номер ЭТС по порядку:"), Ui.Number);
    form->addRow(QStringLiteral("Серийный номер ЭТС:"), Ui.Serial);
    for (size_t i = 0; i < Ui.Coeffs.size(); ++i) {
        // Rттв and the uncertainties are positive; the deviation coefficients take any sign.
        const bool signedValue = i >= CoeffA && i <= CoeffM;
        Ui.Coeffs[i] = new TNumericEdit(signedValue ? TNumberSign::Signed : TNumberSign::Unsigned, this);
        // accept parses this text back, so an untouched field stores the value as shown here with
        // 6 decimals.
        Ui.Coeffs[i]->setText(NumberFieldText(record.Thermistor.Coeffs[i], 6));
        form->addRow(kCoeffLabels[i], Ui.Coeffs[i]);
    }
    Ui.Certificate = AddCertificateFields(form, record.Thermistor.Certificate, record.Thermistor.Registry.TypeNumber, this);
    // Kind-4 and multi-function processes enter these two with the additional parameters.
    const bool entryElsewhere = process.General.ProcessKind == Codes::Rtd2009
                             || process.General.ProcessKind == Codes::MultiFunction;
    // Hidden rows are still parsed by accept, so they write back the text they were loaded with.
    form->setRowVisible(Ui.Coeffs[CoeffInstability], !entryElsewhere);
    form->setRowVisible(Ui.Coeffs[CoeffGraduationU], !entryElsewhere);

    QDialogButtonBox* buttons = MakeDialogButtons(this, QStringLiteral("OK"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void TEtrDialogForm::accept()
{
    if (Ui.Serial->text().trimmed().isEmpty()) {
        ShowError(StringText(StringId::kMsgNoEtrSerial));
        Ui.Serial->setFocus();
        return;
    }
    // Only the rows from Rттв to M must be filled; the instability and calibration U rows, which
    // may be hidden, are left to the parse below.
    for (int i = CoeffRttw; i <= CoeffM; ++i) {
        if (Ui.Coeffs[size_t(i)]->text().trimmed().isEmpty()) {
            ShowError(StringText(StringId::kMsgBadEtrParameter));
            Ui.Coeffs[size_t(i)]->setFocus();
            return;
        }
    }
    std::array<double, kRefThermistorCoeffCount> values{};
    // All seven are parsed into `values` first, so a bad one stops accept before Record changes.
    for (size_t i = 0; i < values.size(); ++i) {
        if (!ReadNumberField(Ui.Coeffs[i], FieldName(kCoeffLabels[i]), values[i]))
            return;
    }
    TReferenceCertificate certificate;
    QString typeNumber;
    if (!ReadCertificateFields(Ui.Certificate, certificate, typeNumber))
        return;
    // EtrId is left alone; the number field is read-only and never taken back.
    Record.Thermistor.Name = Ui.Serial->text().trimmed();
    Record.Thermistor.Coeffs = values;
    Record.Thermistor.Certificate = certificate;
    Record.Thermistor.Registry.TypeNumber = typeNumber;
    QDialog::accept();
}
