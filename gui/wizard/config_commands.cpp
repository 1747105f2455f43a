// The record buttons of the setup wizard's pages: they act on the stores directly and
// reopen their lists afterwards.
#include "gui/wizard/config_form.h"

#include "db/data_module.h"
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

#include <algorithm>

namespace {

TEtalon ResetEtalon()
{
    TEtalon record;
    record.ResetThermistor();
    record.ResetThermocouple();
    return record;
}

// Position of the process channel stored under `chanId`; -1 when the process holds none.
int ChannelPosition(const TCalibrator& process, int chanId)
{
    const auto found = std::find_if(process.Channels.begin(), process.Channels.end(),
                                    [chanId](const TMeasureChannel& channel) { return channel.ChanId == chanId; });
    return found == process.Channels.end() ? -1 : int(found - process.Channels.begin());
}

// A new channel made from a stored one carries its parameters, never the readings of the
// other sensor.
void ForgetReadings(TMeasureChannel& channel)
{
    channel.Measures.clear();
}

void Report(bool stored)
{
    if (!stored)
        ShowError(StoreFailedText());
}

} // namespace

// ---------------------------------------------------------------------------
// reference thermometers and thermocouples

void TConfigForm::ShowStoredReference(bool stored, TBrowseQuery& list, int id)
{
    Report(stored);
    Database.ListEtrs();
    Database.ListEtcs();
    list.Locate(id);
    FillChoiceLists();
}

void TConfigForm::AddEtr()
{
    // A new thermometer starts from the values of the one added last.
    TEtalon record = ResetEtalon();
    if (const int last = Database.LastEtrId(record))
        Database.LoadEtr(record, last, Process);
    record.EtrId = 0;
    TEtrDialogForm editor(Process, record, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    const bool stored = Database.InsertEtr(record);   // gives the record its id
    ShowStoredReference(stored, Database.EtrList(), record.EtrId);
}

void TConfigForm::EditEtr()
{
    if (Database.EtrList().RowCount() == 0)
        return;
    const int id = Database.CurrentEtrId();
    TEtalon record = ResetEtalon();
    if (!Database.LoadEtr(record, id, Process)) {
        Report(false);
        return;
    }
    TEtrDialogForm editor(Process, record, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    ShowStoredReference(Database.UpdateEtr(record), Database.EtrList(), id);
}

void TConfigForm::DeleteEtr()
{
    if (Database.EtrList().RowCount() == 0 || !ConfirmDeletion())
        return;
    Report(Database.DeleteEtr(Database.CurrentEtrId()));
    Database.ListEtrs();
}

void TConfigForm::AddEtc()
{
    TEtalon record = ResetEtalon();
    if (const int last = Database.LastEtcId(record))
        Database.LoadEtc(record, last, Process);
    record.EtcId = 0;
    TEtcDialogForm editor(record, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    const bool stored = Database.InsertEtc(record);   // gives the record its id
    ShowStoredReference(stored, Database.EtcList(), record.EtcId);
}

void TConfigForm::EditEtc()
{
    if (Database.EtcList().RowCount() == 0)
        return;
    const int id = Database.CurrentEtcId();
    TEtalon record = ResetEtalon();
    if (!Database.LoadEtc(record, id, Process)) {
        Report(false);
        return;
    }
    TEtcDialogForm editor(record, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    ShowStoredReference(Database.UpdateEtc(record), Database.EtcList(), id);
}

void TConfigForm::DeleteEtc()
{
    if (Database.EtcList().RowCount() == 0 || !ConfirmDeletion())
        return;
    Report(Database.DeleteEtc(Database.CurrentEtcId()));
    Database.ListEtcs();
}

// ---------------------------------------------------------------------------
// channels

void TConfigForm::AddChannel()
{
    // The template: the newest channel of this stage, else the newest of all.
    TMeasureChannel channel;
    if (const int templateId = Database.LastChannelId(Process.PartyId, Process.General.Stage, channel))
        Database.LoadChannel(channel, Process, templateId);
    ForgetReadings(channel);
    if (channel.ChannelNumber < 255)
        ++channel.ChannelNumber;
    TChannelDialogForm editor(TChannelDialogMode::Add, Process, channel, Database, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    const bool stored = Database.InsertChannel(channel, Process);
    if (stored)
        Process.Channels.push_back(channel);
    Report(stored);
    Database.ListChannels(Process.PartyId, Process.General.Stage);
    Database.ChannelList().Locate(channel.ChanId);
    ShowChannelParameters();
}

void TConfigForm::CopyChannel()
{
    if (Database.ChannelList().RowCount() == 0)
        return;
    TMeasureChannel channel;
    if (!Database.LoadChannel(channel, Process, Database.CurrentChanId())) {
        Report(false);
        return;
    }
    ForgetReadings(channel);
    TChannelDialogForm editor(TChannelDialogMode::Copy, Process, channel, Database, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    bool stored = false;
    if (const int replaced = editor.ReplacedChanId()) {
        // The operator chose to replace the channel of that number: it takes the copied
        // parameters and keeps its own readings.
        TMeasureChannel existing;
        Database.LoadChannel(existing, Process, replaced);
        channel.ChanId = replaced;
        channel.Measures = existing.Measures;
        channel.ChanDateTime = existing.ChanDateTime;
        stored = Database.UpdateChannel(channel, Process);
        const int position = ChannelPosition(Process, replaced);
        if (stored && position >= 0)
            Process.Channels[size_t(position)] = channel;
        else if (stored)
            Process.Channels.push_back(channel);
    } else {
        stored = Database.InsertChannel(channel, Process);
        if (stored)
            Process.Channels.push_back(channel);
    }
    Report(stored);
    Database.ListChannels(Process.PartyId, Process.General.Stage);
    Database.ChannelList().Locate(channel.ChanId);
    ShowChannelParameters();
}

void TConfigForm::EditChannel()
{
    if (Database.ChannelList().RowCount() == 0)
        return;
    const int chanId = Database.CurrentChanId();
    TMeasureChannel channel;
    if (!Database.LoadChannel(channel, Process, chanId)) {
        Report(false);
        return;
    }
    TChannelDialogForm editor(TChannelDialogMode::Edit, Process, channel, Database, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    const bool stored = Database.UpdateChannel(channel, Process);
    // Only the process's own copy of that channel follows; no other channel is touched.
    const int position = ChannelPosition(Process, chanId);
    if (stored && position >= 0)
        Process.Channels[size_t(position)] = channel;
    Report(stored);
    Database.ListChannels(Process.PartyId, Process.General.Stage);
    Database.ChannelList().Locate(chanId);
    ShowChannelParameters();
}

void TConfigForm::DeleteChannel()
{
    if (Database.ChannelList().RowCount() == 0 || !ConfirmDeletion())
        return;
    const int chanId = Database.CurrentChanId();
    const bool stored = Database.DeleteChannel(chanId);
    const int position = ChannelPosition(Process, chanId);
    if (stored && position >= 0) {
        Process.Channels[size_t(position)].Keep = 0;
        RemoveChannel(Process.Channels, size_t(position));
    }
    Report(stored);
    Database.ListChannels(Process.PartyId, Process.General.Stage);
    ShowChannelParameters();
}

// ---------------------------------------------------------------------------
// generation channels

void TConfigForm::AddGenChannel()
{
    // Edited apart from the process: which generation channel the process uses is chosen
    // in the list and settled when the channels step is left.
    TChannelGenerate genChannel = Process.GenChannel;
    if (const int last = Database.LastGenChanIdOfDevice(genChannel, Process.DeviceType))
        Database.LoadGenChannel(genChannel, last);
    TGenChannelDialogForm editor(Process, genChannel, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    Report(Database.InsertGenChannel(genChannel, Process.DeviceType));
    Database.ListGenChannels(Process.DeviceType);
    Database.GenChannelList().Locate(genChannel.GenChanId);
    FillChoiceLists();
}

void TConfigForm::EditGenChannel()
{
    if (Database.GenChannelList().RowCount() == 0)
        return;
    const int id = Database.CurrentGenChanId();
    TChannelGenerate genChannel = Process.GenChannel;
    if (!Database.LoadGenChannel(genChannel, id)) {
        Report(false);
        return;
    }
    TGenChannelDialogForm editor(Process, genChannel, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    const bool stored = Database.UpdateGenChannel(genChannel, Process.DeviceType, id);
    if (stored && id == Process.GenChannel.GenChanId)
        Process.GenChannel = genChannel;
    Report(stored);
    Database.ListGenChannels(Process.DeviceType);
    Database.GenChannelList().Locate(id);
    FillChoiceLists();
}

void TConfigForm::DeleteGenChannel()
{
    if (Database.CountGenChannels(Process.DeviceType) == 0 || Database.GenChannelList().RowCount() == 0
        || !ConfirmDeletion())
        return;
    Report(Database.DeleteGenChannel(Database.CurrentGenChanId()));
    Database.ListGenChannels(Process.DeviceType);
    FillGenChannelChoice();
}

// ---------------------------------------------------------------------------
// points

void TConfigForm::AddPoint()
{
    const int stage = Process.General.Stage;
    const int count = Database.CountPoints(Process.PartyId, stage);
    // A new point starts from the last one of the stage.
    TTemperPointSettings point;
    if (count > 0) {
        const int last = Database.FindPointId(Process.PartyId, stage, Database.LastPointNumber(Process));
        if (last != 0)
            Database.LoadPoint(point, last);
    }
    point.PointNumber = int16_t(count + 1);
    point.PartyId = Process.PartyId;
    point.Stage = uint8_t(stage);
    TPointDialogForm editor(Process, point, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    const bool stored = Database.InsertPoint(point);
    if (stored)
        Process.Points.push_back(point);
    Report(stored);
    Database.ListPoints(Process);
}

void TConfigForm::EditPoint()
{
    if (Database.PointList().RowCount() == 0)
        return;
    const int id = Database.CurrentPointId();
    TTemperPointSettings point;
    if (!Database.LoadPoint(point, id)) {
        Report(false);
        return;
    }
    TPointDialogForm editor(Process, point, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    const bool stored = Database.UpdatePoint(point, id);
    const size_t position = size_t(std::max(0, point.PointNumber - 1));
    if (stored && point.PointNumber >= 1 && position < Process.Points.size())
        Process.Points[position] = point;
    Report(stored);
    Database.ListPoints(Process);
    Database.PointList().Locate(id);
}

void TConfigForm::DeletePoint()
{
    if (Database.PointList().RowCount() == 0)
        return;
    // Points are positional (the readings of point k are the k-th of every channel), so
    // the last one goes, whatever row is selected.
    const int stage = Process.General.Stage;
    const int last = Database.CountPoints(Process.PartyId, stage);
    if (Database.FindPointId(Process.PartyId, stage, last) == 0 || !ConfirmDeletion())
        return;
    const bool stored = Database.DeletePoint(Process.PartyId, stage, last);
    if (stored && !Process.Points.empty())
        Process.Points.pop_back();
    Report(stored);
    Database.ListPoints(Process);
}

// ---------------------------------------------------------------------------
// directories

void TConfigForm::EditManagers()
{
    OpenManagerDirectory(Database, this);
    FillManagers();
}

void TConfigForm::EditDevices()
{
    OpenDeviceDirectory(Database, Process, this);
    FillDevices();
}
