// The setup wizard's leaving rules, and how it ends: saving, discarding or the report.
#include "setup/config_form.h"

#include "db/data_module.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/datetime.h"
#include "model/messages.h"
#include "model/string_table.h"
#include "setup/choice_lists.h"
#include "setup/directory_forms.h"
#include "setup/numeric_edit.h"
#include "setup/process_saving.h"
#include "setup/reference_choice.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QTreeWidgetItem>

TConfigForm::TCheck TConfigForm::FailedCheck(int questionId, int statusId, QWidget* field)
{
    return FailedCheck(StringText(questionId), StringText(statusId), field);
}

TConfigForm::TCheck TConfigForm::FailedCheck(const QString& question, const QString& status, QWidget* field)
{
    // Any answer but Yes gives Skipped; Yes shows the status, focuses the field and gives Refused,
    // so the caller keeps the page.
    if (AskQuestion(question, TMessageButtons::YesNo) != TMessageAnswer::Yes)
        return TCheck::Skipped;
    SetStatus(status);
    field->setFocus();
    return TCheck::Refused;
}

bool TConfigForm::LeaveEntry(QTreeWidgetItem* entry)
{
    // Multifunction instruments leave the channel, point and additional steps unchecked. The
    // additional step is checked only for kind Rtd2009, and unlisted steps always allow leaving.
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
    // Each check that passes takes its value over; "No" to a failed one moves on without
    // the rest of the page.
    auto outcome = [](TCheck check) { return check == TCheck::Skipped; };
    if (Ui.Manager->currentIndex() < 0)
        return outcome(FailedCheck(375, 376, Ui.Manager));
    // Each value is taken over as soon as its check passes, so a later failure leaves earlier
    // fields already copied into Process.
    Process.ManagerId = int16_t(SelectedData(Ui.Manager, 0));
    if (Ui.Device->currentIndex() < 0)
        return outcome(FailedCheck(378, 379, Ui.Device));
    Process.General.DeviceId = uint16_t(SelectedData(Ui.Device, 0));

    // Member is a reference, so the loop writes straight into Process.General; here the status id
    // is the question id plus one.
    struct TCondition {
        TNumericEdit* Field;
        float& Member;
        int Question;
    };
    for (const TCondition& condition : {TCondition{Ui.AirTemperature, Process.General.AirTemperature, 330},
                                        TCondition{Ui.Humidity, Process.General.Humidity, 332},
                                        TCondition{Ui.Pressure, Process.General.Pressure, 334}}) {
        double value = 0.0;
        if (!ParseNumberText(condition.Field->text(), value))
            return outcome(FailedCheck(condition.Question, condition.Question + 1, condition.Field));
        condition.Member = float(value);
    }
    // An archive process keeps the number of readings its record brought.
    if (!Ui.SampleGroup->isHidden()) {
        double count = 0.0;
        // The count must fit uint8_t: 1 to 255 pass, 255.6 passes and truncates to 255, while 0.5
        // and 256 are refused.
        if (!ParseNumberText(Ui.SampleCount->text(), count) || count < 1.0 || count >= 256.0)
            return outcome(FailedCheck(336, 337, Ui.SampleCount));
        Process.General.SampleCount = uint8_t(count);
    }

    // The date comes from the picker; the time of day stays.
    const QDateTime stored = FromDayCount(Process.PartyDateTime);
    Process.PartyDateTime = ToDayCount(QDateTime(Ui.Date->date(), stored.time()));
    // A failed store shows an error but still lets the wizard move on.
    if (!Database.UpdateGeneralSettings(Process))
        ShowError(StoreFailedText());
    return true;
}

bool TConfigForm::LeaveChannels()
{
    if (Ui.GenChannelChoice->currentIndex() < 0)
        return FailedCheck(362, 363, Ui.GenChannelChoice) == TCheck::Skipped;
    bool stored = Database.LoadGenChannel(Process.GenChannel, SelectedData(Ui.GenChannelChoice, 0));
    // Calling first and then and-ing with stored keeps every step running after an earlier
    // failure; the reverse order would skip the call.
    stored = CollectReferenceInstruments(Database, Process) && stored;

    // The reference choice is refilled before it is read, and the common reference is taken only
    // when one is selected.
    FillReferenceChoice();
    FillUnits();
    uint8_t mode = 0, channel = 0;
    if (SelectedReference(Ui.Reference, mode, channel)) {
        Process.CommonEtalon = mode;
        Process.CommonEtalonChannel = channel;
    }
    // Points are rebuilt after the reference changes; then the list is reloaded and the choice is
    // reapplied to it.
    stored = RebuildPoints(Database, Process) && stored;
    Database.ListPoints(Process);
    ApplyReferenceChoice();
    if (!stored)
        ShowError(StoreFailedText());
    return true;
}

bool TConfigForm::LeavePoints()
{
    if (Ui.Units->currentIndex() >= 0)
        Process.ToleranceMode = uint8_t(Ui.Units->currentIndex());
    const bool stored = RebuildPoints(Database, Process);
    Database.ListPoints(Process);
    if (!stored)
        ShowError(StoreFailedText());
    return true;
}

bool TConfigForm::LeaveAdditional()
{
    for (size_t i = 0; i < Ui.Uncertainty.size(); ++i) {
        TNumericEdit* field = Ui.Uncertainty[i];
        double value = 0.0;
        const bool empty = field->text().trimmed().isEmpty();
        // An entry that does not read as a number keeps the page, with no question asked here.
        if (!empty && !ReadNumberField(field, field->accessibleName(), value))
            return false;
        // A resolution of 0 would divide the budget by zero. The message names the field
        // and what it needs; the question keeps the usual "Изменить?" line of 372.
        if (empty || (i == UMeterResolution && value == 0.0)) {
            const QString status = StringText(373) + QStringLiteral(" «") + field->accessibleName()
                                 + (empty ? QStringLiteral("»: значение не задано")
                                          : QStringLiteral("»: значение не должно быть равно 0"));
            // section(..., 1) keeps string 372 from its second line on: for "A\nB" the question is
            // status + "\nB".
            const QString question = status + QLatin1Char('\n') + StringText(372).section(QLatin1Char('\n'), 1);
            return FailedCheck(question, status, field) == TCheck::Skipped;
        }
        // Values are written one by one, so a failure at a later field leaves earlier ones changed
        // in Process but not stored.
        Process.General.Uncertainty[i] = value;
    }
    if (!Database.UpdateGeneralSettings(Process))
        ShowError(StoreFailedText());
    return true;
}

// ---------------------------------------------------------------------------
// the end

void TConfigForm::reject()
{
    // Closing the dialog goes through the same three-way question as the exit button.
    ExitClicked();
}

void TConfigForm::ExitClicked()
{
    switch (Messages().Show(ApplicationTitle(), StringText(800), TMessageIcon::Question, TMessageButtons::YesNoCancel)) {
    case TMessageAnswer::Yes:
        // A failed save shows its error and keeps the form open.
        if (SaveProcess())
            Finish(ConfigSaved);
        break;
    case TMessageAnswer::No:
        // A record read from the archive and never completed is not kept. A process set up
        // on the workstation stays "Новый" after saving, so it is left as it was stored.
        if (!IsCompleted() && IsArchiveProcess()) {
            if (!DiscardProcess(Database, Process))
                ShowError(StringText(381));
            Database.ListParties(Process.DeviceType);
        }
        Finish(ConfigClosedWithoutSaving);
        break;
    default: break;
    }
}

void TConfigForm::ReportClicked()
{
    // Short-circuit order: saving runs only after Yes, and the form finishes only when the save
    // succeeds.
    if (Messages().Show(ApplicationTitle(), StringText(801), TMessageIcon::Question, TMessageButtons::YesNoCancel)
            == TMessageAnswer::Yes
        && SaveProcess())
        Finish(ConfigSavedForReport);
}

bool TConfigForm::SaveProcess()
{
    // Takes the manager and device when they are selected, without the checks of LeaveRoot, before
    // the whole process is written.
    if (Ui.Manager->currentIndex() >= 0)
        Process.ManagerId = int16_t(SelectedData(Ui.Manager, 0));
    if (Ui.Device->currentIndex() >= 0)
        Process.General.DeviceId = uint16_t(SelectedData(Ui.Device, 0));
    if (SaveWholeProcess(Database, Process))
        return true;
    ShowError(StoreFailedText());
    return false;
}
