#pragma once
// "Параметры порта": the calibrator port and the diagnostics switch. Only the port and
// the switch can be changed; baud rate, parity and stop bits are shown as configured.

#include <QDialog>

class QCheckBox;
class QComboBox;
class TCalibratorLink;

class TPortParamDialogForm : public QDialog
{
    Q_OBJECT
public:
    TPortParamDialogForm(TCalibratorLink& link, QWidget* parent = nullptr);

    QComboBox* PortBox() const { return Port; }
    QComboBox* BaudBox() const { return Baud; }
    QComboBox* ParityBox() const { return Parity; }
    QComboBox* StopBitsBox() const { return StopBits; }
    QCheckBox* DiagnosticsBox() const { return Diagnostics; }

    // "ОК": takes the chosen port (or none) and the switch into the link, closes with OK.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Fill();

    TCalibratorLink& Link;
    QComboBox* Port;
    QComboBox* Baud;
    QComboBox* Parity;
    QComboBox* StopBits;
    QCheckBox* Diagnostics;
};
