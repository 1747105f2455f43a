#pragma once
// "Чтение архива прибора": lists the calibrator's verification or series archive, reads
// the chosen record or series and converts it into the process object. exec() gives
// Accepted exactly when the process has been rebuilt from the archive; the port is open
// only while the dialog is on screen.

#include "archive/archive_browser.h"

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;
class TCalibrator;
class TDiagnosticLog;
class TCalibratorLink;

class TArchiveDialogForm : public QDialog
{
    Q_OBJECT
public:
    // Reads through `link` into `process`; the browser logs to `log`.
    TArchiveDialogForm(TCalibrator& process, TCalibratorLink& link, TDiagnosticLog& log, QWidget* parent = nullptr);
    ~TArchiveDialogForm() override;

    // A record or series was read and converted into the process (the process type and
    // kind are left to the caller).
    bool Converted() const { return Logic.Accepted; }

    // The read logic behind the dialog (tests).
    const TArchiveBrowser& Browser() const { return Logic; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SyncView();
    void SetUpColumns();
    void FitColumns();
    int SelectedRow() const;

    TCalibrator& Process;
    TArchiveBrowser Logic;
    bool Shown = false;
    bool Closed = false;
    bool Accepting = false;
    int ColumnsOfType = -1;

    QGroupBox* RadioGroup1 = nullptr;
    QButtonGroup* ArchiveTypeButtons = nullptr;
    QTableWidget* ListView1 = nullptr;
    QPushButton* Button1 = nullptr;     // "Выход"
    QPushButton* Button2 = nullptr;     // "Читать"
    QPushButton* Button3 = nullptr;     // "Обновить"
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* ProgressLabel = nullptr;
    QTimer* ReadArchiveTimer = nullptr;
};
