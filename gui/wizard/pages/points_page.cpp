/*
 * Shows the process's common reference and tolerance units together with its temperature points,
 * and opens point dialogs to add or edit points or delete the last one. A reference chosen by the
 * operator is written straight into the process and hides the grid columns that do not apply; the
 * Filling flag keeps a programmatic refill from doing this. Enter refills the lists and the
 * points. Leave and RebuildAfterChannels, which the channels page calls, rebuild and store the
 * points and ask for a reason when the rebuild needs one.
 */
#include "gui/wizard/pages/points_page.h"

#include "db/channel_store.h"
#include "gui/widgets/amend_reason.h"
#include "gui/widgets/confirm_deletion.h"
#include "gui/widgets/record_grid.h"
#include "gui/widgets/record_list_panel.h"
#include "gui/wizard/choice_lists.h"
#include "gui/wizard/directory_forms.h"
#include "gui/wizard/point_dialog.h"
#include "gui/wizard/reference_choice.h"
#include "metrology/number_format.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/messages.h"
#include "model/string_ids.h"
#include "model/string_table.h"
#include "process/process_actions.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QSqlRecord>
#include <QVBoxLayout>

namespace {

QString Number(const QSqlRecord& row, const char* field, int decimals)
{
    // Formats the field with the given decimals; a missing or non-numeric field reads as 0.
    return FormatDecimals(0, decimals, row.value(QLatin1String(field)).toDouble());
}

} // namespace

TPointsPage::TPointsPage(TWizardContext& context, QWidget* parent)
    : TWizardPage(context, parent)
{
    auto* common = new QGroupBox(QStringLiteral("Общие параметры"), this);
    auto* commonForm = new QFormLayout(common);
    ReferenceChoice = new QComboBox(common);
    UnitChoice = new QComboBox(common);
    commonForm->addRow(QStringLiteral("Эталонный канал"), ReferenceChoice);
    commonForm->addRow(QStringLiteral("Единицы измерения"), UnitChoice);

    auto* pointBox = new QGroupBox(QStringLiteral("Точки работы"), this);
    auto* points = new TRecordListPanel(
        PointList,
        {FieldColumn(QStringLiteral("№ точки"), QStringLiteral("POINT_NUMBER")),
         {StringText(StringId::kLabelTargetValue), [](const QSqlRecord& row) { return Number(row, "TARGET_VALUE", 4); }},
         {StringText(StringId::kLabelReference),
          [](const QSqlRecord& row) {
              return Codes::EtalonModeDescription(row.value(QStringLiteral("ETALON_TYPE")).toInt(),
                                                  row.value(QStringLiteral("ETALON_CHANNEL")).toInt());
          }},
         {StringText(StringId::kLabelDeviation), [](const QSqlRecord& row) { return Number(row, "MAX_TARGET_ERROR", 4); }},
         {StringText(StringId::kLabelTravel), [](const QSqlRecord& row) { return Number(row, "MAX_TRAVEL", 4); }},
         {StringText(StringId::kLabelEtrSensitivity), [](const QSqlRecord& row) { return Number(row, "ETR_SENSE", 6); }},
         {QStringLiteral("Случ. эфф. ТС"), [](const QSqlRecord& row) { return Number(row, "SLUCH_EFF_RTD", 6); }},
         {QStringLiteral("Случ. эфф. термостата"), [](const QSqlRecord& row) { return Number(row, "SLUCH_EFF_THERMO", 6); }}},
        TRecordListPanel::TButtons::Beside, pointBox);
    points->AddEditDelete([this] { AddPoint(); }, [this] { EditPoint(); }, [this] { DeletePoint(); },
                          QStringLiteral("Правка"));
    PointGrid = points->Grid();
    (new QVBoxLayout(pointBox))->addWidget(points);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(common);
    layout->addWidget(pointBox, 1);
    // Only the operator's changes apply the choice, because FillReferenceChoice sets Filling while
    // it refills.
    connect(ReferenceChoice, &QComboBox::currentIndexChanged, this, [this] {
        if (!Filling)
            ApplyReferenceChoice();
    });
}

void TPointsPage::FillReferenceChoice()
{
    const TCalibrator& process = Context.Process;
    Filling = true;
    const auto choices = ReferenceChoices(process, true);
    FillReferenceList(ReferenceChoice, choices);
    // Selects the entry that matches the reference and channel stored in the process.
    ReferenceChoice->setCurrentIndex(FindReferenceChoice(choices, process.CommonEtalon, process.CommonEtalonChannel));
    Filling = false;
}

void TPointsPage::FillUnits()
{
    FillCodeList(UnitChoice, Codes::ToleranceModeBase2, 2);
    SelectByData(UnitChoice, Context.Process.ToleranceMode);
}

void TPointsPage::TakeOverReference()
{
    uint8_t mode = 0, channel = 0;
    // With no valid selection, the process keeps its previous reference.
    if (SelectedReference(ReferenceChoice, mode, channel)) {
        Context.Process.CommonEtalon = mode;
        Context.Process.CommonEtalonChannel = channel;
    }
}

void TPointsPage::ApplyReferenceChoice()
{
    TakeOverReference();
    const TCalibrator& process = Context.Process;
    const bool measuring = process.CommonEtalon == Codes::EtalonMeasuring;
    const bool budget = measuring && process.General.ProcessKind == Codes::Rtd2009;
    // Column 2 (reference) shows only for a per-point reference, columns 3–4 (deviation, travel)
    // only for a measuring reference, and columns 5–7 only for a measuring reference in a 2009 RTD
    // process.
    PointGrid->setColumnHidden(2, process.CommonEtalon != Codes::EtalonPerPoint);
    PointGrid->setColumnHidden(3, !measuring);
    PointGrid->setColumnHidden(4, !measuring);
    for (int column = 5; column <= 7; ++column)
        PointGrid->setColumnHidden(column, !budget);
}

TPageEntry TPointsPage::Enter(int)
{
    // The lists are filled when the channels step is left; a page reached directly from
    // the tree shows them all the same.
    FillReferenceChoice();
    FillUnits();
    TChannelStore(Context.Database).ListPoints(PointList, Context.Process);
    ApplyReferenceChoice();
    return {};
}

namespace {
// The points rebuilt; a change of the points of a process with an issued protocol is an
// amendment, stored with the operator's reason. False when not stored (or not given one).
bool RebuildPointsAmending(QWidget* parent, TDatabase& database, TCalibrator& process)
{
    TStoreOutcome rebuilt = RebuildPoints(database, process);
    // When the refusal names what needs a reason, the operator is asked and the rebuild runs again
    // with that reason. Cancelling the question keeps the first, unstored outcome.
    if (!rebuilt && !rebuilt.ReasonNeededFor.isEmpty()) {
        if (const std::optional<QString> reason = AskAmendReason(parent, parent->windowTitle(), rebuilt.Text()))
            rebuilt = RebuildPoints(database, process, *reason);
    }
    return rebuilt.Stored;
}
} // namespace

bool TPointsPage::RebuildAfterChannels()
{
    FillReferenceChoice();
    FillUnits();
    // The refilled choice goes into the process before the rebuild, so the points are built with
    // the reference now shown.
    TakeOverReference();
    const bool stored = RebuildPointsAmending(window(), Context.Database, Context.Process);
    // The point list is re-read whether or not the rebuild was stored.
    TChannelStore(Context.Database).ListPoints(PointList, Context.Process);
    ApplyReferenceChoice();
    return stored;
}

TPageLeave TPointsPage::Leave()
{
    TCalibrator& process = Context.Process;
    if (process.General.ProcessKind == Codes::MultiFunction)
        return {};
    // The list's index is stored as the mode; with nothing selected, the previous mode stays.
    if (UnitChoice->currentIndex() >= 0)
        process.ToleranceMode = uint8_t(UnitChoice->currentIndex());
    const bool stored = RebuildPointsAmending(window(), Context.Database, process);
    TChannelStore(Context.Database).ListPoints(PointList, process);
    if (!stored)
        ShowError(StoreFailedText());
    return {};
}

void TPointsPage::Refresh(const TRecordChange& change)
{
    // Only point changes concern this page, and only after an edit does the list move back to the
    // changed point.
    if (change.Record != TRecordKind::Point)
        return;
    TChannelStore(Context.Database).ListPoints(PointList, Context.Process);
    if (change.Kind == TChangeKind::Edited)
        PointList.Locate(change.Id);
}

void TPointsPage::AddPoint()
{
    // A new point starts from the last one of the stage.
    TTemperPointSettings point = Context.Records.NewPoint(Context.Process);
    TPointDialogForm editor(Context.Process, point, this);
    if (editor.exec() == QDialog::Accepted)
        ReportRecordOutcome(Context.Records.AddPoint(Context.Process, point));
}

void TPointsPage::EditPoint()
{
    if (PointList.RowCount() == 0)
        return;
    const TRowId id = PointList.CurrentId();
    TTemperPointSettings point;
    if (!Context.Records.LoadPoint(id, point))
        return ReportUnreadRecord();
    TPointDialogForm editor(Context.Process, point, this);
    if (editor.exec() == QDialog::Accepted)
        ReportRecordOutcome(Context.Records.EditPoint(Context.Process, point, id));
}

void TPointsPage::DeletePoint()
{
    // Points are positional (the readings of point k are the k-th of every channel), so
    // the last one goes, whatever row is selected.
    if (PointList.RowCount() == 0 || Context.Records.LastPointId(Context.Process) == 0 || !ConfirmDeletion())
        return;
    ReportRecordOutcome(Context.Records.DeleteLastPoint(Context.Process));
}
