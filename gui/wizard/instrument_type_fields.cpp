/*
 * Keeps two combos, instrument type and modification, in step with a list of types and with a
 * channel's registry entry. Show loads the list and the channel's choice. Propose changes the
 * selection only while OwnType is false: the channel had no type and the operator hasn't picked
 * one. TakeOver writes the selection back. Choosing a type refills the modification list from that
 * type.
 */
#include "gui/wizard/instrument_type_fields.h"

#include "model/string_ids.h"
#include "model/string_table.h"

#include <QComboBox>
#include <QFormLayout>

#include <algorithm>

TInstrumentTypeFields::TInstrumentTypeFields(QFormLayout* form, QWidget* parent)
    : QObject(parent)
    , Type(new QComboBox(parent))
    , Modification(new QComboBox(parent))
{
    Type->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    Modification->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    form->addRow(StringText(StringId::kLabelInstrumentType) + QLatin1Char(':'), Type);
    form->addRow(StringText(StringId::kLabelModification) + QLatin1Char(':'), Modification);
    // activated fires only on the operator's choice, not on the setCurrentIndex calls in Select,
    // so only he sets OwnType here.
    connect(Type, &QComboBox::activated, this, [this] {
        OwnType = true;
        TypeChosen();
    });
}

void TInstrumentTypeFields::Show(const std::vector<TInstrumentType>& types, const TChannelRegistry& registry)
{
    Types = types;
    // A type deleted from the directory since stays the channel's own.
    if (registry.Type.Id != 0 &&
        std::none_of(Types.begin(), Types.end(), [&](const TInstrumentType& t) { return t.Id == registry.Type.Id; }))
        Types.push_back(registry.Type);
    Type->clear();
    // Entry 0, with data 0, means no type; Select falls back to it when an id is not found.
    Type->addItem(StringText(StringId::kLabelTypeNone), 0);
    for (const TInstrumentType& t : Types)
        Type->addItem(t.RegisterNumber.isEmpty() ? t.Name : QStringLiteral("%1 (%2)").arg(t.Name, t.RegisterNumber), t.Id);
    // A channel that already has a type blocks later proposals, as an operator's choice would.
    OwnType = registry.Type.Id != 0;
    Select(registry.Type, registry.Modification);
}

void TInstrumentTypeFields::Propose(const TChannelRegistry& proposed)
{
    if (!OwnType)
        Select(proposed.Type, proposed.Modification);
}

void TInstrumentTypeFields::Select(const TInstrumentType& type, const QString& modification)
{
    const int index = Type->findData(type.Id);
    Type->setCurrentIndex(index < 0 ? 0 : index);
    TypeChosen();
    const int chosen = Modification->findText(modification);
    if (chosen >= 0)
        Modification->setCurrentIndex(chosen);
    else if (!modification.isEmpty() && Type->currentIndex() > 0) {
        // A modification the type no longer lists stays what the channel has.
        Modification->addItem(modification);
        Modification->setCurrentIndex(Modification->count() - 1);
    }
}

void TInstrumentTypeFields::TypeChosen()
{
    Modification->clear();
    const int id = Type->currentData().toInt();
    for (const TInstrumentType& t : Types)
        if (t.Id == id && id != 0)
            Modification->addItems(t.Modifications);
    // With no type, or a type without modifications, the combo is emptied and disabled.
    Modification->setEnabled(Modification->count() > 0);
}

void TInstrumentTypeFields::TakeOver(TChannelRegistry& registry) const
{
    const int id = Type->currentData().toInt();
    registry.Type = TInstrumentType();
    for (const TInstrumentType& t : Types)
        if (t.Id == id && id != 0)
            registry.Type = t;
    // No type means an empty modification, whatever the combo still shows.
    registry.Modification = registry.Type.Id == 0 ? QString() : Modification->currentText();
}
