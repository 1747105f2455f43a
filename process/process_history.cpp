/*
 * Records what happened to a process in its history: a process is flattened into text fields keyed
 * by (record, field), two such listings are compared, and the changed fields are written with
 * action, operator and reason through THistoryStore. ListFields walks the process, its generation
 * channel, its first reference thermometer, each channel with its readings, and each point, while
 * the per-object field builders also serve callers that compare single directory entries through
 * FieldChanges. HistoryFieldName and HistoryActionName turn stored keys and action codes back into
 * the operator's texts from the string table.
 */
#include "process/process_history.h"

#include "db/database.h"
#include "model/calibrator.h"
#include "model/datetime.h"
#include "model/string_table.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {

// The records as the history names them.
constexpr int kRecordProcess = 1380;
// StringText of this id is filled through arg with the channel number, and the channel-point
// record with channel number then reading position, so each record's name is distinct per channel
// and point.
constexpr int kRecordChannel = 1381;
constexpr int kRecordChannelPoint = 1382;
constexpr int kRecordPoint = 1383;
constexpr int kRecordGenChannel = 1384;
constexpr int kRecordThermometer = 1385;

// The actions' names, in the order of their codes below.
constexpr int kFirstActionName = 1390;
// Export's name lies outside the consecutive run, so HistoryActionName checks it only after the
// table.
constexpr int kExportActionName = 1873;
// The name of the code at index i is text kFirstActionName + i, e.g. Update at index 6 takes text
// 1396; inserting or reordering a code shifts every later name.
const char* const kActionCodes[] = {HistoryAction::Create, HistoryAction::ImportJson, HistoryAction::Save,
                                    HistoryAction::Points, HistoryAction::Discard,    HistoryAction::Delete,
                                    HistoryAction::Update, HistoryAction::Number,     HistoryAction::Issue,
                                    HistoryAction::Replace, HistoryAction::Annul,     HistoryAction::Directory};

// Numbers as text: a value that went through single precision gives the same text as the
// one it came from, so a save of an unchanged value writes no row.
QString Number(double value)
{
    // Seven significant digits: 0.1 kept as a float reads back as 0.100000001490116 but prints
    // "0.1" either way, so the texts compare equal.
    return QString::number(value, 'g', 7);
}

QString DateTimeText(TDateTime value)
{
    // A zero day count means no date and yields empty text, which ChangesBetween treats like a
    // field that is not there.
    return value == 0.0 ? QString() : FromDayCount(value).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

// One record's fields as they are listed.
class TFieldBuilder
{
public:
    void Add(const QString& field, const QString& value) { Values.push_back({field, value}); }
    void Add(const char* field, const QString& value) { Add(QString::fromLatin1(field), value); }
    void Add(const char* field, double value) { Add(field, Number(value)); }
    // An indexed field ("Reading[3]").
    void Add(const char* field, size_t index, double value)
    {
        // The index is written as given; Reading and Emf pass positions from one, Coeff and
        // Uncertainty from zero, and kFieldNames' IndexShift evens this out for display.
        Add(QStringLiteral("%1[%2]").arg(QLatin1String(field)).arg(index), Number(value));
    }
    void AddCertificate(const TReferenceCertificate& certificate)
    {
        Add("Certificate", certificate.Number);
        // Only the date of validity is listed, so a change of time alone writes no row.
        Add("ValidUntil", certificate.ValidUntil.toString(QStringLiteral("dd.MM.yyyy")));
        Add("RegisterNumber", certificate.RegisterNumber);
    }
    // Pairs in the order added; a repeated field stays twice here and TFieldList keeps its last
    // value.
    TFieldValues Values;
};

// The stored fields of a process: (record, field) -> value.
using TFields = std::map<std::pair<QString, QString>, QString>;
// The order the fields were listed in, for rows in a reading order.
using TOrder = std::vector<std::pair<QString, QString>>;

// Merges listings into the map; with an order vector it notes each key only the first time, so a
// key listed again keeps its first position but takes the last value.
class TFieldList
{
public:
    TFieldList(TFields& fields, TOrder* order) : Fields(fields), Order(order) {}
    void Add(const QString& record, const TFieldValues& values)
    {
        for (const auto& [field, value] : values) {
            const auto key = std::make_pair(record, field);
            if (Order && !Fields.count(key))
                Order->push_back(key);
            Fields[key] = value;
        }
    }

private:
    TFields& Fields;
    TOrder* Order;
};

// Owner and Procedure are trimmed so that added or removed outer spaces write no row.
void ListFields(const TCalibrator& p, TFields& fields, TOrder* order)
{
    TFieldList f(fields, order);
    TFieldBuilder process;
    process.Add("Number", QString::number(p.PartyNumber));
    process.Add("DateTime", DateTimeText(p.PartyDateTime));
    process.Add("Commentary", p.Commentary);
    process.Add("ProtocolNumber", p.Protocol.Number);
    process.Add("Owner", p.Protocol.Owner.trimmed());
    process.Add("Procedure", p.Protocol.Procedure.trimmed());
    process.Add("CommonEtalon", p.CommonEtalon);
    process.Add("CommonEtalonChannel", p.CommonEtalonChannel);
    f.Add(StringText(kRecordProcess), process.Values);
    f.Add(StringText(kRecordProcess), GeneralSettingsFields(p));
    f.Add(StringText(kRecordGenChannel), GenChannelFields(p.GenChannel));
    // Only the first reference's thermometer is listed; later entries of Etalons never reach the
    // history.
    if (!p.Etalons.empty())
        f.Add(StringText(kRecordThermometer), ThermometerFields(p.Etalons.front().Thermistor));
    for (const TMeasureChannel& ch : p.Channels) {
        f.Add(StringText(kRecordChannel).arg(ch.ChannelNumber), ChannelFields(ch));
        // Readings are named by position k + 1 in Measures, not by a stored number, so removing a
        // middle reading shifts the names of all after it.
        for (size_t k = 0; k < ch.Measures.size(); ++k)
            f.Add(StringText(kRecordChannelPoint).arg(ch.ChannelNumber).arg(k + 1), ReadingFields(ch.Measures[k]));
    }
    for (const TTemperPointSettings& point : p.Points)
        f.Add(StringText(kRecordPoint).arg(point.PointNumber), PointFields(point));
}

// The fields whose value differs between `old` and `now`, in the order `now` listed them,
// then what only `old` has (a channel or point removed).
std::vector<THistoryChange> ChangesBetween(const TFields& old, const TFields& now, const TOrder& order)
{
    std::vector<THistoryChange> changes;
    for (const auto& key : order) {
        const auto was = old.find(key);
        // Order holds only keys listed into now, so at finds each of them.
        const QString& value = now.at(key);
        // A key new in now counts only when its text is non-empty, so a new channel's blank fields
        // write no rows; a known key counts when its text differs.
        if (was == old.end() ? value.isEmpty() : was->second == value)
            continue;
        changes.push_back({key.first, key.second, was == old.end() ? QString() : was->second, value});
    }
    // Keys only old has come last, in the map's (record, field) sort order rather than listing
    // order, and only when their old text was non-empty.
    for (const auto& [key, value] : old) {
        if (!now.count(key) && !value.isEmpty())
            changes.push_back({key.first, key.second, value, QString()});
    }
    return changes;
}

// The operator's names of the field keys; an indexed key ("Reading[3]") by its name before
// the bracket, with the index in the text's %1 (counted from one for the operator).
struct TFieldName {
    const char* Key;
    int TextId;
    // Added to the bracketed number before it fills %1, so "Coeff[0]" is shown as coefficient 1.
    int IndexShift = 0;   // 1 for a key counted from zero
};
// Searched front to back with the first matching key winning; a key not listed here is shown as
// the key itself.
const TFieldName kFieldNames[] = {
    {"Number", 1793}, {"DateTime", 492}, {"Commentary", 1794}, {"Operator", 1795}, {"ProtocolNumber", 1796},
    {"Owner", 1572}, {"Procedure", 1573}, {"CommonEtalon", 311}, {"CommonEtalonChannel", 686},
    {"ProcessType", 1797}, {"ProcessKind", 1798}, {"AirTemperature", 690}, {"Humidity", 691},
    {"Pressure", 692}, {"DeviceId", 1799}, {"SampleCount", 688}, {"Uncertainty", 1800, 1},
    {"Condition", 1801}, {"ChannelType", 1802}, {"Signal", 71}, {"Serial", 1812}, {"VoltRange", 1803},
    {"CurrentType", 1804}, {"ResistRange", 1805}, {"RtdType", 80}, {"RtdNominal", 82}, {"TcType", 76},
    {"TcjChannel", 78}, {"GenValue", 1806}, {"Certificate", 1807}, {"ValidUntil", 1808},
    {"RegisterNumber", 1674}, {"Coeff", 1809, 1}, {"PointCount", 298}, {"Emf", 1810}, {"Temperature", 1811},
    {"Units", 91}, {"TransferFunction", 87}, {"LowMeasure", 88}, {"HighMeasure", 89}, {"MeasureType", 90},
    {"View", 93}, {"Precision", 1813}, {"MaxError", 92}, {"LowSignal", 73}, {"HighSignal", 74},
    {"TcClass", 77}, {"TcjValue", 1814}, {"RtdClass", 81}, {"WireScheme", 75}, {"RtdMake", 951},
    {"EtalonNumber", 79}, {"EtalonRef", 86}, {"SkipCount", 94}, {"Reading", 1815}, {"ColdJunction", 1816},
    {"MaxDeviation", 1817}, {"TargetValue", 310}, {"MaxTargetError", 1818}, {"MaxTravel", 1819},
    {"EtalonType", 311}, {"EtalonChannel", 686}, {"EtrSense", 1820}, {"SluchEffRtd", 1821},
    {"SluchEffThermo", 1822}, {"Family", 693}, {"Name", 1661}, {"Patronymic", 695}, {"FirstName", 694},
    {"TypeNumber", 1823}, {"Modifications", 1824}, {"IntervalMonths", 1664}, {"InstrumentType", 1665},
    {"Modification", 1666},
};

} // namespace

// The order of these fields is the order a channel's changes appear in its history.
TFieldValues ChannelFields(const TMeasureChannel& ch)
{
    TFieldBuilder f;
    f.Add("Serial", ch.Serial);
    f.Add("Units", ch.Units);
    f.Add("TransferFunction", ch.TransferFunction);
    f.Add("LowMeasure", ch.LowMeasure);
    f.Add("HighMeasure", ch.HighMeasure);
    f.Add("MeasureType", ch.MeasureType);
    f.Add("View", ch.View);
    f.Add("Precision", ch.Precision);
    f.Add("MaxError", ch.MaxError);
    f.Add("Signal", ch.SignalCode);
    f.Add("VoltRange", ch.VoltRange);
    f.Add("ResistRange", ch.ResistRange);
    f.Add("LowSignal", ch.LowSignal);
    f.Add("HighSignal", ch.HighSignal);
    f.Add("TcType", ch.TcTypeCode);
    f.Add("TcClass", ch.TcClass);
    f.Add("TcjChannel", ch.TcjChannel);
    f.Add("TcjValue", ch.TcjValue);
    f.Add("RtdType", ch.RtdType);
    f.Add("RtdClass", ch.RtdClass);
    f.Add("RtdNominal", ch.NominalCode);
    f.Add("WireScheme", ch.WireScheme);
    f.Add("RtdMake", ch.RtdMake);
    f.Add("EtalonNumber", ch.EtalonNumber);
    f.Add("EtalonRef", ch.EtalonRef);
    f.Add("SkipCount", ch.SkipCount);
    return f.Values;
}

TFieldValues ReadingFields(const TMIRTMeasure& m)
{
    TFieldBuilder f;
    for (size_t s = 0; s < m.Samples.size(); ++s)
        f.Add("Reading", s + 1, m.Samples[s].Value);
    f.Add("ColdJunction", m.ColdJunction);
    f.Add("MaxDeviation", m.MaxDeviation);
    return f.Values;
}

TFieldValues PointFields(const TTemperPointSettings& point)
{
    TFieldBuilder f;
    f.Add("TargetValue", point.TargetValue);
    f.Add("MaxTargetError", point.MaxTargetError);
    f.Add("MaxTravel", point.MaxTravel);
    f.Add("EtalonType", point.EtalonType);
    f.Add("EtalonChannel", point.EtalonChannel);
    f.Add("EtrSense", point.EtrSense);
    f.Add("SluchEffRtd", point.SluchEffRtd);
    f.Add("SluchEffThermo", point.SluchEffThermo);
    return f.Values;
}

TFieldValues GenChannelFields(const TChannelGenerate& c)
{
    TFieldBuilder f;
    f.Add("ChannelType", c.ChannelType);
    f.Add("Signal", c.Signal);
    f.Add("Serial", c.Serial);
    f.Add("VoltRange", c.VoltRange);
    f.Add("CurrentType", c.CurrentType);
    f.Add("ResistRange", c.ResistRange);
    f.Add("RtdType", c.RtdType);
    f.Add("RtdNominal", c.RtdNominal);
    f.Add("TcType", c.TcType);
    f.Add("TcjChannel", c.TcjChannel);
    f.Add("GenValue", c.GenValue);
    f.AddCertificate(c.Certificate);
    return f.Values;
}

TFieldValues ThermometerFields(const TRefThermistorRec& t)
{
    TFieldBuilder f;
    f.Add("Serial", t.Name);
    for (size_t i = 0; i < t.Coeffs.size(); ++i)
        f.Add("Coeff", i, t.Coeffs[i]);
    f.AddCertificate(t.Certificate);
    return f.Values;
}

TFieldValues ThermocoupleFields(const TRefThermocoupleCertRec& t)
{
    TFieldBuilder f;
    f.Add("TcType", t.Type);
    f.Add("Serial", t.Serial);
    f.Add("PointCount", t.PointCount);
    // The table's size caps the rows: with PointCount 5 and three table rows, three Emf and
    // Temperature pairs are listed.
    for (size_t i = 0; i < std::min(size_t(t.PointCount), t.Table.size()); ++i) {
        f.Add("Emf", i + 1, t.Table[i][0]);
        f.Add("Temperature", i + 1, t.Table[i][1]);
    }
    f.AddCertificate(t.Certificate);
    return f.Values;
}

TFieldValues ManagerFields(const TManagerNames& names)
{
    TFieldBuilder f;
    f.Add("Family", names.Family);
    f.Add("FirstName", names.Name);
    f.Add("Patronymic", names.Patronymic);
    return f.Values;
}

TFieldValues DeviceFields(const TDeviceTexts& texts)
{
    TFieldBuilder f;
    f.Add("Serial", texts.Serial);
    f.Add("Commentary", texts.Commentary);
    f.AddCertificate(texts.Certificate);
    return f.Values;
}

TFieldValues InstrumentTypeFields(const TInstrumentType& type)
{
    TFieldBuilder f;
    f.Add("Name", type.Name);
    f.Add("TypeNumber", type.RegisterNumber);
    // The modifications are compared as one joined text, so reordering them counts as a change.
    f.Add("Modifications", type.Modifications.join(QStringLiteral("; ")));
    f.Add("IntervalMonths", type.IntervalMonths);
    return f.Values;
}

TFieldValues GeneralSettingsFields(const TCalibrator& p)
{
    TFieldBuilder f;
    const TGeneralSettings& g = p.General;
    // The operator goes through ProcessOperatorName, so a process without names but with ManagerId
    // 12 lists "12".
    f.Add("Operator", ProcessOperatorName(p));
    f.Add("ProcessType", g.ProcessType);
    f.Add("ProcessKind", g.ProcessKind);
    f.Add("AirTemperature", g.AirTemperature);
    f.Add("Humidity", g.Humidity);
    f.Add("Pressure", g.Pressure);
    f.Add("DeviceId", g.DeviceId);
    f.Add("SampleCount", g.SampleCount);
    for (size_t i = 0; i < g.Uncertainty.size(); ++i)
        f.Add("Uncertainty", i, g.Uncertainty[i]);
    return f.Values;
}

// Before is listed without order and after with it, so changes follow after's field order and then
// the removed fields.
std::vector<THistoryChange> FieldChanges(const QString& record, const TFieldValues& before, const TFieldValues& after)
{
    TFields old, now;
    TOrder order;
    TFieldList(old, nullptr).Add(record, before);
    TFieldList(now, &order).Add(record, after);
    return ChangesBetween(old, now, order);
}

QString HistoryFieldName(const QString& key)
{
    // A key without a bracket is looked up whole; "Reading[3]" is looked up as "Reading".
    const qsizetype bracket = key.indexOf(QLatin1Char('['));
    const QString name = bracket < 0 ? key : key.left(bracket);
    for (const TFieldName& entry : kFieldNames) {
        if (name != QLatin1String(entry.Key))
            continue;
        // A bracket without a closing one at the end gives the plain text, without the index
        // filled in.
        if (bracket < 0 || !key.endsWith(QLatin1Char(']')))
            return StringText(entry.TextId);
        bool ok = false;
        // For "Coeff[0]" (size 8, bracket at 5) mid(6, 1) takes "0"; a non-numeric index returns
        // the key unchanged.
        const int index = key.mid(bracket + 1, key.size() - bracket - 2).toInt(&ok);
        return ok ? StringText(entry.TextId).arg(index + entry.IndexShift) : key;
    }
    return key;
}

QString ProcessRecordName()
{
    return StringText(kRecordProcess);
}

QString ChannelRecordName(int channelNumber)
{
    return StringText(kRecordChannel).arg(channelNumber);
}

QString ProcessOperatorName(const TCalibrator& process)
{
    const TGeneralSettings& g = process.General;
    // Joining with spaces then simplified collapses the gaps left by empty parts, so a missing
    // first name still gives single-spaced text.
    const QString name = QStringList{g.ManagerFamily, g.ManagerName, g.ManagerPatronymic}.join(QLatin1Char(' ')).simplified();
    if (!name.isEmpty())
        return name;
    // With no names and ManagerId zero the operator is empty text.
    return process.ManagerId ? QString::number(process.ManagerId) : QString();
}

// With no before, every non-empty field of after is recorded as a change from empty text, which is
// how a new process's full contents enter its history.
std::vector<THistoryChange> ProcessChanges(const TCalibrator* before, const TCalibrator& after)
{
    TFields old, now;
    TOrder order;
    if (before)
        ListFields(*before, old, nullptr);
    ListFields(after, now, &order);
    return ChangesBetween(old, now, order);
}

// Appends an entry even when changes is empty, so the action itself is recorded; the result is the
// store's Append result.
bool WriteProcessHistory(TDatabase& database, const char* action, const TCalibrator& process,
                         std::vector<THistoryChange> changes, const QString& reason)
{
    THistoryEntry entry;
    entry.Action = QString::fromLatin1(action);
    entry.PartyId = process.PartyId;
    entry.Operator = ProcessOperatorName(process);
    entry.Reason = reason;
    entry.Changes = std::move(changes);
    return THistoryStore(database).Append(entry);
}

QString HistoryActionName(const QString& code)
{
    // A linear scan of the code table; an unknown code is returned as it is.
    for (size_t i = 0; i < std::size(kActionCodes); ++i) {
        if (code == QLatin1String(kActionCodes[i]))
            return StringText(kFirstActionName + int(i));
    }
    if (code == QLatin1String(HistoryAction::Export))
        return StringText(kExportActionName);
    return code;
}
