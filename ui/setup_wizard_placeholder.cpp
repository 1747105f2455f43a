/*
 * A dialog with a summary of the process it was opened for: its number, its type and kind as code
 * texts, and its channel and point counts. "Отчет" closes the dialog with ReportRequested, and
 * "Выход" rejects it, so exec() returns 0.
 */
#include "ui/setup_wizard_placeholder.h"

#include "model/calibrator.h"
#include "model/codes.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TSetupWizardPlaceholder::TSetupWizardPlaceholder(TCalibrator& process, TDataModuleForm& database, QWidget* parent)
    : QDialog(parent)
{
    (void)database;
    setWindowTitle(QStringLiteral("Конфигурация"));
    const QString summary =
        QStringLiteral("Процесс № %1\n%2, %3\nКаналов: %4, точек: %5")
            .arg(process.PartyNumber)
            .arg(Codes::Text(Codes::ProcessTypeBase, process.General.ProcessType),
                 Codes::Text(Codes::ProcessKindBase, process.General.ProcessKind))
            .arg(process.Channels.size())
            .arg(process.Points.size());
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* report = buttons->addButton(QStringLiteral("Отчет"), QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("Выход"), QDialogButtonBox::RejectRole);
    // done() makes exec() return ReportRequested rather than the Accepted result.
    connect(report, &QPushButton::clicked, this, [this] { done(ReportRequested); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(summary, this));
    layout->addWidget(buttons);
}
