/*
 * Lists the stage's measuring channels with the parameters of the selected one. It also lists the
 * device type's generation channels, with a pick list of the one the process uses. The record
 * buttons open the channel or generation-channel dialogs and pass each outcome to
 * ReportRecordOutcome, and Refresh re-reads whichever list a change touches. Leave, which is
 * skipped for multifunction processes, requires a chosen generation channel. It then loads that
 * channel into the process, collects the reference instruments and finally has the points page
 * rebuild, because the reference choice there names the instruments just collected.
 */
#include "gui/wizard/pages/channels_page.h"
#include "gui/widgets/amend_reason.h"

#include "db/channel_store.h"
#include "db/directory_store.h"
#include "gui/widgets/confirm_deletion.h"
#include "gui/widgets/record_grid.h"
#include "gui/widgets/record_list_panel.h"
#include "gui/widgets/text_guard.h"
#include "gui/wizard/channel_dialog.h"
#include "gui/wizard/channel_param_view.h"
#include "gui/wizard/choice_lists.h"
#include "gui/wizard/directory_forms.h"
#include "gui/wizard/gen_channel_dialog.h"
#include "gui/wizard/pages/points_page.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/messages.h"
#include "process/reference_instruments.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSqlRecord>
#include <QTableWidget>
#include <QVBoxLayout>

TChannelsPage::TChannelsPage(TWizardContext& context, TPointsPage& points, QWidget* parent)
    : TWizardPage(context, parent)
    , Points(points)
{
    using TButtons = TRecordListPanel::TButtons;
    auto* listBox = new QGroupBox(QStringLiteral("Список каналов измерения"), this);
    // A read-only name/value table that ShowChannelParameters clears and refills.
    ParameterView = new QTableWidget(0, 2, listBox);
    ParameterView->setHorizontalHeaderLabels({QStringLiteral("Параметр"), QStringLiteral("Значение")});
    ParameterView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ParameterView->verticalHeader()->setVisible(false);
    ParameterView->resizeColumnsToContents();   // the titles whole at any font
    GuardColumns(*ParameterView);
    auto* channels = new TRecordListPanel(ChannelList,
                                          {FieldColumn(QStringLiteral("№ Канала"), QStringLiteral("CHANNEL_NUMBER")),
                                           FieldColumn(QStringLiteral("Серийный № датчика"), QStringLiteral("SERIAL"), 140)},
                                          TButtons::Below, listBox, ParameterView);
    ChannelGrid = channels->Grid();
    channels->AddAction(QStringLiteral("Добавить"), [this] { AddChannel(); });
    channels->AddAction(QStringLiteral("Копия"), [this] { CopyChannel(); });
    channels->AddAction(QStringLiteral("Изменить"), [this] { EditChannel(); });
    channels->AddAction(QStringLiteral("Удалить"), [this] { DeleteChannel(); });
    (new QVBoxLayout(listBox))->addWidget(channels);

    auto* genBox = new QGroupBox(QStringLiteral("Канал генерации"), this);
    auto* genChannels = new TRecordListPanel(
        GenChannelList,
        {FieldColumn(QStringLiteral("№ типа"), QStringLiteral("CHAN_ID")),
         {QStringLiteral("Тип прибора"),
          [](const QSqlRecord& row) { return Codes::DeviceLabel(row.value(QStringLiteral("DEVICE_TYPE")).toInt()); }},
         FieldColumn(QStringLiteral("Название типа"), QStringLiteral("SERIAL"), 200)},
        TButtons::Below, genBox);
    genChannels->AddEditDelete([this] { AddGenChannel(); }, [this] { EditGenChannel(); }, [this] { DeleteGenChannel(); });
    GenChannelGrid = genChannels->Grid();
    GenChoice = new QComboBox(genBox);
    auto* choiceRow = new QHBoxLayout;
    choiceRow->addWidget(new QLabel(QStringLiteral("Используемый канал генерации:"), genBox));
    choiceRow->addWidget(GenChoice, 1);
    auto* genLayout = new QVBoxLayout(genBox);
    genLayout->addWidget(genChannels, 1);
    genLayout->addLayout(choiceRow);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(listBox, 1);
    layout->addWidget(genBox, 1);

    // Picking a channel row refills the parameter table for that channel.
    connect(ChannelGrid, &TRecordGrid::RowPicked, this, &TChannelsPage::ShowChannelParameters);

    // The pick list and the generation-channel list are filled for the process's device type;
    // Enter and Refresh read them again later.
    FillGenChannelChoice();
    TDirectoryStore(Context.Database).ListGenChannels(GenChannelList, Context.Process.DeviceType);
}

bool TChannelsPage::IsMultiFunction() const
{
    return Context.Process.General.ProcessKind == Codes::MultiFunction;
}

void TChannelsPage::FillGenChannelChoice()
{
    FillPickList(GenChoice, TDirectoryStore(Context.Database).GenChannelPickList(Context.Process.DeviceType));
    // Selects the entry whose data is the generation channel the process already uses.
    SelectByData(GenChoice, Context.Process.GenChannel.GenChanId);
}

void TChannelsPage::ShowChannelParameters()
{
    ParameterView->setRowCount(0);
    const TRowId chanId = ChannelList.CurrentId();
    // With no current channel (id 0) or a failed read, the table stays empty because it was
    // cleared above.
    if (chanId == 0 || !TChannelStore(Context.Database).ListChannelParams(ChannelParamList, chanId))
        return;
    TBrowseRows* rows = ChannelParamList.Model();
    // Values are indexed by PARAM_NUMBER. Numbers outside 0..kShownChannelParams-1 are ignored,
    // and numbers missing from the rows stay 0. For example, rows 0 → 1.5 and 2 → 3 give {1.5, 0,
    // 3, 0, …}.
    std::vector<double> values(kShownChannelParams, 0.0);
    for (int row = 0; row < rows->rowCount(); ++row) {
        const QSqlRecord record = rows->record(row);
        const int number = record.value(QStringLiteral("PARAM_NUMBER")).toInt();
        if (number >= 0 && number < kShownChannelParams)
            values[size_t(number)] = record.value(QStringLiteral("PARAM_VALUE")).toDouble();
    }
    // ChannelParamRows turns the values into label/value pairs for the device type, and the
    // table's row count follows its output.
    const auto shown = ChannelParamRows(Context.Process.DeviceType, values);
    ParameterView->setRowCount(int(shown.size()));
    for (size_t row = 0; row < shown.size(); ++row) {
        ParameterView->setItem(int(row), 0, new QTableWidgetItem(shown[row].first));
        ParameterView->setItem(int(row), 1, new QTableWidgetItem(shown[row].second));
    }
    ParameterView->resizeColumnsToContents();
}

TPageEntry TChannelsPage::Enter(int stage)
{
    TCalibrator& process = Context.Process;
    // The stage is stored in the process before the channel list is read for it, and Refresh reads
    // the list with the same stage.
    process.General.Stage = uint8_t(stage);
    TChannelStore(Context.Database).ListChannels(ChannelList, process.PartyId, stage);
    // Multifunction processes get no parameter table or channel loading here.
    if (!IsMultiFunction()) {
        ShowChannelParameters();
        // Channels are loaded into the process only when it has none, so channels already there
        // are kept.
        if (process.Channels.empty())
            Context.Records.LoadChannels(process);
    }
    TDirectoryStore(Context.Database).ListGenChannels(GenChannelList, process.DeviceType);
    return {};
}

TPageLeave TChannelsPage::Leave()
{
    if (IsMultiFunction())
        return {};
    TCalibrator& process = Context.Process;
    // The rule is told only whether any generation channel is selected.
    const TLeaveCheck check = Context.Rules.LeaveChannelsPage(GenChoice->currentIndex() >= 0);
    if (!check.Passed)
        return TPageLeave::Refused(check.QuestionId, check.StatusId, FieldWidget(check.Field));
    // Each step runs even after an earlier one failed, because each call stands left of &&. stored
    // ends false if any step failed.
    bool stored = Context.Records.LoadGenChannel(SelectedData(GenChoice, 0), process, process.GenChannel);
    stored = CollectReferenceInstruments(Context.Database, process) && stored;
    // the reference choice names the instruments just collected
    stored = Points.RebuildAfterChannels() && stored;
    // A single error message covers every failed step, and the leave is not refused.
    if (!stored)
        ShowError(StoreFailedText());
    return {};
}

void TChannelsPage::Refresh(const TRecordChange& change)
{
    const bool deleted = change.Kind == TChangeKind::Deleted;
    switch (change.Record) {
    case TRecordKind::Channel:
        TChannelStore(Context.Database).ListChannels(ChannelList, Context.Process.PartyId, Context.Process.General.Stage);
        // After a deletion no row is located; otherwise the list moves to the changed record.
        if (!deleted)
            ChannelList.Locate(change.Id);
        ShowChannelParameters();
        break;
    case TRecordKind::GenChannel:
        TDirectoryStore(Context.Database).ListGenChannels(GenChannelList, Context.Process.DeviceType);
        if (!deleted)
            GenChannelList.Locate(change.Id);
        // The pick list is refilled as well, so that it offers an added or renamed generation
        // channel.
        FillGenChannelChoice();
        break;
    case TRecordKind::Thermometer:
    case TRecordKind::Thermocouple:
        // the wizard's choice lists are read afresh after an added or edited reference
        if (!deleted)
            FillGenChannelChoice();
        break;
    default: break;
    }
}

QWidget* TChannelsPage::FieldWidget(TWizardField field) const
{
    // The generation-channel pick list is the only field this page reports for a refused check.
    return field == TWizardField::GenChannel ? GenChoice : nullptr;
}

void TChannelsPage::AddChannel()
{
    // The template: the newest channel of this stage, else the newest of all.
    TMeasureChannel channel = Context.Records.NewChannel(Context.Process);
    // A cancelled dialog stores nothing; only an accepted one adds the channel.
    TChannelDialogForm editor(TChannelDialogMode::Add, Context.Process, channel, Context.Database, this);
    if (editor.exec() == QDialog::Accepted)
        ReportRecordOutcome(Context.Records.AddChannel(Context.Process, channel));
}

void TChannelsPage::CopyChannel()
{
    // Copy, edit and delete all do nothing when the list is empty.
    if (ChannelList.RowCount() == 0)
        return;
    TMeasureChannel channel;
    // An unreadable record is reported and no dialog opens.
    if (!Context.Records.LoadChannel(ChannelList.CurrentId(), Context.Process, channel, true))
        return ReportUnreadRecord();
    TChannelDialogForm editor(TChannelDialogMode::Copy, Context.Process, channel, Context.Database, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    // The operator may have chosen to replace the channel of that number.
    if (const TRowId replaced = editor.ReplacedChanId())
        ReportRecordOutcome(Context.Records.ReplaceChannel(Context.Process, channel, replaced));
    else
        ReportRecordOutcome(Context.Records.AddChannel(Context.Process, channel));
}

void TChannelsPage::EditChannel()
{
    if (ChannelList.RowCount() == 0)
        return;
    TMeasureChannel channel;
    if (!Context.Records.LoadChannel(ChannelList.CurrentId(), Context.Process, channel))
        return ReportUnreadRecord();
    TChannelDialogForm editor(TChannelDialogMode::Edit, Context.Process, channel, Context.Database, this);
    if (editor.exec() == QDialog::Accepted)
        ReportRecordOutcome(Context.Records.EditChannel(Context.Process, channel));
}

void TChannelsPage::DeleteChannel()
{
    // Deletion goes ahead only after the operator confirms it.
    if (ChannelList.RowCount() == 0 || !ConfirmDeletion())
        return;
    ReportRecordOutcome(Context.Records.DeleteChannel(Context.Process, ChannelList.CurrentId()));
}

void TChannelsPage::AddGenChannel()
{
    // Edited apart from the process: which generation channel the process uses is chosen
    // in the list and settled when the channels step is left.
    TChannelGenerate genChannel = Context.Records.NewGenChannel(Context.Process);
    TGenChannelDialogForm editor(Context.Process, genChannel, this);
    if (editor.exec() == QDialog::Accepted)
        ReportRecordOutcome(Context.Records.AddGenChannel(Context.Process, genChannel));
}

void TChannelsPage::EditGenChannel()
{
    if (GenChannelList.RowCount() == 0)
        return;
    // Generation channels are addressed by an int id both when loading and when storing.
    const int id = int(GenChannelList.CurrentId());
    TChannelGenerate genChannel;
    if (!Context.Records.LoadGenChannel(id, Context.Process, genChannel))
        return ReportUnreadRecord();
    TGenChannelDialogForm editor(Context.Process, genChannel, this);
    if (editor.exec() == QDialog::Accepted)
        ReportRecordOutcome(StoreAmending(window(), [&](const QString& reason) { return Context.Records.EditGenChannel(Context.Process, genChannel, id, reason); }));
}

void TChannelsPage::DeleteGenChannel()
{
    if (GenChannelList.RowCount() == 0 || !ConfirmDeletion())
        return;
    // Deletes the selected generation channel, even if it is the one chosen in the pick list.
    ReportRecordOutcome(Context.Records.DeleteGenChannel(int(GenChannelList.CurrentId())));
}
