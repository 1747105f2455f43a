#pragma once
// "ETCDialogForm": a reference thermocouple ("ЭТП") with its certificate: up to ten pairs
// of temperature and EMF.

#include "gui/wizard/certificate_fields.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QSpinBox;
class QTableWidget;
struct TEtalon;

class TEtcDialogForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEtcDialogForm(TEtalon& record, QWidget* parent = nullptr);

    void accept() override;

    // Table columns.
    enum : int { TemperatureColumn = 0, EmfColumn = 1 };

    struct TFields {
        QLineEdit* Number;
        QLineEdit* Serial;
        QComboBox* Type;
        QSpinBox* PointCount;
        QTableWidget* Table;
        TCertificateFields Certificate;
    } Ui;

private:
    void ResizeTable(int rows);

    TEtalon& Record;
};
