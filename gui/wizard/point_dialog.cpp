/*
 * Edits one verification point in a modal dialog. All seven rows are created and filled from the
 * point first, and then ChooseFields hides the rows this process and point do not use. On OK, the
 * texts and the selected reference go to LeavePointEditor, which checks them and writes them into
 * the point. A failed check names its field and keeps the dialog open.
 */
#include "gui/wizard/point_dialog.h"

#include "gui/widgets/dialog_buttons.h"
#include "gui/widgets/numeric_edit.h"
#include "gui/wizard/reference_choice.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/messages.h"
#include "model/string_table.h"
#include "process/editor_rules.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TPointDialogForm::TPointDialogForm(const TCalibrator& process, TTemperPointSettings& point, QWidget* parent)
    : QDialog(parent)
    , Process(process)
    , Point(point)
{
    // The title shows the point's own stored number, not its position in the list.
    setWindowTitle(QStringLiteral("Параметры точки №") + QString::number(point.PointNumber));
    Form = new QFormLayout;
    Ui.Target = new TNumericEdit(TNumberSign::Signed, this);
    Ui.Reference = new QComboBox(this);
    Ui.Deviation = new TNumericEdit(TNumberSign::Unsigned, this);
    Ui.Travel = new TNumericEdit(TNumberSign::Unsigned, this);
    Ui.Sensitivity = new TNumericEdit(TNumberSign::Unsigned, this);
    Ui.RandomRtd = new TNumericEdit(TNumberSign::Unsigned, this);
    Ui.RandomThermostat = new TNumericEdit(TNumberSign::Unsigned, this);
    Form->addRow(PointEditorLabel(PointTargetField), Ui.Target);
    Form->addRow(PointEditorLabel(PointReferenceField), Ui.Reference);
    Form->addRow(PointEditorLabel(PointDeviationField), Ui.Deviation);
    Form->addRow(PointEditorLabel(PointTravelField), Ui.Travel);
    Form->addRow(PointEditorLabel(PointSensitivityField), Ui.Sensitivity);
    Form->addRow(PointEditorLabel(PointRandomRtdField), Ui.RandomRtd);
    Form->addRow(PointEditorLabel(PointRandomThermostatField), Ui.RandomThermostat);

    QDialogButtonBox* buttons = MakeDialogButtons(this, QStringLiteral("OK"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(Form);
    layout->addWidget(buttons);

    Ui.Target->setText(NumberFieldText(point.TargetValue, 4));
    const auto choices = ReferenceChoices(process, false);
    FillReferenceList(Ui.Reference, choices);
    // The reference that matches the point's stored type and channel is preselected.
    Ui.Reference->setCurrentIndex(FindReferenceChoice(choices, point.EtalonType, point.EtalonChannel));
    Ui.Deviation->setText(NumberFieldText(point.MaxTargetError, 4));
    Ui.Travel->setText(NumberFieldText(point.MaxTravel, 4));
    Ui.Sensitivity->setText(NumberFieldText(point.EtrSense, 6));
    Ui.RandomRtd->setText(NumberFieldText(point.SluchEffRtd, 6));
    Ui.RandomThermostat->setText(NumberFieldText(point.SluchEffThermo, 6));
    ChooseFields();
}

void TPointDialogForm::ChooseFields()
{
    const TPointEditorLayout layout = PointEditorLayout(Process, Point);
    Form->setRowVisible(Ui.Reference, layout.Reference);
    Form->setRowVisible(Ui.Deviation, layout.Deviation);
    // Travel has no flag of its own: it is shown exactly when the deviation is.
    Form->setRowVisible(Ui.Travel, layout.Deviation);
    Form->setRowVisible(Ui.Sensitivity, layout.Sensitivity);
    Form->setRowVisible(Ui.RandomRtd, layout.RandomEffects);
    Form->setRowVisible(Ui.RandomThermostat, layout.RandomEffects);
}

bool TPointDialogForm::IsShown(QWidget* field) const
{
    // isHidden reflects only the rows that were explicitly hidden, so the answer is correct even
    // before the dialog is on screen. isVisible would be false then.
    return !field->isHidden();
}

// Maps a field id named by a check to its widget. An unknown id gives null.
QWidget* TPointDialogForm::FieldWidget(int field) const
{
    switch (field) {
    case PointTargetField: return Ui.Target;
    case PointReferenceField: return Ui.Reference;
    case PointDeviationField: return Ui.Deviation;
    case PointTravelField: return Ui.Travel;
    case PointSensitivityField: return Ui.Sensitivity;
    case PointRandomRtdField: return Ui.RandomRtd;
    case PointRandomThermostatField: return Ui.RandomThermostat;
    default: return nullptr;
    }
}

void TPointDialogForm::accept()
{
    TPointEditorInput input;
    input.Target = Ui.Target->text();
    input.Deviation = Ui.Deviation->text();
    input.Travel = Ui.Travel->text();
    input.Sensitivity = Ui.Sensitivity->text();
    input.RandomRtd = Ui.RandomRtd->text();
    input.RandomThermostat = Ui.RandomThermostat->text();
    uint8_t mode = 0, channel = 0;
    // input.Reference stays unset when no reference is selected; the rules decide whether that
    // passes.
    if (SelectedReference(Ui.Reference, mode, channel))
        input.Reference = std::make_pair(mode, channel);
    // Hidden rows' texts are passed too, and the rules ignore what does not apply.
    const TFieldCheck check = LeavePointEditor(Process, Point, input);
    if (!check.Passed) {
        ShowFieldCheck(check, FieldWidget(check.Field));
        return;
    }
    QDialog::accept();
}
