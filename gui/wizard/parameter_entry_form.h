#pragma once
// "Введите параметр": the inputs the calibrator's archive does not carry. The channel page
// asks for the class or tolerance of the unit under test (and, for unified signals, how
// its reading is shown; for a thermometer recorded with a 1994 type in a 2009
// verification, its 2009 type, the one with the same coefficients proposed); the page of a point asks for the reference thermometer's
// sensitivity and the random effects at that point and, at the first point, for the
// reference thermometer's instability and calibration uncertainty.

#include "process/parameter_entry.h"

#include <QDialog>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class TCalibrator;
class TDatabase;
class TInstrumentTypeFields;
class TNumericEdit;
struct TMeasureChannel;

class TParameterEntryForm : public QDialog
{
    Q_OBJECT
public:
    // `index` −1 opens the channel page for `channel`, k ≥ 0 the page of point k. The
    // fields of the other page do not exist (null). With `database` the channel page also
    // offers the instrument type and modification (proposed from the previous process).
    TParameterEntryForm(TCalibrator& process, TMeasureChannel& channel, int index, QWidget* parent = nullptr,
                        TDatabase* database = nullptr);

    void accept() override;
    // "Отмена" (and closing the window) asks before the entry is left.
    void reject() override;

    bool IsShown(const QWidget* field) const { return field && !field->isHidden(); }

    struct TFields {
        QLabel* Heading;
        // channel page
        QComboBox* RtdType;         // a 2009 type for a thermometer recorded with a 1994 one
        QLabel* ClassLabel;
        QComboBox* Class;
        QComboBox* Make;
        TNumericEdit* Tolerance;
        QComboBox* MeasureType;
        QLineEdit* Units;
        QComboBox* View;
        TInstrumentTypeFields* Registry;   // null without a database or for a reference channel
        // point page
        TNumericEdit* Instability;
        TNumericEdit* Calibration;
        TNumericEdit* Sensitivity;
        TNumericEdit* RandomRtd;
        TNumericEdit* RandomThermostat;
    } Ui;

private:
    void BuildChannelPage(QFormLayout* form);
    void BuildPointPage(QFormLayout* form);
    void ClassChosen(int index);
    void MeasureTypeChosen(int index);
    // The checks and the taking over are the rules' (process/editor_rules.h).
    bool AcceptChannel();
    bool AcceptPoint();
    TNumericEdit* PointField(int field) const;

    TCalibrator& Process;
    TMeasureChannel& Channel;
    int Index;
    TDatabase* Database;
};

// The entry as the evaluation and the result tree open it.
class TParameterEntryDialogs : public TAdditionalParameterEntry
{
public:
    explicit TParameterEntryDialogs(QWidget* parent = nullptr, TDatabase* database = nullptr)
        : Parent(parent), Database(database)
    {
    }
    bool Open(TCalibrator& process, TMeasureChannel& channel, int index) override;

private:
    QWidget* Parent;
    TDatabase* Database;
};
