#pragma once
// "Канал генерации": the generation channel of a process — a virtual source or the
// calibrator's own output with its signal and range — and, as the reference standard it is
// for the process's points, its certificate, register number and type number.

#include "gui/wizard/certificate_fields.h"

#include <QDialog>

class QComboBox;
class QFormLayout;
class QLineEdit;
class QStackedWidget;
class TCalibrator;
struct TChannelGenerate;

class TGenChannelDialogForm : public QDialog
{
    Q_OBJECT
public:
    // Edits `genChannel`; the process gives the device type and its channels.
    TGenChannelDialogForm(const TCalibrator& process, TChannelGenerate& genChannel, QWidget* parent = nullptr);

    void accept() override;

    struct TFields {
        QComboBox* Kind;
        QComboBox* Signal;
        QStackedWidget* Pages;
        QComboBox* VoltRange;
        QComboBox* CurrentType;
        QComboBox* ResistRange;
        QComboBox* RtdType;
        QComboBox* Nominal;
        QComboBox* TcType;
        QComboBox* ColdJunction;
        QLineEdit* Comment;
        TCertificateFields Certificate;
    } Ui;

private:
    void KindChanged();
    void ShowSignalPage();

    const TCalibrator& Process;
    TChannelGenerate& GenChannel;
    QFormLayout* TopForm = nullptr;
    QFormLayout* RangeForm = nullptr;
};
