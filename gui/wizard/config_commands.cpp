// The record buttons of the setup wizard's pages: they act on the stores directly and
// reopen their lists afterwards.
#include "gui/wizard/config_form.h"

#include "db/channel_store.h"
#include "db/directory_store.h"
#include "db/reference_store.h"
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
int ChannelPosition(const TCalibrator& process, TRowId chanId)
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
    TReferenceStore(Database).ListEtrs(EtrList);
    TReferenceStore(Database).ListEtcs(EtcList);
    list.Locate(id);
    FillChoiceLists();
}

void TConfigForm::AddEtr()
{
    // A new thermometer starts from the values of the one added last.
    TEtalon record = ResetEtalon();
    if (const int last = TReferenceStore(Database).LastEtrId(record))
        TReferenceStore(Database).LoadEtr(record, last, Process);
    record.EtrId = 0;
    TEtrDialogForm editor(Process, record, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    const bool stored = TReferenceStore(Database).InsertEtr(record);   // gives the record its id
    ShowStoredReference(stored, EtrList, record.EtrId);
}

void TConfigForm::EditEtr()
{
    if (EtrList.RowCount() == 0)
        return;
    const int id = int(EtrList.CurrentId());
    TEtalon record = ResetEtalon();
    if (!TReferenceStore(Database).LoadEtr(record, id, Process)) {
        Report(false);
        return;
    }
    TEtrDialogForm editor(Process, record, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    ShowStoredReference(TReferenceStore(Database).UpdateEtr(record), EtrList, id);
}

void TConfigForm::DeleteEtr()
{
    if (EtrList.RowCount() == 0 || !ConfirmDeletion())
        return;
    Report(TReferenceStore(Database).DeleteEtr(int(EtrList.CurrentId())));
    TReferenceStore(Database).ListEtrs(EtrList);
}

void TConfigForm::AddEtc()
{
    TEtalon record = ResetEtalon();
    if (const int last = TReferenceStore(Database).LastEtcId(record))
        TReferenceStore(Database).LoadEtc(record, last, Process);
    record.EtcId = 0;
    TEtcDialogForm editor(record, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    const bool stored = TReferenceStore(Database).InsertEtc(record);   // gives the record its id
    ShowStoredReference(stored, EtcList, record.EtcId);
}

void TConfigForm::EditEtc()
{
    if (EtcList.RowCount() == 0)
        return;
    const int id = int(EtcList.CurrentId());
    TEtalon record = ResetEtalon();
    if (!TReferenceStore(Database).LoadEtc(record, id, Process)) {
        Report(false);
        return;
    }
    TEtcDialogForm editor(record, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    ShowStoredReference(TReferenceStore(Database).UpdateEtc(record), EtcList, id);
}

void TConfigForm::DeleteEtc()
{
    if (EtcList.RowCount() == 0 || !ConfirmDeletion())
        return;
    Report(TReferenceStore(Database).DeleteEtc(int(EtcList.CurrentId())));
    TReferenceStore(Database).ListEtcs(EtcList);
}

// ---------------------------------------------------------------------------
// channels

void TConfigForm::AddChannel()
{
    // The template: the newest channel of this stage, else the newest of all.
    TMeasureChannel channel;
    if (const TRowId templateId = TChannelStore(Database).LastChannelId(Process.PartyId, Process.General.Stage, channel))
        TChannelStore(Database).LoadChannel(channel, Process, templateId);
    ForgetReadings(channel);
    if (channel.ChannelNumber < 255)
        ++channel.ChannelNumber;
    TChannelDialogForm editor(TChannelDialogMode::Add, Process, channel, Database, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    const bool stored = TChannelStore(Database).InsertChannel(channel, Process);
    if (stored)
        Process.Channels.push_back(channel);
    Report(stored);
    TChannelStore(Database).ListChannels(ChannelList, Process.PartyId, Process.General.Stage);
    ChannelList.Locate(channel.ChanId);
    ShowChannelParameters();
}

void TConfigForm::CopyChannel()
{
    if (ChannelList.RowCount() == 0)
        return;
    TMeasureChannel channel;
    if (!TChannelStore(Database).LoadChannel(channel, Process, ChannelList.CurrentId())) {
        Report(false);
        return;
    }
    ForgetReadings(channel);
    TChannelDialogForm editor(TChannelDialogMode::Copy, Process, channel, Database, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    bool stored = false;
    if (const TRowId replaced = editor.ReplacedChanId()) {
        // The operator chose to replace the channel of that number: it takes the copied
        // parameters and keeps its own readings.
        TMeasureChannel existing;
        TChannelStore(Database).LoadChannel(existing, Process, replaced);
        channel.ChanId = replaced;
        channel.Measures = existing.Measures;
        channel.ChanDateTime = existing.ChanDateTime;
        stored = TChannelStore(Database).UpdateChannel(channel, Process);
        const int position = ChannelPosition(Process, replaced);
        if (stored && position >= 0)
            Process.Channels[size_t(position)] = channel;
        else if (stored)
            Process.Channels.push_back(channel);
    } else {
        stored = TChannelStore(Database).InsertChannel(channel, Process);
        if (stored)
            Process.Channels.push_back(channel);
    }
    Report(stored);
    TChannelStore(Database).ListChannels(ChannelList, Process.PartyId, Process.General.Stage);
    ChannelList.Locate(channel.ChanId);
    ShowChannelParameters();
}

void TConfigForm::EditChannel()
{
    if (ChannelList.RowCount() == 0)
        return;
    const TRowId chanId = ChannelList.CurrentId();
    TMeasureChannel channel;
    if (!TChannelStore(Database).LoadChannel(channel, Process, chanId)) {
        Report(false);
        return;
    }
    TChannelDialogForm editor(TChannelDialogMode::Edit, Process, channel, Database, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    const bool stored = TChannelStore(Database).UpdateChannel(channel, Process);
    // Only the process's own copy of that channel follows; no other channel is touched.
    const int position = ChannelPosition(Process, chanId);
    if (stored && position >= 0)
        Process.Channels[size_t(position)] = channel;
    Report(stored);
    TChannelStore(Database).ListChannels(ChannelList, Process.PartyId, Process.General.Stage);
    ChannelList.Locate(chanId);
    ShowChannelParameters();
}

void TConfigForm::DeleteChannel()
{
    if (ChannelList.RowCount() == 0 || !ConfirmDeletion())
        return;
    const TRowId chanId = ChannelList.CurrentId();
    const bool stored = TChannelStore(Database).DeleteChannel(chanId);
    const int position = ChannelPosition(Process, chanId);
    if (stored && position >= 0) {
        Process.Channels[size_t(position)].Keep = 0;
        RemoveChannel(Process.Channels, size_t(position));
    }
    Report(stored);
    TChannelStore(Database).ListChannels(ChannelList, Process.PartyId, Process.General.Stage);
    ShowChannelParameters();
}

// ---------------------------------------------------------------------------
// generation channels

void TConfigForm::AddGenChannel()
{
    // Edited apart from the process: which generation channel the process uses is chosen
    // in the list and settled when the channels step is left.
    TChannelGenerate genChannel = Process.GenChannel;
    if (const int last = TDirectoryStore(Database).LastGenChanIdOfDevice(genChannel, Process.DeviceType))
        TDirectoryStore(Database).LoadGenChannel(genChannel, last);
    TGenChannelDialogForm editor(Process, genChannel, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    Report(TDirectoryStore(Database).InsertGenChannel(genChannel, Process.DeviceType));
    TDirectoryStore(Database).ListGenChannels(GenChannelList, Process.DeviceType);
    GenChannelList.Locate(genChannel.GenChanId);
    FillChoiceLists();
}

void TConfigForm::EditGenChannel()
{
    if (GenChannelList.RowCount() == 0)
        return;
    const int id = int(GenChannelList.CurrentId());
    TChannelGenerate genChannel = Process.GenChannel;
    if (!TDirectoryStore(Database).LoadGenChannel(genChannel, id)) {
        Report(false);
        return;
    }
    TGenChannelDialogForm editor(Process, genChannel, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    const bool stored = TDirectoryStore(Database).UpdateGenChannel(genChannel, Process.DeviceType, id);
    if (stored && id == Process.GenChannel.GenChanId)
        Process.GenChannel = genChannel;
    Report(stored);
    TDirectoryStore(Database).ListGenChannels(GenChannelList, Process.DeviceType);
    GenChannelList.Locate(id);
    FillChoiceLists();
}

void TConfigForm::DeleteGenChannel()
{
    if (TDirectoryStore(Database).CountGenChannels(Process.DeviceType) == 0 || GenChannelList.RowCount() == 0
        || !ConfirmDeletion())
        return;
    Report(TDirectoryStore(Database).DeleteGenChannel(int(GenChannelList.CurrentId())));
    TDirectoryStore(Database).ListGenChannels(GenChannelList, Process.DeviceType);
    FillGenChannelChoice();
}

// ---------------------------------------------------------------------------
// points

void TConfigForm::AddPoint()
{
    const int stage = Process.General.Stage;
    const int count = TChannelStore(Database).CountPoints(Process.PartyId, stage);
    // A new point starts from the last one of the stage.
    TTemperPointSettings point;
    if (count > 0) {
        const TRowId last = TChannelStore(Database).FindPointId(Process.PartyId, stage, TChannelStore(Database).LastPointNumber(Process));
        if (last != 0)
            TChannelStore(Database).LoadPoint(point, last);
    }
    point.PointNumber = int16_t(count + 1);
    point.PartyId = Process.PartyId;
    point.Stage = uint8_t(stage);
    TPointDialogForm editor(Process, point, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    const bool stored = TChannelStore(Database).InsertPoint(point);
    if (stored)
        Process.Points.push_back(point);
    Report(stored);
    TChannelStore(Database).ListPoints(PointList, Process);
}

void TConfigForm::EditPoint()
{
    if (PointList.RowCount() == 0)
        return;
    const TRowId id = PointList.CurrentId();
    TTemperPointSettings point;
    if (!TChannelStore(Database).LoadPoint(point, id)) {
        Report(false);
        return;
    }
    TPointDialogForm editor(Process, point, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    const bool stored = TChannelStore(Database).UpdatePoint(point, id);
    const size_t position = size_t(std::max(0, point.PointNumber - 1));
    if (stored && point.PointNumber >= 1 && position < Process.Points.size())
        Process.Points[position] = point;
    Report(stored);
    TChannelStore(Database).ListPoints(PointList, Process);
    PointList.Locate(id);
}

void TConfigForm::DeletePoint()
{
    if (PointList.RowCount() == 0)
        return;
    // Points are positional (the readings of point k are the k-th of every channel), so
    // the last one goes, whatever row is selected.
    const int stage = Process.General.Stage;
    const int last = TChannelStore(Database).CountPoints(Process.PartyId, stage);
    if (TChannelStore(Database).FindPointId(Process.PartyId, stage, last) == 0 || !ConfirmDeletion())
        return;
    const bool stored = TChannelStore(Database).DeletePoint(Process.PartyId, stage, last);
    if (stored && !Process.Points.empty())
        Process.Points.pop_back();
    Report(stored);
    TChannelStore(Database).ListPoints(PointList, Process);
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
