#include "gui/main/begin_form.h"

#include "gui/main/settings.h"
#include "gui/widgets/dialog_buttons.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/messages.h"
#include "model/settings_file.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TBeginForm::TBeginForm(TCalibrator& process, QWidget* parent)
    : QDialog(parent)
    , Process(process)
    , DeviceGroup(new QGroupBox(this))
    , Devices(new QButtonGroup(this))
    , Remember(new QCheckBox(QStringLiteral("Запомнить выбор"), this))
{
    setWindowTitle(QStringLiteral("Выбор прибора для работы"));
    // Only the device type with a calibrator link is offered.
    auto* groupLayout = new QVBoxLayout(DeviceGroup);
    auto* only = new QRadioButton(Codes::DeviceLabel(Codes::DeviceFerida), DeviceGroup);
    Devices->addButton(only, 0);
    groupLayout->addWidget(only);
    Remember->setChecked(true);

    QDialogButtonBox* buttons = MakeDialogButtons(this, QStringLiteral("Выбрать"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DeviceGroup);
    layout->addWidget(Remember);
    layout->addWidget(buttons);
}

void TBeginForm::showEvent(QShowEvent* event)
{
    // Device type n is item n - 1; a type past the list selects the last item.
    const int count = int(Devices->buttons().size());
    Devices->setExclusive(false);
    for (QAbstractButton* button : Devices->buttons())
        button->setChecked(false);
    Devices->setExclusive(true);
    if (Process.DeviceType > 0)
        Devices->button(std::min(int(Process.DeviceType), count) - 1)->setChecked(true);
    QDialog::showEvent(event);
}

void TBeginForm::accept()
{
    const int chosen = Devices->checkedId();
    if (chosen < 0) {
        ShowInformation(Codes::DeviceLabel(Codes::NoDevice));
        if (QAbstractButton* first = Devices->button(0))
            first->setFocus();
        return;
    }
    Process.DeviceType = uint8_t(chosen + 1);
    QDialog::accept();
}

void TBeginForm::reject()
{
    Process.DeviceType = Codes::NoDevice;
    QDialog::reject();
}

void TBeginForm::done(int result)
{
    TProgramSettings& settings = Process.Settings;
    if (Remember->isChecked()) {
        settings.DefaultDevice = Process.DeviceType;
        settings.IntToWrite = Process.DeviceType;
    } else {
        settings.IntToWrite = 0;
    }
    WriteSetting(settings, TSettingKind::Integer, SettingNames::DefaultDevice);
    QDialog::done(result);
}
