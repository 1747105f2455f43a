// The setup wizard's leaving rules, and how it ends: saving, discarding or the report.
#include "gui/widgets/paths.h"
#include "gui/wizard/config_form.h"

#include "db/channel_store.h"
#include "gui/widgets/amend_reason.h"
#include "gui/widgets/numeric_edit.h"
#include "gui/widgets/store_progress.h"
#include "gui/wizard/choice_lists.h"
#include "gui/wizard/directory_forms.h"
#include "gui/wizard/reference_choice.h"
#include "metrology/number_format.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/datetime.h"
#include "model/messages.h"
#include "model/string_ids.h"
#include "model/string_table.h"
#include "process/process_actions.h"
#include "process/reference_instruments.h"
#include "process/store_log.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidgetItem>

namespace {

// The points rebuilt; a change of the points of a process with an issued protocol is an
// amendment, stored with the operator's reason. False when not stored (or not given one).
bool RebuildPointsAmending(QWidget* parent, TDatabase& database, TCalibrator& process)
{
    TStoreOutcome rebuilt = RebuildPoints(database, process);
    if (!rebuilt && !rebuilt.ReasonNeededFor.isEmpty()) {
        if (const std::optional<QString> reason = AskAmendReason(parent, parent->windowTitle(), rebuilt.Text()))
            rebuilt = RebuildPoints(database, process, *reason);
    }
    return rebuilt.Stored;
}
// "Причина изменения выданного протокола:"
} // namespace

TConfigForm::TCheck TConfigForm::FailedCheck(const TLeaveCheck& check)
{
    return FailedCheck(check.QuestionId, check.StatusId, FieldWidget(check.Field));
}

QWidget* TConfigForm::FieldWidget(TWizardField field) const
{
    switch (field) {
    case TWizardField::Manager: return Ui.Manager;
    case TWizardField::Device: return Ui.Device;
    case TWizardField::AirTemperature: return Ui.AirTemperature;
    case TWizardField::Humidity: return Ui.Humidity;
    case TWizardField::Pressure: return Ui.Pressure;
    case TWizardField::SampleCount: return Ui.SampleCount;
    case TWizardField::GenChannel: return Ui.GenChannelChoice;
    case TWizardField::Uncertainty0: return Ui.Uncertainty[0];
    case TWizardField::Uncertainty1: return Ui.Uncertainty[1];
    case TWizardField::Uncertainty2: return Ui.Uncertainty[2];
    case TWizardField::Uncertainty3: return Ui.Uncertainty[3];
    case TWizardField::Uncertainty4: return Ui.Uncertainty[4];
    case TWizardField::None: break;
    }
    return nullptr;
}

TConfigForm::TCheck TConfigForm::FailedCheck(int questionId, int statusId, QWidget* field)
{
    return FailedCheck(StringText(questionId), StringText(statusId), field);
}

TConfigForm::TCheck TConfigForm::FailedCheck(const QString& question, const QString& status, QWidget* field)
{
    if (AskQuestion(question, TMessageButtons::YesNo) != TMessageAnswer::Yes)
        return TCheck::Skipped;
    SetStatus(status);
    if (field)
        field->setFocus();
    return TCheck::Refused;
}

bool TConfigForm::LeaveEntry(QTreeWidgetItem* entry)
{
    switch (StepOf(entry)) {
    case StepRoot: return LeaveRoot();
    case StepChannels: return IsMultiFunction() || LeaveChannels();
    case StepPoints: return IsMultiFunction() || LeavePoints();
    case StepAdditional:
        return IsMultiFunction() || Process.General.ProcessKind != Codes::Rtd2009 || LeaveAdditional();
    default: return true;
    }
}

bool TConfigForm::LeaveRoot()
{
    TProcessPageInput input;
    if (Ui.Manager->currentIndex() >= 0)
        input.ManagerId = SelectedData(Ui.Manager, 0);
    if (Ui.Device->currentIndex() >= 0)
        input.DeviceId = SelectedData(Ui.Device, 0);
    input.AirTemperature = Ui.AirTemperature->text();
    input.Humidity = Ui.Humidity->text();
    input.Pressure = Ui.Pressure->text();
    input.SampleCountShown = !Ui.SampleGroup->isHidden();
    input.SampleCount = Ui.SampleCount->text();
    input.Date = Ui.Date->date();
    // Each check that passes takes its value over; "No" to a failed one moves on without
    // the rest of the page.
    const TLeaveCheck check = Rules.LeaveProcessPage(input);
    if (!check.Passed)
        return FailedCheck(check) == TCheck::Skipped;
    Ui.ConditionsProposed->hide();
    if (const TRecordOutcome stored = Records.StoreGeneralSettings(Process); !stored)
        ShowError(StringText(stored.MessageId));
    return true;
}

bool TConfigForm::LeaveChannels()
{
    const TLeaveCheck check = Rules.LeaveChannelsPage(Ui.GenChannelChoice->currentIndex() >= 0);
    if (!check.Passed)
        return FailedCheck(check) == TCheck::Skipped;
    bool stored = Records.LoadGenChannel(SelectedData(Ui.GenChannelChoice, 0), Process, Process.GenChannel);
    stored = CollectReferenceInstruments(Database, Process) && stored;

    FillReferenceChoice();
    FillUnits();
    uint8_t mode = 0, channel = 0;
    if (SelectedReference(Ui.Reference, mode, channel)) {
        Process.CommonEtalon = mode;
        Process.CommonEtalonChannel = channel;
    }
    stored = RebuildPointsAmending(this, Database, Process) && stored;
    TChannelStore(Database).ListPoints(PointList, Process);
    ApplyReferenceChoice();
    if (!stored)
        ShowError(StoreFailedText());
    return true;
}

bool TConfigForm::LeavePoints()
{
    if (Ui.Units->currentIndex() >= 0)
        Process.ToleranceMode = uint8_t(Ui.Units->currentIndex());
    const bool stored = RebuildPointsAmending(this, Database, Process);
    TChannelStore(Database).ListPoints(PointList, Process);
    if (!stored)
        ShowError(StoreFailedText());
    return true;
}

bool TConfigForm::LeaveAdditional()
{
    std::array<QString, kUncertaintyCount> texts;
    for (size_t i = 0; i < texts.size(); ++i)
        texts[i] = Ui.Uncertainty[i]->text();
    const TLeaveCheck check = Rules.LeaveUncertaintyPage(texts);
    if (!check.Passed) {
        // The message names the field and what it needs; the question keeps the usual
        // "Изменить?" line of 372.
        const size_t i = size_t(int(check.Field) - int(TWizardField::Uncertainty0));
        QWidget* field = FieldWidget(check.Field);
        const QString status = StringText(check.StatusId) + QStringLiteral(" «") + Ui.Uncertainty[i]->accessibleName()
                             + QStringLiteral("»: ") + check.Problem;
        const QString question = status + QLatin1Char('\n') + StringText(check.QuestionId).section(QLatin1Char('\n'), 1);
        return FailedCheck(question, status, field) == TCheck::Skipped;
    }
    Ui.UncertaintyProposed->hide();
    if (const TRecordOutcome stored = Records.StoreGeneralSettings(Process); !stored)
        ShowError(StringText(stored.MessageId));
    return true;
}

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
    if (Ui.Manager->currentIndex() >= 0)
        Process.ManagerId = SelectedData(Ui.Manager, 0);
    if (Ui.Device->currentIndex() >= 0)
        Process.General.DeviceId = SelectedData(Ui.Device, 0);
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
