/*
 * A modal dialog that asks the operator for the parameters a calibration process still lacks. A
 * negative index selects a measuring-channel page; otherwise the index picks one temperature
 * point. The constructor builds one of the two pages into a form layout, and accept() validates
 * the same page before writing into the referenced channel, point or first reference instrument.
 * Apart from the point page adding an empty reference instrument when there is none, the process
 * changes only when OK passes validation. Cancelling asks for confirmation, and
 * TParameterEntryDialogs::Open checks the index, runs the dialog and reports acceptance.
 */
#include "setup/parameter_entry_form.h"

#include "evaluation/missing_inputs.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/messages.h"
#include "model/string_table.h"
#include "setup/choice_lists.h"
#include "setup/numeric_edit.h"
#include "setup/signal_kinds.h"
#include "ui/dialog_buttons.h"
#include "ui/text_guard.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// When a class field holds this value, the combo shows no selection (index -1), so the operator
// has to pick a class.
constexpr uint8_t kClassUnset = 255;        // the archive carries no class
// The value is compared exactly; a tolerance equal to it leaves the field empty.
constexpr double kToleranceUnset = -1.0;    // the archive carries no tolerance
// These are class combo indices; ClassChosen uses them to replace AA with A.
constexpr int kClassAA = 0;
constexpr int kClassA = 1;
// MeasureType index for which the operator types the units. Every other index takes a fixed units
// text from the string table.
constexpr int kMeasureOther = 1;
// Maximum length of the units text typed on the channel page.
constexpr int kUnitsLength = 20;

// Row labels shared by BuildPointPage and AcceptPoint. FieldName strips their line breaks and
// padding for messages.
const QString kInstability = QStringLiteral("Нестабильность ЭТС за\nмежповер. интервал,°С");
const QString kCalibration = QStringLiteral("U градуировки ЭТС\n (Расш.неопр.), °С");
const QString kSensitivity = QStringLiteral("Чувствительность ЭТС\n в данной точке, Ом/°С");
const QString kRandomRtd = QStringLiteral("Случайные эффекты изм. ТС\n в данной точке u(r lab2), Ом");
const QString kRandomThermostat = QStringLiteral("Случ. эффекты термостата\n     в точке u(r lab1), Ом");

// True only for a 2009-standard process whose channel RtdType is 5 or 6. It decides whether the
// make row is shown.
bool IsPlatinum2009(const TCalibrator& process, const TMeasureChannel& channel)
{
    return process.General.ProcessKind == Codes::Rtd2009 && (channel.RtdType == 5 || channel.RtdType == 6);
}

} // namespace

// Open has already checked a non-negative index against Process.Points before this constructor
// runs.
TParameterEntryForm::TParameterEntryForm(TCalibrator& process, TMeasureChannel& channel, int index, QWidget* parent)
    : QDialog(parent)
    , Process(process)
    , Channel(channel)
    , Index(index)
{
    setWindowTitle(QStringLiteral("Введите параметр"));
    // Resets every widget pointer, so the pointers of the page that is not built stay null.
    Ui = {};
    Ui.Heading = new QLabel(this);
    auto* form = new QFormLayout;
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
    // The channel is matched by address, so the heading appears only when the edited channel is an
    // element of Process.Channels, not a copy.
    if (position != Process.Channels.end()) {
        const int i = int(position - Process.Channels.begin());
        // Channel numbers are shown from 1. For example, the third element gives i = 2 and heading
        // number 3.
        const QString heading = StringFormat(391, {i + 1});     // "Канал N"
        // The gaps are found by position i, so they describe the channel as stored before this
        // dialog changes it.
        const QString gaps = JoinGapTexts(ChannelInputGaps(Process, i));
        Ui.Heading->setText(gaps.isEmpty() ? heading : heading + QStringLiteral(": ") + gaps);
    } else {
        Ui.Heading->hide();
    }
    const TSignalKind kind = SignalKindOf(Process.DeviceType, Process.SignalType(Channel));
    const bool unifiedInput = Process.General.ProcessKind == Codes::UnifiedInput;

    Ui.ClassLabel = new QLabel(this);
    Ui.Class = new QComboBox(this);
    // Thermocouples and resistance thermometers have separate class lists and fields; the one
    // combo serves whichever applies.
    if (kind == TSignalKind::Tc) {
        Ui.ClassLabel->setText(StringText(77));
        FillCodeList(Ui.Class, Codes::TcClassBase, 3);
        // An unset class leaves no selection, which AcceptChannel refuses for these kinds.
        Ui.Class->setCurrentIndex(Channel.TcClass == kClassUnset ? -1 : Channel.TcClass);
    } else {
        Ui.ClassLabel->setText(StringText(81));
        FillCodeList(Ui.Class, Codes::RtdClassBase, 4);
        Ui.Class->setCurrentIndex(Channel.RtdClass == kClassUnset ? -1 : Channel.RtdClass);
    }
    Ui.Make = new QComboBox(this);
    FillCodeList(Ui.Make, Codes::RtdMakeBase, 2);
    SelectByData(Ui.Make, Channel.RtdMake);
    Ui.Tolerance = new TNumericEdit(TNumberSign::Unsigned, this);
    // The stored tolerance is shown with one to three decimals.
    if (Channel.MaxError != kToleranceUnset)
        Ui.Tolerance->setText(NumberFieldText(Channel.MaxError, 3, 1));
    Ui.MeasureType = new QComboBox(this);
    FillCodeList(Ui.MeasureType, Codes::MeasureTypeBase, 2);
    SelectByData(Ui.MeasureType, Channel.MeasureType);
    Ui.Units = new QLineEdit(Channel.Units, this);
    Ui.Units->setMaxLength(kUnitsLength);
    GuardDatabaseText(Ui.Units, QStringLiteral("Ед. изм. сигнала"));
    // Units are editable only for the "other" measure type, matching what MeasureTypeChosen does
    // on later choices.
    Ui.Units->setEnabled(Channel.MeasureType == kMeasureOther);
    Ui.View = new QComboBox(this);
    FillCodeList(Ui.View, Codes::ViewBase, 2);
    SelectByData(Ui.View, Channel.View);

    form->addRow(Ui.ClassLabel, Ui.Class);
    form->addRow(QStringLiteral("Тип Pt ТС"), Ui.Make);
    form->addRow(QStringLiteral("Допуск, %"), Ui.Tolerance);
    form->addRow(StringText(90), Ui.MeasureType);
    form->addRow(QStringLiteral("Ед. изм. сигнала"), Ui.Units);
    form->addRow(StringText(93), Ui.View);
    // Rows are always created and only hidden, so every Ui pointer of this page is valid in
    // AcceptChannel whatever the signal kind.
    form->setRowVisible(Ui.Class, kind == TSignalKind::Rtd || kind == TSignalKind::Tc);
    form->setRowVisible(Ui.Make, kind == TSignalKind::Rtd && IsPlatinum2009(Process, Channel));
    const bool unified = IsUnifiedSignal(kind) || kind == TSignalKind::Resistance;
    form->setRowVisible(Ui.Tolerance, unified);
    form->setRowVisible(Ui.MeasureType, unifiedInput);
    form->setRowVisible(Ui.Units, unifiedInput);
    form->setRowVisible(Ui.View, unifiedInput);
    if (unified)
        Ui.Tolerance->setFocus();

    // activated fires only on the operator's choice, not on the setCurrentIndex calls above.
    connect(Ui.Class, &QComboBox::activated, this, &TParameterEntryForm::ClassChosen);
    connect(Ui.MeasureType, &QComboBox::activated, this, &TParameterEntryForm::MeasureTypeChosen);
}

void TParameterEntryForm::BuildPointPage(QFormLayout* form)
{
    // The operator recognises the point by its set value (the point page serves resistance
    // thermometers, whose points are temperatures).
    Ui.Heading->setText(QStringLiteral("Точка ") + QString::number(Index + 1) + QStringLiteral(": заданное значение ")
                        + NumberFieldText(Process.Points[size_t(Index)].TargetValue, 4) + QStringLiteral(" °C"));
    // Only the sensitivity gap is added to the heading; its kind value is used as the string-table
    // id of its text.
    for (const TInputGap& gap : PointInputGaps(Process, 0, Index))
        if (gap.Kind == TInputGapKind::EtrSense)
            Ui.Heading->setText(Ui.Heading->text() + QStringLiteral("; ") + StringText(int(gap.Kind)));
    // The reference thermometer's values live in the first reference instrument.
    if (Process.Etalons.empty()) {
        // Built so that front() below exists. The fields then show the values of the reset record,
        // and this record stays in the process even if the dialog is cancelled.
        TEtalon empty;
        empty.ResetThermistor();
        empty.ResetThermocouple();
        Process.Etalons.push_back(empty);
    }
    const TRefThermistorRec& thermometer = Process.Etalons.front().Thermistor;
    const TTemperPointSettings& point = Process.Points[size_t(Index)];
    // Instability and calibration uncertainty belong to the reference thermometer, not the point,
    // so only the first point's page shows them.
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
    form->addRow(kInstability, Ui.Instability);
    form->addRow(kCalibration, Ui.Calibration);
    form->addRow(kSensitivity, Ui.Sensitivity);
    form->addRow(kRandomRtd, Ui.RandomRtd);
    form->addRow(kRandomThermostat, Ui.RandomThermostat);
    form->setRowVisible(Ui.Instability, Index == 0);
    form->setRowVisible(Ui.Calibration, Index == 0);
}

// The choice is corrected right after the operator makes it. A class AA already stored is still
// shown as loaded, because the constructor's setCurrentIndex does not fire activated.
void TParameterEntryForm::ClassChosen(int index)
{
    // The 1994 standard has no class AA.
    if (Process.General.ProcessKind == Codes::Rtd1994 && index == kClassAA
        && SignalKindOf(Process.DeviceType, Process.SignalType(Channel)) == TSignalKind::Rtd)
        Ui.Class->setCurrentIndex(kClassA);
}

// Every non-other type gets the same fixed units text, whatever its index.
void TParameterEntryForm::MeasureTypeChosen(int index)
{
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
    // The page is chosen by Index exactly as in the constructor. If a check fails, the dialog
    // stays open with the offending field focused.
    if (Index < 0 ? AcceptChannel() : AcceptPoint())
        QDialog::accept();
}

// Everything is checked before anything is written, so a refused OK leaves the channel as it was.
bool TParameterEntryForm::AcceptChannel()
{
    const TSignalKind kind = SignalKindOf(Process.DeviceType, Process.SignalType(Channel));
    const bool unified = IsUnifiedSignal(kind) || kind == TSignalKind::Resistance;
    double tolerance = 0.0;
    if (unified) {
        // A blank tolerance and a non-numeric one get different messages; a negative value is
        // reported with the not-a-number text.
        if (Ui.Tolerance->text().trimmed().isEmpty()) {
            ShowError(StringText(356));
            Ui.Tolerance->setFocus();
            return false;
        }
        if (!ParseNumberText(Ui.Tolerance->text(), tolerance) || tolerance < 0.0) {
            ShowError(NotANumberText(QStringLiteral("Допуск, %"), Ui.Tolerance->text()));
            Ui.Tolerance->setFocus();
            return false;
        }
    }
    if ((kind == TSignalKind::Rtd || kind == TSignalKind::Tc) && Ui.Class->currentIndex() < 0) {
        ShowError(StringText(359));
        Ui.Class->setFocus();
        return false;
    }

    if (unified)
        Channel.MaxError = tolerance;
    if (kind == TSignalKind::Rtd) {
        Channel.RtdClass = uint8_t(Ui.Class->currentIndex());
        // The make is written only while its row is shown. std::max turns no selection (-1) into
        // 0.
        if (IsShown(Ui.Make))
            Channel.RtdMake = uint8_t(std::max(0, Ui.Make->currentIndex()));
    }
    if (kind == TSignalKind::Tc)
        Channel.TcClass = uint8_t(Ui.Class->currentIndex());
    // View, measure type and units are stored only for unified-input processes, the only ones that
    // show those rows. No selection is stored as 0.
    if (Process.General.ProcessKind == Codes::UnifiedInput) {
        Channel.View = uint8_t(std::max(0, Ui.View->currentIndex()));
        Channel.MeasureType = uint8_t(std::max(0, Ui.MeasureType->currentIndex()));
        Channel.Units = Ui.Units->text();
    }
    return true;
}

bool TParameterEntryForm::AcceptPoint()
{
    // Each field carries its label so messages can name it; Value collects the parsed number.
    struct TField {
        TNumericEdit* Edit;
        QString Label;
        double Value = 0.0;
    };
    std::vector<TField> fields;
    // The first point's page also has the two thermometer fields. They are listed first so the
    // write-back below takes them in order.
    if (Index == 0)
        fields = {{Ui.Instability, kInstability}, {Ui.Calibration, kCalibration}};
    fields.push_back({Ui.Sensitivity, kSensitivity});
    fields.push_back({Ui.RandomRtd, kRandomRtd});
    fields.push_back({Ui.RandomThermostat, kRandomThermostat});
    // Every field is checked for emptiness first, so a missing value is reported before any
    // non-numeric one, in row order.
    for (TField& field : fields) {
        if (field.Edit->text().trimmed().isEmpty()) {
            ShowError(MissingValueText(FieldName(field.Label)));
            field.Edit->setFocus();
            return false;
        }
    }
    for (TField& field : fields) {
        if (!ReadNumberField(field.Edit, FieldName(field.Label), field.Value))
            return false;
    }

    // `next` walks the fields in the order they were added. With Index 0 the five values go to
    // instability, calibration, sensitivity, rtd and thermostat; otherwise the three values go to
    // the point.
    size_t next = 0;
    if (Index == 0) {
        TRefThermistorRec& thermometer = Process.Etalons.front().Thermistor;
        thermometer.Coeffs[CoeffInstability] = fields[next++].Value;
        thermometer.Coeffs[CoeffGraduationU] = fields[next++].Value;
    }
    TTemperPointSettings& point = Process.Points[size_t(Index)];
    point.EtrSense = fields[next++].Value;
    point.SluchEffRtd = fields[next++].Value;
    point.SluchEffThermo = fields[next].Value;
    return true;
}

// Cancel or Escape asks first; answering Cancel keeps the dialog open with its entries.
void TParameterEntryForm::reject()
{
    if (Messages().Show(ApplicationTitle(), StringText(380), TMessageIcon::Question, TMessageButtons::OkCancel)
        == TMessageAnswer::Ok)
        QDialog::reject();
}

// For a point index past the end, returns false without showing anything. A negative index always
// opens the channel page.
bool TParameterEntryDialogs::Open(TCalibrator& process, TMeasureChannel& channel, int index)
{
    // A point the process does not hold has nothing to ask for.
    if (index >= 0 && size_t(index) >= process.Points.size())
        return false;
    // Runs modally. When it returns Accepted, the form has already written the entered values.
    TParameterEntryForm form(process, channel, index, Parent);
    return form.exec() == QDialog::Accepted;
}
