/*
 * Builds the four certificate rows of a directory editor's form and reads them back.
 * AddCertificateFields creates the edits, caps their lengths and guards their code page.
 * ReadCertificateFields checks the number, the date, the register number and the type number in
 * that order, and stops at the first failure with a message and the focus on that field. It writes
 * into the certificate and the type number only after all four have passed, so a false return
 * leaves both unchanged.
 */
#include "gui/wizard/certificate_fields.h"

#include "db/reference_store.h"
#include "db/win1251_text.h"
#include "gui/widgets/text_guard.h"
#include "model/calibrator.h"
#include "model/messages.h"
#include "model/registry_record.h"
#include "model/string_ids.h"
#include "model/string_table.h"

#include <QFormLayout>
#include <QLineEdit>

namespace {

// Both showing a stored date and parsing a typed one use this format, so a date shown in the field
// reads back as the same date.
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");
const QString kNumberLabel = QStringLiteral("Свидетельство о поверке №");
const QString kValidityLabel = QStringLiteral("Действительно до");

// A register or type number: trimmed, kept to what the register accepts, Windows-1251.
QLineEdit* AddNumberRow(QFormLayout* form, const QString& label, const QString& text, const QString& example, QWidget* parent)
{
    auto* field = new QLineEdit(text, parent);
    // Both number rows share the register's length limit.
    field->setMaxLength(kRegistryNumberLength);
    field->setPlaceholderText(example);
    GuardDatabaseText(field, label);
    // The guard gets the bare label for its messages, and the form shows it with a colon.
    form->addRow(label + QLatin1Char(':'), field);
    return field;
}

bool ReadNumberRow(QLineEdit* field, const QString& label, QString& text)
{
    // The trimmed text is checked again on read; an empty refusal means it passed, and the focus
    // moves to the field otherwise.
    text = field->text().trimmed();
    if (const QString refusal = CheckWin1251(label, text); !refusal.isEmpty()) {
        ShowError(refusal);
        field->setFocus();
        return false;
    }
    return true;
}

} // namespace

TCertificateFields AddCertificateFields(QFormLayout* form, const TReferenceCertificate& certificate,
                                        const QString& typeNumber, QWidget* parent)
{
    TCertificateFields fields;
    fields.Number = new QLineEdit(certificate.Number, parent);
    fields.Number->setMaxLength(kCertificateNumberLength);
    GuardDatabaseText(fields.Number, kNumberLabel);
    // A date that is not valid (not known) is shown as an empty field, which reads back as an
    // invalid QDate, so the value survives a round trip.
    fields.ValidUntil = new QLineEdit(certificate.ValidUntil.isValid() ? certificate.ValidUntil.toString(kDateFormat)
                                                                        : QString(),
                                      parent);
    // Ten characters are exactly enough for "dd.MM.yyyy".
    fields.ValidUntil->setMaxLength(10);
    fields.ValidUntil->setPlaceholderText(QStringLiteral("дд.мм.гггг"));
    fields.ValidUntil->setToolTip(QStringLiteral("Последний день действия свидетельства; пусто, если не известен"));
    form->addRow(kNumberLabel + QLatin1Char(':'), fields.Number);
    form->addRow(kValidityLabel + QLatin1Char(':'), fields.ValidUntil);
    fields.RegisterNumber = AddNumberRow(form, StringText(StringId::kLabelReferenceRegisterNumber), certificate.RegisterNumber,
                                         QStringLiteral("3.1.ZZZ.0001.2020"), parent);
    fields.TypeNumber = AddNumberRow(form, StringText(StringId::kLabelReferenceTypeNumber), typeNumber,
                                     QStringLiteral("12345-06"), parent);
    return fields;
}

bool ReadCertificateFields(const TCertificateFields& fields, TReferenceCertificate& certificate, QString& typeNumber)
{
    const QString number = fields.Number->text().trimmed();
    if (const QString refusal = CheckWin1251(kNumberLabel, number); !refusal.isEmpty()) {
        ShowError(refusal);
        fields.Number->setFocus();
        return false;
    }
    const QString text = fields.ValidUntil->text().trimmed();
    QDate until;
    // Empty text leaves `until` default-constructed and invalid, which means not known. Text for a
    // day that does not exist fails fromString and is refused.
    if (!text.isEmpty()) {
        until = QDate::fromString(text, kDateFormat);
        if (!until.isValid()) {
            ShowError(QStringLiteral("Поле «%1»: «%2» — не дата. Введите дату в виде дд.мм.гггг или оставьте поле "
                                     "пустым.")
                          .arg(kValidityLabel, text));
            fields.ValidUntil->setFocus();
            return false;
        }
    }
    QString registerNumber;
    QString type;
    // Short-circuit evaluation: a failure on the register number stops the read before the type
    // number is checked.
    if (!ReadNumberRow(fields.RegisterNumber, StringText(StringId::kLabelReferenceRegisterNumber), registerNumber)
        || !ReadNumberRow(fields.TypeNumber, StringText(StringId::kLabelReferenceTypeNumber), type))
        return false;
    // Nothing is assigned until every check has passed.
    certificate.Number = number;
    certificate.ValidUntil = until;
    certificate.RegisterNumber = registerNumber;
    typeNumber = type;
    return true;
}
