#pragma once
// The registry's parts of a process document: per channel "instrument_type" {name,
// register_number, modification, interval_months}; per process "verification_kind"
// ("periodic" | "primary") and "marks" {passport, instrument, sticker}; on every reference
// instrument (reference_thermometer, each channel's reference_thermometer and
// reference_thermocouple, generation_channel, calibrator_unit) "register_number" (as a
// standard) or "type_number" (as a measuring instrument). Every key is optional when read:
// a document without them reads as before.

#include "db/database.h"
#include "tools/cli/process_transfer.h"

#include <QJsonObject>
#include <QString>

namespace ProcessTransfer {

// The register numbers of the channels' reference instruments, after Load.
bool LoadChannelReferenceRegistries(TDatabase& database, TRelations& relations, const TCalibrator& process);

// Adds the registry's parts to a document made by ToJson.
void AddRegistryJson(const TCalibrator& process, const TRelations& relations, QJsonObject& document);

// Reads them from a document read by FromJson; the field at fault when one is wrong.
QString ReadRegistryJson(const QJsonObject& document, TCalibrator& process, TRelations& relations);

} // namespace ProcessTransfer
