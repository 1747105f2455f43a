/*
 * Adds the registry's parts to a process document and reads them back, and fills in the registry
 * data of each channel's reference instruments from the database. LoadChannelReferenceRegistries
 * runs after Load. AddRegistryJson edits the "process" object of a document that ToJson has built.
 * ReadRegistryJson runs after FromJson on the same process and relations. Channels are matched by
 * index in both directions, and any channels past the shorter of the document's array and
 * process.Channels are left alone. Errors found while reading travel as a thrown TBadField and
 * come back as text.
 */
#include "tools/cli/registry_json.h"

#include "db/reference_store.h"
#include "db/registry_store.h"

#include <QJsonArray>

#include <cmath>

namespace ProcessTransfer {

namespace {

// These keys are shared by writing and reading. The extend helpers only add to an object that
// already sits under one of these keys, so a key that the document lacks is skipped without any
// error.
const QString kProcess = QStringLiteral("process");
const QString kChannels = QStringLiteral("channels");
const QString kThermometer = QStringLiteral("reference_thermometer");
const QString kThermocouple = QStringLiteral("reference_thermocouple");
const QString kGenChannel = QStringLiteral("generation_channel");
const QString kUnit = QStringLiteral("calibrator_unit");

// The one place that names a reference instrument's type number in a document; its register
// number as a standard is written with its certificate.
void InsertReferenceRegistry(QJsonObject& object, const TReferenceRegistry& registry)
{
    // An empty type number is written as null rather than "". TextField reads null as an empty
    // string, so both forms read back the same way.
    object.insert(QStringLiteral("type_number"), registry.TypeNumber.isEmpty() ? QJsonValue() : QJsonValue(registry.TypeNumber));
}

// TBadField is caught only in ReadRegistryJson, so the first bad field stops reading. Values
// assigned before it stay in the process and the relations.
struct TBadField {
    QString Text;
};

// A missing or null key gives an empty string, and a value that is not a string throws. The text
// is trimmed before the length check, so " abc " passes a length of 3 as "abc".
QString TextField(const QJsonObject& object, const QString& key, int length, const QString& path)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return QString();
    if (!value.isString())
        throw TBadField{QStringLiteral("поле %1.%2: ожидается текст").arg(path, key)};
    const QString text = value.toString().trimmed();
    if (text.size() > length)
        throw TBadField{QStringLiteral("поле %1.%2: длиннее %3 символов").arg(path, key).arg(length)};
    return text;
}

// Only "type_number" is read here. Anything else on the instrument's object is ignored.
TReferenceRegistry ReadReferenceRegistry(const QJsonObject& object, const QString& path)
{
    return {TextField(object, QStringLiteral("type_number"), kRegistryNumberLength, path)};
}

QJsonObject InstrumentTypeJson(const TChannelRegistry& r)
{
    return {{QStringLiteral("name"), r.Type.Name},
            {QStringLiteral("register_number"), r.Type.RegisterNumber},
            {QStringLiteral("modification"), r.Modification},
            {QStringLiteral("interval_months"), r.Type.IntervalMonths}};
}

} // namespace

// A channel's thermometer is looked up by EtalonRef and its thermocouple by EtalonNumber. The
// relation vectors may be shorter than Channels or hold empty entries, and those are skipped. The
// first lookup that returns nothing makes the function return false, and channels handled before
// it keep their new Registry.
bool LoadChannelReferenceRegistries(TDatabase& database, TRelations& relations, const TCalibrator& process)
{
    TRegistryStore store(database);
    for (size_t i = 0; i < process.Channels.size(); ++i) {
        const TMeasureChannel& c = process.Channels[i];
        if (i < relations.ChannelThermometers.size() && relations.ChannelThermometers[i]) {
            const auto r = store.ReferenceRegistry(TRegistryReferenceKind::Thermometer, c.EtalonRef);
            if (!r)
                return false;
            relations.ChannelThermometers[i]->Registry = *r;
        }
        if (i < relations.ChannelThermocouples.size() && relations.ChannelThermocouples[i]) {
            const auto r = store.ReferenceRegistry(TRegistryReferenceKind::Thermocouple, c.EtalonNumber);
            if (!r)
                return false;
            relations.ChannelThermocouples[i]->Registry = *r;
        }
    }
    return true;
}

void AddRegistryJson(const TCalibrator& process, const TRelations& relations, QJsonObject& document)
{
    // QJsonObject::value returns a copy, so the body is edited here and inserted back at the end.
    // Without that final insert, every edit would be lost.
    QJsonObject body = document.value(kProcess).toObject();
    // Every kind other than Primary is written as "periodic".
    body.insert(QStringLiteral("verification_kind"), process.Registry.Kind == TVerificationKind::Primary
                                                         ? QStringLiteral("primary")
                                                         : QStringLiteral("periodic"));
    body.insert(QStringLiteral("marks"), QJsonObject{{QStringLiteral("passport"), process.Registry.MarkPassport},
                                                     {QStringLiteral("instrument"), process.Registry.MarkInstrument},
                                                     {QStringLiteral("sticker"), process.Registry.Sticker}});
    const auto extend = [&body](const QString& key, const TReferenceRegistry& registry) {
        if (!body.value(key).isObject())
            return;
        QJsonObject object = body.value(key).toObject();
        InsertReferenceRegistry(object, registry);
        body.insert(key, object);
    };
    if (relations.Thermometer)
        extend(kThermometer, relations.Thermometer->Registry);
    extend(kGenChannel, process.GenChannel.Registry);
    extend(kUnit, process.General.DeviceRegistry);
    QJsonArray channels = body.value(kChannels).toArray();
    // The loop stops at the shorter of the document's channels and the process's channels.
    for (qsizetype i = 0; i < channels.size() && size_t(i) < process.Channels.size(); ++i) {
        QJsonObject channel = channels[i].toObject();
        const TChannelRegistry& r = process.Channels[size_t(i)].Registry;
        // A channel counts as typed when its type has an Id or a name. Otherwise "instrument_type"
        // is written as null.
        const bool typed = r.Type.Id != 0 || !r.Type.Name.isEmpty();
        channel.insert(QStringLiteral("instrument_type"), typed ? QJsonValue(InstrumentTypeJson(r)) : QJsonValue());
        const auto extendChannel = [&channel](const QString& key, const TReferenceRegistry& registry) {
            if (!channel.value(key).isObject())
                return;
            QJsonObject object = channel.value(key).toObject();
            InsertReferenceRegistry(object, registry);
            channel.insert(key, object);
        };
        if (size_t(i) < relations.ChannelThermometers.size() && relations.ChannelThermometers[size_t(i)])
            extendChannel(kThermometer, relations.ChannelThermometers[size_t(i)]->Registry);
        if (size_t(i) < relations.ChannelThermocouples.size() && relations.ChannelThermocouples[size_t(i)])
            extendChannel(kThermocouple, relations.ChannelThermocouples[size_t(i)]->Registry);
        // The edited copy has to be put back into the array, just as the body is put back into the
        // document.
        channels[i] = channel;
    }
    body.insert(kChannels, channels);
    document.insert(kProcess, body);
}

QString ReadRegistryJson(const QJsonObject& document, TCalibrator& process, TRelations& relations)
{
    try {
        const QJsonObject body = document.value(kProcess).toObject();
        const QString path = kProcess;
        // contains() is true even for a key whose value is null. So "marks": null still marks the
        // registry as stored, though nothing else is read from it.
        if (body.contains(QStringLiteral("verification_kind")) || body.contains(QStringLiteral("marks")))
            process.Registry.Stored = true;   // the document says: stored as it says
        const QJsonValue kind = body.value(QStringLiteral("verification_kind"));
        if (!kind.isUndefined() && !kind.isNull()) {
            if (kind == QJsonValue(QStringLiteral("primary")))
                process.Registry.Kind = TVerificationKind::Primary;
            else if (kind == QJsonValue(QStringLiteral("periodic")))
                process.Registry.Kind = TVerificationKind::Periodic;
            else
                throw TBadField{QStringLiteral("поле process.verification_kind: \"periodic\" или \"primary\"")};
        }
        const QJsonValue marks = body.value(QStringLiteral("marks"));
        if (marks.isObject()) {
            const QJsonObject m = marks.toObject();
            // A missing or null flag keeps the value the process already holds. The sticker, by
            // contrast, is taken from TextField, so a missing sticker clears it.
            const auto flag = [&m](const QString& key, bool fallback) {
                const QJsonValue v = m.value(key);
                if (v.isUndefined() || v.isNull())
                    return fallback;
                if (!v.isBool())
                    throw TBadField{QStringLiteral("поле process.marks.%1: ожидается true или false").arg(key)};
                return v.toBool();
            };
            process.Registry.MarkPassport = flag(QStringLiteral("passport"), process.Registry.MarkPassport);
            process.Registry.MarkInstrument = flag(QStringLiteral("instrument"), process.Registry.MarkInstrument);
            process.Registry.Sticker = TextField(m, QStringLiteral("sticker"), kStickerLength, QStringLiteral("process.marks"));
        } else if (!marks.isUndefined() && !marks.isNull()) {
            throw TBadField{QStringLiteral("поле process.marks: ожидается объект")};
        }
        // A registry is read only where the relation exists. A missing object reads as an empty
        // one, which gives an empty type number.
        if (relations.Thermometer)
            relations.Thermometer->Registry = ReadReferenceRegistry(body.value(kThermometer).toObject(), path + QLatin1Char('.') + kThermometer);
        if (relations.HasGenChannel)
            process.GenChannel.Registry = ReadReferenceRegistry(body.value(kGenChannel).toObject(), path + QLatin1Char('.') + kGenChannel);
        if (relations.Unit)
            process.General.DeviceRegistry = ReadReferenceRegistry(body.value(kUnit).toObject(), path + QLatin1Char('.') + kUnit);
        const QJsonArray channels = body.value(kChannels).toArray();
        for (qsizetype i = 0; i < channels.size() && size_t(i) < process.Channels.size(); ++i) {
            const QJsonObject channel = channels[i].toObject();
            const QString at = QStringLiteral("process.channels[%1]").arg(i);
            const QJsonValue type = channel.value(QStringLiteral("instrument_type"));
            TChannelRegistry& r = process.Channels[size_t(i)].Registry;
            if (type.isObject()) {
                const QJsonObject t = type.toObject();
                const QString typeAt = at + QStringLiteral(".instrument_type");
                r.Type.Name = TextField(t, QStringLiteral("name"), kInstrumentTypeNameLength, typeAt);
                r.Type.RegisterNumber = TextField(t, QStringLiteral("register_number"), kRegistryNumberLength, typeAt);
                r.Modification = TextField(t, QStringLiteral("modification"), kModificationLength, typeAt);
                // The type's list of modifications is replaced by the one named modification.
                if (!r.Modification.isEmpty())
                    r.Type.Modifications = {r.Modification};
                const QJsonValue interval = t.value(QStringLiteral("interval_months"));
                if (!interval.isUndefined() && !interval.isNull()) {
                    const double months = interval.toDouble(-1);
                    if (!interval.isDouble() || months < 1 || months > 240 || months != std::floor(months))
                        throw TBadField{QStringLiteral("поле %1.interval_months: целое число месяцев от 1 до 240").arg(typeAt)};
                    r.Type.IntervalMonths = int(months);
                }
                // The name is checked last, so a register number that is too long is reported
                // before a name that is missing.
                if (r.Type.Name.isEmpty())
                    throw TBadField{QStringLiteral("поле %1.name: не задано наименование типа СИ").arg(typeAt)};
            } else if (!type.isUndefined() && !type.isNull()) {
                throw TBadField{QStringLiteral("поле %1.instrument_type: ожидается объект").arg(at)};
            }
            if (size_t(i) < relations.ChannelThermometers.size() && relations.ChannelThermometers[size_t(i)])
                relations.ChannelThermometers[size_t(i)]->Registry =
                    ReadReferenceRegistry(channel.value(kThermometer).toObject(), at + QLatin1Char('.') + kThermometer);
            if (size_t(i) < relations.ChannelThermocouples.size() && relations.ChannelThermocouples[size_t(i)])
                relations.ChannelThermocouples[size_t(i)]->Registry =
                    ReadReferenceRegistry(channel.value(kThermocouple).toObject(), at + QLatin1Char('.') + kThermocouple);
        }
    } catch (const TBadField& bad) {
        // On failure this returns the text of the first bad field. An empty string means every
        // field was read.
        return bad.Text;
    }
    return QString();
}

} // namespace ProcessTransfer
