#pragma once
// Stands in for the setup wizard "Конфигурация" until it is built: shows the stored
// process it was opened for and ends either plainly ("Выход") or with the report
// request ("Отчет"), as the wizard does.

#include <QDialog>

class TCalibrator;
class TDataModuleForm;

class TSetupWizardPlaceholder : public QDialog
{
    Q_OBJECT
public:
    // Result of exec() when the operator asked for the report.
    static constexpr int ReportRequested = 2;

    TSetupWizardPlaceholder(TCalibrator& process, TDataModuleForm& database, QWidget* parent = nullptr);
};
