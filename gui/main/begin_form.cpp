/*
 * Offers one radio button per device type that has a calibrator link; each button's id is the type
 * code. showEvent preselects the process's current type every time the dialog is shown. accept()
 * copies the checked id into Process.DeviceType, and reject() clears it to NoDevice. done(),
 * reached on every close, writes the remembered default device to the settings file.
 */
#include "gui/main/begin_form.h"

#include "gui/main/settings.h"
#include "gui/widgets/dialog_buttons.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/device_profile.h"
#include "model/messages.h"
#include "model/settings_file.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TBeginForm::TBeginForm(TCalibrator& process, TProgramSettings& settings, QWidget* parent)
    : QDialog(parent)
    , Process(process)
    , Settings(settings)
    , DeviceGroup(new QGroupBox(this))
    , Devices(new QButtonGroup(this))
    , Remember(new QCheckBox(QStringLiteral("Запомнить выбор"), this))
{
    setWindowTitle(QStringLiteral("Выбор прибора для работы"));
    // Only the device types with a calibrator link are offered.
    auto* groupLayout = new QVBoxLayout(DeviceGroup);
    for (const uint8_t type : DeviceTypesWith(&TDeviceProfile::HasLink)) {
        auto* button = new QRadioButton(Codes::DeviceLabel(type), DeviceGroup);
        Devices->addButton(button, type);
        groupLayout->addWidget(button);
    }
    Remember->setChecked(true);

    QDialogButtonBox* buttons = MakeDialogButtons(this, QStringLiteral("Выбрать"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DeviceGroup);
    layout->addWidget(Remember);
    layout->addWidget(buttons);
}

void TBeginForm::showEvent(QShowEvent* event)
{
    // The process's device type is selected; a type that is not offered selects the last item.
    Devices->setExclusive(false);
    for (QAbstractButton* button : Devices->buttons())
        button->setChecked(false);
    Devices->setExclusive(true);
    // A device type of 0 leaves nothing checked, so accept() will then refuse until the operator
    // picks one.
    if (Process.DeviceType > 0) {
        QAbstractButton* chosen = Devices->button(Process.DeviceType);
        if (!chosen && !Devices->buttons().isEmpty())
            chosen = Devices->buttons().last();
        if (chosen)
            chosen->setChecked(true);
    }
    QDialog::showEvent(event);
}

void TBeginForm::accept()
{
    const int chosen = Devices->checkedId();
    // checkedId() is -1 when no button is checked.
    if (chosen < 0) {
        ShowInformation(Codes::DeviceLabel(Codes::NoDevice));
        if (!Devices->buttons().isEmpty())
            Devices->buttons().first()->setFocus();
        return;
    }
    Process.DeviceType = uint8_t(chosen);
    QDialog::accept();
}

void TBeginForm::reject()
{
    Process.DeviceType = Codes::NoDevice;
    QDialog::reject();
}

void TBeginForm::done(int result)
{
    // When "Запомнить выбор" is unticked, 0 is written, which clears the stored default;
    // Settings.DefaultDevice itself keeps its old value. After a cancel, the stored value is
    // NoDevice.
    int stored = 0;
    if (Remember->isChecked()) {
        Settings.DefaultDevice = Process.DeviceType;
        stored = Process.DeviceType;
    }
    WriteSetting(SettingNames::DefaultDevice, stored);
    QDialog::done(result);
}
