/*
 * Shows a single "Работа" button. Clicking it opens a modal window summing up the process's
 * number, type, kind, and counts of channels and points.
 */
#include "gui/wizard/pages/process_status_page.h"

#include "model/calibrator.h"
#include "model/codes.h"
#include "model/string_ids.h"
#include "model/string_table.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TProcessStatusPage::TProcessStatusPage(TWizardContext& context, QWidget* parent)
    : TWizardPage(context, parent)
{
    WorkButton = NewPageButton(QStringLiteral("Работа"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(WorkButton);
    layout->addStretch();
    connect(WorkButton, &QPushButton::clicked, this, &TProcessStatusPage::ShowOverview);
}

void TProcessStatusPage::ShowOverview()
{
    // The process window: what the process holds, for the operator's overview.
    const TCalibrator& process = Context.Process;
    // The dialog lives on the stack and exec blocks until it is closed; the label and buttons are
    // parented to it and go with it.
    QDialog window(this);
    window.setWindowTitle(QStringLiteral("Процесс"));
    // The type and kind texts come from the Codes tables by the process's codes.
    auto* text = new QLabel(QStringLiteral("№ процесса: %1\n").arg(process.PartyNumber) + StringText(StringId::kLabelProcessType)
                                + Codes::Text(Codes::ProcessTypeBase, process.General.ProcessType) + QLatin1Char('\n')
                                + StringText(StringId::kLabelProcessKind) + Codes::Text(Codes::ProcessKindBase, process.General.ProcessKind)
                                + QStringLiteral("\nКаналов: %1\nТочек: %2").arg(process.Channels.size()).arg(process.Points.size()),
                            &window);
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, &window);
    connect(close, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(text);
    layout->addWidget(close);
    window.exec();
}
