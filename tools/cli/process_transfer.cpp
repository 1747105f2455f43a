/*
 * Converts a calibration process between its database form and a versioned JSON document, and
 * stores such documents back into the database. Load reads a process by id and gathers its linked
 * records into a TRelations: operator names, calibrator unit, generation channel, and reference
 * thermometers and thermocouples per channel. A link that no longer resolves becomes a warning
 * rather than a failure. ToJson writes the process and its relations into one document. FromJson
 * goes the other way through TReader, which checks each field's presence, type, range and
 * Windows-1251 fit and throws TFieldError carrying the field's path; that error is caught once and
 * returned as bad input. Import and Update pass the parsed process and relations to the store and
 * map its outcome to a TResult, and on both paths the per-channel relation vectors stay
 * index-aligned with process.Channels.
 */
#include "tools/cli/process_transfer.h"

#include "tools/cli/registry_json.h"

#include "db/database_open.h"
#include "db/directory_store.h"
#include "db/process_store.h"
#include "db/reference_store.h"
#include "model/codes.h"
#include "process/process_actions.h"
#include "process/process_document.h"
#include "model/laboratory.h"
#include "tools/cli/registry_json.h"

#include <QJsonArray>
#include <QStringEncoder>
#include <charconv>
#include <cmath>
#include <limits>

namespace ProcessTransfer {

namespace {

// Highest condition code FromJson accepts: the condition field is read as a whole number from 0 up
// to this value.
constexpr int kCompleted = 2;
// Shared by DateText and ReadDate so that an exported date parses back. It has seconds resolution
// and no time zone, so any fraction of a second is lost on export.
const QString kDateFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

} // namespace

QJsonValue JsonNumber(double value)
{
    if (!std::isfinite(value))
        return QJsonValue();
    const float single = float(value);
    // A value that changes when narrowed is a real double, and it goes out unchanged.
    if (double(single) != value)
        return value;
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, single);
    double shortest = value;
    // If parsing fails, shortest keeps the original value, so the final comparison still holds and
    // the original is returned.
    std::from_chars(text, written.ptr, shortest);
    return float(shortest) == single ? shortest : value;
}

namespace {

// Every writer in this file routes numbers through here, so all exported numbers get the same
// null-for-non-finite and float-shortening rules.
QJsonValue Number(double value)
{
    return JsonNumber(value);
}

// FromDayCount turns the stored day count into a QDateTime, which is then formatted with the
// shared pattern.
QString DateText(TDateTime days)
{
    return FromDayCount(days).toString(kDateFormat);
}

// ---------------------------------------------------------------------------------------
// writing

// A certificate: its number and validity ("ГГГГ-ММ-ДД"; null when unknown).
QJsonObject CertificateJson(const TReferenceCertificate& c)
{
    // The register number is not part of this object: each caller puts it beside "certificate" in
    // the parent object, which is where ReadCertificate looks for it.
    return {{QStringLiteral("number"), c.Number},
            {QStringLiteral("valid_until"),
             c.ValidUntil.isValid() ? QJsonValue(c.ValidUntil.toString(Qt::ISODate)) : QJsonValue()}};
}

// Each key is chosen by its coefficient's index in Coeffs. This names list must keep the same
// order as the one in ReadThermometer, or a round trip would swap coefficients between keys.
QJsonObject ThermometerJson(const TRefThermistorRec& t)
{
    static const char* const names[kRefThermistorCoeffCount] = {"rttw", "a", "b", "c", "m", "instability",
                                                                "graduation_uncertainty"};
    QJsonObject coefficients;
    for (int i = 0; i < kRefThermistorCoeffCount; ++i)
        coefficients.insert(QLatin1String(names[i]), Number(t.Coeffs[size_t(i)]));
    return {{QStringLiteral("name"), t.Name},
            {QStringLiteral("coefficients"), coefficients},
            {QStringLiteral("certificate"), CertificateJson(t.Certificate)},
            {QStringLiteral("register_number"), t.Certificate.RegisterNumber}};
}

// Writes at most kRefTcMaxPoints rows even when PointCount claims more, so Table is never read
// past its capacity. Each row is a two-number array, the exact shape ReadThermocouple demands.
QJsonObject ThermocoupleJson(const TRefThermocoupleCertRec& t)
{
    QJsonArray table;
    for (int k = 0; k < t.PointCount && k < kRefTcMaxPoints; ++k)
        table.append(QJsonArray{Number(t.Table[size_t(k)][0]), Number(t.Table[size_t(k)][1])});
    return {{QStringLiteral("type"), t.Type},
            {QStringLiteral("serial"), t.Serial},
            {QStringLiteral("table"), table},
            {QStringLiteral("certificate"), CertificateJson(t.Certificate)},
            {QStringLiteral("register_number"), t.Certificate.RegisterNumber}};
}

// Turns an absent object into JSON null, which the readers treat as "not given" through IsNull.
QJsonValue Optional(const std::optional<QJsonObject>& value)
{
    return value ? QJsonValue(*value) : QJsonValue();
}

// The keys mirror ReadGenChannel, which reads every code back within 0…255, except channel_type,
// which is limited to 0…1.
QJsonObject GenChannelJson(const TChannelGenerate& g)
{
    return {{QStringLiteral("channel_type"), g.ChannelType},   {QStringLiteral("signal"), g.Signal},
            {QStringLiteral("serial"), g.Serial},              {QStringLiteral("volt_range"), g.VoltRange},
            {QStringLiteral("current_type"), g.CurrentType},   {QStringLiteral("resist_range"), g.ResistRange},
            {QStringLiteral("rtd_type"), g.RtdType},           {QStringLiteral("rtd_nominal"), g.RtdNominal},
            {QStringLiteral("tc_type"), g.TcType},             {QStringLiteral("tcj_channel"), g.TcjChannel},
            {QStringLiteral("gen_value"), Number(g.GenValue)},
            {QStringLiteral("certificate"), CertificateJson(g.Certificate)},
            {QStringLiteral("register_number"), g.Certificate.RegisterNumber}};
}

// Writes one measurement channel together with the reference standards Load found for it; etr and
// etc come out as null when absent. Signal type, thermocouple type and RTD nominal are read
// through accessors that take the process's device type, and ReadChannel restores them through the
// matching setters with the same device type.
QJsonObject ChannelJson(const TCalibrator& process, const TMeasureChannel& c, const std::optional<TRefThermistorRec>& etr,
                        const std::optional<TRefThermocoupleCertRec>& etc)
{
    const int device = process.DeviceType;
    QJsonArray measurements;
    // Only each sample's Value is exported; ReadChannel rebuilds the other member of every sample
    // record as 0.
    for (const TMIRTMeasure& m : c.Measures) {
        QJsonArray samples;
        for (const TMIRTMeasureRec& s : m.Samples)
            samples.append(Number(s.Value));
        measurements.append(QJsonObject{{QStringLiteral("samples"), samples},
                                        {QStringLiteral("cold_junction"), Number(m.ColdJunction)},
                                        {QStringLiteral("max_deviation"), Number(m.MaxDeviation)}});
    }
    // "id" is written, but ReadChannel does not read it back.
    return {{QStringLiteral("id"), c.ChanId},
            {QStringLiteral("number"), c.ChannelNumber},
            {QStringLiteral("serial"), c.Serial},
            {QStringLiteral("units"), c.Units},
            {QStringLiteral("date"), DateText(c.ChanDateTime)},
            {QStringLiteral("signal"), c.SignalType(device)},
            {QStringLiteral("skip_count"), c.SkipCount},
            {QStringLiteral("low_signal"), Number(c.LowSignal)},
            {QStringLiteral("high_signal"), Number(c.HighSignal)},
            {QStringLiteral("transfer_function"), c.TransferFunction},
            {QStringLiteral("low_measure"), Number(c.LowMeasure)},
            {QStringLiteral("high_measure"), Number(c.HighMeasure)},
            {QStringLiteral("measure_type"), c.MeasureType},
            {QStringLiteral("tolerance"), Number(c.MaxError)},
            {QStringLiteral("view"), c.View},
            {QStringLiteral("precision"), c.Precision},
            {QStringLiteral("tc_type"), c.TcType(device)},
            {QStringLiteral("tc_class"), c.TcClass},
            {QStringLiteral("tcj_channel"), c.TcjChannel},
            {QStringLiteral("tcj_value"), Number(c.TcjValue)},
            {QStringLiteral("rtd_type"), c.RtdType},
            {QStringLiteral("rtd_make"), c.RtdMake},
            {QStringLiteral("rtd_class"), c.RtdClass},
            {QStringLiteral("rtd_nominal"), c.RtdNominal(device)},
            {QStringLiteral("wire_scheme"), c.WireScheme},
            {QStringLiteral("volt_range"), c.VoltRange},
            {QStringLiteral("resist_range"), c.ResistRange},
            {QStringLiteral("reference_thermometer"), Optional(etr ? std::optional(ThermometerJson(*etr)) : std::nullopt)},
            {QStringLiteral("reference_thermocouple"), Optional(etc ? std::optional(ThermocoupleJson(*etc)) : std::nullopt)},
            {QStringLiteral("measurements"), measurements}};
}

// Mirrors ReadPoint, which ignores "id" and reads the last three fields over the full double range
// rather than narrowing them to float.
QJsonObject PointJson(const TTemperPointSettings& p)
{
    return {{QStringLiteral("id"), p.Id},
            {QStringLiteral("number"), p.PointNumber},
            {QStringLiteral("target"), Number(p.TargetValue)},
            {QStringLiteral("max_target_error"), Number(p.MaxTargetError)},
            {QStringLiteral("max_travel"), Number(p.MaxTravel)},
            {QStringLiteral("etalon_type"), p.EtalonType},
            {QStringLiteral("etalon_channel"), p.EtalonChannel},
            {QStringLiteral("etr_sense"), Number(p.EtrSense)},
            {QStringLiteral("random_effect_rtd"), Number(p.SluchEffRtd)},
            {QStringLiteral("random_effect_thermo"), Number(p.SluchEffThermo)}};
}

// ---------------------------------------------------------------------------------------
// reading

struct TFieldError {
    // Carries a complete user-facing message that already names the field's path. FromJson catches
    // it in one place and returns it as BadInput.
    QString Text;
};

// Whether the text survives the database's character set unchanged.
bool FitsCodePage(const QString& text)
{
    // Stateless converters keep no state between calls. If the codec is unavailable, the function
    // returns true, so the check is skipped and every text passes.
    QStringEncoder encoder("windows-1251", QStringConverter::Flag::Stateless);
    QStringDecoder decoder("windows-1251", QStringConverter::Flag::Stateless);
    if (!encoder.isValid() || !decoder.isValid())
        return true;
    const QByteArray bytes = encoder.encode(text);
    const QString back = decoder.decode(bytes);
    // A character with no mapping either sets the encoder's error flag or decodes to a different
    // character, so both conditions are tested.
    return !encoder.hasError() && back == text;
}

// The fields of one object of a document, addressed for messages by their path
// ("channels[2].tc_class").
class TReader
{
public:
    // The root reader gets an empty path, so its keys appear bare in messages.
    TReader(const QJsonObject& object, const QString& path) : Object(object), Path(path) {}

    // For example, Path "process.channels[2]" with key "tc_class" gives
    // "process.channels[2].tc_class".
    QString PathOf(const QString& key) const { return Path.isEmpty() ? key : Path + QLatin1Char('.') + key; }

    // A missing key throws. A key that is present with a null value is returned, and the typed
    // getters then reject it as the wrong type.
    QJsonValue Value(const QString& key) const
    {
        if (!Object.contains(key))
            throw TFieldError{QStringLiteral("нет поля %1").arg(PathOf(key))};
        return Object.value(key);
    }
    // Also throws when the key is absent, so a field tested this way must be present even when it
    // is null.
    bool IsNull(const QString& key) const { return Value(key).isNull(); }
    // A field later format revisions added: absent or null reads as not given.
    bool Given(const QString& key) const { return Object.contains(key) && !Object.value(key).isNull(); }

    double Real(const QString& key, double low, double high) const { return Checked(PathOf(key), Value(key), low, high); }
    // The ±FLT_MAX range keeps the narrowing from yielding an infinity; for example, 1e39 is
    // rejected instead of being stored as inf.
    float Single(const QString& key) const
    {
        const double limit = std::numeric_limits<float>::max();
        return float(Real(key, -limit, limit));
    }
    int Integer(const QString& key, int low, int high) const { return CheckedInteger(PathOf(key), Value(key), low, high); }
    // Length is counted in QChar units before the code-page check.
    QString Text(const QString& key, int maxLength) const
    {
        const QJsonValue v = Value(key);
        if (!v.isString())
            throw TFieldError{QStringLiteral("поле %1 должно быть текстом").arg(PathOf(key))};
        return CheckedText(PathOf(key), v.toString(), maxLength);
    }
    TReader Child(const QString& key) const
    {
        const QJsonValue v = Value(key);
        if (!v.isObject())
            throw TFieldError{QStringLiteral("поле %1 должно быть объектом").arg(PathOf(key))};
        return TReader(v.toObject(), PathOf(key));
    }
    QJsonArray Array(const QString& key) const
    {
        const QJsonValue v = Value(key);
        if (!v.isArray())
            throw TFieldError{QStringLiteral("поле %1 должно быть списком").arg(PathOf(key))};
        return v.toArray();
    }
    // The caller keeps index within the array. The resulting path, such as "process.points[0]",
    // prefixes the messages for every field read through the returned reader.
    TReader Element(const QString& key, const QJsonArray& array, qsizetype index) const
    {
        const QString path = QStringLiteral("%1[%2]").arg(PathOf(key)).arg(index);
        if (!array.at(index).isObject())
            throw TFieldError{QStringLiteral("поле %1 должно быть объектом").arg(path)};
        return TReader(array.at(index).toObject(), path);
    }

    // QJsonValue keeps every JSON number as a double, so integers also pass isDouble. Non-finite
    // values are rejected first, and both ends of the range are inclusive.
    static double Checked(const QString& path, const QJsonValue& v, double low, double high)
    {
        if (!v.isDouble())
            throw TFieldError{QStringLiteral("поле %1 должно быть числом").arg(path)};
        const double value = v.toDouble();
        if (!std::isfinite(value) || value < low || value > high)
            throw TFieldError{QStringLiteral("значение %1 поля %2 вне допустимых пределов %3…%4")
                                  .arg(value)
                                  .arg(path)
                                  .arg(low)
                                  .arg(high)};
        return value;
    }
    // The range is checked before wholeness, so 3.5 against 0…255 is reported as not an integer,
    // while 300 is reported as out of range. Because low and high are ints, a value that passes
    // fits in int.
    static int CheckedInteger(const QString& path, const QJsonValue& v, int low, int high)
    {
        const double value = Checked(path, v, low, high);
        if (value != std::floor(value))
            throw TFieldError{QStringLiteral("поле %1 должно быть целым числом").arg(path)};
        return int(value);
    }
    // Length is checked first, then each character on its own, so the message names the first
    // character the code page cannot hold.
    static QString CheckedText(const QString& path, const QString& text, int maxLength)
    {
        if (text.size() > maxLength)
            throw TFieldError{QStringLiteral("текст поля %1 длиннее %2 символов").arg(path).arg(maxLength)};
        // The database keeps texts in Windows-1251: a character it cannot hold would fail
        // the store in the middle (or come back as another one).
        for (const QChar ch : text)
            if (!FitsCodePage(QString(ch)))
                throw TFieldError{QStringLiteral("поле %1: символ «%2» не хранится в кодировке Windows-1251").arg(path, QString(ch))};
        return text;
    }

private:
    QJsonObject Object;
    QString Path;
};

// The text is capped at 32 characters and must match kDateFormat exactly. Any other layout, such
// as a zone suffix, fractional seconds or an impossible day, gives an invalid QDateTime and an
// error. ToDayCount converts the result to the stored form.
TDateTime ReadDate(const TReader& r, const QString& key)
{
    const QString text = r.Text(key, 32);
    const QDateTime value = QDateTime::fromString(text, kDateFormat);
    if (!value.isValid())
        throw TFieldError{QStringLiteral("поле %1: «%2» не дата вида ГГГГ-ММ-ДДTчч:мм:сс").arg(r.PathOf(key), text)};
    return ToDayCount(value);
}

// Reads a small code as a whole number in 0…high. The default of 255 is the uint8_t maximum, so
// the cast never wraps.
uint8_t Code(const TReader& r, const QString& key, int high = 255)
{
    return uint8_t(r.Integer(key, 0, high));
}

// A certificate, from format version 2 on; an older document has none. The register
// number of the standard stands beside it; a document without one has none either, and so
// does a calibrator unit or a generation channel without a certificate.
TReferenceCertificate ReadCertificate(const TReader& r, int formatVersion)
{
    TReferenceCertificate c;
    if (formatVersion < 2)
        return c;
    if (r.Given(QStringLiteral("register_number")))
        c.RegisterNumber = r.Text(QStringLiteral("register_number"), kCertificateNumberLength);
    if (!r.Given(QStringLiteral("certificate")))
        return c;
    const TReader certificate = r.Child(QStringLiteral("certificate"));
    c.Number = certificate.Text(QStringLiteral("number"), kCertificateNumberLength);
    // valid_until must be present but may be null. Null leaves ValidUntil invalid, which is the
    // same state CertificateJson writes as null. The 10-character limit fits an ISO date exactly.
    if (!certificate.IsNull(QStringLiteral("valid_until"))) {
        const QString text = certificate.Text(QStringLiteral("valid_until"), 10);
        c.ValidUntil = QDate::fromString(text, Qt::ISODate);
        if (!c.ValidUntil.isValid())
            throw TFieldError{QStringLiteral("поле %1: «%2» не дата вида ГГГГ-ММ-ДД")
                                  .arg(certificate.PathOf(QStringLiteral("valid_until")), text)};
    }
    return c;
}

// Reads the same coefficient keys as ThermometerJson, each within ±FLT_MAX. The certificate and
// register number are read from the thermometer object itself, where the writer puts them beside
// the name.
TRefThermistorRec ReadThermometer(const TReader& r, int formatVersion)
{
    static const char* const names[kRefThermistorCoeffCount] = {"rttw", "a", "b", "c", "m", "instability",
                                                                "graduation_uncertainty"};
    TRefThermistorRec t;
    t.Name = r.Text(QStringLiteral("name"), 255);
    const TReader coefficients = r.Child(QStringLiteral("coefficients"));
    const double limit = std::numeric_limits<float>::max();
    for (int i = 0; i < kRefThermistorCoeffCount; ++i)
        t.Coeffs[size_t(i)] = coefficients.Real(QLatin1String(names[i]), -limit, limit);
    t.Certificate = ReadCertificate(r, formatVersion);
    return t;
}

TRefThermocoupleCertRec ReadThermocouple(const TReader& r, int formatVersion)
{
    TRefThermocoupleCertRec t;
    t.Certificate = ReadCertificate(r, formatVersion);
    // Thermocouple type is limited to codes 0…2.
    t.Type = Code(r, QStringLiteral("type"), 2);
    t.Serial = r.Text(QStringLiteral("serial"), 255);
    const QJsonArray table = r.Array(QStringLiteral("table"));
    // Checked before any row is stored, so PointCount fits uint8_t and every k indexes within
    // Table.
    if (table.size() > kRefTcMaxPoints)
        throw TFieldError{QStringLiteral("в поле %1 больше %2 пар").arg(r.PathOf(QStringLiteral("table"))).arg(kRefTcMaxPoints)};
    t.PointCount = uint8_t(table.size());
    const double limit = std::numeric_limits<float>::max();
    for (qsizetype k = 0; k < table.size(); ++k) {
        const QString path = QStringLiteral("%1[%2]").arg(r.PathOf(QStringLiteral("table"))).arg(k);
        // toArray on a non-array gives an empty array, so taking it before the check does no harm.
        // The check then rejects both a non-array and a pair of the wrong length.
        const QJsonArray pair = table.at(k).toArray();
        if (!table.at(k).isArray() || pair.size() != 2)
            throw TFieldError{QStringLiteral("поле %1 должно быть парой чисел").arg(path)};
        for (int j = 0; j < 2; ++j)
            t.Table[size_t(k)][size_t(j)] = float(TReader::Checked(path, pair.at(j), -limit, limit));
    }
    return t;
}

// Reads the certificate first; in format version 1 it stays default-constructed.
TChannelGenerate ReadGenChannel(const TReader& r, int formatVersion)
{
    TChannelGenerate g;
    g.Certificate = ReadCertificate(r, formatVersion);
    g.ChannelType = Code(r, QStringLiteral("channel_type"), 1);
    g.Signal = Code(r, QStringLiteral("signal"));
    g.Serial = r.Text(QStringLiteral("serial"), 50);
    g.VoltRange = Code(r, QStringLiteral("volt_range"));
    g.CurrentType = Code(r, QStringLiteral("current_type"));
    g.ResistRange = Code(r, QStringLiteral("resist_range"));
    g.RtdType = Code(r, QStringLiteral("rtd_type"));
    g.RtdNominal = Code(r, QStringLiteral("rtd_nominal"));
    g.TcType = Code(r, QStringLiteral("tc_type"));
    g.TcjChannel = Code(r, QStringLiteral("tcj_channel"));
    g.GenValue = r.Single(QStringLiteral("gen_value"));
    return g;
}

// etr and etc are out-parameters that are set only when the document gives a non-null object, so
// the caller passes fresh empty optionals for each channel. Both keys must be present, even as
// null.
TMeasureChannel ReadChannel(const TReader& r, int formatVersion, int device, uint8_t stage, std::optional<TRefThermistorRec>& etr,
                            std::optional<TRefThermocoupleCertRec>& etc)
{
    TMeasureChannel c;
    // Stage comes from the caller, not the document, so every channel of a process gets the same
    // stage.
    c.Stage = stage;
    c.ChannelNumber = uint8_t(r.Integer(QStringLiteral("number"), 0, 255));
    c.Serial = r.Text(QStringLiteral("serial"), 10);
    c.Units = r.Text(QStringLiteral("units"), 20);
    c.ChanDateTime = ReadDate(r, QStringLiteral("date"));
    // The upper bound follows the device's signal count: 4 signals accept 0…3, while a count of 0
    // or less falls back to 255.
    const int signals = Codes::SignalCount(device);
    c.SetSignalType(device, Code(r, QStringLiteral("signal"), signals > 0 ? signals - 1 : 255));
    c.SkipCount = Code(r, QStringLiteral("skip_count"));
    c.LowSignal = r.Single(QStringLiteral("low_signal"));
    c.HighSignal = r.Single(QStringLiteral("high_signal"));
    c.TransferFunction = Code(r, QStringLiteral("transfer_function"));
    c.LowMeasure = r.Single(QStringLiteral("low_measure"));
    c.HighMeasure = r.Single(QStringLiteral("high_measure"));
    c.MeasureType = Code(r, QStringLiteral("measure_type"));
    c.MaxError = r.Single(QStringLiteral("tolerance"));
    c.View = Code(r, QStringLiteral("view"));
    // Precision is limited to 0…15.
    c.Precision = Code(r, QStringLiteral("precision"), 15);
    c.SetTcType(device, Code(r, QStringLiteral("tc_type")));
    c.TcClass = Code(r, QStringLiteral("tc_class"));
    c.TcjChannel = Code(r, QStringLiteral("tcj_channel"));
    c.TcjValue = r.Single(QStringLiteral("tcj_value"));
    c.RtdType = Code(r, QStringLiteral("rtd_type"));
    c.RtdMake = Code(r, QStringLiteral("rtd_make"));
    c.RtdClass = Code(r, QStringLiteral("rtd_class"));
    c.SetRtdNominal(device, Code(r, QStringLiteral("rtd_nominal")));
    c.WireScheme = Code(r, QStringLiteral("wire_scheme"));
    c.VoltRange = Code(r, QStringLiteral("volt_range"));
    c.ResistRange = Code(r, QStringLiteral("resist_range"));
    // IsNull throws when the key is absent, so an older document missing these keys is rejected
    // here.
    if (!r.IsNull(QStringLiteral("reference_thermometer")))
        etr = ReadThermometer(r.Child(QStringLiteral("reference_thermometer")), formatVersion);
    if (!r.IsNull(QStringLiteral("reference_thermocouple")))
        etc = ReadThermocouple(r.Child(QStringLiteral("reference_thermocouple")), formatVersion);
    const QJsonArray measurements = r.Array(QStringLiteral("measurements"));
    for (qsizetype k = 0; k < measurements.size(); ++k) {
        const TReader m = r.Element(QStringLiteral("measurements"), measurements, k);
        TMIRTMeasure set;
        const QJsonArray samples = m.Array(QStringLiteral("samples"));
        const double limit = std::numeric_limits<float>::max();
        // The second member of every sample is filled with 0, since the writer exports only the
        // value.
        for (qsizetype s = 0; s < samples.size(); ++s)
            set.Samples.push_back(
                {float(TReader::Checked(QStringLiteral("%1[%2]").arg(m.PathOf(QStringLiteral("samples"))).arg(s),
                                        samples.at(s), -limit, limit)),
                 0});
        set.ColdJunction = m.Single(QStringLiteral("cold_junction"));
        set.MaxDeviation = m.Single(QStringLiteral("max_deviation"));
        c.Measures.push_back(std::move(set));
    }
    return c;
}

// PointNumber is limited to 1…32767 so it fits int16_t; the stage is taken from the caller.
TTemperPointSettings ReadPoint(const TReader& r, uint8_t stage)
{
    TTemperPointSettings p;
    p.Stage = stage;
    p.PointNumber = int16_t(r.Integer(QStringLiteral("number"), 1, 32767));
    p.TargetValue = r.Single(QStringLiteral("target"));
    p.MaxTargetError = r.Single(QStringLiteral("max_target_error"));
    p.MaxTravel = r.Single(QStringLiteral("max_travel"));
    // Uses the same upper bound, Codes::EtalonPerPoint, that FromJson applies to common_etalon.
    p.EtalonType = Code(r, QStringLiteral("etalon_type"), Codes::EtalonPerPoint);
    p.EtalonChannel = Code(r, QStringLiteral("etalon_channel"));
    // These three are read over the full double range and are not narrowed to float like the other
    // point fields.
    const double limit = std::numeric_limits<double>::max();
    p.EtrSense = r.Real(QStringLiteral("etr_sense"), -limit, limit);
    p.SluchEffRtd = r.Real(QStringLiteral("random_effect_rtd"), -limit, limit);
    p.SluchEffThermo = r.Real(QStringLiteral("random_effect_thermo"), -limit, limit);
    return p;
}

// ---------------------------------------------------------------------------------------
// storing

const QString kDatabaseFailed = QStringLiteral("ошибка базы данных");

// The result carries only an outcome and a message; PartyId and Warnings keep their defaults.
TResult Failure(TOutcome outcome, const QString& text)
{
    TResult r;
    r.Outcome = outcome;
    r.Message = text;
    return r;
}

QString NotFoundText(TRowId partyId)
{
    return QStringLiteral("процесса с идентификатором %1 нет в базе").arg(partyId);
}

} // namespace

// ---------------------------------------------------------------------------------------

TResult Load(TDatabase& database, TRowId partyId, TCalibrator& process, TRelations& relations)
{
    // LoadProcess fills process. Not found is reported as bad input because the caller supplied
    // the id.
    const TStoreOutcome loaded = LoadProcess(database, process, partyId);
    if (loaded.NotFound)
        return Failure(TOutcome::BadInput, NotFoundText(partyId));
    if (!loaded) {
        const QString reason = loaded.EngineReason;
        // Gives the generic message when the engine gave no reason or the connection is gone.
        // Otherwise the reason is included, wrapped in the damaged-file text when
        // IsDamagedFileError recognises it.
        if (reason.isEmpty() || !database.IsConnected())
            return Failure(TOutcome::DatabaseError, kDatabaseFailed);
        return Failure(TOutcome::DatabaseError,
                       QStringLiteral("процесс %1 не прочитан из базы: %2")
                           .arg(partyId)
                           .arg(IsDamagedFileError(reason) ? DamagedFileText() + QStringLiteral(" (") + reason + QLatin1Char(')')
                                                           : reason));
    }
    // Reset so that links from an earlier call do not survive; every link below is filled afresh.
    relations = TRelations();
    TResult result;
    // The names come from process.General as LoadProcess filled it. If all three are empty, the
    // linked row is treated as gone: that is only a warning, Operator stays empty, and ToJson
    // writes null.
    if (process.ManagerId != 0) {
        TManagerNames names{process.General.ManagerFamily, process.General.ManagerName, process.General.ManagerPatronymic};
        if (names.Family.isEmpty() && names.Name.isEmpty() && names.Patronymic.isEmpty())
            result.Warnings << QStringLiteral("поверитель %1 процесса не найден в базе").arg(process.ManagerId);
        else
            relations.Operator = names;
    }
    if (process.General.DeviceId != 0) {
        TDeviceTexts unit;
        // A failed query aborts the load, while a device with an empty serial and an empty
        // commentary only produces a warning.
        if (!TDirectoryStore(database).LoadDevice(process.General.DeviceId, unit))
            return Failure(TOutcome::DatabaseError, kDatabaseFailed);
        if (unit.Serial.isEmpty() && unit.Commentary.isEmpty())
            result.Warnings << QStringLiteral("прибор %1 процесса не найден в базе").arg(process.General.DeviceId);
        else
            relations.Unit = unit;
    }
    relations.HasGenChannel = process.GenChannel.GenChanId != 0;
    if (process.General.EtrId != 0) {
        // The process-level thermometer is taken from the first etalon LoadProcess read; an empty
        // list or a zero EtrId is reported as missing.
        if (!process.Etalons.empty() && process.Etalons.front().EtrId != 0)
            relations.Thermometer = process.Etalons.front().Thermistor;
        else
            result.Warnings << QStringLiteral("эталонный термометр %1 процесса не найден в базе").arg(process.General.EtrId);
    }
    // Each channel pushes exactly one entry to each relation vector, nullopt included, so index i
    // in them matches process.Channels[i]. ToJson pairs them by that index.
    for (const TMeasureChannel& c : process.Channels) {
        std::optional<TRefThermistorRec> etr;
        std::optional<TRefThermocoupleCertRec> etc;
        if (c.EtalonRef != 0) {
            TEtalon record;
            // false means the query failed; a record still carrying EtrId 0 means the referenced
            // thermometer was not found.
            if (!TReferenceStore(database).LoadEtr(record, c.EtalonRef, process))
                return Failure(TOutcome::DatabaseError, kDatabaseFailed);
            if (record.EtrId != 0)
                etr = record.Thermistor;
            else
                result.Warnings << QStringLiteral("эталонный термометр %1 канала %2 не найден в базе").arg(c.EtalonRef).arg(c.ChannelNumber);
        }
        if (c.EtalonNumber != 0) {
            TEtalon record;
            // Same pattern for the thermocouple, keyed by EtalonNumber, with EtcId 0 meaning not
            // found.
            if (!TReferenceStore(database).LoadEtc(record, c.EtalonNumber, process))
                return Failure(TOutcome::DatabaseError, kDatabaseFailed);
            if (record.EtcId != 0)
                etc = record.Thermocouple;
            else
                result.Warnings << QStringLiteral("эталонная термопара %1 канала %2 не найдена в базе").arg(c.EtalonNumber).arg(c.ChannelNumber);
        }
        relations.ChannelThermometers.push_back(etr);
        relations.ChannelThermocouples.push_back(etc);
    }
    // Runs after the per-channel vectors are complete, and receives both the relations and the
    // process.
    if (!LoadChannelReferenceRegistries(database, relations, process))
        return Failure(TOutcome::DatabaseError, kDatabaseFailed);
    // PartyId is set only on success; any warnings travel with a successful result.
    result.PartyId = partyId;
    return result;
}

QJsonObject ToJson(const TCalibrator& process, const TRelations& relations)
{
    const TGeneralSettings& g = process.General;
    // These five entries are named by index constants here, while FromJson reads them back by
    // position in its budget list. That list's order must therefore match the values of these
    // constants.
    QJsonObject settings{{QStringLiteral("air_temperature"), Number(g.AirTemperature)},
                         {QStringLiteral("humidity"), Number(g.Humidity)},
                         {QStringLiteral("pressure"), Number(g.Pressure)},
                         {QStringLiteral("sample_count"), g.SampleCount},
                         {QStringLiteral("thermostat_instability"), Number(g.Uncertainty[UThermostatInstability])},
                         {QStringLiteral("meter_error_limit"), Number(g.Uncertainty[UMeterErrorLimit])},
                         {QStringLiteral("meter_resolution"), Number(g.Uncertainty[UMeterResolution])},
                         {QStringLiteral("horizontal_difference"), Number(g.Uncertainty[UHorizontalDifference])},
                         {QStringLiteral("vertical_difference"), Number(g.Uncertainty[UVerticalDifference])}};
    QJsonArray channels;
    // The index is guarded because relations may hold fewer entries than Channels; any missing
    // entry is written as null.
    for (size_t i = 0; i < process.Channels.size(); ++i)
        channels.append(ChannelJson(process, process.Channels[i],
                                    i < relations.ChannelThermometers.size() ? relations.ChannelThermometers[i] : std::nullopt,
                                    i < relations.ChannelThermocouples.size() ? relations.ChannelThermocouples[i] : std::nullopt));
    QJsonArray points;
    for (const TTemperPointSettings& p : process.Points)
        points.append(PointJson(p));
    // Each related object stays nullopt, and is written as JSON null, when nothing was found;
    // FromJson reads that back as not given.
    std::optional<QJsonObject> op, unit, gen, etr;
    if (relations.Operator)
        op = QJsonObject{{QStringLiteral("family"), relations.Operator->Family},
                         {QStringLiteral("name"), relations.Operator->Name},
                         {QStringLiteral("patronymic"), relations.Operator->Patronymic}};
    if (relations.Unit)
        unit = QJsonObject{{QStringLiteral("serial"), relations.Unit->Serial},
                           {QStringLiteral("commentary"), relations.Unit->Commentary},
                           {QStringLiteral("certificate"), CertificateJson(relations.Unit->Certificate)},
                           {QStringLiteral("register_number"), relations.Unit->Certificate.RegisterNumber}};
    if (relations.HasGenChannel)
        gen = GenChannelJson(process.GenChannel);
    if (relations.Thermometer)
        etr = ThermometerJson(*relations.Thermometer);
    // The protocol is always written, but FromJson reads it only from format version 2 on.
    const QJsonObject body{{QStringLiteral("id"), process.PartyId},
                           {QStringLiteral("number"), process.PartyNumber},
                           {QStringLiteral("device_type"), process.DeviceType},
                           {QStringLiteral("date"), DateText(process.PartyDateTime)},
                           {QStringLiteral("condition"), process.Condition},
                           {QStringLiteral("commentary"), process.Commentary},
                           {QStringLiteral("protocol"), QJsonObject{{QStringLiteral("number"), process.Protocol.Number},
                                                                    {QStringLiteral("owner"), process.Protocol.Owner},
                                                                    {QStringLiteral("procedure"), process.Protocol.Procedure}}},
                           {QStringLiteral("process_type"), g.ProcessType},
                           {QStringLiteral("process_kind"), g.ProcessKind},
                           {QStringLiteral("archive_source"), process.ArchiveSource},
                           {QStringLiteral("archive_kind"), g.ArchiveKind},
                           {QStringLiteral("common_etalon"), process.CommonEtalon},
                           {QStringLiteral("settings"), settings},
                           {QStringLiteral("operator"), Optional(op)},
                           {QStringLiteral("calibrator_unit"), Optional(unit)},
                           {QStringLiteral("generation_channel"), Optional(gen)},
                           {QStringLiteral("reference_thermometer"), Optional(etr)},
                           {QStringLiteral("channels"), channels},
                           {QStringLiteral("points"), points}};
    // The top level holds format, format_version and process. AddRegistryJson then adds its part
    // to the same document.
    QJsonObject document{{QStringLiteral("format"), kFormatName},
                         {QStringLiteral("format_version"), kFormatVersion},
                         {QStringLiteral("process"), body}};
    AddRegistryJson(process, relations, document);
    return document;
}

TResult FromJson(const QJsonObject& document, TCalibrator& process, TRelations& relations)
{
    try {
        const TReader root(document, QString());
        // A document whose format name differs is refused before anything else is read.
        if (root.Text(QStringLiteral("format"), 64) != kFormatName)
            throw TFieldError{QStringLiteral("поле format: это не файл процесса (%1)").arg(kFormatName)};
        const QJsonValue version = root.Value(QStringLiteral("format_version"));
        // The version must be a whole number between kOldestFormatVersion and kFormatVersion; 1.5,
        // or a string, is rejected. The message shows the value as given.
        if (!version.isDouble() || version.toDouble() < kOldestFormatVersion || version.toDouble() > kFormatVersion ||
            version.toDouble() != std::floor(version.toDouble()))
            throw TFieldError{QStringLiteral("версия формата %1 не поддерживается (поддерживаются %2…%3)")
                                  .arg(version.isDouble() ? QString::number(version.toDouble()) : version.toVariant().toString())
                                  .arg(kOldestFormatVersion)
                                  .arg(kFormatVersion)};
        const int formatVersion = int(version.toDouble());
        const TReader p = root.Child(QStringLiteral("process"));
        // Process and relations are reset before reading. A later error returns with them partly
        // filled, so a caller must not use them after a failure.
        process.StartNewProcess();
        relations = TRelations();
        // device_type must lie in 0…DeviceTornek and may not be NoDevice. It is read before the
        // channels because ReadChannel uses it.
        process.DeviceType = Code(p, QStringLiteral("device_type"), Codes::DeviceTornek);
        if (process.DeviceType == Codes::NoDevice)
            throw TFieldError{QStringLiteral("поле process.device_type: тип прибора не задан")};
        process.PartyDateTime = ReadDate(p, QStringLiteral("date"));
        process.Condition = Code(p, QStringLiteral("condition"), kCompleted);
        process.Commentary = p.Text(QStringLiteral("commentary"), 50);
        // Documents older than version 2 have no protocol and leave these fields as
        // StartNewProcess set them; the number is trimmed.
        if (formatVersion >= 2) {
            const TReader protocol = p.Child(QStringLiteral("protocol"));
            process.Protocol.Number = protocol.Text(QStringLiteral("number"), kProtocolNumberLength).trimmed();
            process.Protocol.Owner = protocol.Text(QStringLiteral("owner"), kProtocolOwnerLength);
            process.Protocol.Procedure = protocol.Text(QStringLiteral("procedure"), kProtocolProcedureLength);
        }
        TGeneralSettings& g = process.General;
        g.ProcessType = Code(p, QStringLiteral("process_type"), Codes::Multimeter);
        g.ProcessKind = Code(p, QStringLiteral("process_kind"), Codes::MultiFunction);
        process.ArchiveSource = Code(p, QStringLiteral("archive_source"), 1);
        g.ArchiveKind = Code(p, QStringLiteral("archive_kind"), 1);
        process.CommonEtalon = Code(p, QStringLiteral("common_etalon"), Codes::EtalonPerPoint);
        // Channels and points are stored under the stage a load reads them from.
        g.Stage = process.ArchiveSource == 1 ? 6 : 0;

        const TReader s = p.Child(QStringLiteral("settings"));
        g.AirTemperature = s.Single(QStringLiteral("air_temperature"));
        g.Humidity = s.Single(QStringLiteral("humidity"));
        g.Pressure = s.Single(QStringLiteral("pressure"));
        g.SampleCount = Code(s, QStringLiteral("sample_count"));
        // The order of this list must match the values of the uncertainty index constants ToJson
        // uses.
        const char* const budget[kUncertaintyCount] = {"thermostat_instability", "meter_error_limit", "meter_resolution",
                                                       "horizontal_difference", "vertical_difference"};
        for (int i = 0; i < kUncertaintyCount; ++i)
            g.Uncertainty[size_t(i)] = s.Single(QLatin1String(budget[i]));

        // The names are also copied into General, which is where Load reads them back from.
        if (!p.IsNull(QStringLiteral("operator"))) {
            const TReader o = p.Child(QStringLiteral("operator"));
            relations.Operator = TManagerNames{o.Text(QStringLiteral("family"), 35), o.Text(QStringLiteral("name"), 35),
                                               o.Text(QStringLiteral("patronymic"), 35)};
            g.ManagerFamily = relations.Operator->Family;
            g.ManagerName = relations.Operator->Name;
            g.ManagerPatronymic = relations.Operator->Patronymic;
        }
        // The unit's certificate is read from the unit object itself, and its serial is copied
        // into General.DeviceSerial.
        if (!p.IsNull(QStringLiteral("calibrator_unit"))) {
            const TReader u = p.Child(QStringLiteral("calibrator_unit"));
            relations.Unit = TDeviceTexts{u.Text(QStringLiteral("serial"), 15), u.Text(QStringLiteral("commentary"), 50),
                                          ReadCertificate(u, formatVersion)};
            g.DeviceSerial = relations.Unit->Serial;
        }
        // The generation channel's presence is recorded in HasGenChannel, the flag ToJson tests.
        if (!p.IsNull(QStringLiteral("generation_channel"))) {
            relations.HasGenChannel = true;
            process.GenChannel = ReadGenChannel(p.Child(QStringLiteral("generation_channel")), formatVersion);
        }
        if (!p.IsNull(QStringLiteral("reference_thermometer")))
            relations.Thermometer = ReadThermometer(p.Child(QStringLiteral("reference_thermometer")), formatVersion);

        // Each channel gets fresh optionals, the device type and g.Stage set above, and then one
        // entry in each relation vector, keeping them index-aligned with Channels.
        const QJsonArray channels = p.Array(QStringLiteral("channels"));
        for (qsizetype i = 0; i < channels.size(); ++i) {
            std::optional<TRefThermistorRec> etr;
            std::optional<TRefThermocoupleCertRec> etc;
            process.Channels.push_back(ReadChannel(p.Element(QStringLiteral("channels"), channels, i), formatVersion,
                                                   process.DeviceType,
                                                   g.Stage, etr, etc));
            relations.ChannelThermometers.push_back(etr);
            relations.ChannelThermocouples.push_back(etc);
        }
        const QJsonArray points = p.Array(QStringLiteral("points"));
        // Points get the same stage as the channels.
        for (qsizetype k = 0; k < points.size(); ++k)
            process.Points.push_back(ReadPoint(p.Element(QStringLiteral("points"), points, k), g.Stage));
    } catch (const TFieldError& e) {
        // Any field error anywhere above ends reading with its message as bad input.
        return Failure(TOutcome::BadInput, e.Text);
    }
    // Registry data is read only after the whole process parsed; a non-empty message rejects the
    // document.
    if (const QString bad = ReadRegistryJson(document, process, relations); !bad.isEmpty())
        return Failure(TOutcome::BadInput, bad);
    // An empty TResult means success; PartyId stays unset until Import or Update stores the
    // process.
    return {};
}

TResult Import(TDatabase& database, TCalibrator& process, const TRelations& relations)
{
    TResult result;
    // ImportProcess may append warnings directly to the result.
    const TStoreOutcome stored = ImportProcess(database, process, relations, result.Warnings);
    // A refusal is about the document's content, so it is reported as bad input; any other failure
    // is a database error carrying the engine's reason.
    if (stored.Refused)
        return Failure(TOutcome::BadInput, stored.What);
    if (!stored)
        return Failure(TOutcome::DatabaseError, QStringLiteral("процесс не записан в базу: ") + stored.EngineReason);
    // PartyId is read from process after the store.
    result.PartyId = process.PartyId;
    return result;
}

TResult Update(TDatabase& database, TRowId partyId, TCalibrator& document, const TRelations& relations,
               const QString& reason)
{
    TResult result;
    // The checks below run in a fixed order, and the first match decides the outcome: not found,
    // then an issued protocol needing a reason, then refusal, then a database failure.
    const TStoreOutcome updated = UpdateProcess(database, partyId, document, relations, reason, result.Warnings);
    if (updated.NotFound)
        return Failure(TOutcome::BadInput, NotFoundText(partyId));
    // A non-empty ReasonNeededFor names an issued protocol. The change is rejected, and the
    // message tells the user to rerun with --reason.
    if (!updated.ReasonNeededFor.isEmpty())
        return Failure(TOutcome::BadInput, QStringLiteral("протокол № %1 выдан; изменение того, что в нем указано, "
                                                          "сохраняется только с --reason \"причина\" (выданный "
                                                          "протокол будет заменен)")
                                               .arg(updated.ReasonNeededFor));
    if (updated.Refused)
        return Failure(TOutcome::BadInput, updated.What);
    if (!updated)
        return Failure(TOutcome::DatabaseError, QStringLiteral("процесс не изменен: ") + updated.EngineReason);
    // On success the result reports the id that was passed in, along with any warnings
    // UpdateProcess added.
    result.PartyId = partyId;
    return result;
}

} // namespace ProcessTransfer
