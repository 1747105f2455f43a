#pragma once
// The main window: owns the process object, the result records and the process-list
// filter for the whole run.

#include "db/party_filter.h"
#include "evaluation/channel_data.h"
#include "model/calibrator.h"

#include <QMainWindow>
#include <memory>

class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    TCalibrator& Calibrator() { return *Process; }
    TChannelDataStore& Results() { return *ResultStore; }
    TPartyFilter& Filter() { return PartyFilter; }

    // The template dialog: its name filter (from string 45) and its start folder.
    QString TemplateNameFilter() const { return TemplateFilter; }
    QString TemplateStartFolder() const { return TemplateFolder; }

    // Shows the "О программе" box.
    void ShowAbout();
    // The text of the "О программе" box.
    static QString AboutText();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateMenus();

    std::unique_ptr<TCalibrator> Process;
    std::unique_ptr<TChannelDataStore> ResultStore;
    TPartyFilter PartyFilter;
    QString TemplateFilter;
    QString TemplateFolder;
};

// Turns a filter of the form "description|pattern" into the form of the Qt file dialogs.
QString QtNameFilter(const QString& barFilter);

// Writes the diagnostic log to Log.txt when the link's diagnostics switch is on.
void WriteDiagnosticLogAtClose(const TCalibrator& process, const QString& path);
