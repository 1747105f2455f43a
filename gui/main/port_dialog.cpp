/*
 * Edits the serial port and the diagnostics switch of a TCalibratorLink held by reference. Each
 * time the dialog is shown it reads the link into its boxes, and it writes the choice back only on
 * OK. Baud, parity and stop bits are filled from the link's indices but stay disabled, so OK
 * writes back what was read, except that an index with no matching text becomes 0.
 */
#include "gui/main/port_dialog.h"

#include "gui/main/serial_ports.h"
#include "gui/main/settings.h"
#include "gui/widgets/dialog_buttons.h"
#include "link/communicator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

TPortParamDialogForm::TPortParamDialogForm(TCalibratorLink& link, QWidget* parent)
    : QDialog(parent)
    , Link(link)
    , Port(new QComboBox(this))
    , Baud(new QComboBox(this))
    , Parity(new QComboBox(this))
    , StopBits(new QComboBox(this))
    , Diagnostics(new QCheckBox(QStringLiteral("Запись диагностической информации"), this))
{
    setWindowTitle(QStringLiteral("Параметры порта"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Номер порта"), Port);
    form->addRow(QStringLiteral("Скорость"), Baud);
    form->addRow(QStringLiteral("Паритет"), Parity);
    form->addRow(QStringLiteral("Стоп-биты"), StopBits);
    // The three line-setting boxes are disabled as soon as they are built, and nothing in this
    // dialog enables them again.
    for (QComboBox* fixed : {Baud, Parity, StopBits})
        fixed->setEnabled(false);

    QDialogButtonBox* buttons = MakeDialogButtons(this, QStringLiteral("ОК"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Diagnostics);
    layout->addWidget(buttons);
}

void TPortParamDialogForm::showEvent(QShowEvent* event)
{
    // Filling on every show, rather than once in the constructor, re-lists the ports and re-reads
    // the link each time the dialog opens.
    Fill();
    QDialog::showEvent(event);
}

void TPortParamDialogForm::Fill()
{
    TComPortsInfo ports;
    ListPorts(ports);
    Port->clear();
    Port->addItems(ports.Names);
    Port->setCurrentIndex(ConfiguredPortIndex(Link, ports.Names));

    const auto fillFixed = [](QComboBox* box, const QStringList& texts, int index) {
        box->clear();
        box->addItems(texts);
        // A stored index past the end of the texts leaves the box with no selection (-1) rather
        // than showing another entry.
        box->setCurrentIndex(index < texts.size() ? index : -1);
    };
    fillFixed(Baud, BaudRateTexts(), Link.BaudIndex);
    fillFixed(Parity, ParityTexts(), Link.ParityIndex);
    fillFixed(StopBits, StopBitTexts(), Link.StopBitsIndex);
    // The switch is never preset from the link, so each opening starts it unchecked.
    Diagnostics->setChecked(false);
}

void TPortParamDialogForm::accept()
{
    // Index -1 occurs when no port was listed; both names are then cleared.
    if (Port->currentIndex() < 0) {
        // No port: the link has none to open; the line settings stay as they were.
        Link.PortName.clear();
        Link.DevicePath.clear();
    } else {
        Link.PortName = Port->currentText();
        Link.DevicePath = TCalibratorLink::DevicePathOf(Link.PortName);
        // std::max turns an unselected box (-1) into index 0. For example, a stored baud index
        // with no matching text shows as blank and is written back as 0.
        Link.BaudIndex = uint8_t(std::max(0, Baud->currentIndex()));
        Link.ParityIndex = uint8_t(std::max(0, Parity->currentIndex()));
        Link.StopBitsIndex = uint8_t(std::max(0, StopBits->currentIndex()));
    }
    Link.Diagnostics = Diagnostics->isChecked();
    QDialog::accept();
}
