/*
 * Builds the editable directories of managers, devices, reference thermometers, reference
 * thermocouples and generator channel types, and the dialogs that edit them. A TDirectorySpec
 * holds a directory's title, columns and callbacks. TDirectoryForm lists its rows and sends add,
 * edit and delete to those callbacks: a spec with Edit handles both new (id 0) and existing
 * records itself, while one without it has its texts edited in TTextRecordDialog and stored
 * through Load, Insert and Update. Each store is announced on the spec's TChangeNotices, which the
 * form listens to, so it relists after every change of its own record kind.
 */
#include "gui/wizard/directory_forms.h"

#include "gui/widgets/amend_reason.h"

#include "db/directory_store.h"
#include "db/reference_store.h"
#include "gui/widgets/confirm_deletion.h"
#include "gui/widgets/dialog_buttons.h"
#include "gui/widgets/numeric_edit.h"
#include "gui/widgets/record_list_panel.h"
#include "gui/widgets/text_guard.h"
#include "gui/wizard/etc_dialog.h"
#include "gui/wizard/etr_dialog.h"
#include "gui/wizard/gen_channel_dialog.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/messages.h"
#include "model/string_ids.h"
#include "model/string_table.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QVBoxLayout>

namespace {

// Maximum lengths of the editor fields: each of the three manager name fields takes at most 35
// characters, a device serial 15 and a device comment 50.
constexpr int kManagerNameLength = 35;
constexpr int kDeviceSerialLength = 15;
constexpr int kDeviceCommentLength = 50;

// The notices a directory announces on: the caller's, or its own when the caller has none.
std::shared_ptr<TChangeNotices> NoticesOf(TChangeNotices* notices)
{
    // The caller's notices are wrapped with a deleter that does nothing, so the spec never frees
    // them and the caller must keep them alive as long as the spec and its form. Without them the
    // spec owns fresh notices, so a directory opened on its own still has something to connect to.
    if (notices)
        return std::shared_ptr<TChangeNotices>(notices, [](TChangeNotices*) {});
    return std::make_shared<TChangeNotices>();
}

// The certificate of a reference standard as its directory lists it: the number and the
// last day it is valid (the register number is seen in the editor).
std::vector<TGridColumn> CertificateColumns()
{
    // Two columns: the certificate number as stored, and VALID_UNTIL read as a date and shown as
    // day.month.four-digit year.
    return {FieldColumn(QStringLiteral("Свидетельство №"), QStringLiteral("CERTIFICATE_NUMBER")),
            {QStringLiteral("Действительно до"),
             [](const QSqlRecord& row) {
                 return row.value(QStringLiteral("VALID_UNTIL")).toDate().toString(QStringLiteral("dd.MM.yyyy"));
             }}};
}

// The columns come in by value, get the certificate columns appended after them, and are returned
// extended.
std::vector<TGridColumn> WithCertificate(std::vector<TGridColumn> columns)
{
    for (TGridColumn& column : CertificateColumns())
        columns.push_back(std::move(column));
    return columns;
}

// The record the editor was to open could not be read.
std::optional<TRecordOutcome> ReadFailed()
{
    // Only the message id is set. The result is a value rather than nullopt, because nullopt is
    // what the edit callbacks return for a cancelled editor, and that shows no error.
    TRecordOutcome outcome;
    outcome.MessageId = StringId::kMsgStoreFailed;
    return outcome;
}

} // namespace

QString StoreFailedText()
{
    return StringText(StringId::kMsgStoreFailed);
}

// One line edit per label. Texts shorter than the labels leave the remaining fields empty, as when
// adding, where the list is empty. Missing max lengths leave the Qt default. Each field is guarded
// with its label through GuardDatabaseText.
TTextRecordDialog::TTextRecordDialog(const QString& title, const QStringList& labels, const std::vector<int>& maxLengths,
                                     const QStringList& texts, QWidget* parent)
    : QDialog(parent)
    , Labels(labels)
{
    setWindowTitle(title);
    auto* form = new QFormLayout;
    for (int i = 0; i < labels.size(); ++i) {
        auto* field = new QLineEdit(i < texts.size() ? texts.at(i) : QString(), this);
        if (size_t(i) < maxLengths.size())
            field->setMaxLength(maxLengths[size_t(i)]);
        GuardDatabaseText(field, labels.at(i));
        form->addRow(labels.at(i), field);
        Fields.push_back(field);
    }
    // The form layout is kept so that AddCertificate can append its rows below the text fields
    // later.
    Form = form;
    QDialogButtonBox* buttons = MakeDialogButtons(this, QStringLiteral("OK"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// The certificate rows go into the same form. Once they exist, accept also reads them, and a
// failed read keeps the dialog open.
void TTextRecordDialog::AddCertificate(const TReferenceCertificate& certificate, const QString& typeNumber)
{
    CertificateFields = AddCertificateFields(Form, certificate, typeNumber, this);
}

// The dialog stays open while any text field is blank after trimming. The first such field gets
// the focus, and the error names its label. A field holding only spaces counts as blank.
void TTextRecordDialog::accept()
{
    for (size_t i = 0; i < Fields.size(); ++i) {
        if (Fields[i]->text().trimmed().isEmpty()) {
            Fields[i]->setFocus();
            ShowError(MissingValueText(FieldName(Labels.value(qsizetype(i)))));
            return;
        }
    }
    // Only dialogs that got certificate fields read them, into TakenCertificate and
    // TakenTypeNumber.
    if (CertificateFields.Number && !ReadCertificateFields(CertificateFields, TakenCertificate, TakenTypeNumber))
        return;
    QDialog::accept();
}

// The texts come back trimmed and in label order: a field holding " abc " gives "abc".
QStringList TTextRecordDialog::Texts() const
{
    QStringList texts;
    for (const QLineEdit* field : Fields)
        texts << field->text().trimmed();
    return texts;
}

// The panel shares Rows with the form, so relisting Rows refreshes the grid. Exit only accepts the
// dialog, because every change was already stored when it was made.
TDirectoryForm::TDirectoryForm(TDirectorySpec spec, QWidget* parent)
    : QDialog(parent)
    , Spec(std::move(spec))
{
    setWindowTitle(Spec.Title);
    auto* panel = new TRecordListPanel(Rows, Spec.Columns, TRecordListPanel::TButtons::Below, this);
    panel->AddEditDelete([this] { AddRecord(); }, [this] { EditRecord(); }, [this] { DeleteRecord(); });
    panel->AddSpace();
    Exit = panel->AddAction(QStringLiteral("Выход"), [this] { accept(); });
    Exit->setToolTip(Spec.ExitHint);
    List = panel->Grid();
    // The indexes take the first three panel buttons as the add, edit and delete buttons that
    // AddEditDelete created.
    Add = panel->Buttons()[0];
    Edit = panel->Buttons()[1];
    Remove = panel->Buttons()[2];
    // A store by this spec's record actions, or by anything sharing its notices, reaches
    // ApplyChange.
    connect(Spec.Notices.get(), &TChangeNotices::Changed, this, &TDirectoryForm::ApplyChange);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    Reopen();
}

void TDirectoryForm::Reopen()
{
    // Spec.List fills Rows. Its result is not checked here.
    Spec.List(Rows);
}

void TDirectoryForm::ApplyChange(const TRecordChange& change)
{
    // Notices shared with the wizard also carry changes of other record kinds, and those are
    // ignored.
    if (change.Record != Spec.Record)
        return;
    Reopen();
    // After an edit the cursor goes back to the edited record. After an add or a delete the
    // relisted position is left as it is.
    if (change.Kind == TChangeKind::Edited)
        Rows.Locate(change.Id);
}

int TDirectoryForm::CurrentId() const
{
    return int(Rows.CurrentId());
}

// On cancel, texts is left unchanged and false is returned.
bool TDirectoryForm::EditTexts(QStringList& texts)
{
    TTextRecordDialog editor(Spec.EditorTitle, Spec.FieldLabels, Spec.MaxLengths, texts, this);
    if (editor.exec() != QDialog::Accepted)
        return false;
    texts = editor.Texts();
    return true;
}

void TDirectoryForm::AddRecord()
{
    if (Spec.Edit) {
        // Id 0 asks the Edit callback for a new record. A nullopt result, meaning the editor was
        // cancelled, shows nothing, and only a failed outcome shows its message.
        if (const auto stored = Spec.Edit(0, this); stored && !*stored)
            ShowError(stored->Message());
        return;
    }
    QStringList texts;
    if (!EditTexts(texts))
        return;
    if (const TRecordOutcome stored = Spec.Insert(texts); !stored)
        ShowError(stored.Message());
}

void TDirectoryForm::EditRecord()
{
    // An empty list has no current record to edit.
    if (Rows.RowCount() == 0)
        return;
    const int id = CurrentId();
    if (Spec.Edit) {
        if (const auto stored = Spec.Edit(id, this); stored && !*stored)
            ShowError(stored->Message());
        return;
    }
    QStringList texts;
    if (!Spec.Load(id, texts)) {
        // A record that cannot be read shows the generic store-failed text, and no editor opens.
        ShowError(StoreFailedText());
        return;
    }
    if (!EditTexts(texts))
        return;
    // The update goes through StoreAmending, which hands a reason string to Update. The manager
    // Update ignores that reason.
    const TRecordOutcome stored =
        StoreAmending(this, [&](const QString& reason) { return Spec.Update(texts, id, reason); });
    if (!stored)
        ShowError(stored.Message());
}

void TDirectoryForm::DeleteRecord()
{
    // Deleting needs a non-empty list and the operator's confirmation. The record removed is the
    // current row's id.
    if (Rows.RowCount() == 0 || !ConfirmDeletion())
        return;
    if (const TRecordOutcome stored = Spec.Delete(CurrentId()); !stored)
        ShowError(stored.Message());
}

TDirectorySpec ManagerDirectory(TDatabase& database, TChangeNotices* notices)
{
    TDirectorySpec spec;
    spec.Record = TRecordKind::Manager;
    spec.Notices = NoticesOf(notices);
    // The record actions announce on the spec's own notices, which the form connects to. Each
    // lambda holds its own copy of them, marked mutable because the actions are called non-const.
    TRecordActions records(database, spec.Notices.get());
    spec.Title = QStringLiteral("Список поверителей");
    spec.EditorTitle = QStringLiteral("Поверитель");
    spec.FieldLabels = {QStringLiteral("Фамилия"), QStringLiteral("Имя"), QStringLiteral("Отчество")};
    spec.MaxLengths = {kManagerNameLength, kManagerNameLength, kManagerNameLength};
    spec.Columns = {FieldColumn(QStringLiteral("Фамилия"), QStringLiteral("FAMILY")),
                    FieldColumn(QStringLiteral("Имя"), QStringLiteral("NAME")),
                    FieldColumn(QStringLiteral("Отчество"), QStringLiteral("PATRONYMIC"))};
    // The database is captured by reference, so it must outlive the spec.
    spec.List = [&database](TBrowseQuery& list) { return TDirectoryStore(database).ListManagers(list); };
    spec.Load = [records](int id, QStringList& texts) mutable {
        TManagerNames names;
        if (!records.LoadManager(id, names))
            return false;
        texts = {names.Family, names.Name, names.Patronymic};
        return true;
    };
    spec.Insert = [records](const QStringList& texts) mutable {
        return records.AddManager({texts.value(0), texts.value(1), texts.value(2)});
    };
    spec.Update = [records](const QStringList& texts, int id, const QString&) mutable {
        return records.EditManager({texts.value(0), texts.value(1), texts.value(2)}, id);
    };
    spec.Delete = [records](int id) mutable { return records.DeleteManager(id); };
    return spec;
}

TDirectorySpec DeviceDirectory(TDatabase& database, const TCalibrator& process, TChangeNotices* notices)
{
    TDirectorySpec spec;
    spec.Record = TRecordKind::Device;
    spec.Notices = NoticesOf(notices);
    TRecordActions records(database, spec.Notices.get());
    spec.Title = QStringLiteral("Список приборов");
    spec.EditorTitle = QStringLiteral("Введите параметры прибора");
    spec.FieldLabels = {QStringLiteral("Серийный номер"), QStringLiteral("Комментарий")};
    spec.MaxLengths = {kDeviceSerialLength, kDeviceCommentLength};
    spec.ExitHint = QStringLiteral("Выход из редактирования списка приборов");
    spec.Columns = {FieldColumn(QStringLiteral("Серийный номер"), QStringLiteral("DEVICE_SERIAL")),
                    FieldColumn(QStringLiteral("Комментарий"), QStringLiteral("COMMENTARY"))};
    // The device type is copied when the spec is built, so the list stays on that type even if the
    // process changes later.
    const int deviceType = process.DeviceType;
    spec.List = [&database, deviceType](TBrowseQuery& list) { return TDirectoryStore(database).ListDevices(list, deviceType); };
    // The unit is a reference standard too: its certificate, register and type numbers are
    // edited with its serial number and comment.
    spec.Edit = [records, &process, title = spec.EditorTitle, labels = spec.FieldLabels,
                 lengths = spec.MaxLengths](int id, QWidget* parent) mutable -> std::optional<TRecordOutcome> {
        // Here the process is captured by reference, unlike in the other directories, which copy
        // it, so it must outlive the spec. A new device starts from an empty TDeviceTexts.
        TDeviceTexts device;
        if (id != 0 && !records.LoadDevice(id, device))
            return ReadFailed();
        TTextRecordDialog editor(title, labels, lengths, {device.Serial, device.Commentary}, parent);
        // With certificate rows added, accept also requires certificate fields it can read.
        editor.AddCertificate(device.Certificate, device.TypeNumber);
        if (editor.exec() != QDialog::Accepted)
            return std::nullopt;
        const QStringList texts = editor.Texts();
        device.Serial = texts.value(0);
        device.Commentary = texts.value(1);
        device.Certificate = editor.Certificate();
        device.TypeNumber = editor.TypeNumber();
        // A new device is stored together with the process. An existing one goes through
        // StoreAmending with a reason.
        if (id == 0)
            return records.AddDevice(process, device);
        return StoreAmending(parent, [&](const QString& reason) { return records.EditDevice(device, id, reason); });
    };
    spec.Delete = [records](int id) mutable { return records.DeleteDevice(id); };
    return spec;
}

TDirectorySpec ThermometerDirectory(TDatabase& database, const TCalibrator& process, TChangeNotices* notices)
{
    TDirectorySpec spec;
    spec.Record = TRecordKind::Thermometer;
    spec.Notices = NoticesOf(notices);
    TRecordActions records(database, spec.Notices.get());
    spec.Title = StringText(StringId::kLabelThermometerDirectory);
    spec.Columns = WithCertificate({FieldColumn(QStringLiteral("№ ЭТС п/п"), QStringLiteral("ETR_TYPE_ID")),
                                    FieldColumn(QStringLiteral("Название ЭТС"), QStringLiteral("ETR_TYPE_NAME"), 200)});
    spec.List = [&database](TBrowseQuery& list) { return TReferenceStore(database).ListEtrs(list); };
    // The process is copied into the mutable lambda. Load and the editor work on that copy, and
    // their changes stay inside the lambda between calls.
    spec.Edit = [records, process = TCalibrator(process)](int id, QWidget* parent) mutable -> std::optional<TRecordOutcome> {
        // A new thermometer starts from the values of the one added last.
        TEtalon record;
        if (id == 0)
            record = records.NewThermometer(process);
        else if (!records.LoadThermometer(id, process, record))
            return ReadFailed();
        TEtrDialogForm editor(process, record, parent);
        if (editor.exec() != QDialog::Accepted)
            return std::nullopt;
        if (id == 0)
            return records.AddThermometer(record);
        return StoreAmending(parent, [&](const QString& reason) { return records.EditThermometer(record, reason); });
    };
    spec.Delete = [records](int id) mutable { return records.DeleteThermometer(id); };
    return spec;
}

TDirectorySpec ThermocoupleDirectory(TDatabase& database, const TCalibrator& process, TChangeNotices* notices)
{
    TDirectorySpec spec;
    spec.Record = TRecordKind::Thermocouple;
    spec.Notices = NoticesOf(notices);
    TRecordActions records(database, spec.Notices.get());
    spec.Title = StringText(StringId::kLabelThermocoupleDirectory);
    // The type column turns the stored ETC_TYPE code into text through Codes::Text with
    // RefTcTypeBase. The certificate columns follow the point count.
    spec.Columns = WithCertificate(
        {FieldColumn(QStringLiteral("№ ЭТП в БД"), QStringLiteral("ETC_ID")),
         {StringText(StringId::kLabelEtcType),
          [](const QSqlRecord& row) { return Codes::Text(Codes::RefTcTypeBase, row.value(QStringLiteral("ETC_TYPE")).toInt()); }},
         FieldColumn(QStringLiteral("Название ЭТП"), QStringLiteral("ETC_NAME"), 200),
         FieldColumn(QStringLiteral("Кол-во точек"), QStringLiteral("ETC_POINT_COUNT"))});
    spec.List = [&database](TBrowseQuery& list) { return TReferenceStore(database).ListEtcs(list); };
    spec.Edit = [records, process = TCalibrator(process)](int id, QWidget* parent) mutable -> std::optional<TRecordOutcome> {
        TEtalon record;
        if (id == 0)
            record = records.NewThermocouple(process);
        else if (!records.LoadThermocouple(id, process, record))
            return ReadFailed();
        // This editor gets only the record, unlike the thermometer and channel editors, which also
        // take the process.
        TEtcDialogForm editor(record, parent);
        if (editor.exec() != QDialog::Accepted)
            return std::nullopt;
        if (id == 0)
            return records.AddThermocouple(record);
        return StoreAmending(parent, [&](const QString& reason) { return records.EditThermocouple(record, reason); });
    };
    spec.Delete = [records](int id) mutable { return records.DeleteThermocouple(id); };
    return spec;
}

TDirectorySpec GenChannelDirectory(TDatabase& database, const TCalibrator& process, TChangeNotices* notices)
{
    TDirectorySpec spec;
    spec.Record = TRecordKind::GenChannel;
    spec.Notices = NoticesOf(notices);
    TRecordActions records(database, spec.Notices.get());
    // The channels belong to a device type: the title says which.
    spec.Title = StringText(StringId::kLabelGenChannelDirectory) + QStringLiteral(" — ") + Codes::DeviceLabel(process.DeviceType);
    spec.Columns = WithCertificate({FieldColumn(QStringLiteral("№ типа"), QStringLiteral("CHAN_ID")),
                                    FieldColumn(QStringLiteral("Название типа"), QStringLiteral("SERIAL"), 200)});
    const int deviceType = process.DeviceType;
    // Only channels of the process's device type are listed. The type is copied when the spec is
    // built.
    spec.List = [&database, deviceType](TBrowseQuery& list) { return TDirectoryStore(database).ListGenChannels(list, deviceType); };
    spec.Edit = [records, process = TCalibrator(process)](int id, QWidget* parent) mutable -> std::optional<TRecordOutcome> {
        TChannelGenerate genChannel;
        if (id == 0)
            genChannel = records.NewGenChannel(process);
        else if (!records.LoadGenChannel(id, process, genChannel))
            return ReadFailed();
        TGenChannelDialogForm editor(process, genChannel, parent);
        if (editor.exec() != QDialog::Accepted)
            return std::nullopt;
        if (id == 0)
            return records.AddGenChannel(process, genChannel);
        return StoreAmending(parent, [&](const QString& reason) {
            return records.EditGenChannel(process, genChannel, id, reason);
        });
    };
    spec.Delete = [records](int id) mutable { return records.DeleteGenChannel(id); };
    return spec;
}

void OpenManagerDirectory(TDatabase& database, QWidget* parent, TChangeNotices* notices)
{
    // The form runs modally and its result is not used. Passing null notices leaves every
    // announcement on the spec's private notices, which the caller never sees.
    TDirectoryForm form(ManagerDirectory(database, notices), parent);
    form.exec();
}

void OpenDeviceDirectory(TDatabase& database, const TCalibrator& process, QWidget* parent, TChangeNotices* notices)
{
    TDirectoryForm form(DeviceDirectory(database, process, notices), parent);
    form.exec();
}
