/*
 * Asks for the inputs the calibrator's archive lacks, in one modal dialog per channel or per
 * point. The constructor builds either the channel page (negative index) or a point page. Each
 * page fills its widgets from the process and shows only the rows that the editor rules' layout
 * allows. On OK, the typed values go to the rules' leave check, which takes them over into the
 * process. A failed check is shown on its field and the dialog stays open. TParameterEntryDialogs
 * is the entry the evaluation opens, and it runs this form with exec.
 */
#include "gui/wizard/parameter_entry_form.h"

#include "evaluation/missing_inputs.h"
#include "gui/widgets/dialog_buttons.h"
#include "gui/widgets/numeric_edit.h"
#include "gui/widgets/text_guard.h"
#include "gui/wizard/choice_lists.h"
#include "gui/wizard/instrument_type_fields.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/messages.h"
#include "model/string_ids.h"
#include "model/string_table.h"
#include "process/editor_rules.h"
#include "process/record_actions.h"
#include "process/wizard_rules.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr uint8_t kClassUnset = 255;        // the archive carries no class
constexpr double kToleranceUnset = -1.0;    // the archive carries no tolerance
// Combo-box indexes in the class list: index 0 is AA and index 1 is A, which ClassChosen relies on
// when it moves AA to A.
constexpr int kClassAA = 0;
constexpr int kClassA = 1;
// Index of "other" in the measure-type list; only this choice lets the operator type the signal's
// units.
constexpr int kMeasureOther = 1;
constexpr int kUnitsLength = 20;

} // namespace

TParameterEntryForm::TParameterEntryForm(TCalibrator& process, TMeasureChannel& channel, int index, QWidget* parent,
                                         TDatabase* database)
    : QDialog(parent)
    , Process(process)
    , Channel(channel)
    , Index(index)
    , Database(database)
{
    setWindowTitle(QStringLiteral("Введите параметр"));
    // Zeroing every pointer leaves the other page's fields and Registry null, which
    // AcceptChannel's Registry test depends on.
    Ui = {};
    Ui.Heading = new QLabel(this);
    // What a channel lacks can be a long sentence: it wraps rather than widening the dialog
    // past the screen.
    Ui.Heading->setWordWrap(true);
    auto* form = new QFormLayout;
    // A negative index selects the channel page; any other index is a point index that Open has
    // already bounds-checked.
    if (index < 0)
        BuildChannelPage(form);
    else
        BuildPointPage(form);

    QDialogButtonBox* buttons = MakeDialogButtons(this, QStringLiteral("OK"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Ui.Heading);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void TParameterEntryForm::BuildChannelPage(QFormLayout* form)
{
    // The heading names the channel and what it lacks.
    const auto position = std::find_if(Process.Channels.begin(), Process.Channels.end(),
                                       [this](const TMeasureChannel& c) { return &c == &Channel; });
    // The channel is found by address, not by value. A channel that is not in Process.Channels
    // gets no heading at all.
    if (position != Process.Channels.end()) {
        // Worked example: the third channel has i = 2 and is headed "Канал 3".
        const int i = int(position - Process.Channels.begin());
        const QString heading = StringFormat(StringId::kFmtChannel, {i + 1});     // "Канал N"
        // Only what this page asks for: a budget input of the laboratory has its own page.
        TInputGapVector asked;
        // Every gap of the channel is collected, and only the kinds this page asks for are kept
        // for the heading.
        for (const TInputGap& gap : ChannelInputGaps(Process, i))
            if (AskedOnChannelEntry(gap.Kind))
                asked.push_back(gap);
        const QString gaps = JoinGapTexts(asked);
        // With no gaps left, the heading is just the channel name, without a trailing colon.
        Ui.Heading->setText(gaps.isEmpty() ? heading : heading + QStringLiteral(": ") + gaps);
    } else {
        Ui.Heading->hide();
    }
    const TEntryChannelLayout layout = EntryChannelLayout(Process, Channel);

    // The 2009 types only; the one with the coefficients of the recorded type is proposed.
    Ui.RtdType = new QComboBox(this);
    constexpr int kFirst2009Type = 5;
    constexpr int kRtdTypeCodes = 9;
    // Codes 5 to 8 give four entries. Each item stores its code as data, so AcceptChannel reads
    // the code rather than the list position.
    for (int code = kFirst2009Type; code < kRtdTypeCodes; ++code)
        Ui.RtdType->addItem(Codes::Text(Codes::RtdTypeBase, code), code);
    // The recorded type is mapped to its 2009 counterpart, and that item is preselected.
    SelectByData(Ui.RtdType, Codes::Rtd2009TypeOf(Channel.RtdType));

    Ui.ClassLabel = new QLabel(this);
    Ui.Class = new QComboBox(this);
    // A thermocouple gets three classes from its own code table; a resistance thermometer gets
    // four.
    if (layout.ThermocoupleClass) {
        Ui.ClassLabel->setText(EntryClassLabel(true));
        FillCodeList(Ui.Class, Codes::TcClassBase, 3);
        // An unset class (255) becomes index -1, so no class is preselected and the operator must
        // pick one.
        Ui.Class->setCurrentIndex(Channel.TcClass == kClassUnset ? -1 : Channel.TcClass);
    } else {
        Ui.ClassLabel->setText(EntryClassLabel(false));
        FillCodeList(Ui.Class, Codes::RtdClassBase, 4);
        Ui.Class->setCurrentIndex(Channel.RtdClass == kClassUnset ? -1 : Channel.RtdClass);
    }
    Ui.Make = new QComboBox(this);
    FillCodeList(Ui.Make, Codes::RtdMakeBase, 2);
    SelectByData(Ui.Make, Channel.RtdMake);
    Ui.Tolerance = new TNumericEdit(TNumberSign::Unsigned, this);
    // An unset tolerance (-1) leaves the field empty instead of showing a negative number.
    if (Channel.MaxError != kToleranceUnset)
        Ui.Tolerance->setText(NumberFieldText(Channel.MaxError, 3, 1));
    Ui.MeasureType = new QComboBox(this);
    FillCodeList(Ui.MeasureType, Codes::MeasureTypeBase, 2);
    SelectByData(Ui.MeasureType, Channel.MeasureType);
    Ui.Units = new QLineEdit(Channel.Units, this);
    Ui.Units->setMaxLength(kUnitsLength);
    GuardDatabaseText(Ui.Units, QStringLiteral("Ед. изм. сигнала"));
    // Units can be edited only for the "other" measure type, the same rule MeasureTypeChosen
    // applies later.
    Ui.Units->setEnabled(Channel.MeasureType == kMeasureOther);
    Ui.View = new QComboBox(this);
    FillCodeList(Ui.View, Codes::ViewBase, 2);
    SelectByData(Ui.View, Channel.View);

    form->addRow(StringText(StringId::kLabelRtdType), Ui.RtdType);
    form->addRow(Ui.ClassLabel, Ui.Class);
    form->addRow(QStringLiteral("Тип Pt ТС"), Ui.Make);
    form->addRow(EntryToleranceLabel(), Ui.Tolerance);
    form->addRow(StringText(StringId::kLabelMeasureType), Ui.MeasureType);
    form->addRow(QStringLiteral("Ед. изм. сигнала"), Ui.Units);
    form->addRow(StringText(StringId::kLabelView), Ui.View);
    form->setRowVisible(Ui.RtdType, layout.RtdType);
    form->setRowVisible(Ui.Class, layout.Class);
    form->setRowVisible(Ui.Make, layout.Make);
    form->setRowVisible(Ui.Tolerance, layout.Tolerance);
    // The measure type, units and view rows share one layout flag, so they appear or hide
    // together.
    form->setRowVisible(Ui.MeasureType, layout.Display);
    form->setRowVisible(Ui.Units, layout.Display);
    form->setRowVisible(Ui.View, layout.Display);
    if (layout.Tolerance)
        Ui.Tolerance->setFocus();

    // In Qt, activated fires only on the operator's own choice. The preselection above therefore
    // never triggers ClassChosen or MeasureTypeChosen.
    connect(Ui.Class, &QComboBox::activated, this, &TParameterEntryForm::ClassChosen);
    connect(Ui.MeasureType, &QComboBox::activated, this, &TParameterEntryForm::MeasureTypeChosen);

    // A verified channel names its instrument type for the registry.
    const TSignalKind kind = Process.KindOf(Channel);
    // Reference channels and channels without a signal kind get no instrument-type fields. The
    // same applies when no database was given.
    if (Database && kind != TSignalKind::None && kind != TSignalKind::RefRtd && kind != TSignalKind::RefTc) {
        TRecordActions records(*Database, nullptr);
        Ui.Registry = new TInstrumentTypeFields(form, this);
        // If the type list cannot be read (an empty optional), an empty list is offered instead of
        // failing the dialog.
        Ui.Registry->Show(records.InstrumentTypes().value_or(std::vector<TInstrumentType>()), Channel.Registry);
        Ui.Registry->Propose(records.ProposedRegistry(Process, Process.SignalType(Channel)));
    }
}

void TParameterEntryForm::BuildPointPage(QFormLayout* form)
{
    // The operator recognises the point by its set value (the point page serves resistance
    // thermometers, whose points are temperatures).
    Ui.Heading->setText(QStringLiteral("Точка ") + QString::number(Index + 1) + QStringLiteral(": заданное значение ")
                        + NumberFieldText(Process.Points[size_t(Index)].TargetValue, 4) + QStringLiteral(" °C"));
    // Of all the point's gaps, only the missing reference-thermometer sensitivity is added to the
    // heading. The gap kind doubles as its string id.
    for (const TInputGap& gap : PointInputGaps(Process, 0, Index))
        if (gap.Kind == TInputGapKind::EtrSense)
            Ui.Heading->setText(Ui.Heading->text() + QStringLiteral("; ") + StringText(int(gap.Kind)));
    // The reference thermometer's values live in the first reference instrument.
    const TRefThermistorRec& thermometer = EntryThermometer(Process);
    const TTemperPointSettings& point = Process.Points[size_t(Index)];
    // Instability and calibration uncertainty come from the thermometer's coefficients, which all
    // points share. The remaining three fields come from this point.
    Ui.Instability = new TNumericEdit(TNumberSign::Unsigned, this);
    Ui.Instability->setText(NumberFieldText(thermometer.Coeffs[CoeffInstability], 4));
    Ui.Instability->setToolTip(QStringLiteral("Нестабильность ЭТС за межповерочный интервал, °С"));
    Ui.Calibration = new TNumericEdit(TNumberSign::Unsigned, this);
    Ui.Calibration->setText(NumberFieldText(thermometer.Coeffs[CoeffGraduationU], 4));
    Ui.Calibration->setToolTip(QStringLiteral("Расширенная неопределенность градуровки ЭТС,°С"));
    Ui.Sensitivity = new TNumericEdit(TNumberSign::Unsigned, this);
    Ui.Sensitivity->setText(NumberFieldText(point.EtrSense, 6));
    Ui.RandomRtd = new TNumericEdit(TNumberSign::Unsigned, this);
    Ui.RandomRtd->setText(NumberFieldText(point.SluchEffRtd, 6));
    Ui.RandomThermostat = new TNumericEdit(TNumberSign::Unsigned, this);
    Ui.RandomThermostat->setText(NumberFieldText(point.SluchEffThermo, 6));
    // Every field is created, but EntryPointShows hides those this point does not ask for, so the
    // form's rows follow the field-id order.
    for (int f = 0; f < kEntryPointFieldCount; ++f) {
        const auto field = TEntryPointField(f);
        form->addRow(EntryPointLabel(field), PointField(f));
        form->setRowVisible(PointField(f), EntryPointShows(Index, field));
    }
}

void TParameterEntryForm::ClassChosen(int index)
{
    // The 1994 standard has no class AA.
    const TEntryChannelLayout layout = EntryChannelLayout(Process, Channel);
    // Example: in a 1994 process, choosing AA (index 0) from the resistance-thermometer class list
    // jumps back to A (index 1). A thermocouple list is left untouched.
    if (Process.General.ProcessKind == Codes::Rtd1994 && index == kClassAA && layout.Class && !layout.ThermocoupleClass)
        Ui.Class->setCurrentIndex(kClassA);
}

void TParameterEntryForm::MeasureTypeChosen(int index)
{
    // "Other" clears the units so they can be typed. Any other choice puts the fixed unit label
    // from the code table and locks the field.
    if (index == kMeasureOther) {
        Ui.Units->clear();
        Ui.Units->setEnabled(true);
    } else {
        Ui.Units->setText(StringText(Codes::UnitLabelBase));
        Ui.Units->setEnabled(false);
    }
}

void TParameterEntryForm::accept()
{
    // The dialog closes only when the page's check passes; otherwise it stays open on the named
    // field.
    if (Index < 0 ? AcceptChannel() : AcceptPoint())
        QDialog::accept();
}

bool TParameterEntryForm::AcceptChannel()
{
    TEntryChannelInput input;
    input.Class = Ui.Class->currentIndex();
    input.Make = Ui.Make->currentIndex();
    input.Tolerance = Ui.Tolerance->text();
    input.MeasureType = Ui.MeasureType->currentIndex();
    input.View = Ui.View->currentIndex();
    input.Units = Ui.Units->text();
    // The type's code, taken from the item data, is passed on, or -1 when nothing is chosen.
    input.RtdType = Ui.RtdType->currentIndex() < 0 ? -1 : Ui.RtdType->currentData().toInt();
    // The rules both check the input and take it over into Channel.
    const TFieldCheck check = LeaveEntryChannelPage(Process, Channel, input);
    if (check.Passed) {
        // The registry choice is written only after the rules have accepted the rest.
        if (Ui.Registry)
            Ui.Registry->TakeOver(Channel.Registry);
        return true;
    }
    // A check naming any field other than the class or the type is focused on the tolerance.
    QWidget* field = check.Field == EntryClassField     ? static_cast<QWidget*>(Ui.Class)
                     : check.Field == EntryRtdTypeField ? static_cast<QWidget*>(Ui.RtdType)
                                                        : Ui.Tolerance;
    return ShowFieldCheck(check, field);
}

TNumericEdit* TParameterEntryForm::PointField(int field) const
{
    switch (field) {
    case EntryInstabilityField: return Ui.Instability;
    case EntryCalibrationField: return Ui.Calibration;
    case EntrySensitivityField: return Ui.Sensitivity;
    case EntryRandomRtdField: return Ui.RandomRtd;
    case EntryRandomThermostatField: return Ui.RandomThermostat;
    default: return nullptr;
    }
}

bool TParameterEntryForm::AcceptPoint()
{
    // Texts are gathered by field id, including those of hidden rows; the rules decide which of
    // them matter.
    std::array<QString, kEntryPointFieldCount> texts;
    for (int f = 0; f < kEntryPointFieldCount; ++f)
        texts[size_t(f)] = PointField(f)->text();
    const TFieldCheck check = LeaveEntryPointPage(Process, Index, texts);
    // Whatever ShowFieldCheck returns after a failed check decides whether the dialog closes.
    return check.Passed || ShowFieldCheck(check, PointField(check.Field));
}

void TParameterEntryForm::reject()
{
    // Cancel and closing the window both ask first. Answering Cancel to that question keeps the
    // entry open.
    if (Messages().Show(ApplicationTitle(), StringText(StringId::kAskCancelParameters), TMessageIcon::Question, TMessageButtons::OkCancel)
        == TMessageAnswer::Ok)
        QDialog::reject();
}

// Returns true only when the operator confirmed the form. A point index past the process's points
// returns false without opening anything.
bool TParameterEntryDialogs::Open(TCalibrator& process, TMeasureChannel& channel, int index)
{
    // A point the process does not hold has nothing to ask for.
    if (index >= 0 && size_t(index) >= process.Points.size())
        return false;
    TParameterEntryForm form(process, channel, index, Parent, Database);
    return form.exec() == QDialog::Accepted;
}
