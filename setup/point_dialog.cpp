/*
 * A modal dialog that edits one temperature point: its target value, reference choice, allowed
 * deviation and travel, and for 2009-standard processes the sensitivity and random-effect terms.
 * The constructor builds every row and fills it from the point, then ChooseFields hides the rows
 * the reference mode does not use. accept() reads only the visible rows and stops at the first bad
 * one. It writes to the point only after all rows pass, and hidden rows leave the point's stored
 * values in place.
 */
#include "setup/point_dialog.h"

#include "model/calibrator.h"
#include "model/codes.h"
#include "model/messages.h"
#include "model/string_ids.h"
#include "model/string_table.h"
#include "setup/numeric_edit.h"
#include "setup/reference_choice.h"
#include "setup/signal_kinds.h"
#include "ui/dialog_buttons.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kTarget = StringText(StringId::kLabelTargetValue);
// These labels are reused in accept(), so error messages name each field as its row does.
const QString kReference = QStringLiteral("Эталонный канал");
const QString kDeviation = QStringLiteral("Отклонение, °С");
const QString kTravel = QStringLiteral("Ход, °С/мин");
const QString kSensitivity = QStringLiteral("Чувствительность ЭТС в точке, Ом/°С");
const QString kRandomRtd = QStringLiteral("Случайные эффекты изм. ТС в точке u(r lab2), Ом");
const QString kRandomThermostat = QStringLiteral("Случ. эффекты термостата в точке u(r lab1), Ом");

} // namespace

// The process is only read; the point is written, and only in accept().
TPointDialogForm::TPointDialogForm(const TCalibrator& process, TTemperPointSettings& point, QWidget* parent)
    : QDialog(parent)
    , Process(process)
    , Point(point)
{
    setWindowTitle(QStringLiteral("Параметры точки №") + QString::number(point.PointNumber));
    Form = new QFormLayout;
    // Only the target may be negative; the other fields refuse a typed minus.
    Ui.Target = new TNumericEdit(TNumberSign::Signed, this);
    Ui.Reference = new QComboBox(this);
    Ui.Deviation = new TNumericEdit(TNumberSign::Unsigned, this);
    Ui.Travel = new TNumericEdit(TNumberSign::Unsigned, this);
    Ui.Sensitivity = new TNumericEdit(TNumberSign::Unsigned, this);
    Ui.RandomRtd = new TNumericEdit(TNumberSign::Unsigned, this);
    Ui.RandomThermostat = new TNumericEdit(TNumberSign::Unsigned, this);
    Form->addRow(kTarget, Ui.Target);
    Form->addRow(kReference, Ui.Reference);
    Form->addRow(kDeviation, Ui.Deviation);
    Form->addRow(kTravel, Ui.Travel);
    Form->addRow(kSensitivity, Ui.Sensitivity);
    Form->addRow(kRandomRtd, Ui.RandomRtd);
    Form->addRow(kRandomThermostat, Ui.RandomThermostat);

    QDialogButtonBox* buttons = MakeDialogButtons(this, QStringLiteral("OK"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(Form);
    layout->addWidget(buttons);

    Ui.Target->setText(NumberFieldText(point.TargetValue, 4));
    const auto choices = ReferenceChoices(process, false);
    FillReferenceList(Ui.Reference, choices);
    // The point's stored reference type and channel select the matching entry of the list.
    Ui.Reference->setCurrentIndex(FindReferenceChoice(choices, point.EtalonType, point.EtalonChannel));
    Ui.Deviation->setText(NumberFieldText(point.MaxTargetError, 4));
    Ui.Travel->setText(NumberFieldText(point.MaxTravel, 4));
    Ui.Sensitivity->setText(NumberFieldText(point.EtrSense, 6));
    Ui.RandomRtd->setText(NumberFieldText(point.SluchEffRtd, 6));
    Ui.RandomThermostat->setText(NumberFieldText(point.SluchEffThermo, 6));
    // Called after the rows are added, because setRowVisible needs rows already in the form.
    ChooseFields();
}

void TPointDialogForm::ChooseFields()
{
    const uint8_t mode = Process.CommonEtalon;
    const bool rtd2009 = Process.General.ProcessKind == Codes::Rtd2009;
    bool sensitivity = false;
    // Sensitivity is asked only when a 2009 process measures against a reference channel whose
    // signal is a reference resistance thermometer. An out-of-range channel index leaves the row
    // hidden.
    if (rtd2009 && mode == Codes::EtalonMeasuring && Point.EtalonChannel < Process.Channels.size()) {
        const TMeasureChannel& reference = Process.Channels[Point.EtalonChannel];
        sensitivity = SignalKindOf(Process.DeviceType, Process.SignalType(reference)) == TSignalKind::RefRtd;
    }
    // A virtual reference, or a virtual generation channel, needs nothing but the target.
    const bool targetOnly = mode == Codes::EtalonVirtual
                         || (mode == Codes::EtalonGeneration && Process.GenChannel.ChannelType == 0);
    // The reference row appears only when each point chooses its own reference.
    Form->setRowVisible(Ui.Reference, !targetOnly && mode == Codes::EtalonPerPoint);
    Form->setRowVisible(Ui.Deviation, !targetOnly);
    Form->setRowVisible(Ui.Travel, !targetOnly);
    Form->setRowVisible(Ui.Sensitivity, !targetOnly && sensitivity);
    Form->setRowVisible(Ui.RandomRtd, !targetOnly && rtd2009);
    Form->setRowVisible(Ui.RandomThermostat, !targetOnly && rtd2009);
}

// Uses the hidden flag that setRowVisible sets explicitly, not on-screen visibility.
bool TPointDialogForm::IsShown(QWidget* field) const
{
    return !field->isHidden();
}

void TPointDialogForm::accept()
{
    // Values start from the point's stored ones, so a hidden field changes nothing.
    double sensitivity = Point.EtrSense;
    if (IsShown(Ui.Sensitivity)) {
        if (!ReadNumberField(Ui.Sensitivity, FieldName(kSensitivity), sensitivity))
            return;
        // A sensitivity that parses as zero is still refused, with its own message.
        if (sensitivity == 0.0) {
            Ui.Sensitivity->setFocus();
            ShowError(StringText(StringId::kMsgZeroEtrSensitivity));
            return;
        }
    }
    double target = 0.0, deviation = Point.MaxTargetError, travel = Point.MaxTravel;
    double randomRtd = Point.SluchEffRtd, randomThermostat = Point.SluchEffThermo;
    if (!ReadNumberField(Ui.Target, kTarget, target))
        return;
    // Deviation and travel share visibility, so one check covers both. && stops at the first field
    // that fails, which has already shown its error.
    if (IsShown(Ui.Deviation)
        && !(ReadNumberField(Ui.Deviation, FieldName(kDeviation), deviation)
             && ReadNumberField(Ui.Travel, FieldName(kTravel), travel)))
        return;
    if (IsShown(Ui.RandomRtd)
        && !(ReadNumberField(Ui.RandomRtd, FieldName(kRandomRtd), randomRtd)
             && ReadNumberField(Ui.RandomThermostat, FieldName(kRandomThermostat), randomThermostat)))
        return;

    // Target, deviation and travel are narrowed explicitly to float here.
    Point.TargetValue = float(target);
    if (IsShown(Ui.Deviation)) {
        Point.MaxTargetError = float(deviation);
        Point.MaxTravel = float(travel);
    }
    uint8_t mode = 0, channel = 0;
    // The reference changes only when its row is shown and the combo gives a selection; otherwise
    // the point keeps its type and channel.
    if (IsShown(Ui.Reference) && SelectedReference(Ui.Reference, mode, channel)) {
        Point.EtalonType = mode;
        Point.EtalonChannel = channel;
    }
    if (IsShown(Ui.Sensitivity))
        Point.EtrSense = sensitivity;
    if (IsShown(Ui.RandomRtd)) {
        Point.SluchEffRtd = randomRtd;
        Point.SluchEffThermo = randomThermostat;
    }
    QDialog::accept();
}
