/*
 * A dialog that edits one measuring channel of a calibration process. The top form holds the
 * channel number, the signal, the sensor serial, the skip count and the instrument-type rows. A
 * stacked widget below holds one page per kind of signal, and the signal list chooses which page
 * is shown. Every page is filled from the channel when the dialog opens, but on OK only the fields
 * of the chosen kind are written back. CheckChannelEditor validates the texts first and fills
 * Read, whose parsed numbers TakeOver stores. In copy mode, a channel that already uses the number
 * can be replaced once the operator confirms.
 */
#include "gui/wizard/channel_dialog.h"

#include "db/channel_store.h"
#include "db/reference_store.h"
#include "gui/widgets/dialog_buttons.h"
#include "gui/widgets/numeric_edit.h"
#include "gui/widgets/text_guard.h"
#include "gui/wizard/choice_lists.h"
#include "gui/wizard/instrument_type_fields.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/device_profile.h"
#include "model/messages.h"
#include "model/string_ids.h"
#include "model/string_table.h"
#include "process/editor_rules.h"
#include "process/record_actions.h"
#include "model/signal_kinds.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int kSerialLength = 10;       // stored width of a sensor number
constexpr int kUnitsLength = 20;
constexpr double kHighResistanceRange = 440.0;     // Ω; from here on the upper range

QComboBox* NewList(QWidget* parent)
{
    // AdjustToContents makes each list as wide as its longest entry.
    auto* list = new QComboBox(parent);
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return list;
}

} // namespace

TChannelDialogForm::TChannelDialogForm(TChannelDialogMode mode, TCalibrator& process, TMeasureChannel& channel,
                                       TDatabase& database, QWidget* parent)
    : QDialog(parent)
    , Mode(mode)
    , Process(process)
    , Channel(channel)
    , Database(database)
{
    setWindowTitle(QStringLiteral("Параметры канала"));
    auto* top = new QFormLayout;
    // The channel number is an unsigned numeric edit; its text is parsed by CheckChannelEditor,
    // not here.
    Ui.Number = new TNumericEdit(TNumberSign::Unsigned, this);
    Ui.Signal = NewList(this);
    Ui.Serial = new QLineEdit(this);
    Ui.Serial->setMaxLength(kSerialLength);
    GuardDatabaseText(Ui.Serial, StringText(StringId::kLabelSensorSerial));
    Ui.Skip = new QSpinBox(this);
    top->addRow(QStringLiteral("Номер канала:"), Ui.Number);
    top->addRow(StringText(StringId::kLabelSignal), Ui.Signal);
    top->addRow(StringText(StringId::kLabelSensorSerial), Ui.Serial);
    top->addRow(StringText(StringId::kLabelSkipCount), Ui.Skip);
    // The instrument-type rows are added to the same top form, below the skip count.
    Ui.Registry = new TInstrumentTypeFields(top, this);

    Ui.Pages = new QStackedWidget(this);
    // The pages must exist before ShowValues, which writes into their widgets.
    BuildPages();

    QDialogButtonBox* buttons = MakeDialogButtons(this, QStringLiteral("OK"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Ui.Pages);
    layout->addWidget(buttons);

    ShowValues();
    // When the instrument types cannot be read, value_or shows an empty list instead of failing.
    Ui.Registry->Show(TRecordActions(Database, nullptr).InstrumentTypes().value_or(std::vector<TInstrumentType>()),
                      Channel.Registry);
    // The handlers are connected only after the values are shown, so filling the lists does not
    // fire them halfway through. They are then called once by hand so the shown page and rows
    // match the loaded channel.
    connect(Ui.Signal, &QComboBox::currentIndexChanged, this, &TChannelDialogForm::SignalChanged);
    connect(Ui.RtdType, &QComboBox::currentIndexChanged, this, &TChannelDialogForm::RtdTypeChanged);
    SignalChanged();
    RtdTypeChanged();
}

void TChannelDialogForm::BuildPages()
{
    const int deviceType = Process.DeviceType;
    // The pages must be added in the order of the TChannelPage values, because SignalChanged uses
    // the page as the stack index. This first, empty page is the one for signals with no settings.
    Ui.Pages->addWidget(new QWidget(this));     // "нет"

    auto* unified = new QWidget(this);
    auto* unifiedForm = new QFormLayout(unified);
    Ui.LowSignal = new TNumericEdit(TNumberSign::Signed, unified);
    Ui.HighSignal = new TNumericEdit(TNumberSign::Signed, unified);
    Ui.Transfer = NewList(unified);
    // TakeOver stores each list's index as the code, so entries must keep the order FillCodeList
    // gives them.
    FillCodeList(Ui.Transfer, Codes::TransferFunctionBase, 3);
    Ui.MeasureType = NewList(unified);
    FillCodeList(Ui.MeasureType, Codes::MeasureTypeBase, 2);
    Ui.Units = new QLineEdit(unified);
    Ui.Units->setMaxLength(kUnitsLength);
    GuardDatabaseText(Ui.Units, StringText(StringId::kLabelMeasureUnits));
    Ui.LowMeasure = new TNumericEdit(TNumberSign::Signed, unified);
    Ui.HighMeasure = new TNumericEdit(TNumberSign::Signed, unified);
    Ui.MaxError = new TNumericEdit(TNumberSign::Unsigned, unified);
    Ui.View = NewList(unified);
    FillCodeList(Ui.View, Codes::ViewBase, 2);
    Ui.Precision = new TNumericEdit(TNumberSign::Unsigned, unified);
    unifiedForm->addRow(StringText(StringId::kLabelLowSignal), Ui.LowSignal);
    unifiedForm->addRow(StringText(StringId::kLabelHighSignal), Ui.HighSignal);
    unifiedForm->addRow(QStringLiteral("Передаточная хар-ка"), Ui.Transfer);
    unifiedForm->addRow(StringText(StringId::kLabelMeasureType), Ui.MeasureType);
    unifiedForm->addRow(StringText(StringId::kLabelMeasureUnits), Ui.Units);
    unifiedForm->addRow(ChannelEditorLabel(ChannelLowMeasureField), Ui.LowMeasure);
    unifiedForm->addRow(ChannelEditorLabel(ChannelHighMeasureField), Ui.HighMeasure);
    unifiedForm->addRow(ChannelEditorLabel(ChannelMaxErrorField), Ui.MaxError);
    unifiedForm->addRow(StringText(StringId::kLabelView), Ui.View);
    unifiedForm->addRow(ChannelEditorLabel(ChannelPrecisionField), Ui.Precision);
    Ui.Pages->addWidget(unified);

    auto* resistance = new QWidget(this);
    auto* resistanceForm = new QFormLayout(resistance);
    Ui.LowResistance = new TNumericEdit(TNumberSign::Unsigned, resistance);
    Ui.HighResistance = new TNumericEdit(TNumberSign::Unsigned, resistance);
    Ui.ResistanceWiring = NewList(resistance);
    FillCodeList(Ui.ResistanceWiring, Codes::WireSchemeBase, 2);
    resistanceForm->addRow(ChannelEditorLabel(ChannelLowResistanceField), Ui.LowResistance);
    resistanceForm->addRow(ChannelEditorLabel(ChannelHighResistanceField), Ui.HighResistance);
    resistanceForm->addRow(StringText(StringId::kLabelWireScheme), Ui.ResistanceWiring);
    Ui.Pages->addWidget(resistance);

    auto* tc = new QWidget(this);
    auto* tcForm = new QFormLayout(tc);
    Ui.TcType = NewList(tc);
    // The number of thermocouple types depends on the device type.
    FillCodeList(Ui.TcType, Codes::TcTypeBase, Codes::TcTypeCount(deviceType));
    Ui.TcClass = NewList(tc);
    FillCodeList(Ui.TcClass, Codes::TcClassBase, 3);
    Ui.TcColdJunction = NewList(tc);
    FillColdJunctionList(Ui.TcColdJunction, Process);
    tcForm->addRow(StringText(StringId::kLabelTcType), Ui.TcType);
    tcForm->addRow(StringText(StringId::kLabelTcClass), Ui.TcClass);
    tcForm->addRow(StringText(StringId::kLabelColdJunctionChannel), Ui.TcColdJunction);
    Ui.Pages->addWidget(tc);

    auto* rtd = new QWidget(this);
    // RtdForm is kept as a member so RtdTypeChanged can hide the make row.
    RtdForm = new QFormLayout(rtd);
    Ui.RtdType = NewList(rtd);
    FillCodeList(Ui.RtdType, Codes::RtdTypeBase, 9);
    Ui.RtdMake = NewList(rtd);
    FillCodeList(Ui.RtdMake, Codes::RtdMakeBase, 2);
    Ui.RtdClass = NewList(rtd);
    FillCodeList(Ui.RtdClass, Codes::RtdClassBase, 4);
    Ui.Nominal = NewList(rtd);
    // Both the first entry and the number of nominal entries depend on the device type.
    FillCodeList(Ui.Nominal, Codes::NominalListBase(deviceType), Codes::NominalCount(deviceType));
    Ui.RtdWiring = NewList(rtd);
    FillCodeList(Ui.RtdWiring, Codes::WireSchemeBase, 2);
    RtdForm->addRow(StringText(StringId::kLabelRtdType), Ui.RtdType);
    RtdForm->addRow(QStringLiteral("Тип платинового ТС"), Ui.RtdMake);
    RtdForm->addRow(StringText(StringId::kLabelRtdClass), Ui.RtdClass);
    RtdForm->addRow(QStringLiteral("Номинал"), Ui.Nominal);
    RtdForm->addRow(StringText(StringId::kLabelWireScheme), Ui.RtdWiring);
    Ui.Pages->addWidget(rtd);

    auto* reference = new QWidget(this);
    // ReferenceForm is kept as a member so SignalChanged can switch the wiring and cold-junction
    // rows.
    ReferenceForm = new QFormLayout(reference);
    // The reference pick list stays empty here; SignalChanged fills it once a reference signal is
    // chosen.
    Ui.Etalon = NewList(reference);
    Ui.ReferenceWiring = NewList(reference);
    FillCodeList(Ui.ReferenceWiring, Codes::WireSchemeBase, 2);
    Ui.ReferenceColdJunction = NewList(reference);
    FillColdJunctionList(Ui.ReferenceColdJunction, Process);
    ReferenceForm->addRow(StringText(StringId::kLabelReference), Ui.Etalon);
    ReferenceForm->addRow(StringText(StringId::kLabelWireScheme), Ui.ReferenceWiring);
    ReferenceForm->addRow(StringText(StringId::kLabelColdJunctionChannel), Ui.ReferenceColdJunction);
    Ui.Pages->addWidget(reference);
}

void TChannelDialogForm::ShowValues()
{
    const int deviceType = Process.DeviceType;
    Ui.Number->setText(QString::number(Channel.ChannelNumber));
    FillCodeList(Ui.Signal, Codes::SignalListBase(deviceType), Codes::SignalCount(deviceType));
    // A stored signal code beyond the list falls back to the first entry.
    Ui.Signal->setCurrentIndex(Channel.SignalType(deviceType) < Ui.Signal->count() ? Channel.SignalType(deviceType) : 0);
    Ui.Serial->setText(Channel.Serial);
    // The skip count ranges from 0 to the sample count less one: 10 samples allow 0..9, and a
    // count of 0 gives 0..0 through max().
    Ui.Skip->setRange(0, std::max(0, int(Process.General.SampleCount) - 1));
    Ui.Skip->setValue(Channel.SkipCount);

    Ui.LowSignal->setText(NumberFieldText(Channel.LowSignal, 3));
    Ui.HighSignal->setText(NumberFieldText(Channel.HighSignal, 3));
    SelectByData(Ui.Transfer, Channel.TransferFunction);
    SelectByData(Ui.MeasureType, Channel.MeasureType);
    Ui.Units->setText(Channel.Units);
    Ui.LowMeasure->setText(NumberFieldText(Channel.LowMeasure, 3));
    Ui.HighMeasure->setText(NumberFieldText(Channel.HighMeasure, 3));
    Ui.MaxError->setText(NumberFieldText(Channel.MaxError, 3));
    SelectByData(Ui.View, Channel.View);
    Ui.Precision->setText(NumberFieldText(Channel.Precision, 3));

    // Resistance limits live in the same channel fields as the signal limits, so both pages start
    // from them and TakeOver writes only the one in use.
    Ui.LowResistance->setText(NumberFieldText(Channel.LowSignal, 3));
    Ui.HighResistance->setText(NumberFieldText(Channel.HighSignal, 3));
    // The wiring scheme is one channel field shown on three pages: resistance, RTD and reference
    // RTD.
    SelectByData(Ui.ResistanceWiring, Channel.WireScheme);

    SelectByData(Ui.TcType, Channel.TcType(deviceType));
    SelectByData(Ui.TcClass, Channel.TcClass);
    // Cold-junction values are read through SelectColdJunction because their meaning depends on
    // the device profile.
    SelectColdJunction(Ui.TcColdJunction, Channel.TcjChannel);

    SelectByData(Ui.RtdType, Channel.RtdType);
    SelectByData(Ui.RtdMake, Channel.RtdMake);
    SelectByData(Ui.RtdClass, Channel.RtdClass);
    SelectByData(Ui.Nominal, Channel.RtdNominal(deviceType));
    SelectByData(Ui.RtdWiring, Channel.WireScheme);

    SelectByData(Ui.ReferenceWiring, Channel.WireScheme);
    SelectColdJunction(Ui.ReferenceColdJunction, Channel.TcjChannel);
}

TChannelPage TChannelDialogForm::PageOfSignal(int code) const
{
    // Current and voltage share the unified page, and both reference kinds share the reference
    // page.
    switch (SignalKindOf(Process.DeviceType, code)) {
    case TSignalKind::Current:
    case TSignalKind::Voltage: return PageUnified;
    case TSignalKind::Resistance: return PageResistance;
    case TSignalKind::Tc: return PageTc;
    case TSignalKind::Rtd: return PageRtd;
    case TSignalKind::RefTc:
    case TSignalKind::RefRtd: return PageReference;
    default: return PageNone;
    }
}

void TChannelDialogForm::SignalChanged()
{
    // The list index is the signal code; index 0, or -1 with nothing chosen, hides the pages and
    // proposes no type.
    const int code = Ui.Signal->currentIndex();
    const TChannelPage page = PageOfSignal(code);
    Ui.Pages->setCurrentIndex(page);
    Ui.Pages->setVisible(code > 0);
    // A channel without a type of its own is offered that of the previous process's
    // channel with this signal.
    if (code > 0)
        Ui.Registry->Propose(TRecordActions(Database, nullptr).ProposedRegistry(Process, uint8_t(code)));
    if (page != PageReference)
        return;
    // The reference page lists the stored instruments of the chosen kind.
    const bool thermocouple = SignalKindOf(Process.DeviceType, code) == TSignalKind::RefTc;
    // The pick list is refilled on every change, so switching between thermocouple and RTD
    // references shows the matching instruments. The selection comes from EtalonNumber or
    // EtalonRef respectively.
    FillPickList(Ui.Etalon, thermocouple ? TReferenceStore(Database).EtcPickList() : TReferenceStore(Database).EtrPickList());
    SelectByData(Ui.Etalon, thermocouple ? Channel.EtalonNumber : Channel.EtalonRef);
    // The wiring row applies only to an RTD reference, and the cold-junction row only to a
    // thermocouple reference.
    ReferenceForm->setRowVisible(Ui.ReferenceWiring, !thermocouple);
    ReferenceForm->setRowVisible(Ui.ReferenceColdJunction, thermocouple);
}

void TChannelDialogForm::RtdTypeChanged()
{
    const int type = Ui.RtdType->currentIndex();
    // The make row is shown only for the RTD type list indexes 5 and 6.
    RtdForm->setRowVisible(Ui.RtdMake, type == 5 || type == 6);
}

int TChannelDialogForm::ColdJunctionValue(const QComboBox* list) const
{
    // Device type 1 keeps the position in the list, device type 3 the channel number.
    if (DeviceProfileOf(Process.DeviceType).ColdJunctionByChannel)
        return SelectedData(list, 0);
    // Otherwise the list position is used, and no selection (-1) is stored as 0.
    return std::max(0, list->currentIndex());
}

void TChannelDialogForm::SelectColdJunction(QComboBox* list, int value)
{
    if (DeviceProfileOf(Process.DeviceType).ColdJunctionByChannel) {
        // A value missing from the list selects the first entry.
        if (!SelectByData(list, value))
            list->setCurrentIndex(0);
        return;
    }
    // A position beyond the list falls back to the first entry.
    list->setCurrentIndex(value < list->count() ? value : 0);
}

void TChannelDialogForm::accept()
{
    // On failure the dialog stays open. TakeOver runs only after every check has passed, so the
    // channel changes only on a successful OK.
    if (!CheckFields())
        return;
    TakeOver();
    QDialog::accept();
}

QWidget* TChannelDialogForm::FieldWidget(int field) const
{
    // Maps a field id from a check result to the widget that gets the focus; ids without a widget
    // give nullptr.
    switch (field) {
    case ChannelNumberField: return Ui.Number;
    case ChannelSignalField: return Ui.Signal;
    case ChannelSerialField: return Ui.Serial;
    case ChannelLowSignalField: return Ui.LowSignal;
    case ChannelHighSignalField: return Ui.HighSignal;
    case ChannelLowMeasureField: return Ui.LowMeasure;
    case ChannelHighMeasureField: return Ui.HighMeasure;
    case ChannelMaxErrorField: return Ui.MaxError;
    case ChannelPrecisionField: return Ui.Precision;
    case ChannelLowResistanceField: return Ui.LowResistance;
    case ChannelHighResistanceField: return Ui.HighResistance;
    case ChannelRtdTypeField: return Ui.RtdType;
    case ChannelRtdClassField: return Ui.RtdClass;
    case ChannelEtalonField: return Ui.Etalon;
    default: return nullptr;
    }
}

bool TChannelDialogForm::CheckFields()
{
    TChannelEditorInput input;
    input.Signal = Ui.Signal->currentIndex();
    input.Number = Ui.Number->text();
    input.Serial = Ui.Serial->text();
    input.LowSignal = Ui.LowSignal->text();
    input.HighSignal = Ui.HighSignal->text();
    input.LowMeasure = Ui.LowMeasure->text();
    input.HighMeasure = Ui.HighMeasure->text();
    input.MaxError = Ui.MaxError->text();
    input.Precision = Ui.Precision->text();
    input.LowResistance = Ui.LowResistance->text();
    input.HighResistance = Ui.HighResistance->text();
    input.RtdType = Ui.RtdType->currentIndex();
    input.RtdClass = Ui.RtdClass->currentIndex();
    // With an empty pick list the current index is -1, which counts as no reference chosen.
    input.EtalonChosen = Ui.Etalon->currentIndex() >= 0;

    // Besides the verdict, this fills Read with the parsed numbers that TakeOver stores.
    const TFieldCheck check = CheckChannelEditor(Process, input, Read);
    if (!check.Passed)
        return ShowFieldCheck(check, FieldWidget(check.Field));

    // Cleared on every check, so an id found in an earlier attempt does not survive a later one
    // that finds no clash.
    ReplacedId = 0;
    if (Mode == TChannelDialogMode::Copy) {
        // The probe carries only the stage and the channel number. When the lookup finds a
        // channel, the probe's ChanId is taken as the id to replace.
        TMeasureChannel probe;
        probe.Stage = Process.General.Stage;
        probe.ChannelNumber = uint8_t(Read.ChannelNumber);
        if (TChannelStore(Database).FindChannel(probe, Process)) {
            const TMessageAnswer answer = Messages().Show(ApplicationTitle(), StringText(StringId::kAskReplaceChannel), TMessageIcon::Error,
                                                          TMessageButtons::YesNo);
            // Any answer but Yes returns the focus to the number so the operator can pick another
            // one.
            if (answer != TMessageAnswer::Yes) {
                Ui.Number->setFocus();
                return false;
            }
            ReplacedId = probe.ChanId;
        }
    }

    // The reference check runs only after the replace question has been answered.
    const TFieldCheck etalon = CheckChannelEtalon(Process, input);
    if (!etalon.Passed)
        return ShowFieldCheck(etalon, FieldWidget(etalon.Field));
    return true;
}

void TChannelDialogForm::TakeOver()
{
    const int deviceType = Process.DeviceType;
    // The signal code stored is the list index, as in SignalChanged.
    const int code = Ui.Signal->currentIndex();
    Channel.Stage = Process.General.Stage;
    Channel.ChannelNumber = uint8_t(Read.ChannelNumber);
    Channel.Serial = Ui.Serial->text().trimmed();
    Channel.SkipCount = uint8_t(Ui.Skip->value());
    Channel.SetSignalType(deviceType, uint8_t(code));
    // The instrument type is taken over for every kind of signal.
    Ui.Registry->TakeOver(Channel.Registry);

    // Only the chosen kind writes its own fields; the fields of other kinds keep their stored
    // values.
    switch (SignalKindOf(deviceType, code)) {
    case TSignalKind::Tc:
        // max(0, …) turns a list with no selection (-1) into code 0 before the narrowing cast.
        Channel.SetTcType(deviceType, uint8_t(std::max(0, Ui.TcType->currentIndex())));
        Channel.TcClass = uint8_t(std::max(0, Ui.TcClass->currentIndex()));
        Channel.TcjChannel = uint8_t(ColdJunctionValue(Ui.TcColdJunction));
        break;
    case TSignalKind::Rtd:
        Channel.SetRtdNominal(deviceType, uint8_t(std::max(0, Ui.Nominal->currentIndex())));
        Channel.RtdType = uint8_t(std::max(0, Ui.RtdType->currentIndex()));
        Channel.RtdClass = uint8_t(std::max(0, Ui.RtdClass->currentIndex()));
        Channel.RtdMake = uint8_t(std::max(0, Ui.RtdMake->currentIndex()));
        Channel.WireScheme = uint8_t(std::max(0, Ui.RtdWiring->currentIndex()));
        break;
    case TSignalKind::RefTc:
        // With nothing selected, the reference number stored is 0.
        Channel.EtalonNumber = SelectedData(Ui.Etalon, 0);
        Channel.TcjChannel = uint8_t(ColdJunctionValue(Ui.ReferenceColdJunction));
        break;
    case TSignalKind::RefRtd:
        Channel.EtalonRef = SelectedData(Ui.Etalon, 0);
        Channel.WireScheme = uint8_t(std::max(0, Ui.ReferenceWiring->currentIndex()));
        break;
    case TSignalKind::Resistance:
        Channel.LowSignal = Read.LowResistance;
        Channel.HighSignal = Read.HighResistance;
        Channel.WireScheme = uint8_t(std::max(0, Ui.ResistanceWiring->currentIndex()));
        if (DeviceProfileOf(deviceType).ResistanceRangeFromLimit)
            Channel.ResistRange = Channel.HighSignal >= kHighResistanceRange ? 1 : 0;
        break;
    case TSignalKind::Current:
    case TSignalKind::Voltage:
        Channel.LowSignal = Read.LowSignal;
        Channel.HighSignal = Read.HighSignal;
        Channel.TransferFunction = uint8_t(std::max(0, Ui.Transfer->currentIndex()));
        Channel.MeasureType = uint8_t(std::max(0, Ui.MeasureType->currentIndex()));
        Channel.Units = Ui.Units->text();
        Channel.LowMeasure = Read.LowMeasure;
        Channel.HighMeasure = Read.HighMeasure;
        Channel.MaxError = Read.MaxError;
        Channel.View = uint8_t(std::max(0, Ui.View->currentIndex()));
        // Precision is clamped to 0..255 before the narrowing, and the conversion drops any
        // fraction: 300 becomes 255, -2 becomes 0 and 2.7 becomes 2.
        Channel.Precision = uint8_t(std::clamp(Read.Precision, 0.0, 255.0));
        break;
    default: break;
    }
}
