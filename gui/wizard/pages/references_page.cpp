/*
 * Lists the laboratory's reference thermometers and thermocouples in two grids, each with add,
 * edit and delete buttons that go through Context.Records and report the outcome. Both lists are
 * read in the constructor and on every Enter. Refresh re-reads only the list of the changed kind
 * and moves to the changed record unless it was deleted. Edits are stored through StoreAmending,
 * which supplies an amendment reason.
 */
#include "gui/wizard/pages/references_page.h"
#include "gui/widgets/amend_reason.h"

#include "db/reference_store.h"
#include "gui/widgets/confirm_deletion.h"
#include "gui/widgets/record_grid.h"
#include "gui/widgets/record_list_panel.h"
#include "gui/wizard/etc_dialog.h"
#include "gui/wizard/etr_dialog.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/string_ids.h"
#include "model/string_table.h"

#include <QGroupBox>
#include <QSqlRecord>
#include <QVBoxLayout>

TReferencesPage::TReferencesPage(TWizardContext& context, QWidget* parent)
    : TWizardPage(context, parent)
{
    using TButtons = TRecordListPanel::TButtons;
    auto* etrBox = new QGroupBox(StringText(StringId::kLabelEtrParameters), this);
    auto* etrs = new TRecordListPanel(EtrList,
                                      {FieldColumn(QStringLiteral("№ ЭТС п/п"), QStringLiteral("ETR_TYPE_ID")),
                                       FieldColumn(QStringLiteral("Название ЭТС"), QStringLiteral("ETR_TYPE_NAME"), 200)},
                                      TButtons::Beside, etrBox);
    etrs->AddEditDelete([this] { AddEtr(); }, [this] { EditEtr(); }, [this] { DeleteEtr(); });
    EtrGrid = etrs->Grid();
    (new QVBoxLayout(etrBox))->addWidget(etrs);

    auto* etcBox = new QGroupBox(StringText(StringId::kLabelEtcParameters), this);
    auto* etcs = new TRecordListPanel(
        EtcList,
        {FieldColumn(QStringLiteral("№ ЭТП в БД"), QStringLiteral("ETC_ID")),
         {StringText(StringId::kLabelEtcType),
          [](const QSqlRecord& row) { return Codes::Text(Codes::RefTcTypeBase, row.value(QStringLiteral("ETC_TYPE")).toInt()); }},
         FieldColumn(QStringLiteral("Название ЭТП"), QStringLiteral("ETC_NAME"), 200),
         FieldColumn(QStringLiteral("Кол-во точек"), QStringLiteral("ETC_POINT_COUNT"))},
        TButtons::Beside, etcBox);
    etcs->AddEditDelete([this] { AddEtc(); }, [this] { EditEtc(); }, [this] { DeleteEtc(); });
    EtcGrid = etcs->Grid();
    (new QVBoxLayout(etcBox))->addWidget(etcs);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(etrBox);
    layout->addWidget(etcBox);

    TReferenceStore(Context.Database).ListEtrs(EtrList);
    TReferenceStore(Context.Database).ListEtcs(EtcList);
}

TPageEntry TReferencesPage::Enter(int)
{
    TReferenceStore(Context.Database).ListEtrs(EtrList);
    TReferenceStore(Context.Database).ListEtcs(EtcList);
    return {};
}

void TReferencesPage::Refresh(const TRecordChange& change)
{
    if (change.Record != TRecordKind::Thermometer && change.Record != TRecordKind::Thermocouple)
        return;
    // Only the list of the changed kind is re-read; the other keeps its cursor.
    TBrowseQuery& list = change.Record == TRecordKind::Thermometer ? EtrList : EtcList;
    if (change.Record == TRecordKind::Thermometer)
        TReferenceStore(Context.Database).ListEtrs(list);
    else
        TReferenceStore(Context.Database).ListEtcs(list);
    // After a deletion the record is gone, so the cursor stays wherever the re-read leaves it.
    if (change.Kind != TChangeKind::Deleted)
        list.Locate(change.Id);
}

void TReferencesPage::AddEtr()
{
    // A new thermometer starts from the values of the one added last.
    TEtalon record = Context.Records.NewThermometer(Context.Process);
    TEtrDialogForm editor(Context.Process, record, this);
    if (editor.exec() == QDialog::Accepted)
        ReportRecordOutcome(Context.Records.AddThermometer(record));
}

void TReferencesPage::EditEtr()
{
    // An empty list does nothing; otherwise the current row's id selects the record.
    if (EtrList.RowCount() == 0)
        return;
    TEtalon record;
    // An unreadable record is reported and no dialog opens.
    if (!Context.Records.LoadThermometer(int(EtrList.CurrentId()), Context.Process, record))
        return ReportUnreadRecord();
    TEtrDialogForm editor(Context.Process, record, this);
    if (editor.exec() == QDialog::Accepted)
        ReportRecordOutcome(StoreAmending(window(), [&](const QString& reason) { return Context.Records.EditThermometer(record, reason); }));
}

void TReferencesPage::DeleteEtr()
{
    // Deletion needs a current row and the operator's confirmation.
    if (EtrList.RowCount() == 0 || !ConfirmDeletion())
        return;
    ReportRecordOutcome(Context.Records.DeleteThermometer(int(EtrList.CurrentId())));
}

void TReferencesPage::AddEtc()
{
    TEtalon record = Context.Records.NewThermocouple(Context.Process);
    // Unlike the thermometer dialog, this one is given only the record, not the process.
    TEtcDialogForm editor(record, this);
    if (editor.exec() == QDialog::Accepted)
        ReportRecordOutcome(Context.Records.AddThermocouple(record));
}

void TReferencesPage::EditEtc()
{
    if (EtcList.RowCount() == 0)
        return;
    TEtalon record;
    if (!Context.Records.LoadThermocouple(int(EtcList.CurrentId()), Context.Process, record))
        return ReportUnreadRecord();
    TEtcDialogForm editor(record, this);
    if (editor.exec() == QDialog::Accepted)
        ReportRecordOutcome(StoreAmending(window(), [&](const QString& reason) { return Context.Records.EditThermocouple(record, reason); }));
}

void TReferencesPage::DeleteEtc()
{
    if (EtcList.RowCount() == 0 || !ConfirmDeletion())
        return;
    ReportRecordOutcome(Context.Records.DeleteThermocouple(int(EtcList.CurrentId())));
}
