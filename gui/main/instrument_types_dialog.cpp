/*
 * Lets the operator keep the directory of instrument types as a list beside an edit form. The
 * constructor builds the widgets and wires the buttons and the list's row changes. Reload then
 * fills Loaded from the registry store and rebuilds the list, so row i always shows Loaded[i].
 * Show copies one entry into the fields and remembers its Id in EditedId. StartNew sets EditedId
 * to 0, which makes the next SaveCurrent store a new type. SaveCurrent and DeleteCurrent each go
 * through TRecordActions and then call Reload, so the list follows the database.
 */
#include "gui/main/instrument_types_dialog.h"

#include "db/registry_store.h"
#include "db/win1251_text.h"
#include "model/messages.h"
#include "process/record_actions.h"
#include "model/string_ids.h"
#include "model/string_table.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TInstrumentTypesDialog::TInstrumentTypesDialog(TDatabase& database, QWidget* parent)
    : QDialog(parent)
    , Database(database)
    , Types(new QListWidget)
    , Name(new QLineEdit)
    , Number(new QLineEdit)
    , Modifications(new QPlainTextEdit)
    , Interval(new QSpinBox)
{
    setWindowTitle(StringText(StringId::kLabelInstrumentTypes));
    Name->setMaxLength(kInstrumentTypeNameLength);
    Number->setMaxLength(kRegistryNumberLength);
    // StartNew sets 0, but SaveCurrent refuses anything below 1, so a new type cannot be saved
    // until an interval is picked.
    Interval->setRange(0, 240);
    auto* form = new QFormLayout;
    form->addRow(StringText(StringId::kLabelTypeName) + QLatin1Char(':'), Name);
    form->addRow(StringText(StringId::kLabelTypeRegisterNumber) + QLatin1Char(':'), Number);
    form->addRow(StringText(StringId::kLabelTypeModifications) + QLatin1Char(':'), Modifications);
    form->addRow(StringText(StringId::kLabelTypeInterval) + QLatin1Char(':'), Interval);
    auto* add = new QPushButton(StringText(StringId::kLabelTypeAdd));
    auto* save = new QPushButton(StringText(StringId::kLabelTypeSave));
    auto* remove = new QPushButton(StringText(StringId::kLabelTypeDelete));
    connect(add, &QPushButton::clicked, this, &TInstrumentTypesDialog::StartNew);
    connect(save, &QPushButton::clicked, this, &TInstrumentTypesDialog::SaveCurrent);
    connect(remove, &QPushButton::clicked, this, &TInstrumentTypesDialog::DeleteCurrent);
    // The row index passed here is used directly as an index into Loaded; -1 from an emptied list
    // sends Show to StartNew.
    connect(Types, &QListWidget::currentRowChanged, this, &TInstrumentTypesDialog::Show);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {add, save, remove})
        buttons->addWidget(b);
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* fields = new QVBoxLayout;
    fields->addLayout(form);
    fields->addLayout(buttons);
    auto* columns = new QHBoxLayout;
    columns->addWidget(Types);
    columns->addLayout(fields, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(close);
    // With 0, the first row is chosen unless some loaded type has Id 0.
    Reload(0);
}

void TInstrumentTypesDialog::Reload(int32_t currentId)
{
    const auto types = TRegistryStore(Database).InstrumentTypes();
    // On a failed read, Loaded and the list keep their earlier contents.
    if (!types) {
        ShowError(Database.LastError());
        return;
    }
    Loaded = *types;
    // Without the blocker, clear() and addItem would call Show through currentRowChanged while the
    // rows are only half rebuilt; Show is called once, explicitly, at the end instead.
    const QSignalBlocker quiet(Types);
    Types->clear();
    int current = -1;
    for (size_t i = 0; i < Loaded.size(); ++i) {
        Types->addItem(QStringLiteral("%1 (%2)").arg(Loaded[i].Name, Loaded[i].RegisterNumber));
        if (Loaded[i].Id == currentId)
            current = int(i);
    }
    // An id that is not found, for example one just deleted, falls back to the first row. An empty
    // list keeps -1, so Show clears the form.
    if (current < 0 && !Loaded.empty())
        current = 0;
    Types->setCurrentRow(current);
    Show(current);
}

void TInstrumentTypesDialog::Show(int row)
{
    if (row < 0 || size_t(row) >= Loaded.size()) {
        StartNew();
        return;
    }
    const TInstrumentType& type = Loaded[size_t(row)];
    EditedId = type.Id;
    Name->setText(type.Name);
    Number->setText(type.RegisterNumber);
    Modifications->setPlainText(ModificationsText(type.Modifications));
    Interval->setValue(type.IntervalMonths);
}

void TInstrumentTypesDialog::StartNew()
{
    EditedId = 0;
    Name->clear();
    Number->clear();
    Modifications->clear();
    Interval->setValue(0);
    Name->setFocus();
}

bool TInstrumentTypesDialog::SaveCurrent()
{
    TInstrumentType type;
    // EditedId 0 stores a new type; any other value overwrites the type shown.
    type.Id = EditedId;
    type.Name = Name->text().trimmed();
    type.RegisterNumber = Number->text().trimmed();
    type.Modifications = ModificationsOf(Modifications->toPlainText());
    type.IntervalMonths = Interval->value();
    QString refusal;
    // The checks run in order and the first refusal wins; every later check runs only while
    // refusal is still empty.
    if (type.Name.isEmpty())
        refusal = StringText(StringId::kMsgTypeWithoutName);
    else if (type.IntervalMonths < 1)
        refusal = StringText(StringId::kMsgTypeInterval);
    // The name, the number and the modifications joined back into text are each checked for
    // Windows-1251. Each is labelled as the instrument type, and only the first failure is
    // reported.
    for (const QString& text : {type.Name, type.RegisterNumber, ModificationsText(type.Modifications)})
        if (refusal.isEmpty())
            refusal = CheckWin1251(StringText(StringId::kLabelInstrumentType), text);
    for (const QString& modification : type.Modifications)
        if (refusal.isEmpty() && modification.size() > kModificationLength)
            refusal = StringText(StringId::kLabelModification) + QStringLiteral(": ") + modification.left(40) + QStringLiteral("…");
    if (!refusal.isEmpty()) {
        ShowWarning(refusal);
        return false;
    }
    if (const TRecordOutcome stored = TRecordActions(Database, nullptr).SaveInstrumentType(type); !stored) {
        // The engine's own reason is shown when the outcome has one; otherwise the outcome's
        // message is shown.
        ShowError(stored.EngineReason.isEmpty() ? stored.Message() : stored.EngineReason);
        return false;
    }
    Reload(type.Id);
    return true;
}

bool TInstrumentTypesDialog::DeleteCurrent()
{
    // With the form on a new type there is nothing to delete, so it returns false without a
    // message.
    if (EditedId == 0)
        return false;
    if (const TRecordOutcome stored = TRecordActions(Database, nullptr).DeleteInstrumentType(EditedId); !stored) {
        ShowError(stored.EngineReason.isEmpty() ? stored.Message() : stored.EngineReason);
        return false;
    }
    Reload(0);
    return true;
}
