#pragma once
// "ChannelDialogForm": one measurement channel of the current stage, added, edited or
// copied. The signal chooses the page of its parameters; "OK" checks the fields in a
// fixed order, tells the operator the first problem, puts the focus on that field and
// keeps the editor open.

#include "process/editor_rules.h"

#include <QDialog>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QSpinBox;
class QStackedWidget;
class TCalibrator;
class TDatabase;
class TInstrumentTypeFields;
class TNumericEdit;
struct TMeasureChannel;

enum class TChannelDialogMode { Add = 1, Edit = 2, Copy = 3 };

// Pages of the signal parameters.
enum TChannelPage : int { PageNone = 0, PageUnified, PageResistance, PageTc, PageRtd, PageReference };

class TChannelDialogForm : public QDialog
{
    Q_OBJECT
public:
    TChannelDialogForm(TChannelDialogMode mode, TCalibrator& process, TMeasureChannel& channel,
                       TDatabase& database, QWidget* parent = nullptr);

    void accept() override;

    // In copy mode, after "OK": the stored channel of the same number that the operator
    // chose to replace, 0 when there is none.
    TRowId ReplacedChanId() const { return ReplacedId; }

    struct TFields {
        QLineEdit* Number;
        QComboBox* Signal;
        QLineEdit* Serial;
        QSpinBox* Skip;
        TInstrumentTypeFields* Registry;    // instrument type and modification
        QStackedWidget* Pages;
        // current and voltage
        TNumericEdit* LowSignal;
        TNumericEdit* HighSignal;
        QComboBox* Transfer;
        QComboBox* MeasureType;
        QLineEdit* Units;
        TNumericEdit* LowMeasure;
        TNumericEdit* HighMeasure;
        TNumericEdit* MaxError;
        QComboBox* View;
        TNumericEdit* Precision;
        // resistance
        TNumericEdit* LowResistance;
        TNumericEdit* HighResistance;
        QComboBox* ResistanceWiring;
        // thermocouple
        QComboBox* TcType;
        QComboBox* TcClass;
        QComboBox* TcColdJunction;
        // resistance thermometer
        QComboBox* RtdType;
        QComboBox* RtdMake;
        QComboBox* RtdClass;
        QComboBox* Nominal;
        QComboBox* RtdWiring;
        // reference instrument
        QComboBox* Etalon;
        QComboBox* ReferenceWiring;
        QComboBox* ReferenceColdJunction;
    } Ui;

private:
    void BuildPages();
    void ShowValues();
    void SignalChanged();
    void RtdTypeChanged();
    TChannelPage PageOfSignal(int code) const;
    // The checks of "OK" in their order (the rules are in process/editor_rules.h); false
    // after telling the operator.
    bool CheckFields();
    QWidget* FieldWidget(int field) const;
    void TakeOver();
    int ColdJunctionValue(const QComboBox* list) const;
    void SelectColdJunction(QComboBox* list, int value);

    // Values of the numeric fields, read by the checks and taken over afterwards.
    TChannelEditorValues Read;
    TChannelDialogMode Mode;
    TCalibrator& Process;
    TMeasureChannel& Channel;
    TDatabase& Database;
    TRowId ReplacedId = 0;
    QFormLayout* RtdForm = nullptr;
    QFormLayout* ReferenceForm = nullptr;
};
