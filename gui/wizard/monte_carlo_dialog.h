#pragma once
// "Проверка методом Монте-Карло" of the results page: every channel's budget and
// characteristic checked on a worker thread, with a progress bar and a cancel button; the
// window stays responsive and shows the lines of each channel when the run ends.

#include "evaluation/channel_data.h"
#include "metrology/monte_carlo.h"
#include "model/calibrator.h"

#include <QDialog>
#include <QStringList>
#include <atomic>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QThread;
class QTimer;

class TMonteCarloDialog : public QDialog
{
public:
    // Takes its own copies of the process and its evaluated results: the worker reads
    // them while the window may change the originals.
    TMonteCarloDialog(const TCalibrator& process, const TChannelDataStore& store, QWidget* parent,
                      const TMonteCarloOptions& options = {});
    ~TMonteCarloDialog() override;

    // Starts the worker; the dialog shows its progress.
    void Start();
    bool Running() const;
    // The lines shown when the run has ended.
    QString Text() const;

protected:
    void reject() override;

private:
    void Run();
    void Poll();
    void Stop();

    TCalibrator Process;
    std::unique_ptr<TChannelDataStore> Store;
    TMonteCarloOptions Options;
    QThread* Worker = nullptr;
    QTimer* Timer = nullptr;
    std::atomic<int> Permille{0};
    std::atomic<bool> CancelRequested{false};
    std::atomic<bool> Done{false};
    QStringList Lines;          // written by the worker, read after Done

    QLabel* Caption = nullptr;
    QProgressBar* Progress = nullptr;
    QPlainTextEdit* Output = nullptr;
    QPushButton* Button = nullptr;
};
