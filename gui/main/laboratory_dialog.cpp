/*
 * Edits the laboratory identity through seven line edits driven by one table, where each row pairs
 * a label with a member pointer into TLaboratoryIdentity. The constructor fills the fields from
 * that table and Identity() reads them back through it in the same order. The pattern field also
 * gets a tighter length, a database-text guard and a tooltip. The cipher and the two mark check
 * boxes are separate widgets. EditLaboratoryIdentity loads the identity from the settings file,
 * runs the dialog, and writes back only what is accepted.
 */
#include "gui/main/laboratory_dialog.h"

#include "db/win1251_text.h"
#include "gui/widgets/dialog_buttons.h"
#include "gui/widgets/text_guard.h"
#include "model/messages.h"
#include "model/registry_record.h"
#include "model/string_ids.h"
#include "model/string_table.h"
#include "model/settings_file.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSettings>
#include <QVBoxLayout>

namespace {

struct TFieldText {
    const char* Label;
    QString TLaboratoryIdentity::*Member;
};
// The order is binding: entry 6 must be the number pattern, because kPatternField selects it by
// index.
const TFieldText kFieldTexts[TLaboratoryDialog::kFieldCount] = {
    {"Организация:", &TLaboratoryIdentity::Organisation},
    {"Лаборатория:", &TLaboratoryIdentity::Laboratory},
    {"Аттестат аккредитации №:", &TLaboratoryIdentity::Accreditation},
    {"Адрес:", &TLaboratoryIdentity::Address},
    {"Методика поверки по умолчанию:", &TLaboratoryIdentity::Procedure},
    {"Руководитель лаборатории:", &TLaboratoryIdentity::Head},
    {"Шаблон номера протокола:", &TLaboratoryIdentity::NumberPattern},
};

} // namespace

TLaboratoryDialog::TLaboratoryDialog(const TLaboratoryIdentity& identity, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Лаборатория"));
    auto* form = new QFormLayout;
    for (int i = 0; i < kFieldCount; ++i) {
        // The pointer-to-member picks which QString of the identity fills this field.
        Fields[i] = new QLineEdit(identity.*kFieldTexts[i].Member);
        Fields[i]->setMaxLength(250);
        Fields[i]->setMinimumWidth(420);
        // The labels are UTF-8 byte strings in the table, so they are decoded here.
        form->addRow(QString::fromUtf8(kFieldTexts[i].Label), Fields[i]);
    }
    QLineEdit* pattern = Fields[kPatternField];
    // This replaces the 250-character limit set in the loop.
    pattern->setMaxLength(kProtocolNumberLength);
    // The numbers it writes are stored with the processes.
    GuardDatabaseText(pattern, QStringLiteral("Шаблон номера протокола"));
    pattern->setToolTip(QStringLiteral("{N} — порядковый номер протокола, {YYYY} или {YY} — год, {MM} — месяц даты "
                                       "процесса. Например: {N}/{YYYY}"));
    // What the national registry knows the laboratory by, and the marks it puts by default.
    Cipher = new QLineEdit(identity.SignCipher);
    // Three characters is the longest cipher that accept() allows.
    Cipher->setMaxLength(3);
    form->addRow(StringText(StringId::kLabelSignCipher) + QLatin1Char(':'), Cipher);
    MarkPassport = new QCheckBox(StringText(StringId::kLabelMarkPassport));
    MarkPassport->setChecked(identity.MarkPassport);
    MarkInstrument = new QCheckBox(StringText(StringId::kLabelMarkInstrument));
    MarkInstrument->setChecked(identity.MarkInstrument);
    // An empty label places the check box in the field column.
    form->addRow(QString(), MarkPassport);
    form->addRow(QString(), MarkInstrument);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(MakeDialogButtons(this, QStringLiteral("ОК")));
}

void TLaboratoryDialog::accept()
{
    // A number pattern that numbers protocols apart, in texts the database can hold.
    const QString pattern = Fields[kPatternField]->text().trimmed();
    // The pattern is checked for numbering only if it is valid Windows-1251 text. The cipher is
    // checked only when both pattern checks pass and it is not empty, so an empty cipher is
    // accepted.
    QString refusal = CheckWin1251(QStringLiteral("Шаблон номера протокола"), pattern);
    if (refusal.isEmpty())
        refusal = ProtocolNumberPatternRefusal(pattern);
    const QString cipher = Cipher->text().trimmed();
    if (refusal.isEmpty() && !cipher.isEmpty() && !IsSignCipher(cipher))
        refusal = StringFormat(StringId::kFmtBadSignCipher, {cipher});
    if (!refusal.isEmpty()) {
        ShowWarning(refusal);
        // Returning without QDialog::accept keeps the dialog open with the operator's entries.
        return;
    }
    QDialog::accept();
}

TLaboratoryIdentity TLaboratoryDialog::Identity() const
{
    TLaboratoryIdentity identity;
    for (int i = 0; i < kFieldCount; ++i)
        identity.*kFieldTexts[i].Member = Fields[i]->text().trimmed();
    identity.SignCipher = Cipher->text().trimmed();
    identity.MarkPassport = MarkPassport->isChecked();
    identity.MarkInstrument = MarkInstrument->isChecked();
    return identity;
}

bool EditLaboratoryIdentity(QWidget* parent)
{
    // The same settings object is used to load the identity and to save it.
    auto settings = OpenSettingsFile();
    TLaboratoryDialog dialog(LoadLaboratoryIdentity(*settings), parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    SaveLaboratoryIdentity(*settings, dialog.Identity());
    // Even after the operator confirms, a settings error makes this return false.
    if (settings->status() != QSettings::NoError) {
        ShowError(QStringLiteral("Не удалось сохранить данные лаборатории в файле настроек."));
        return false;
    }
    return true;
}
