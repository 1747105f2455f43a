#include "reports/report_data_sets.h"

#include "charts/chart_painter.h"
#include "evaluation/channel_evaluation.h"
#include "evaluation/individual_characteristic.h"
#include "evaluation/point_evaluation.h"
#include "evaluation/result_keys.h"
#include "metrology/number_format.h"
#include "metrology/reference_texts.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/datetime.h"
#include "model/device_profile.h"
#include "model/string_ids.h"
#include "model/string_table.h"
#include "reports/engine/report.h"

#include <algorithm>

namespace {

// String ids of the display names and of the declared field lists, in registration order.
constexpr std::array<int, kReportDataSetCount> kNameIds = {1140, 1142, 1143, 1144, 1145, 1146, 1141, 1147, 1148};
constexpr std::array<int, kReportDataSetCount> kFieldListIds = {1130, 1131, 1136, 1132, 1133, 1134, 1135, 1137, 1138};

constexpr int kPointWordId = 1122;      // "Точка", the 1-based point of "Измерения2"
constexpr int kUpwardSuffixId = 1120;   // "ПХ"
constexpr int kDownwardSuffixId = 1121; // "ОХ"

// Positions of the names the data sets answer themselves, in their declared lists.
enum MeasureField : int { MeasureId = 0, MeasureChannel = 1, MeasureColdJunction = 15, MeasureMaxDeviation = 16 };
enum SampleField : int { SampleId = 0, SampleChannel = 1, SampleMeasure = 2, SampleValue = 3 };
enum RefThermometerField : int { EtrId = 0, EtrName = 1, EtrFirstCoeff = 2, EtrLastCoeff = 6 };
enum RefThermocoupleField : int { EtcId = 0, EtcSerial = 1, EtcType = 2, EtcPointCount = 3 };
enum CalibrationField : int { CalId = 0, CalThermocouple = 1, CalEmf = 2, CalTemperature = 3 };
enum PointField : int {
    PointId = 0, PointTarget, PointTargetText, PointTargetTextUnit, PointEtalon, PointEtalonText,
    PointMaxError, PointMaxErrorText, PointMaxErrorTextUnit, PointTravel, PointTravelText, PointTravelTextUnit,
};

QStringList FieldList(int id)
{
    return StringText(id).split(QLatin1Char('\n'));
}

QString Field(const QStringList& list, int index)
{
    return index < list.size() ? list[index] : QString();
}

bool IsSeries(const TCalibrator& process)
{
    return process.General.ProcessType == Codes::Series;
}

} // namespace

QVariant ReportValue(const TResultValue& value)
{
    switch (value.Kind()) {
    case TResultKind::Empty: return QVariant();
    case TResultKind::Integer: return QVariant(int(value.ToInteger()));
    case TResultKind::Single: return QVariant(value.ToSingle());
    case TResultKind::Double: return QVariant(value.ToDouble());
    case TResultKind::DateTime: return QVariant(FromDayCount(value.ToDateTime()));
    case TResultKind::Boolean: return QVariant(value.ToBoolean());
    case TResultKind::Byte: return QVariant::fromValue(uchar(value.ToByte()));
    case TResultKind::Text: return QVariant(value.ToText());
    }
    return QVariant();
}

// What every data set reads: the process, the results, the cursors, and the names it
// answers itself (taken once from the declared field lists).
struct TReportDataSets::TContext {
    TContext(const TCalibrator& process, TChannelDataStore& results, TReportDataSets& owner)
        : Process(process), Results(results), Owner(owner)
    {
        const QStringList measures = FieldList(kFieldListIds[size_t(TReportDataSetId::Measures)]);
        Id = Field(measures, MeasureId);
        Channel = Field(measures, MeasureChannel);
        ColdJunction = Field(measures, MeasureColdJunction);
        // Templates also ask for the cold junction with a Latin T.
        ColdJunctionLatin = QLatin1Char('T') + ColdJunction.mid(1);
        MaxDeviation = Field(measures, MeasureMaxDeviation);
        Samples = FieldList(kFieldListIds[size_t(TReportDataSetId::Samples)]);
        RefThermometer = FieldList(kFieldListIds[size_t(TReportDataSetId::RefThermometer)]);
        RefThermocouple = FieldList(kFieldListIds[size_t(TReportDataSetId::RefThermocouple)]);
        Calibration = FieldList(kFieldListIds[size_t(TReportDataSetId::RefTcCalibration)]);
        Points = FieldList(kFieldListIds[size_t(TReportDataSetId::VerificationPoints)]);
        Point = StringText(kPointWordId);
        Upward = StringText(kUpwardSuffixId);
        Downward = StringText(kDownwardSuffixId);
        for (int i = 0; i < 3; ++i)
            Variation[size_t(i)] = StringText(ResultKey::Variation + i);
    }

    int ChannelCount() const { return int(Process.Channels.size()); }
    int PointCount() const { return int(Process.Points.size()); }
    bool HasResults() const { return DeviceProfileOf(Process.DeviceType).HasResults; }

    // The record of a channel position, when the store has one.
    TChannelDataRec* Record(int channel) const
    {
        return channel >= 0 && channel < kMaxResultChannels ? &Results[size_t(channel)] : nullptr;
    }
    TResultMap* PointMap(int channel, int point) const
    {
        TChannelDataRec* record = Record(channel);
        return record && point >= 0 && point < kMaxResultPoints ? &record->Points[size_t(point)] : nullptr;
    }
    // Lookup with insertion: an absent key is added with an empty value.
    static QVariant Lookup(TResultMap* map, const QString& key)
    {
        return map ? ReportValue(map->Lookup(key)) : QVariant();
    }

    // From `position` in steps of `step` to the first included channel, stopping at the
    // end (forward) or at 0 (backward).
    int SkipExcluded(int position, int step) const
    {
        if (step > 0) {
            while (position < ChannelCount() && !Owner.IsChannelIncluded(position))
                ++position;
            return std::min(position, ChannelCount());
        }
        while (position > 0 && !Owner.IsChannelIncluded(position))
            --position;
        return std::max(position, 0);
    }

    const TCalibrator& Process;
    TChannelDataStore& Results;
    TReportDataSets& Owner;
    std::vector<TPointPlan> PointPlans;     // from the last evaluation
    TReportDataSet* Measures = nullptr;
    TReportDataSet* RefThermocoupleSet = nullptr;

    QString Id, Channel, ColdJunction, ColdJunctionLatin, MaxDeviation, Point, Upward, Downward;
    QStringList Samples, RefThermometer, RefThermocouple, Calibration, Points;
    std::array<QString, 3> Variation;
};

namespace {

using TContext = TReportDataSets::TContext;


class TDataSetBase : public TReportDataSet
{
public:
    TDataSetBase(TReportDataSetId id, TContext& context)
        : TReportDataSet(TReportDataSets::DisplayName(id), TReportDataSets::DeclaredFields(id)), C(context)
    {
    }

protected:
    TContext& C;
    TReportCursors& Cursors() { return C.Owner.Cursors; }
};

// "Каналы": one row per included channel, walked by the channel cursor.
class TChannelsSet final : public TDataSetBase
{
public:
    explicit TChannelsSet(TContext& c) : TDataSetBase(TReportDataSetId::Channels, c) {}

    QVariant GetValue(const QString& field) override
    {
        const int c = Cursors().Channel;
        if (c >= C.ChannelCount())
            return QVariant();
        if (field == C.Id)
            return c;
        // A picture object bound to this field prints the channel's deviation chart.
        if (field == StringText(StringId::kDeviationChartTitle))
            return QVariant::fromValue(DeviationChartPicture(BuildDeviationChart(C.Process, C.Results, c)));
        TChannelDataRec* record = C.Record(c);
        return TContext::Lookup(record ? &record->Channel : nullptr, field);
    }

protected:
    void OnFirst() override { Cursors().Channel = C.SkipExcluded(0, 1); }
    void OnNext() override { Cursors().Channel = C.SkipExcluded(Cursors().Channel + 1, 1); }
    void OnPrior() override { Cursors().Channel = C.SkipExcluded(Cursors().Channel - 1, -1); }
    std::optional<bool> OnCheckEOF() override { return Cursors().Channel >= C.ChannelCount(); }
};

// "Измерения": the points of the current channel, counted.
class TMeasuresSet final : public TDataSetBase
{
public:
    explicit TMeasuresSet(TContext& c) : TDataSetBase(TReportDataSetId::Measures, c) {}

    QVariant GetValue(const QString& field) override
    {
        const int c = Cursors().Channel;
        const int r = RecNo();
        // Row N still answers: it is the single row of a series without points.
        if (c >= C.ChannelCount() || r > C.PointCount())
            return QVariant();
        if (field == C.Id)
            return r;
        if (field == C.Channel)
            return c;
        const bool coldJunction = field == C.ColdJunction || field == C.ColdJunctionLatin;
        if (coldJunction || field == C.MaxDeviation) {
            const TMIRTMeasureVector& measures = C.Process.Channels[size_t(c)].Measures;
            if (size_t(r) >= measures.size())
                return QVariant();
            const TMIRTMeasure& measure = measures[size_t(r)];
            if (!coldJunction)
                return measure.MaxDeviation;
            return measure.ColdJunctionFlag == 0 ? QVariant(measure.ColdJunction) : QVariant();
        }
        return TContext::Lookup(C.PointMap(c, r), field);
    }
};

// "Отсчеты": the readings of the current point of the current channel, counted.
class TSamplesSet final : public TDataSetBase
{
public:
    explicit TSamplesSet(TContext& c) : TDataSetBase(TReportDataSetId::Samples, c) {}

    QVariant GetValue(const QString& field) override
    {
        const int c = Cursors().Channel;
        const int p = C.Measures->RecNo();
        const int s = RecNo();
        if (!C.HasResults() || c >= C.ChannelCount() || p >= C.PointCount())
            return QVariant();
        const TMIRTMeasureVector& measures = C.Process.Channels[size_t(c)].Measures;
        if (size_t(p) >= measures.size() || size_t(s) >= measures[size_t(p)].Samples.size())
            return QVariant();
        if (field == Field(C.Samples, SampleId))
            return s;
        if (field == Field(C.Samples, SampleChannel))
            return c;
        if (field == Field(C.Samples, SampleMeasure))
            return p;
        if (field == Field(C.Samples, SampleValue)) {
            const TMIRTMeasureRec& reading = measures[size_t(p)].Samples[size_t(s)];
            return reading.Empty ? QVariant() : QVariant(reading.Value);
        }
        return QVariant();
    }
};

// The reference instrument of row r: element r of Etalons; only row 0 answers.
const TEtalon* RowEtalon(const TContext& c, int row)
{
    if (!c.HasResults() || row != 0 || c.Process.Etalons.empty())
        return nullptr;
    return &c.Process.Etalons[0];
}

// "Параметры ЭТС": the reference resistance thermometer and its coefficients.
class TRefThermometerSet final : public TDataSetBase
{
public:
    explicit TRefThermometerSet(TContext& c) : TDataSetBase(TReportDataSetId::RefThermometer, c) {}

    QVariant GetValue(const QString& field) override
    {
        const TEtalon* etalon = RowEtalon(C, RecNo());
        if (!etalon)
            return QVariant();
        const int index = int(C.RefThermometer.indexOf(field));
        if (index == EtrId)
            return RecNo();
        if (index == EtrName)
            return etalon->Thermistor.Name;
        // "Rттв", then a, b, c and M: the first five coefficients in their order.
        if (index >= EtrFirstCoeff && index <= EtrLastCoeff)
            return etalon->Thermistor.Coeffs[size_t(index - EtrFirstCoeff)];
        return QVariant();
    }
};

// "Параметры ЭТП": the reference thermocouple.
class TRefThermocoupleSet final : public TDataSetBase
{
public:
    explicit TRefThermocoupleSet(TContext& c) : TDataSetBase(TReportDataSetId::RefThermocouple, c) {}

    QVariant GetValue(const QString& field) override
    {
        const TEtalon* etalon = RowEtalon(C, RecNo());
        if (!etalon)
            return QVariant();
        const TRefThermocoupleCertRec& tc = etalon->Thermocouple;
        switch (int(C.RefThermocouple.indexOf(field))) {
        case EtcId: return RecNo();
        case EtcSerial: return tc.Serial;
        case EtcType: return Codes::Text(Codes::RefTcTypeBase, tc.Type);
        case EtcPointCount: return QVariant::fromValue(uchar(tc.PointCount));
        default: return QVariant();
        }
    }
};

// "Градуировка ЭТП": the calibration pairs of the reference thermocouple of the current
// row of "Параметры ЭТП", at most ten.
class TCalibrationSet final : public TDataSetBase
{
public:
    explicit TCalibrationSet(TContext& c) : TDataSetBase(TReportDataSetId::RefTcCalibration, c) {}

    QVariant GetValue(const QString& field) override
    {
        const int q = C.RefThermocoupleSet->RecNo();
        const int k = Cursors().Calibration;
        const TEtalon* etalon = RowEtalon(C, q);
        if (!etalon || RecNo() >= kRefTcMaxPoints || k < 0 || k >= kRefTcMaxPoints)
            return QVariant();
        const std::array<float, 2>& pair = etalon->Thermocouple.Table[size_t(k)];
        switch (int(C.Calibration.indexOf(field))) {
        case CalId: return RecNo();
        case CalThermocouple: return q;
        case CalEmf: return pair[0];
        case CalTemperature: return pair[1];
        default: return QVariant();
        }
    }

protected:
    void OnFirst() override { Cursors().Calibration = 0; }
    void OnNext() override { ++Cursors().Calibration; }
    void OnPrior() override { --Cursors().Calibration; }
    std::optional<bool> OnCheckEOF() override
    {
        if (!C.HasResults())
            return std::nullopt;
        const int q = C.RefThermocoupleSet->RecNo();
        const TEtalon* etalon = RowEtalon(C, q);
        // A certificate holds at most ten pairs, whatever its point count says.
        const int pairs = etalon ? std::min<int>(etalon->Thermocouple.PointCount, kRefTcMaxPoints) : 0;
        return q > 0 || Cursors().Calibration >= pairs;
    }
};

// "Точки поверки": the verification points of the process, with their set-value texts
// judged by the first channel.
class TVerificationPointsSet final : public TDataSetBase
{
public:
    explicit TVerificationPointsSet(TContext& c) : TDataSetBase(TReportDataSetId::VerificationPoints, c) {}

    QVariant GetValue(const QString& field) override
    {
        const int r = RecNo();
        if (!C.HasResults() || r < 0 || r >= C.PointCount() || size_t(r) >= C.PointPlans.size())
            return QVariant();
        const TCalibrator& process = C.Process;
        const TTemperPointSettings& point = process.Points[size_t(r)];
        const TPointPlan& plan = C.PointPlans[size_t(r)];
        const TReferenceKind reference = plan.Reference;
        const bool measuring = reference == TReferenceKind::Measuring;
        const bool perPoint = process.CommonEtalon == Codes::EtalonPerPoint;
        const QString celsius = StringText(ResultText::Celsius);

        switch (int(C.Points.indexOf(field))) {
        case PointId: return r;
        case PointTarget: return point.TargetValue;
        case PointTargetText:
        case PointTargetTextUnit: {
            // The text forms follow the first channel; without channels there are none.
            if (!plan.HasTargetForm)
                return QVariant();
            const TTargetValueForm& form = plan.TargetForm;
            if (field == Field(C.Points, PointTargetText) || form.Unit.isEmpty())
                return FormatValue(form.Decimals, point.TargetValue);
            return FormatValueUnit(form.Decimals, form.Unit, point.TargetValue);
        }
        case PointEtalon:
            // The channel counted from 1 here, unlike the point map's key of the same name.
            if (measuring)
                return int(perPoint ? point.EtalonChannel : process.CommonEtalonChannel) + 1;
            return reference == TReferenceKind::Unknown ? QVariant() : QVariant(0);
        case PointEtalonText: return perPoint ? ::PointEtalonText(process, r) : CommonEtalonText(process);
        // Set-point tolerance and drift mean something only against a measuring channel.
        case PointMaxError: return measuring ? QVariant(point.MaxTargetError) : QVariant();
        case PointMaxErrorText: return measuring ? QVariant(FormatValue(1, point.MaxTargetError)) : QVariant();
        case PointMaxErrorTextUnit:
            return measuring ? QVariant(FormatValueUnit(1, celsius, point.MaxTargetError)) : QVariant();
        case PointTravel: return measuring ? QVariant(point.MaxTravel) : QVariant();
        case PointTravelText: return measuring ? QVariant(FormatValue(1, point.MaxTravel)) : QVariant();
        case PointTravelTextUnit:
            return measuring ? QVariant(FormatValueUnit(1, StringText(ResultText::CelsiusPerMinute), point.MaxTravel))
                             : QVariant();
        default: return QVariant();
        }
    }
};

// "ИзмеренияПО": when the points are an up-run followed by the same set values going
// down, row k pairs point k of the upward run with point N − 1 − k, the same target
// approached from above, and the middle row of an odd N has no downward values. Any other
// list is one run: a row per point, upward values only.
class TUpDownMeasuresSet final : public TDataSetBase
{
public:
    explicit TUpDownMeasuresSet(TContext& c) : TDataSetBase(TReportDataSetId::UpDownMeasures, c) {}

    QVariant GetValue(const QString& field) override
    {
        const int c = Cursors().Channel;
        const int k = RecNo();
        const int n = C.PointCount();
        const bool paired = IsUpAndDownRun(C.Process);
        const int half = paired ? n / 2 : 0;
        if (!C.HasResults() || c >= C.ChannelCount() || k >= (paired ? (n + 1) / 2 : n))
            return QVariant();
        if (field == C.Id)
            return k;
        if (field == C.Channel)
            return c;
        const int mirror = n - 1 - k;
        // "<base> ПХ" and "<base> ОХ": the separating blank sits before the two letters.
        if (field.size() > 3) {
            const QString base = field.left(field.size() - 3);
            const QStringView suffix = QStringView(field).right(2);
            if (suffix == C.Upward)
                return TContext::Lookup(C.PointMap(c, k), base);
            if (suffix == C.Downward)
                return k < half ? TContext::Lookup(C.PointMap(c, mirror), base) : QVariant();
        }
        // The variation is written on the downward point of a pair.
        const bool variation = std::find(C.Variation.begin(), C.Variation.end(), field) != C.Variation.end();
        return TContext::Lookup(C.PointMap(c, variation && k < half ? mirror : k), field);
    }
};

// "Измерения2": every (included channel, point) pair, channel-major, walked by its own
// two cursors; it reads the results without adding keys.
class TFlatMeasuresSet final : public TDataSetBase
{
public:
    explicit TFlatMeasuresSet(TContext& c) : TDataSetBase(TReportDataSetId::FlatMeasures, c) {}

    QVariant GetValue(const QString& field) override
    {
        const int c = Cursors().FlatChannel;
        const int p = Cursors().FlatPoint;
        if (!C.HasResults() || c >= C.ChannelCount() || p < 0 || p >= C.PointCount())
            return QVariant();
        if (field == C.Id)
            return RecNo();
        if (field == C.Channel)
            return c + 1;
        if (field == C.Point)
            return p + 1;
        TChannelDataRec* record = C.Record(c);
        if (!record)
            return QVariant();
        if (const TResultValue* v = record->Channel.Find(field))
            return ReportValue(*v);
        if (const TResultMap* map = C.PointMap(c, p))
            if (const TResultValue* v = map->Find(field))
                return ReportValue(*v);
        return QVariant();
    }

protected:
    void OnFirst() override
    {
        Cursors().FlatPoint = 0;
        Cursors().FlatChannel = C.SkipExcluded(0, 1);
    }
    void OnNext() override
    {
        // Past the last point the next included channel begins; a process without
        // points has no rows at all.
        if (++Cursors().FlatPoint >= C.PointCount()) {
            Cursors().FlatPoint = 0;
            Cursors().FlatChannel = C.SkipExcluded(Cursors().FlatChannel + 1, 1);
        }
    }
    void OnPrior() override
    {
        if (--Cursors().FlatPoint < 0) {
            Cursors().FlatPoint = 0;
            Cursors().FlatChannel = C.SkipExcluded(Cursors().FlatChannel - 1, -1);
        }
    }
    std::optional<bool> OnCheckEOF() override
    {
        return Cursors().FlatChannel >= C.ChannelCount() || C.PointCount() == 0;
    }
};

} // namespace

void TReportDataSets::TakePointPlans(std::vector<TPointPlan> plans)
{
    Context->PointPlans = std::move(plans);
}

TReportDataSets::TReportDataSets(const TCalibrator& process, TChannelDataStore& results)
    : Context(std::make_unique<TContext>(process, results, *this))
{
    TContext& c = *Context;
    Sets[size_t(TReportDataSetId::Channels)] = std::make_unique<TChannelsSet>(c);
    Sets[size_t(TReportDataSetId::Measures)] = std::make_unique<TMeasuresSet>(c);
    Sets[size_t(TReportDataSetId::Samples)] = std::make_unique<TSamplesSet>(c);
    Sets[size_t(TReportDataSetId::RefThermometer)] = std::make_unique<TRefThermometerSet>(c);
    Sets[size_t(TReportDataSetId::RefThermocouple)] = std::make_unique<TRefThermocoupleSet>(c);
    Sets[size_t(TReportDataSetId::RefTcCalibration)] = std::make_unique<TCalibrationSet>(c);
    Sets[size_t(TReportDataSetId::VerificationPoints)] = std::make_unique<TVerificationPointsSet>(c);
    Sets[size_t(TReportDataSetId::UpDownMeasures)] = std::make_unique<TUpDownMeasuresSet>(c);
    Sets[size_t(TReportDataSetId::FlatMeasures)] = std::make_unique<TFlatMeasuresSet>(c);
    c.Measures = Sets[size_t(TReportDataSetId::Measures)].get();
    c.RefThermocoupleSet = Sets[size_t(TReportDataSetId::RefThermocouple)].get();
}

TReportDataSets::~TReportDataSets() = default;

QString TReportDataSets::DisplayName(TReportDataSetId id)
{
    return StringText(kNameIds[size_t(id)]);
}

QStringList TReportDataSets::DeclaredFields(TReportDataSetId id)
{
    QStringList fields = FieldList(kFieldListIds[size_t(id)]);
    // The deviation chart and the fitted characteristic follow the fields of the string table.
    if (id == TReportDataSetId::Channels)
        fields << StringText(StringId::kDeviationChartTitle) << CharacteristicChannelFields();
    else if (id == TReportDataSetId::Measures)
        fields << CharacteristicPointFields();
    return fields;
}

bool TReportDataSets::IsChannelIncluded(int position) const
{
    const TCalibrator& process = Context->Process;
    // The report side serves a family with results only; beyond the store a channel has no results.
    if (!process.ArchiveOpened || !DeviceProfileOf(process.DeviceType).HasResults || position < 0
        || position >= int(process.Channels.size()) || position >= kMaxResultChannels)
        return false;
    return SignalSuitsKind(process.General.ProcessKind, process.KindOf(process.Channels[size_t(position)]));
}

void TReportDataSets::SetRowCounts()
{
    const TCalibrator& process = Context->Process;
    const int points = int(process.Points.size());
    const bool series = IsSeries(process);
    // Point rows read the result store, which holds no more than kMaxResultPoints points.
    Set(TReportDataSetId::Measures).SetRowCount(series ? 1 : std::min(points, kMaxResultPoints));
    Set(TReportDataSetId::VerificationPoints).SetRowCount(series ? 1 : points);
    Set(TReportDataSetId::Samples).SetRowCount(process.General.SampleCount);
    Set(TReportDataSetId::RefThermometer).SetRowCount(1);
    Set(TReportDataSetId::RefThermocouple).SetRowCount(1);
    Set(TReportDataSetId::UpDownMeasures).SetRowCount(series ? 1 : IsUpAndDownRun(process) ? (points + 1) / 2 : points);
}

void TReportDataSets::RegisterWith(TReport& report)
{
    report.ClearDataSets();
    for (const std::unique_ptr<TReportDataSet>& set : Sets)
        report.AddDataSet(set.get());
}
