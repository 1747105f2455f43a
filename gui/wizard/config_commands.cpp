// The record buttons of the setup wizard's pages: each opens its editor on a draft the
// record actions read, has the action store it, and tells the operator when that failed.
// The lists follow the change notices (ApplyChange).
#include "gui/wizard/config_form.h"

#include "db/channel_store.h"
#include "db/directory_store.h"
#include "db/reference_store.h"
#include "gui/widgets/amend_reason.h"
#include "gui/widgets/confirm_deletion.h"
#include "gui/widgets/record_grid.h"
#include "gui/wizard/channel_dialog.h"
#include "gui/wizard/directory_forms.h"
#include "gui/wizard/etc_dialog.h"
#include "gui/wizard/etr_dialog.h"
#include "gui/wizard/gen_channel_dialog.h"
#include "gui/wizard/point_dialog.h"
#include "model/calibrator.h"
#include "model/messages.h"
#include "model/string_table.h"

namespace {

// Only an outcome that converts to false shows its message; a successful outcome shows nothing.
void Report(const TRecordOutcome& outcome)
{
    if (!outcome)
        ShowError(outcome.Message());
}

// Used when the selected record cannot be loaded; the command then returns without opening its
// editor.
void ReportUnread()
{
    ShowError(StoreFailedText());
}

} // namespace

// ---------------------------------------------------------------------------
// what changed

void TConfigForm::ApplyChange(const TRecordChange& change)
{
    const bool deleted = change.Kind == TChangeKind::Deleted;
    switch (change.Record) {
    case TRecordKind::Thermometer:
    case TRecordKind::Thermocouple: {
        // Both reference kinds share one branch, and list is bound to the list of the changed kind
        // before that list is reloaded from the store.
        TBrowseQuery& list = change.Record == TRecordKind::Thermometer ? EtrList : EtcList;
        if (change.Record == TRecordKind::Thermometer)
            TReferenceStore(Database).ListEtrs(list);
        else
            TReferenceStore(Database).ListEtcs(list);
        // After a deletion no row is located and the choice lists are left as they are; after an
        // addition or edit the changed row becomes current and the choice lists are refilled.
        if (!deleted) {
            list.Locate(change.Id);
            FillChoiceLists();
        }
        break;
    }
    case TRecordKind::Channel:
        // Channels are listed per party and stage, so the reload uses the stage the process is on
        // now.
        TChannelStore(Database).ListChannels(ChannelList, Process.PartyId, Process.General.Stage);
        if (!deleted)
            ChannelList.Locate(change.Id);
        // Runs after a deletion too, so the parameter view follows whatever row is current after
        // the reload.
        ShowChannelParameters();
        break;
    case TRecordKind::GenChannel:
        TDirectoryStore(Database).ListGenChannels(GenChannelList, Process.DeviceType);
        // A deletion only refills the generation-channel choice; an addition or edit locates the
        // row and refills all choice lists.
        if (deleted) {
            FillGenChannelChoice();
        } else {
            GenChannelList.Locate(change.Id);
            FillChoiceLists();
        }
        break;
    case TRecordKind::Point:
        TChannelStore(Database).ListPoints(PointList, Process);
        // Only an edit relocates the point; after an addition or deletion the list keeps the
        // current row the reload leaves.
        if (change.Kind == TChangeKind::Edited)
            PointList.Locate(change.Id);
        break;
    case TRecordKind::Manager: FillManagers(); break;
    case TRecordKind::Device: FillDevices(); break;
    // Listed so the switch covers every record kind; general settings have no list to reload here.
    case TRecordKind::GeneralSettings: break;
    }
}

// ---------------------------------------------------------------------------
// reference thermometers and thermocouples

void TConfigForm::AddEtr()
{
    // A new thermometer starts from the values of the one added last.
    TEtalon record = Records.NewThermometer(Process);
    // The thermometer editor receives the process as well as the draft; the thermocouple editor
    // below receives only the draft.
    TEtrDialogForm editor(Process, record, this);
    // The draft is stored only when the editor is accepted; a cancelled editor discards it.
    if (editor.exec() == QDialog::Accepted)
        Report(Records.AddThermometer(record));
}

void TConfigForm::EditEtr()
{
    // An empty list has no current row, so the command does nothing.
    if (EtrList.RowCount() == 0)
        return;
    TEtalon record;
    // The current row id is narrowed to int for the thermometer load; the deletion below narrows
    // it the same way.
    if (!Records.LoadThermometer(int(EtrList.CurrentId()), Process, record))
        return ReportUnread();
    TEtrDialogForm editor(Process, record, this);
    // StoreAmending supplies a reason string that the lambda forwards to EditThermometer; the
    // outcome is reported like any other.
    if (editor.exec() == QDialog::Accepted)
        Report(StoreAmending(this, [&](const QString& reason) { return Records.EditThermometer(record, reason); }));
}

void TConfigForm::DeleteEtr()
{
    // The short-circuit means the deletion question is asked only when there is a selected row.
    if (EtrList.RowCount() == 0 || !ConfirmDeletion())
        return;
    // The row that was current when the question was answered is the one deleted.
    Report(Records.DeleteThermometer(int(EtrList.CurrentId())));
}

void TConfigForm::AddEtc()
{
    TEtalon record = Records.NewThermocouple(Process);
    // Same flow as AddEtr, but the editor receives only the draft.
    TEtcDialogForm editor(record, this);
    if (editor.exec() == QDialog::Accepted)
        Report(Records.AddThermocouple(record));
}

void TConfigForm::EditEtc()
{
    if (EtcList.RowCount() == 0)
        return;
    TEtalon record;
    if (!Records.LoadThermocouple(int(EtcList.CurrentId()), Process, record))
        return ReportUnread();
    TEtcDialogForm editor(record, this);
    if (editor.exec() == QDialog::Accepted)
        Report(StoreAmending(this, [&](const QString& reason) { return Records.EditThermocouple(record, reason); }));
}

void TConfigForm::DeleteEtc()
{
    if (EtcList.RowCount() == 0 || !ConfirmDeletion())
        return;
    Report(Records.DeleteThermocouple(int(EtcList.CurrentId())));
}

// ---------------------------------------------------------------------------
// channels

void TConfigForm::AddChannel()
{
    // The template: the newest channel of this stage, else the newest of all.
    TMeasureChannel channel = Records.NewChannel(Process);
    // Add mode; the dialog's checks run on "OK", so an accepted draft has already passed them.
    TChannelDialogForm editor(TChannelDialogMode::Add, Process, channel, Database, this);
    if (editor.exec() == QDialog::Accepted)
        Report(Records.AddChannel(Process, channel));
}

void TConfigForm::CopyChannel()
{
    if (ChannelList.RowCount() == 0)
        return;
    TMeasureChannel channel;
    // Loaded with the trailing true argument, unlike the load in EditChannel below.
    if (!Records.LoadChannel(ChannelList.CurrentId(), Process, channel, true))
        return ReportUnread();
    TChannelDialogForm editor(TChannelDialogMode::Copy, Process, channel, Database, this);
    // A cancelled copy stores nothing, and no replacement is looked at.
    if (editor.exec() != QDialog::Accepted)
        return;
    // The operator may have chosen to replace the channel of that number.
    if (const TRowId replaced = editor.ReplacedChanId())
        Report(Records.ReplaceChannel(Process, channel, replaced));
    else
        Report(Records.AddChannel(Process, channel));
}

void TConfigForm::EditChannel()
{
    if (ChannelList.RowCount() == 0)
        return;
    TMeasureChannel channel;
    if (!Records.LoadChannel(ChannelList.CurrentId(), Process, channel))
        return ReportUnread();
    TChannelDialogForm editor(TChannelDialogMode::Edit, Process, channel, Database, this);
    // Channel edits are stored directly through EditChannel, without the amendment reason that
    // reference and generation-channel edits pass through StoreAmending.
    if (editor.exec() == QDialog::Accepted)
        Report(Records.EditChannel(Process, channel));
}

void TConfigForm::DeleteChannel()
{
    if (ChannelList.RowCount() == 0 || !ConfirmDeletion())
        return;
    // The deletion takes the process as well as the current row id.
    Report(Records.DeleteChannel(Process, ChannelList.CurrentId()));
}

// ---------------------------------------------------------------------------
// generation channels

void TConfigForm::AddGenChannel()
{
    // Edited apart from the process: which generation channel the process uses is chosen
    // in the list and settled when the channels step is left.
    TChannelGenerate genChannel = Records.NewGenChannel(Process);
    // The draft is stored as its own record through AddGenChannel; no choice list is touched here,
    // that happens through ApplyChange.
    TGenChannelDialogForm editor(Process, genChannel, this);
    if (editor.exec() == QDialog::Accepted)
        Report(Records.AddGenChannel(Process, genChannel));
}

void TConfigForm::EditGenChannel()
{
    if (GenChannelList.RowCount() == 0)
        return;
    // Captured once and used for both the load and the store, so both address the row that was
    // current when the command started.
    const int id = int(GenChannelList.CurrentId());
    TChannelGenerate genChannel;
    if (!Records.LoadGenChannel(id, Process, genChannel))
        return ReportUnread();
    TGenChannelDialogForm editor(Process, genChannel, this);
    if (editor.exec() == QDialog::Accepted)
        Report(StoreAmending(this, [&](const QString& reason) { return Records.EditGenChannel(Process, genChannel, id, reason); }));
}

void TConfigForm::DeleteGenChannel()
{
    if (GenChannelList.RowCount() == 0 || !ConfirmDeletion())
        return;
    Report(Records.DeleteGenChannel(int(GenChannelList.CurrentId())));
}

// ---------------------------------------------------------------------------
// points

void TConfigForm::AddPoint()
{
    // A new point starts from the last one of the stage.
    TTemperPointSettings point = Records.NewPoint(Process);
    // The editor receives the process along with the draft.
    TPointDialogForm editor(Process, point, this);
    if (editor.exec() == QDialog::Accepted)
        Report(Records.AddPoint(Process, point));
}

void TConfigForm::EditPoint()
{
    if (PointList.RowCount() == 0)
        return;
    // Taken once for the load and passed again to EditPoint below.
    const TRowId id = PointList.CurrentId();
    TTemperPointSettings point;
    if (!Records.LoadPoint(id, point))
        return ReportUnread();
    TPointDialogForm editor(Process, point, this);
    if (editor.exec() == QDialog::Accepted)
        Report(Records.EditPoint(Process, point, id));
}

void TConfigForm::DeletePoint()
{
    // Points are positional (the readings of point k are the k-th of every channel), so
    // the last one goes, whatever row is selected.
    if (PointList.RowCount() == 0 || Records.LastPointId(Process) == 0 || !ConfirmDeletion())
        return;
    // Removes the stage's last point through LastPointId's record, not the row current in
    // PointList.
    Report(Records.DeleteLastPoint(Process));
}

// ---------------------------------------------------------------------------
// directories

void TConfigForm::EditManagers()
{
    // Passing Notices lets the directory report through the same notices whose Changed signal
    // reaches ApplyChange, where Manager changes refill the managers.
    OpenManagerDirectory(Database, this, &Notices);
}

void TConfigForm::EditDevices()
{
    // Same as the manager directory, with the process added; Device changes refill the devices
    // list.
    OpenDeviceDirectory(Database, Process, this, &Notices);
}
