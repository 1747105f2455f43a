#include "process/process_history.h"

#include "db/database.h"
#include "model/calibrator.h"
#include "model/datetime.h"
#include "model/string_table.h"

#include <map>
#include <utility>

namespace {

// The records as the history names them.
constexpr int kRecordProcess = 1380;
constexpr int kRecordChannel = 1381;
constexpr int kRecordChannelPoint = 1382;
constexpr int kRecordPoint = 1383;
constexpr int kRecordGenChannel = 1384;
constexpr int kRecordThermometer = 1385;

// The actions' names, in the order of their codes below.
constexpr int kFirstActionName = 1390;
constexpr int kExportActionName = 1873;
const char* const kActionCodes[] = {HistoryAction::Create, HistoryAction::ImportJson, HistoryAction::Save,
                                    HistoryAction::Points, HistoryAction::Discard,    HistoryAction::Delete,
                                    HistoryAction::Update, HistoryAction::Number,     HistoryAction::Issue,
                                    HistoryAction::Replace, HistoryAction::Annul,     HistoryAction::Directory};

// Numbers as text: a value that went through single precision gives the same text as the
// one it came from, so a save of an unchanged value writes no row.
QString Number(double value)
{
    return QString::number(value, 'g', 7);
}

QString DateTimeText(TDateTime value)
{
    return value == 0.0 ? QString() : FromDayCount(value).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

// The stored fields of a process: (record, field) -> value.
using TFields = std::map<std::pair<QString, QString>, QString>;
// The order the fields were listed in, for rows in a reading order.
using TOrder = std::vector<std::pair<QString, QString>>;

class TFieldList
{
public:
    TFieldList(TFields& fields, TOrder* order) : Fields(fields), Order(order) {}
    void Add(const QString& record, const char* field, const QString& value)
    {
        const auto key = std::make_pair(record, QString::fromLatin1(field));
        if (Order && !Fields.count(key))
            Order->push_back(key);
        Fields[key] = value;
    }
    void Add(const QString& record, const char* field, double value) { Add(record, field, Number(value)); }

private:
    TFields& Fields;
    TOrder* Order;
};

void ListFields(const TCalibrator& p, TFields& fields, TOrder* order)
{
    TFieldList f(fields, order);
    const QString process = StringText(kRecordProcess);
    f.Add(process, "Number", QString::number(p.PartyNumber));
    f.Add(process, "DateTime", DateTimeText(p.PartyDateTime));
    f.Add(process, "Commentary", p.Commentary);
    f.Add(process, "Operator", ProcessOperatorName(p));
    f.Add(process, "ProtocolNumber", p.Protocol.Number);
    f.Add(process, "Owner", p.Protocol.Owner.trimmed());
    f.Add(process, "Procedure", p.Protocol.Procedure.trimmed());
    f.Add(process, "CommonEtalon", p.CommonEtalon);
    f.Add(process, "CommonEtalonChannel", p.CommonEtalonChannel);
    const TGeneralSettings& g = p.General;
    f.Add(process, "ProcessType", g.ProcessType);
    f.Add(process, "ProcessKind", g.ProcessKind);
    f.Add(process, "AirTemperature", g.AirTemperature);
    f.Add(process, "Humidity", g.Humidity);
    f.Add(process, "Pressure", g.Pressure);
    f.Add(process, "DeviceId", g.DeviceId);
    f.Add(process, "SampleCount", g.SampleCount);
    for (size_t i = 0; i < g.Uncertainty.size(); ++i)
        f.Add(process, QStringLiteral("Uncertainty[%1]").arg(i).toLatin1().constData(), g.Uncertainty[i]);

    const QString gen = StringText(kRecordGenChannel);
    const TChannelGenerate& c = p.GenChannel;
    f.Add(gen, "ChannelType", c.ChannelType);
    f.Add(gen, "Signal", c.Signal);
    f.Add(gen, "Serial", c.Serial);
    f.Add(gen, "VoltRange", c.VoltRange);
    f.Add(gen, "CurrentType", c.CurrentType);
    f.Add(gen, "ResistRange", c.ResistRange);
    f.Add(gen, "RtdType", c.RtdType);
    f.Add(gen, "RtdNominal", c.RtdNominal);
    f.Add(gen, "TcType", c.TcType);
    f.Add(gen, "TcjChannel", c.TcjChannel);
    f.Add(gen, "GenValue", c.GenValue);

    if (!p.Etalons.empty()) {
        const QString etr = StringText(kRecordThermometer);
        const TRefThermistorRec& t = p.Etalons.front().Thermistor;
        f.Add(etr, "Serial", t.Name);
        for (size_t i = 0; i < t.Coeffs.size(); ++i)
            f.Add(etr, QStringLiteral("Coeff[%1]").arg(i).toLatin1().constData(), t.Coeffs[i]);
        f.Add(etr, "Certificate", t.Certificate.Number);
        f.Add(etr, "ValidUntil", t.Certificate.ValidUntil.toString(QStringLiteral("dd.MM.yyyy")));
    }

    for (const TMeasureChannel& ch : p.Channels) {
        const QString record = StringText(kRecordChannel).arg(ch.ChannelNumber);
        f.Add(record, "Serial", ch.Serial);
        f.Add(record, "Units", ch.Units);
        f.Add(record, "TransferFunction", ch.TransferFunction);
        f.Add(record, "LowMeasure", ch.LowMeasure);
        f.Add(record, "HighMeasure", ch.HighMeasure);
        f.Add(record, "MeasureType", ch.MeasureType);
        f.Add(record, "View", ch.View);
        f.Add(record, "Precision", ch.Precision);
        f.Add(record, "MaxError", ch.MaxError);
        f.Add(record, "Signal", ch.SignalCode);
        f.Add(record, "VoltRange", ch.VoltRange);
        f.Add(record, "ResistRange", ch.ResistRange);
        f.Add(record, "LowSignal", ch.LowSignal);
        f.Add(record, "HighSignal", ch.HighSignal);
        f.Add(record, "TcType", ch.TcTypeCode);
        f.Add(record, "TcClass", ch.TcClass);
        f.Add(record, "TcjChannel", ch.TcjChannel);
        f.Add(record, "TcjValue", ch.TcjValue);
        f.Add(record, "RtdType", ch.RtdType);
        f.Add(record, "RtdClass", ch.RtdClass);
        f.Add(record, "RtdNominal", ch.NominalCode);
        f.Add(record, "WireScheme", ch.WireScheme);
        f.Add(record, "RtdMake", ch.RtdMake);
        f.Add(record, "EtalonNumber", ch.EtalonNumber);
        f.Add(record, "EtalonRef", ch.EtalonRef);
        f.Add(record, "SkipCount", ch.SkipCount);
        for (size_t k = 0; k < ch.Measures.size(); ++k) {
            const TMIRTMeasure& m = ch.Measures[k];
            const QString at = StringText(kRecordChannelPoint).arg(ch.ChannelNumber).arg(k + 1);
            for (size_t s = 0; s < m.Samples.size(); ++s)
                f.Add(at, QStringLiteral("Reading[%1]").arg(s + 1).toLatin1().constData(), m.Samples[s].Value);
            f.Add(at, "ColdJunction", m.ColdJunction);
            f.Add(at, "MaxDeviation", m.MaxDeviation);
        }
    }
    for (const TTemperPointSettings& point : p.Points) {
        const QString record = StringText(kRecordPoint).arg(point.PointNumber);
        f.Add(record, "TargetValue", point.TargetValue);
        f.Add(record, "MaxTargetError", point.MaxTargetError);
        f.Add(record, "MaxTravel", point.MaxTravel);
        f.Add(record, "EtalonType", point.EtalonType);
        f.Add(record, "EtalonChannel", point.EtalonChannel);
        f.Add(record, "EtrSense", point.EtrSense);
        f.Add(record, "SluchEffRtd", point.SluchEffRtd);
        f.Add(record, "SluchEffThermo", point.SluchEffThermo);
    }
}

} // namespace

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
    const QString name = QStringList{g.ManagerFamily, g.ManagerName, g.ManagerPatronymic}.join(QLatin1Char(' ')).simplified();
    if (!name.isEmpty())
        return name;
    return process.ManagerId ? QString::number(process.ManagerId) : QString();
}

std::vector<THistoryChange> ProcessChanges(const TCalibrator* before, const TCalibrator& after)
{
    TFields old, now;
    TOrder order;
    if (before)
        ListFields(*before, old, nullptr);
    ListFields(after, now, &order);
    std::vector<THistoryChange> changes;
    for (const auto& key : order) {
        const auto was = old.find(key);
        const QString& value = now[key];
        if (was == old.end() ? value.isEmpty() : was->second == value)
            continue;
        changes.push_back({key.first, key.second, was == old.end() ? QString() : was->second, value});
    }
    // What the process no longer has (a channel or point removed).
    for (const auto& [key, value] : old) {
        if (!now.count(key) && !value.isEmpty())
            changes.push_back({key.first, key.second, value, QString()});
    }
    return changes;
}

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
    for (size_t i = 0; i < std::size(kActionCodes); ++i) {
        if (code == QLatin1String(kActionCodes[i]))
            return StringText(kFirstActionName + int(i));
    }
    if (code == QLatin1String(HistoryAction::Export))
        return StringText(kExportActionName);
    return code;
}
