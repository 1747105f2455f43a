#pragma once
// The registry's side of a channel in its editors: the instrument type (from "Типы СИ") and
// its modification (from that type's modifications). A channel without a type of its own is
// offered the one proposed; once the operator picks, the proposal no longer changes it.

#include "model/registry_record.h"

#include <QObject>
#include <vector>

class QComboBox;
class QFormLayout;
class QWidget;

class TInstrumentTypeFields : public QObject
{
    Q_OBJECT
public:
    // Adds the two rows to `form`.
    TInstrumentTypeFields(QFormLayout* form, QWidget* parent);

    // The types to choose from, then the channel's own registry side.
    void Show(const std::vector<TInstrumentType>& types, const TChannelRegistry& registry);
    // Shows `proposed` unless the channel has a type or the operator chose one.
    void Propose(const TChannelRegistry& proposed);
    // Into the channel: the chosen type and modification; its export mark stays.
    void TakeOver(TChannelRegistry& registry) const;

    QComboBox* Type;
    QComboBox* Modification;

private:
    void TypeChosen();
    void Select(const TInstrumentType& type, const QString& modification);

    std::vector<TInstrumentType> Types;
    bool OwnType = false;   // the channel's, or the operator's choice
};
