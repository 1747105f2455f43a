#pragma once
// The wizard's first page, "Параметры процесса": operator, calibrator unit, conditions,
// date, sample count, what the protocol says of itself, and the registry's side of a
// verification (its kind and the marks of a fit instrument). Leaving it checks every field,
// takes the values over and stores the general settings.

#include "gui/wizard/pages/wizard_page.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TNumericEdit;

class TProcessParametersPage : public TWizardPage
{
    Q_OBJECT
public:
    TProcessParametersPage(TWizardContext& context, QWidget* parent);

    TPageEntry Enter(int stage) override;
    TPageLeave Leave() override;
    void Refresh(const TRecordChange& change) override;
    QWidget* FieldWidget(TWizardField field) const override;

    // "Правка" beside the operator and the unit: their directories.
    void EditManagers();
    void EditDevices();
    // The chosen operator and unit, taken over as the process is saved.
    void TakeOverChoices();

    QComboBox* Manager() const { return ManagerChoice; }
    QComboBox* Device() const { return DeviceChoice; }
    TNumericEdit* AirTemperature() const { return AirTemperatureEdit; }
    TNumericEdit* Humidity() const { return HumidityEdit; }
    TNumericEdit* Pressure() const { return PressureEdit; }
    QLabel* ConditionsProposed() const { return ConditionsNote; }
    QDateEdit* Date() const { return DateEdit; }
    QGroupBox* SampleGroup() const { return SampleBox; }
    QLineEdit* SampleCount() const { return SampleCountEdit; }
    QComboBox* VerificationKind() const { return KindChoice; }
    QCheckBox* MarkPassport() const { return MarkPassportBox; }
    QCheckBox* MarkInstrument() const { return MarkInstrumentBox; }
    QLineEdit* Sticker() const { return StickerEdit; }
    QLabel* ProtocolNumberShown() const { return ProtocolNumber; }
    QLineEdit* OwnerName() const { return Owner; }

private:
    void FillManagers();
    void FillDevices();

    QComboBox* ManagerChoice;
    QPushButton* ManagerEdit;
    QComboBox* DeviceChoice;
    QPushButton* DeviceEdit;
    TNumericEdit* AirTemperatureEdit;
    TNumericEdit* HumidityEdit;
    TNumericEdit* PressureEdit;
    QLabel* ConditionsNote;     // the conditions shown are the previous process's
    QDateEdit* DateEdit;
    QGroupBox* SampleBox;
    QLineEdit* SampleCountEdit;
    QLabel* ProtocolNumber;
    QLineEdit* Owner;
    QLineEdit* Procedure;
    QGroupBox* RegistryBox;     // a verification only
    QComboBox* KindChoice;
    QCheckBox* MarkPassportBox;
    QCheckBox* MarkInstrumentBox;
    QLineEdit* StickerEdit;
};
