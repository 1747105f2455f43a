// How the setup wizard ends: saving, discarding or the report.
#include "gui/wizard/config_form.h"

#include "gui/widgets/amend_reason.h"
#include "gui/widgets/paths.h"
#include "gui/widgets/store_progress.h"
#include "gui/wizard/directory_forms.h"
#include "gui/wizard/pages/process_parameters_page.h"
#include "model/calibrator.h"
#include "model/messages.h"
#include "model/string_ids.h"
#include "model/string_table.h"
#include "process/process_actions.h"
#include "process/store_log.h"

#include <QLineEdit>

// ---------------------------------------------------------------------------
// the end

void TConfigForm::reject()
{
    ExitClicked();
}

void TConfigForm::ExitClicked()
{
    switch (Messages().Show(ApplicationTitle(), StringText(StringId::kAskSaveAndExit), TMessageIcon::Question, TMessageButtons::YesNoCancel)) {
    case TMessageAnswer::Yes:
        if (SaveProcess())
            Finish(ConfigSaved);
        break;
    case TMessageAnswer::No:
        // A record just read from the archive and never completed is not kept; a process
        // continued, or set up on the workstation, keeps what was stored.
        if (Rules.DiscardsWithoutSaving()) {
            const TStoreOutcome discarded = DiscardProcess(Database, Process);
            if (!discarded) {
                LogStoreFailure(Log, Paths::LogFilePath(), discarded);
                ShowError(StringText(StringId::kMsgDeleteFailed) + QStringLiteral("\n") + discarded.Text());
            }
        }
        Finish(ConfigClosedWithoutSaving);
        break;
    default: break;
    }
}

void TConfigForm::ReportClicked()
{
    if (Messages().Show(ApplicationTitle(), StringText(StringId::kAskSaveAndPrint), TMessageIcon::Question, TMessageButtons::YesNoCancel)
            == TMessageAnswer::Yes
        && SaveProcess())
        Finish(ConfigSavedForReport);
}

bool TConfigForm::SaveProcess()
{
    ProcessParametersPage->TakeOverChoices();
    // A record read from the archive becomes "Завершен" only when operator, unit and
    // conditions are set and every channel has a verdict, or the operator confirms the
    // channels that stay undetermined.
    bool complete = false;
    QString notice;
    if (IsArchiveProcess() && !IsCompleted()) {
        const TCompletion completion = Rules.CheckCompletion();
        if (!completion.Possible()) {
            notice = completion.BlockersText();
        } else if (completion.Undetermined.isEmpty()) {
            complete = true;
        } else {
            // completing with channels that have no verdict is the step to think twice about
            switch (AskQuestion(completion.QuestionText(), TMessageButtons::YesNoCancelDefaultNo)) {
            case TMessageAnswer::Yes: complete = true; break;
            case TMessageAnswer::No: notice = StringText(StringId::kMsgSavedNotCompleted); break;
            default: return false;
            }
        }
    }
    TStoreOutcome saved;
    {
        TStoreProgress progress(Database, QStringLiteral("Сохранение процесса № %1…").arg(Process.PartyNumber), this);
        saved = SaveWholeProcess(Database, Process, complete);
    }
    // A change of what an issued protocol shows is stored as an amendment, with its reason.
    if (!saved && !saved.ReasonNeededFor.isEmpty()) {
        const std::optional<QString> reason = AskAmendReason(this, windowTitle(), saved.Text());
        if (!reason)
            return false;
        TStoreProgress progress(Database, QStringLiteral("Сохранение процесса № %1…").arg(Process.PartyNumber), this);
        saved = SaveWholeProcess(Database, Process, complete, *reason);
    }
    if (!saved) {
        LogStoreFailure(Log, Paths::LogFilePath(), saved);
        ShowError(StoreFailedText() + QStringLiteral("\n") + saved.Text());
        return false;
    }
    if (!notice.isEmpty())
        ShowInformation(notice);
    return true;
}
