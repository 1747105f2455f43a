#include "gui/wizard/certificate_fields.h"

#include "db/reference_store.h"
#include "db/win1251_text.h"
#include "gui/widgets/text_guard.h"
#include "model/calibrator.h"
#include "model/messages.h"

#include <QFormLayout>
#include <QLineEdit>

namespace {

const QString kDateFormat = QStringLiteral("dd.MM.yyyy");
const QString kNumberLabel = QStringLiteral("Свидетельство о поверке №");
const QString kValidityLabel = QStringLiteral("Действительно до");

} // namespace

TCertificateFields AddCertificateFields(QFormLayout* form, const TReferenceCertificate& certificate, QWidget* parent)
{
    TCertificateFields fields;
    fields.Number = new QLineEdit(certificate.Number, parent);
    fields.Number->setMaxLength(kCertificateNumberLength);
    GuardDatabaseText(fields.Number, kNumberLabel);
    fields.ValidUntil = new QLineEdit(certificate.ValidUntil.isValid() ? certificate.ValidUntil.toString(kDateFormat)
                                                                        : QString(),
                                      parent);
    fields.ValidUntil->setMaxLength(10);
    fields.ValidUntil->setPlaceholderText(QStringLiteral("дд.мм.гггг"));
    fields.ValidUntil->setToolTip(QStringLiteral("Последний день действия свидетельства; пусто, если не известен"));
    form->addRow(kNumberLabel + QLatin1Char(':'), fields.Number);
    form->addRow(kValidityLabel + QLatin1Char(':'), fields.ValidUntil);
    return fields;
}

bool ReadCertificateFields(const TCertificateFields& fields, TReferenceCertificate& certificate)
{
    const QString number = fields.Number->text().trimmed();
    if (const QString refusal = CheckWin1251(kNumberLabel, number); !refusal.isEmpty()) {
        ShowError(refusal);
        fields.Number->setFocus();
        return false;
    }
    const QString text = fields.ValidUntil->text().trimmed();
    QDate until;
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
    certificate.Number = number;
    certificate.ValidUntil = until;
    return true;
}
