/*
 * Helpers the wizard pages share: refusals built from string-table ids, page buttons that Enter
 * never presses, and error reports for record buttons.
 */
#include "gui/wizard/pages/wizard_page.h"

#include "gui/wizard/directory_forms.h"
#include "model/messages.h"
#include "model/string_table.h"

#include <QPushButton>

TPageLeave TPageLeave::Refused(int questionId, int statusId, QWidget* field)
{
    return {false, StringText(questionId), StringText(statusId), field};
}

QPushButton* NewPageButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    return button;
}

void ReportRecordOutcome(const TRecordOutcome& outcome)
{
    // A successful outcome stays silent; only a failed one shows its message.
    if (!outcome)
        ShowError(outcome.Message());
}

void ReportUnreadRecord()
{
    ShowError(StoreFailedText());
}
