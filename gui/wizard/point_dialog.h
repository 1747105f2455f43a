#pragma once
// "Параметры точки": one verification point — its target value and, as the reference of
// the process allows, its own reference, the allowed deviation and drift and the inputs
// of the uncertainty budget.

#include <QDialog>

class QComboBox;
class QFormLayout;
class TCalibrator;
class TNumericEdit;
struct TTemperPointSettings;

class TPointDialogForm : public QDialog
{
    Q_OBJECT
public:
    TPointDialogForm(const TCalibrator& process, TTemperPointSettings& point, QWidget* parent = nullptr);

    void accept() override;

    // Whether a field is offered for this process and point.
    bool IsShown(QWidget* field) const;

    struct TFields {
        TNumericEdit* Target;
        QComboBox* Reference;
        TNumericEdit* Deviation;
        TNumericEdit* Travel;
        TNumericEdit* Sensitivity;
        TNumericEdit* RandomRtd;
        TNumericEdit* RandomThermostat;
    } Ui;

private:
    // The rows that apply, by the rules of process/editor_rules.h.
    void ChooseFields();
    QWidget* FieldWidget(int field) const;

    const TCalibrator& Process;
    TTemperPointSettings& Point;
    QFormLayout* Form;
};
