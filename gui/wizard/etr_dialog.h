#pragma once
// "ETRDialogForm": a reference platinum resistance thermometer ("ЭТС") with its serial
// number and the coefficients of its certificate.

#include "gui/wizard/certificate_fields.h"

#include <QDialog>
#include <array>

class QFormLayout;
class QLineEdit;
class TCalibrator;
class TNumericEdit;
struct TEtalon;

class TEtrDialogForm : public QDialog
{
    Q_OBJECT
public:
    TEtrDialogForm(const TCalibrator& process, TEtalon& record, QWidget* parent = nullptr);

    void accept() override;

    struct TFields {
        QLineEdit* Number;
        QLineEdit* Serial;
        std::array<TNumericEdit*, 7> Coeffs;    // Rттв, a, b, c, M, instability, calibration U
        TCertificateFields Certificate;
    } Ui;

private:
    TEtalon& Record;
};
