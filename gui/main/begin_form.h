#pragma once
// "Выбор прибора для работы": the device type the program works with, one of the families
// the program has a calibrator link for (each button's id is its device type). The choice is
// remembered as the default device when "Запомнить выбор" is ticked, so that the next
// start does not ask again.

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class TCalibrator;
struct TProgramSettings;

class TBeginForm : public QDialog
{
    Q_OBJECT
public:
    // The choice becomes the device type of `process` (the working process of the run) and,
    // remembered, the default device of `settings`.
    TBeginForm(TCalibrator& process, TProgramSettings& settings, QWidget* parent = nullptr);

    QButtonGroup* DeviceChoice() const { return Devices; }
    QCheckBox* RememberBox() const { return Remember; }

    // "Выбрать": refuses without a choice, otherwise takes the device type.
    void accept() override;
    // "Отмена" (and closing the window): no device type.
    void reject() override;
    // Every close stores the default device.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TCalibrator& Process;
    TProgramSettings& Settings;
    QGroupBox* DeviceGroup;
    QButtonGroup* Devices;
    QCheckBox* Remember;
};
