/*
 * Builds the wizard's first page and keeps its widgets and the shared process record in step. The
 * constructor lays out the group boxes and wires the operator, device, condition, owner, procedure
 * and sample-count fields so that edits write straight into Context.Process. Enter fills every
 * field back from the process, or from the previous process's proposal and the laboratory's
 * defaults. Leave hands the raw texts to the wizard rules and, once they pass, stores the registry
 * marks and the general settings. Refresh re-reads the choice lists when a directory record
 * changes, and FieldWidget lets a refused leave point at the offending field.
 */
#include "gui/wizard/pages/process_parameters_page.h"

#include "db/directory_store.h"
#include "db/process_store.h"
#include "gui/widgets/numeric_edit.h"
#include "gui/widgets/text_guard.h"
#include "gui/wizard/choice_lists.h"
#include "gui/wizard/directory_forms.h"
#include "metrology/number_format.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/datetime.h"
#include "model/laboratory.h"
#include "model/messages.h"
#include "model/string_ids.h"
#include "model/string_table.h"
#include "process/process_actions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kProposedNote = 1729;     // "(предложено по предыдущему процессу — ...)"
} // namespace

TProcessParametersPage::TProcessParametersPage(TWizardContext& context, QWidget* parent)
    : TWizardPage(context, parent)
{
    auto* managerBox = new QGroupBox(QStringLiteral("Поверитель"), this);
    ManagerChoice = new QComboBox(managerBox);
    ManagerEdit = NewPageButton(QStringLiteral("Правка"), managerBox);
    ManagerEdit->setToolTip(QStringLiteral("Вызов таблицы поверителей"));
    auto* managerRow = new QHBoxLayout(managerBox);
    managerRow->addWidget(ManagerChoice, 1);
    managerRow->addWidget(ManagerEdit);

    auto* deviceBox = new QGroupBox(QStringLiteral("Прибор"), this);
    DeviceChoice = new QComboBox(deviceBox);
    DeviceEdit = NewPageButton(QStringLiteral("Правка"), deviceBox);
    DeviceEdit->setToolTip(QStringLiteral("Вызов таблицы приборов"));
    auto* deviceRow = new QHBoxLayout(deviceBox);
    deviceRow->addWidget(DeviceChoice, 1);
    deviceRow->addWidget(DeviceEdit);

    auto* conditions = new QGroupBox(QStringLiteral("Условия поверки"), this);
    auto* conditionForm = new QFormLayout(conditions);
    AirTemperatureEdit = new TNumericEdit(TNumberSign::Unsigned, conditions);
    HumidityEdit = new TNumericEdit(TNumberSign::Unsigned, conditions);
    PressureEdit = new TNumericEdit(TNumberSign::Unsigned, conditions);
    DateEdit = new QDateEdit(conditions);
    // Day, month and the calendar's names in Russian whatever the desktop's language.
    DateEdit->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    DateEdit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    DateEdit->setCalendarPopup(true);
    conditionForm->addRow(QStringLiteral("Температура воздуха в лаборатории, °С:"), AirTemperatureEdit);
    conditionForm->addRow(QStringLiteral("Относительная влажность воздуха, %:"), HumidityEdit);
    conditionForm->addRow(QStringLiteral("Атмосферное давление, мм.рт.ст.:"), PressureEdit);
    // Starts hidden; Enter shows it only when the conditions are proposed, and Leave hides it once
    // the checks pass.
    ConditionsNote = new QLabel(StringText(kProposedNote), conditions);
    ConditionsNote->setWordWrap(true);
    ConditionsNote->hide();
    conditionForm->addRow(ConditionsNote);
    conditionForm->addRow(QStringLiteral("Дата проведения процесса:"), DateEdit);

    SampleBox = new QGroupBox(QStringLiteral("Параметры выборки"), this);
    auto* sampleForm = new QFormLayout(SampleBox);
    SampleCountEdit = new QLineEdit(SampleBox);
    sampleForm->addRow(QStringLiteral("Количество отсчетов:"), SampleCountEdit);

    // What the protocol says of itself; the number is given on the first print.
    auto* protocolBox = new QGroupBox(QStringLiteral("Протокол"), this);
    auto* protocolForm = new QFormLayout(protocolBox);
    ProtocolNumber = new QLabel(protocolBox);
    Owner = new QLineEdit(protocolBox);
    Owner->setMaxLength(kProtocolOwnerLength);
    Procedure = new QLineEdit(protocolBox);
    Procedure->setMaxLength(kProtocolProcedureLength);
    GuardDatabaseText(Owner, QStringLiteral("Владелец СИ"));
    GuardDatabaseText(Procedure, QStringLiteral("Методика поверки"));
    protocolForm->addRow(QStringLiteral("Номер протокола:"), ProtocolNumber);
    protocolForm->addRow(QStringLiteral("Владелец СИ:"), Owner);
    protocolForm->addRow(QStringLiteral("Методика поверки:"), Procedure);

    // What the registry is told of a verification; proposed from the laboratory's marks.
    RegistryBox = new QGroupBox(StringText(StringId::kLabelVerificationKind), this);
    auto* registryForm = new QFormLayout(RegistryBox);
    KindChoice = new QComboBox(RegistryBox);
    // Each item carries its enum value as int data, so Enter selects with SelectByData and Leave
    // converts SelectedData back to the enum.
    KindChoice->addItem(StringText(StringId::kLabelKindPeriodic), int(TVerificationKind::Periodic));
    KindChoice->addItem(StringText(StringId::kLabelKindPrimary), int(TVerificationKind::Primary));
    MarkPassportBox = new QCheckBox(StringText(StringId::kLabelMarkPassport), RegistryBox);
    MarkInstrumentBox = new QCheckBox(StringText(StringId::kLabelMarkInstrument), RegistryBox);
    StickerEdit = new QLineEdit(RegistryBox);
    StickerEdit->setMaxLength(kStickerLength);
    GuardDatabaseText(StickerEdit, StringText(StringId::kLabelSticker));
    registryForm->addRow(KindChoice);      // the group's title names it
    registryForm->addRow(QString(), MarkPassportBox);
    registryForm->addRow(QString(), MarkInstrumentBox);
    registryForm->addRow(StringText(StringId::kLabelSticker) + QLatin1Char(':'), StickerEdit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(managerBox);
    layout->addWidget(deviceBox);
    layout->addWidget(conditions);
    layout->addWidget(SampleBox);
    layout->addWidget(protocolBox);
    layout->addWidget(RegistryBox);
    layout->addStretch();

    // A reference to Context.Process, captured by reference in the lambdas below, so every edit
    // writes into the shared record rather than a copy.
    TCalibrator& process = Context.Process;
    connect(ManagerEdit, &QPushButton::clicked, this, &TProcessParametersPage::EditManagers);
    connect(DeviceEdit, &QPushButton::clicked, this, &TProcessParametersPage::EditDevices);
    // A chosen operator or device, and a condition that reads as a number, are taken over at once.
    connect(ManagerChoice, &QComboBox::activated, this, [this, &process] { process.ManagerId = SelectedData(ManagerChoice, 0); });
    connect(DeviceChoice, &QComboBox::activated, this,
            [this, &process] { process.General.DeviceId = SelectedData(DeviceChoice, 0); });
    // Only text that parses as a number is taken over; unparsable text leaves the member as it
    // was, and Leave's rules still see the raw text. Each call binds one edit to its own float of
    // process.General.
    auto takeOver = [this](TNumericEdit* edit, float& member) {
        connect(edit, &QLineEdit::editingFinished, this, [edit, &member] {
            double value = 0.0;
            if (ParseNumberText(edit->text(), value))
                member = float(value);
        });
    };
    takeOver(AirTemperatureEdit, process.General.AirTemperature);
    takeOver(HumidityEdit, process.General.Humidity);
    takeOver(PressureEdit, process.General.Pressure);
    // These follow every keystroke through textChanged, so Enter's setText writes the same text
    // back as well.
    connect(Owner, &QLineEdit::textChanged, this, [&process](const QString& text) { process.Protocol.Owner = text; });
    connect(Procedure, &QLineEdit::textChanged, this, [&process](const QString& text) { process.Protocol.Procedure = text; });
    // The count must parse and lie in 1..255 to fit uint8_t: 0 or 300 are ignored, and 12.7 is
    // stored as 12 by truncation.
    connect(SampleCountEdit, &QLineEdit::editingFinished, this, [this, &process] {
        double value = 0.0;
        if (ParseNumberText(SampleCountEdit->text(), value) && value >= 1.0 && value < 256.0)
            process.General.SampleCount = uint8_t(value);
    });

    // Filled once here so the lists are populated before the first Enter, which fills them again.
    FillManagers();
    FillDevices();
}

// Refills the operator list and reselects the process's operator. If that id is not listed and
// exactly one operator exists, it is selected and written into the process, so a one-entry
// directory needs no click. With several operators and no match, the process keeps its id.
void TProcessParametersPage::FillManagers()
{
    TCalibrator& process = Context.Process;
    const TPickList managers = TDirectoryStore(Context.Database).ManagerPickList();
    FillPickList(ManagerChoice, managers);
    if (!SelectByData(ManagerChoice, process.ManagerId) && managers.Ids.size() == 1) {
        ManagerChoice->setCurrentIndex(0);
        process.ManagerId = managers.Ids.front();
    }
}

// Same rule as FillManagers, but the device list is built from the process itself, so it can
// differ from one Enter to the next.
void TProcessParametersPage::FillDevices()
{
    TCalibrator& process = Context.Process;
    const TPickList devices = TDirectoryStore(Context.Database).DevicePickList(process);
    FillPickList(DeviceChoice, devices);
    if (!SelectByData(DeviceChoice, process.General.DeviceId) && devices.Ids.size() == 1) {
        DeviceChoice->setCurrentIndex(0);
        process.General.DeviceId = devices.Ids.front();
    }
}

TPageEntry TProcessParametersPage::Enter(int)
{
    const TCalibrator& process = Context.Process;
    const TProposal& proposal = Context.Proposal;
    // Conditions never entered are proposed from the previous process, marked as such
    // until the operator leaves the page with them.
    const TGeneralSettings& g = process.General;
    // Proposed only when all three stored values are exactly zero. Temperature 20 with humidity
    // and pressure 0 counts as entered and is shown as stored. setText emits no editingFinished,
    // so proposed figures reach the process only when Leave's checks take the texts over.
    const bool proposed = proposal.Conditions && g.AirTemperature == 0.0f && g.Humidity == 0.0f && g.Pressure == 0.0f;
    AirTemperatureEdit->setText(NumberFieldText(proposed ? proposal.AirTemperature : g.AirTemperature, 1));
    HumidityEdit->setText(NumberFieldText(proposed ? proposal.Humidity : g.Humidity, 1));
    PressureEdit->setText(NumberFieldText(proposed ? proposal.Pressure : g.Pressure, 1));
    ConditionsNote->setVisible(proposed);
    SampleCountEdit->setText(QString::number(g.SampleCount));
    DateEdit->setDate(FromDayCount(process.PartyDateTime).date());
    const bool numbered = ProtocolIsNumbered(process);
    // Three cases: an unnumbered protocol (a series) gets no number, a numbered one still without
    // a number says it comes at first print, and otherwise the stored number is shown.
    ProtocolNumber->setText(!numbered ? QStringLiteral("не присваивается протоколу серии")
                            : process.Protocol.Number.isEmpty() ? QStringLiteral("присваивается при первой печати")
                                                                : process.Protocol.Number);
    Owner->setText(process.Protocol.Owner);
    Procedure->setText(process.Protocol.Procedure);
    const TLaboratoryIdentity laboratory = LoadLaboratoryIdentity();
    // The laboratory's default procedure shows only as a placeholder while the field is empty;
    // with no default there is no placeholder.
    Procedure->setPlaceholderText(laboratory.Procedure.isEmpty()
                                      ? QString()
                                      : QStringLiteral("по умолчанию: %1").arg(laboratory.Procedure));
    // Devices are filled first; their list depends on the current process.
    FillDevices();
    FillManagers();
    // The sample group shows only when ArchiveSource is zero. Leave passes whether it was shown,
    // so the rules know whether to check the count.
    SampleBox->setVisible(process.ArchiveSource == 0);
    RegistryBox->setVisible(g.ProcessType == Codes::Verification);
    // The stored registry, or the laboratory's defaults if none is stored. SelectByData's result
    // is ignored, so an unlisted kind leaves the previous selection.
    const TProcessRegistry registry = RegistryOrLaboratoryDefaults(process.Registry, laboratory);
    SelectByData(KindChoice, int(registry.Kind));
    MarkPassportBox->setChecked(registry.MarkPassport);
    MarkInstrumentBox->setChecked(registry.MarkInstrument);
    StickerEdit->setText(registry.Sticker);
    return {};
}

TPageLeave TProcessParametersPage::Leave()
{
    TProcessPageInput input;
    // With no selection (index -1) the id keeps the input's default.
    if (ManagerChoice->currentIndex() >= 0)
        input.ManagerId = SelectedData(ManagerChoice, 0);
    if (DeviceChoice->currentIndex() >= 0)
        input.DeviceId = SelectedData(DeviceChoice, 0);
    input.AirTemperature = AirTemperatureEdit->text();
    input.Humidity = HumidityEdit->text();
    input.Pressure = PressureEdit->text();
    input.SampleCountShown = !SampleBox->isHidden();
    input.SampleCount = SampleCountEdit->text();
    input.Date = DateEdit->date();
    // Each check that passes takes its value over; "No" to a failed one moves on without
    // the rest of the page.
    const TLeaveCheck check = Context.Rules.LeaveProcessPage(input);
    // A refused check returns its question and status ids with the widget to focus; the registry
    // and the store below are then skipped.
    if (!check.Passed)
        return TPageLeave::Refused(check.QuestionId, check.StatusId, FieldWidget(check.Field));
    ConditionsNote->hide();
    // The kind and the marks shown (stored or proposed) are the process's from now on and
    // are stored with its general settings.
    if (!RegistryBox->isHidden()) {
        TProcessRegistry& registry = Context.Process.Registry;
        // Falls back to Periodic when nothing is selected.
        registry.Kind = TVerificationKind(SelectedData(KindChoice, int(TVerificationKind::Periodic)));
        registry.MarkPassport = MarkPassportBox->isChecked();
        registry.MarkInstrument = MarkInstrumentBox->isChecked();
        registry.Sticker = StickerEdit->text().trimmed();
        registry.Stored = true;
    }
    // A failed store shows its message, but the page is still left, since an empty leave is
    // returned either way.
    if (const TRecordOutcome stored = Context.Records.StoreGeneralSettings(Context.Process); !stored)
        ShowError(StringText(stored.MessageId));
    return {};
}

// Operator and device changes reload their own list. A changed reference reloads both lists unless
// it was deleted, in which case nothing is refilled.
void TProcessParametersPage::Refresh(const TRecordChange& change)
{
    switch (change.Record) {
    case TRecordKind::Manager: FillManagers(); break;
    case TRecordKind::Device: FillDevices(); break;
    case TRecordKind::Thermometer:
    case TRecordKind::Thermocouple:
    case TRecordKind::GenChannel:
        // the wizard's choice lists are read afresh after an added or edited reference
        if (change.Kind != TChangeKind::Deleted) {
            FillManagers();
            FillDevices();
        }
        break;
    default: break;
    }
}

// Only the fields this page owns map to a widget; any other field gives nullptr.
QWidget* TProcessParametersPage::FieldWidget(TWizardField field) const
{
    switch (field) {
    case TWizardField::Manager: return ManagerChoice;
    case TWizardField::Device: return DeviceChoice;
    case TWizardField::AirTemperature: return AirTemperatureEdit;
    case TWizardField::Humidity: return HumidityEdit;
    case TWizardField::Pressure: return PressureEdit;
    case TWizardField::SampleCount: return SampleCountEdit;
    default: return nullptr;
    }
}

void TProcessParametersPage::EditManagers()
{
    OpenManagerDirectory(Context.Database, this, &Context.Notices);
}

void TProcessParametersPage::EditDevices()
{
    OpenDeviceDirectory(Context.Database, Context.Process, this, &Context.Notices);
}

// Same take-over as the activated handlers, for a selection the operator never activated, such as
// one made by a fill. An empty list leaves the ids untouched.
void TProcessParametersPage::TakeOverChoices()
{
    if (ManagerChoice->currentIndex() >= 0)
        Context.Process.ManagerId = SelectedData(ManagerChoice, 0);
    if (DeviceChoice->currentIndex() >= 0)
        Context.Process.General.DeviceId = SelectedData(DeviceChoice, 0);
}
