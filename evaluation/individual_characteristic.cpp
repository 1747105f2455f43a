#include "evaluation/individual_characteristic.h"

#include "evaluation/point_evaluation.h"
#include "evaluation/result_keys.h"
#include "evaluation/uncertainty_budget.h"
#include "metrology/number_format.h"
#include "metrology/resistance_thermometer.h"
#include "metrology/thermocouple.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/device_profile.h"
#include "model/string_table.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Keys and texts of the characteristic, by string-table id.
namespace Id {
constexpr int R0 = 1900, A = 1904, B = 1908, C = 1912;     // value, "Т", u, u "Т"
constexpr int E0 = 1916;                                   // e0, e1, e2 in steps of 4
constexpr int PointCount = 1928;
constexpr int Form = 1929;
constexpr int Rms = 1930;
constexpr int Reason = 1932;
constexpr int Residual = 1933;                             // family
constexpr int ResidualT = 1936;                            // family, °C
constexpr int FormCvdC = 1940, FormCvdB = 1941, FormCvdA = 1942, FormTc2 = 1943, FormTc1 = 1944;
constexpr int TooFew = 1945, Repeated = 1946, Invalid = 1947, NotApplicable = 1948;
constexpr int Unknown = 1949, Heading = 1950, CHeld = 1951, NoScatter = 1952;
constexpr int ResidualLine = 1953, RmsLine = 1954, PointsLine = 1955;
constexpr int Dof = 1956, CoverageFactor = 1957, Correlation = 1958;      // texts
constexpr int DofLine = 1991, CorrelationLine = 1993, CorrelationPair = 1994, SharedLine = 1995;
} // namespace Id


std::optional<double> Number(const TResultMap& map, int id)
{
    const TResultValue* v = map.Find(Key(id).Text);
    if (!v || v->IsEmpty() || v->Kind() == TResultKind::Text)
        return std::nullopt;
    return v->ToNumber();
}

QString ReasonText(TFitStatus status)
{
    switch (status) {
    case TFitStatus::TooFewPoints: return StringText(Id::TooFew);
    case TFitStatus::RepeatedPoints: return StringText(Id::Repeated);
    case TFitStatus::InvalidPoint: return StringText(Id::Invalid);
    case TFitStatus::Fitted: break;
    }
    return QString();
}

QString UncertaintyText(const TFitValue& v, bool known)
{
    return known ? CoefficientText(v.Uncertainty) : StringText(Id::Unknown);
}

// A coefficient under its id: the number, its text, its uncertainty and that text.
void SetCoefficient(TResultMap& map, int id, const TFitValue& v, bool known, const QString& text)
{
    SetKey(map, id, TResultValue(v.Value));
    SetKey(map, id + 1, TResultValue(text));
    if (known)
        SetKey(map, id + 2, TResultValue(v.Uncertainty));
    SetKey(map, id + 3, TResultValue(UncertaintyText(v, known)));
}

// The root mean square of the residuals and its text (the unit is the template's).
void SetRms(TResultMap& map, double rms)
{
    SetKey(map, Id::Rms, TResultValue(rms));
    SetKey(map, Id::Rms + 1, TResultValue::NumberText(rms, 4));
}

QString RtdForm(const TCvdFit& fit)
{
    return StringText(fit.HasC || fit.C.Value != 0 ? Id::FormCvdC : fit.HasB ? Id::FormCvdB : Id::FormCvdA);
}

QString TcForm(const TPolyFit& fit)
{
    return StringText(fit.Degree() >= 2 ? Id::FormTc2 : Id::FormTc1);
}

// Correlations of the fitted coefficients that matter (|r| ≥ 0.5), "r(R0, A) = −0,62; …";
// empty when none does.
QString CorrelationText(const TParameterCorrelation& r, const QStringList& names, const std::vector<bool>& fitted)
{
    QStringList pairs;
    for (size_t i = 0; i < fitted.size(); ++i)
        for (size_t j = i + 1; j < fitted.size(); ++j)
            if (fitted[i] && fitted[j] && std::fabs(r[i][j]) >= 0.5)
                pairs << StringFormat(Id::CorrelationPair, {names[qsizetype(i)], names[qsizetype(j)], FormatPlain(2, r[i][j])});
    return pairs.join(QStringLiteral("; "));
}

// What the characteristic's uncertainties rest on: their degrees of freedom and k, and the
// correlations that matter.
void SetStatistics(TResultMap& map, double dof, const QString& correlation)
{
    SetKey(map, Id::Dof, TResultValue(DegreesOfFreedomText(dof)));
    SetKey(map, Id::CoverageFactor, TResultValue(FormatPlain(2, StudentCoverageFactor(dof))));
    SetKey(map, Id::Correlation,
           TResultValue(correlation.isEmpty() ? QString() : StringFormat(Id::CorrelationLine, {correlation})));
}

QString RtdCorrelation(const TCvdFit& f)
{
    return CorrelationText(f.Correlation, {QStringLiteral("R0"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
                           {true, true, f.HasB, f.HasC});
}

QString TcCorrelation(const TPolyFit& f)
{
    QStringList names;
    for (int d = 0; d <= f.Degree(); ++d)
        names << QStringLiteral("e%1").arg(d);
    return CorrelationText(f.Correlation, names, std::vector<bool>(size_t(f.Degree() + 1), true));
}

} // namespace

TCovarianceMatrix PointCovariance(const TCalibrator& process, const TChannelDataRec& record,
                                  const std::vector<int>& pointIndexes)
{
    const size_t n = pointIndexes.size();
    TCovarianceMatrix v(n, std::vector<double>(n, 0.0));
    std::vector<TPointSharedTerms> terms(n);
    for (size_t i = 0; i < n; ++i) {
        const auto& budget = record.Budgets[size_t(pointIndexes[i])];
        if (!budget)
            return {};
        terms[i] = SharedTerms(process, pointIndexes[i], *budget);
        v[i][i] = budget->CombinedU() * budget->CombinedU();
    }
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            if (i == j)
                continue;
            const TPointSharedTerms& a = terms[i];
            const TPointSharedTerms& b = terms[j];
            if (a.ReferenceGroup != -1 && a.ReferenceGroup == b.ReferenceGroup)
                v[i][j] += a.Calibration * b.Calibration + a.Instability * b.Instability;
            if (a.Generation && b.Generation)
                v[i][j] += a.Calibrator * b.Calibrator;
        }
    return v;
}

TPointSharedTerms SharedTerms(const TCalibrator& process, int pointIndex, const TPointBudgetResult& budget)
{
    TPointSharedTerms terms;
    const TUncertaintyBudgetRec& b = budget.Budget;
    const double s = b.RtdSensitivityOhm;
    terms.Calibration = s * b.EtrCalibration;
    terms.Instability = s * b.EtrInstability;
    switch (PointReferenceKind(process, pointIndex)) {
    case TReferenceKind::Measuring: {
        const size_t r = process.Points[size_t(pointIndex)].EtalonChannel;
        if (r < process.Channels.size())
            terms.ReferenceGroup = int64_t(process.Channels[r].EtalonRef);
        break;
    }
    case TReferenceKind::Generation: {
        // The calibrator's built-in reference: its own record and its own error, the same
        // at every point it generates.
        terms.ReferenceGroup = kCalibratorReferenceGroup;
        terms.Generation = true;
        const double refSensitivity = b.EtrSensitivity != 0 ? b.EtrSensitivity : kVirtualReferenceSensitivity;
        terms.Calibrator = s * b.MeterError / refSensitivity;
        break;
    }
    case TReferenceKind::Virtual:
    case TReferenceKind::Unknown:
        break;
    }
    return terms;
}

QString CoefficientText(double value)
{
    const QString text = QString::number(value, 'E', 5);
    return text.contains(QLatin1Char('.')) ? QString(text).replace(QLatin1Char('.'), QLocale().decimalPoint()) : text;
}

QStringList CharacteristicChannelFields()
{
    QStringList fields;
    for (int id = Id::R0; id < Id::Residual; ++id)
        fields << StringText(id);
    for (int id : {Id::Dof, Id::CoverageFactor, Id::Correlation})
        fields << StringText(id);
    return fields;
}

QStringList CharacteristicPointFields()
{
    QStringList fields;
    for (int id = Id::Residual; id < Id::ResidualT + 3; ++id)
        fields << StringText(id);
    return fields;
}

TIndividualCharacteristic FitChannelCharacteristic(const TCalibrator& process, int channelIndex,
                                                   const TChannelDataRec& record)
{
    TIndividualCharacteristic result;
    result.ChannelIndex = channelIndex;
    // Only the device family 1 has result records; others may hold an earlier process's.
    if (!DeviceProfileOf(process.DeviceType).HasResults || channelIndex < 0 || size_t(channelIndex) >= process.Channels.size()
        || process.General.ProcessType != Codes::Verification) {
        result.Reason = StringText(Id::NotApplicable);
        return result;
    }
    const TMeasureChannel& channel = process.Channels[size_t(channelIndex)];
    const uint8_t kind = process.General.ProcessKind;
    const int count = std::min<int>(int(process.Points.size()), kMaxResultPoints);
    if ((kind == Codes::Rtd1994 || kind == Codes::Rtd2009) && process.KindOf(channel) == TSignalKind::Rtd) {
        result.Kind = TCharacteristicKind::Rtd;
        std::vector<TRtdFitPoint> points;
        for (int k = 0; k < count; ++k) {
            const TResultMap& map = record.Points[size_t(k)];
            const auto t = Number(map, ResultKey::RtdRefTemperature);
            const auto r = Number(map, ResultKey::RtdResistance);
            if (!t || !r)
                continue;
            double u = 0.0;
            if (const auto& budget = record.Budgets[size_t(k)])
                u = budget->CombinedU();
            points.push_back({*t, *r, u});
            result.PointIndexes.push_back(k);
            result.Temperatures.push_back(*t);
        }
        // A point without its uncertainty makes all weigh alike.
        const bool weighted = std::none_of(points.begin(), points.end(), [](const TRtdFitPoint& p) { return p.Uncertainty <= 0; });
        if (!weighted)
            for (TRtdFitPoint& p : points)
                p.Uncertainty = 0;
        TCvdFitOptions options;
        options.Platinum = RtdIsPlatinum(channel.RtdType);
        options.FixedC = RtdNominalC(channel.RtdType);
        if (weighted)
            options.Covariance = PointCovariance(process, record, result.PointIndexes);
        result.Rtd = FitCallendarVanDusen(points, options);
        // Shared terms that leave a point nothing of its own make V singular: the points
        // are then weighed as independent.
        if (result.Rtd.Status == TFitStatus::InvalidPoint && !options.Covariance.empty()) {
            options.Covariance.clear();
            result.Rtd = FitCallendarVanDusen(points, options);
        }
        result.Reason = ReasonText(result.Rtd.Status);
        result.RtdPoints = std::move(points);
        result.RtdOptions = std::move(options);
    } else if (kind == Codes::Thermocouple && process.KindOf(channel) == TSignalKind::Tc) {
        result.Kind = TCharacteristicKind::Thermocouple;
        std::vector<TPolyFitPoint> points;
        for (int k = 0; k < count; ++k) {
            const TResultMap& map = record.Points[size_t(k)];
            const auto t = Number(map, ResultKey::TcRefTemperature);
            const auto de = Number(map, ResultKey::TcDeltaE);
            if (!t || !de)
                continue;
            points.push_back({*t, *de, 0.0});
            result.PointIndexes.push_back(k);
            result.Temperatures.push_back(*t);
        }
        result.Tc = FitDeviationFunction(points);
        result.Reason = ReasonText(result.Tc.Status);
    } else {
        result.Reason = StringText(Id::NotApplicable);
    }
    return result;
}

void PublishCharacteristic(const TIndividualCharacteristic& c, TChannelDataRec& record)
{
    if (c.Kind == TCharacteristicKind::None)
        return;
    TResultMap& map = record.Channel;
    SetKey(map, Id::PointCount, TResultValue(int32_t(c.PointIndexes.size())));
    if (!c.Ok()) {
        SetKey(map, Id::Reason, TResultValue(c.Reason));
        return;
    }
    const QString ohm = StringText(ResultText::Ohm);
    if (c.Kind == TCharacteristicKind::Rtd) {
        const TCvdFit& f = c.Rtd;
        SetKey(map, Id::Form, TResultValue(RtdForm(f)));
        SetCoefficient(map, Id::R0, f.R0, f.UncertaintyKnown, FormatPlain(4, f.R0.Value));
        SetCoefficient(map, Id::A, f.A, f.UncertaintyKnown, CoefficientText(f.A.Value));
        if (f.HasB)
            SetCoefficient(map, Id::B, f.B, f.UncertaintyKnown, CoefficientText(f.B.Value));
        if (f.HasC || f.C.Value != 0)
            SetCoefficient(map, Id::C, f.C, f.UncertaintyKnown && f.HasC, CoefficientText(f.C.Value));
        SetRms(map, f.ResidualRms);
        if (f.UncertaintyKnown)
            SetStatistics(map, f.Dof, RtdCorrelation(f));
        for (size_t i = 0; i < c.PointIndexes.size(); ++i) {
            TResultMap& point = record.Points[size_t(c.PointIndexes[i])];
            SetFamily(point, Id::Residual, f.Residuals[i], 4, ohm);
            SetFamily(point, Id::ResidualT, f.TemperatureResiduals[i], 3, StringText(ResultText::Celsius));
        }
    } else {
        const TPolyFit& f = c.Tc;
        const QString mv = StringText(ResultText::Millivolt);
        SetKey(map, Id::Form, TResultValue(TcForm(f)));
        for (int d = 0; d <= f.Degree(); ++d)
            SetCoefficient(map, Id::E0 + 4 * d, f.Coefficients[size_t(d)], f.UncertaintyKnown,
                           CoefficientText(f.Coefficients[size_t(d)].Value));
        SetRms(map, f.ResidualRms);
        if (f.UncertaintyKnown)
            SetStatistics(map, f.Dof, TcCorrelation(f));
        for (size_t i = 0; i < c.PointIndexes.size(); ++i)
            SetFamily(record.Points[size_t(c.PointIndexes[i])], Id::Residual, f.Residuals[i], 4, mv);
    }
}

void PublishCharacteristics(const TCalibrator& process, TChannelDataStore& store)
{
    const int count = std::min<int>(int(process.Channels.size()), kMaxResultChannels);
    for (int i = 0; i < count; ++i) {
        TChannelDataRec& record = store[size_t(i)];
        PublishCharacteristic(FitChannelCharacteristic(process, i, record), record);
    }
}

QStringList CharacteristicLines(const TIndividualCharacteristic& c)
{
    QStringList lines;
    if (c.Kind == TCharacteristicKind::None)
        return lines;
    lines << StringText(Id::Heading);
    if (!c.Ok()) {
        lines << c.Reason;
        return lines;
    }
    const auto line = [](int id, const TFitValue& v, const QString& text, bool known) {
        // "ИХ A" reads "A" on the screen.
        const QString name = StringText(id).section(QLatin1Char(' '), 1);
        return name + QStringLiteral(" = ") + text + QStringLiteral(",  u = ") + UncertaintyText(v, known);
    };
    bool known = false;
    QString unit;
    std::vector<double> residuals;
    if (c.Kind == TCharacteristicKind::Rtd) {
        const TCvdFit& f = c.Rtd;
        known = f.UncertaintyKnown;
        unit = StringText(ResultText::Ohm);
        residuals = f.Residuals;
        lines << RtdForm(f);
        lines << line(Id::R0, f.R0, FormatPlain(4, f.R0.Value) + QLatin1Char(' ') + unit, known);
        lines << line(Id::A, f.A, CoefficientText(f.A.Value), known);
        if (f.HasB)
            lines << line(Id::B, f.B, CoefficientText(f.B.Value), known);
        if (f.HasC)
            lines << line(Id::C, f.C, CoefficientText(f.C.Value), known);
        else if (f.C.Value != 0)
            lines << StringText(Id::C).section(QLatin1Char(' '), 1) + QStringLiteral(" = ") + CoefficientText(f.C.Value)
                  << StringText(Id::CHeld);
    } else {
        const TPolyFit& f = c.Tc;
        known = f.UncertaintyKnown;
        unit = StringText(ResultText::Millivolt);
        residuals = f.Residuals;
        lines << TcForm(f);
        for (int d = 0; d <= f.Degree(); ++d)
            lines << line(Id::E0 + 4 * d, f.Coefficients[size_t(d)], CoefficientText(f.Coefficients[size_t(d)].Value), known);
    }
    if (!known) {
        lines << StringText(Id::NoScatter);
    } else {
        const double dof = c.Kind == TCharacteristicKind::Rtd ? c.Rtd.Dof : c.Tc.Dof;
        QString statistics = StringFormat(Id::DofLine, {DegreesOfFreedomText(dof), FormatPlain(2, StudentCoverageFactor(dof))});
        const QString correlation = c.Kind == TCharacteristicKind::Rtd ? RtdCorrelation(c.Rtd) : TcCorrelation(c.Tc);
        if (!correlation.isEmpty())
            statistics += QStringLiteral("; ") + StringFormat(Id::CorrelationLine, {correlation});
        lines << statistics.left(1).toUpper() + statistics.mid(1);
        if (c.Kind == TCharacteristicKind::Rtd && c.Rtd.Generalized)
            lines << StringText(Id::SharedLine);
    }
    lines << StringFormat(Id::PointsLine, {unsigned(c.PointIndexes.size())});
    for (size_t i = 0; i < residuals.size(); ++i) {
        QString text = FormatPlainUnit(4, unit, residuals[i]);
        if (c.Kind == TCharacteristicKind::Rtd)
            text += QStringLiteral(" (") + FormatPlainUnit(3, StringText(ResultText::Celsius), c.Rtd.TemperatureResiduals[i])
                  + QLatin1Char(')');
        lines << StringFormat(Id::ResidualLine, {unsigned(c.PointIndexes[i] + 1), text});
    }
    lines << StringFormat(Id::RmsLine, {FormatPlainUnit(4, unit, c.Kind == TCharacteristicKind::Rtd ? c.Rtd.ResidualRms
                                                                                                     : c.Tc.ResidualRms)});
    return lines;
}
