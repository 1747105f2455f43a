/*
 * Fits a channel's individual characteristic from the point maps and budgets that the evaluation
 * left in its result record, then states it as result keys or as screen lines.
 * FitChannelCharacteristic reads each point's reference temperature together with its resistance
 * or ΔE. For a resistance thermometer, when every point has an uncertainty, it weighs the points
 * by their budgets and correlates them through PointCovariance and SharedTerms; if that
 * generalized fit reports an invalid point, it fits again without the covariance.
 * PublishCharacteristic writes the coefficients, form, RMS, statistics and per-point residuals
 * into the channel and point maps by string-table id, and CharacteristicLines builds the same
 * content for the screen. PublishCharacteristics runs the fit and then the publish for each
 * channel, so the store must already hold the evaluated points.
 */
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
// Each coefficient takes four consecutive ids, which SetCoefficient writes as Id, Id+1, Id+2 and
// Id+3: the number, its text, u and the text of u.
constexpr int R0 = 1900, A = 1904, B = 1908, C = 1912;     // value, "Т", u, u "Т"
// e0, e1 and e2 start at 1916, 1920 and 1924, so the coefficient families fill 1900–1927 with no
// gap. CharacteristicChannelFields relies on that when it walks the ids up to Residual.
constexpr int E0 = 1916;                                   // e0, e1, e2 in steps of 4
constexpr int PointCount = 1928;
constexpr int Form = 1929;
constexpr int Rms = 1930;
constexpr int Reason = 1932;
// Each residual family spans three ids: 1933–1935 here and 1936–1938 for ResidualT, which is the
// range CharacteristicPointFields walks.
constexpr int Residual = 1933;                             // family
constexpr int ResidualT = 1936;                            // family, °C
constexpr int FormCvdC = 1940, FormCvdB = 1941, FormCvdA = 1942, FormTc2 = 1943, FormTc1 = 1944;
constexpr int TooFew = 1945, Repeated = 1946, Invalid = 1947, NotApplicable = 1948;
constexpr int Unknown = 1949, Heading = 1950, CHeld = 1951, NoScatter = 1952;
constexpr int ResidualLine = 1953, RmsLine = 1954, PointsLine = 1955;
constexpr int Dof = 1956, CoverageFactor = 1957, Correlation = 1958;      // texts
constexpr int Coefficients = 1832;                         // every coefficient's line, one key
constexpr int StatedLine = 1833, UnknownLine = 1834, HeldLine = 1835;
constexpr int PerCelsius = 1836, PerCelsius2 = 1837, PerCelsius4 = 1838, MvPerCelsius = 1839, MvPerCelsius2 = 1840;
constexpr int DofLine = 1991, CorrelationLine = 1993, CorrelationPair = 1994, SharedLine = 1995;
} // namespace Id


// A key counts as a number only when it is present, not empty and not text, so the fit skips a
// point whose value was written as a text.
std::optional<double> Number(const TResultMap& map, int id)
{
    const TResultValue* v = map.Find(Key(id).Text);
    if (!v || v->IsEmpty() || v->Kind() == TResultKind::Text)
        return std::nullopt;
    return v->ToNumber();
}

// A fitted status gives an empty text, which matches the rule that Reason is empty when the
// characteristic is fitted.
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

// One coefficient as the protocol and the screen state it: its name ("ИХ A" reads "A"), the
// value, its unit and how its standard uncertainty stands.
struct TCoefficient {
    int Id = 0;                 // the key family: value, "Т", u, u "Т"
    TFitValue Fit;
    QString Unit;
    bool Known = false;         // the uncertainty was determined
    bool Held = false;          // not fitted: taken from the nominal characteristic
    int Significant = 6;        // digits of a value stated without its uncertainty

    // The name is everything after the first space of the key's text.
    QString Name() const { return StringText(Id).section(QLatin1Char(' '), 1); }
    TStatedValueText Texts() const
    {
        // An unknown uncertainty is passed as 0, so only the value is stated. A held coefficient
        // gets 4 significant digits; the others get Significant, which is 7 for R0 and 6 for the
        // rest.
        return FormatWithUncertainty(Fit.Value, Known ? Fit.Uncertainty : 0.0, Held ? 4 : Significant);
    }
    // Why the uncertainty is not stated.
    QString Missing() const { return StringText(Held ? Id::CHeld : Id::NoScatter); }
    // "A = 0,003 908 8 1/°C; u(A) = 0,000 001 3 1/°C", or the value and why u is not given.
    QString Line() const
    {
        const TStatedValueText t = Texts();
        if (Known)
            return StringFormat(Id::StatedLine, {Name(), t.Value, Unit, Name(), t.Uncertainty, Unit});
        return StringFormat(Held ? Id::HeldLine : Id::UnknownLine, {Name(), t.Value, Unit, Name(), Missing()});
    }
};

// The coefficients of a characteristic that has them, in the order of its form; a
// coefficient the form does not have (B of a straight line, C of a copper thermometer or
// above 0 °C) is not among them.
std::vector<TCoefficient> CoefficientsOf(const TIndividualCharacteristic& c)
{
    std::vector<TCoefficient> list;
    if (c.Kind == TCharacteristicKind::Rtd) {
        const TCvdFit& f = c.Rtd;
        const bool known = f.UncertaintyKnown;
        // R0 and A are always listed. B and C are listed only when the form fits them, and all of
        // them share the fit's one UncertaintyKnown flag.
        list.push_back({Id::R0, f.R0, StringText(ResultText::Ohm), known, false, 7});
        list.push_back({Id::A, f.A, StringText(Id::PerCelsius), known, false, 6});
        if (f.HasB)
            list.push_back({Id::B, f.B, StringText(Id::PerCelsius2), known, false, 6});
        if (f.HasC)
            list.push_back({Id::C, f.C, StringText(Id::PerCelsius4), known, false, 6});
        else if (f.C.Value != 0)
            list.push_back({Id::C, f.C, StringText(Id::PerCelsius4), false, true, 6});
    } else if (c.Kind == TCharacteristicKind::Thermocouple) {
        const TPolyFit& f = c.Tc;
        const int units[] = {ResultText::Millivolt, Id::MvPerCelsius, Id::MvPerCelsius2};
        // At most e0, e1 and e2 are listed even for a higher degree, because only three id
        // families and three units exist; units[d] matches degree d.
        for (int d = 0; d <= f.Degree() && d < 3; ++d)
            list.push_back({Id::E0 + 4 * d, f.Coefficients[size_t(d)], StringText(units[d]), f.UncertaintyKnown, false, 6});
    }
    return list;
}

// A coefficient under its id: the number, its text, its uncertainty and that text (or why
// it is not given).
void SetCoefficient(TResultMap& map, const TCoefficient& k)
{
    const TStatedValueText t = k.Texts();
    // The numeric u is written only when known. The u text at Id+3 is always written, either as
    // the uncertainty or as "unknown — why".
    SetKey(map, k.Id, TResultValue(k.Fit.Value));
    SetKey(map, k.Id + 1, TResultValue(t.Value));
    if (k.Known)
        SetKey(map, k.Id + 2, TResultValue(k.Fit.Uncertainty));
    SetKey(map, k.Id + 3,
           TResultValue(k.Known ? t.Uncertainty : StringText(Id::Unknown) + QStringLiteral(" — ") + k.Missing()));
}

// The root mean square of the residuals and its text (the unit is the template's).
void SetRms(TResultMap& map, double rms)
{
    SetKey(map, Id::Rms, TResultValue(rms));
    // Rms+1 takes the text of the same value, so the RMS occupies ids 1930 and 1931 and Reason
    // starts at 1932.
    SetKey(map, Id::Rms + 1, TResultValue::NumberText(rms, 4));
}

QString RtdForm(const TCvdFit& fit)
{
    // The C form is named when C is fitted or held at a nonzero value, the B form when only B is
    // fitted, and otherwise the A form.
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
    // Each pair i<j is visited once, and only pairs of fitted coefficients are checked. For
    // example, r(R0, A) = −0.62 is listed, while −0.30 is left out.
    QStringList pairs;
    for (size_t i = 0; i < fitted.size(); ++i)
        for (size_t j = i + 1; j < fitted.size(); ++j)
            if (fitted[i] && fitted[j] && std::fabs(r[i][j]) >= 0.5)
                pairs << StringFormat(Id::CorrelationPair, {names[qsizetype(i)], names[qsizetype(j)], FormatPlain(2, r[i][j])});
    // The result is empty when no pair reaches 0.5, and SetStatistics then writes an empty
    // correlation key.
    return pairs.join(QStringLiteral("; "));
}

// What the characteristic's uncertainties rest on: their degrees of freedom and k, and the
// correlations that matter.
void SetStatistics(TResultMap& map, double dof, const QString& correlation)
{
    SetKey(map, Id::Dof, TResultValue(DegreesOfFreedomText(dof)));
    // The coverage factor is Student's for the stated degrees of freedom, printed with two
    // decimals.
    SetKey(map, Id::CoverageFactor, TResultValue(FormatPlain(2, StudentCoverageFactor(dof))));
    SetKey(map, Id::Correlation,
           TResultValue(correlation.isEmpty() ? QString() : StringFormat(Id::CorrelationLine, {correlation})));
}

QString RtdCorrelation(const TCvdFit& f)
{
    // R0 and A are always fitted. B and C follow the flags, so a held C never appears among the
    // correlations.
    return CorrelationText(f.Correlation, {QStringLiteral("R0"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
                           {true, true, f.HasB, f.HasC});
}

QString TcCorrelation(const TPolyFit& f)
{
    QStringList names;
    for (int d = 0; d <= f.Degree(); ++d)
        names << QStringLiteral("e%1").arg(d);
    // Every degree up to Degree() counts as fitted, with names e0…eN in the same order as the
    // correlation matrix.
    return CorrelationText(f.Correlation, names, std::vector<bool>(size_t(f.Degree() + 1), true));
}

} // namespace

TCovarianceMatrix PointCovariance(const TCalibrator& process, const TChannelDataRec& record,
                                  const std::vector<int>& pointIndexes)
{
    // The matrix is n×n in the order of pointIndexes, so row i belongs to fit point i.
    const size_t n = pointIndexes.size();
    TCovarianceMatrix v(n, std::vector<double>(n, 0.0));
    std::vector<TPointSharedTerms> terms(n);
    for (size_t i = 0; i < n; ++i) {
        const auto& budget = record.Budgets[size_t(pointIndexes[i])];
        // One point without a budget returns an empty matrix, and the fit is then not generalized.
        if (!budget)
            return {};
        terms[i] = SharedTerms(process, pointIndexes[i], *budget);
        // The diagonal holds the variance, combined u squared. For example, u = 0.004 Ω gives
        // 1.6e-5 Ω².
        v[i][i] = budget->CombinedU() * budget->CombinedU();
    }
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            if (i == j)
                continue;
            const TPointSharedTerms& a = terms[i];
            const TPointSharedTerms& b = terms[j];
            // Points that refer to one reference record share its calibration and instability. Two
            // points with calibration terms of 0.002 Ω and 0.003 Ω gain 6e-6 Ω², plus the product
            // of their instability terms. Group −1 never matches, so such points stay independent.
            if (a.ReferenceGroup != -1 && a.ReferenceGroup == b.ReferenceGroup)
                v[i][j] += a.Calibration * b.Calibration + a.Instability * b.Instability;
            // Generated points carry the calibrator group as well, so they add both the reference
            // terms and the calibrator term. Products commute, so the matrix stays symmetric.
            if (a.Generation && b.Generation)
                v[i][j] += a.Calibrator * b.Calibrator;
        }
    return v;
}

TPointSharedTerms SharedTerms(const TCalibrator& process, int pointIndex, const TPointBudgetResult& budget)
{
    TPointSharedTerms terms;
    const TUncertaintyBudgetRec& b = budget.Budget;
    // RtdSensitivityOhm turns the reference thermometer's errors into resistance, so every term is
    // in Ω and can be combined with the budget's combined uncertainty.
    const double s = b.RtdSensitivityOhm;
    terms.Calibration = s * b.EtrCalibration;
    terms.Instability = s * b.EtrInstability;
    switch (PointReferenceKind(process, pointIndex)) {
    case TReferenceKind::Measuring: {
        // A reference channel out of range leaves the group at −1, so the point's calibration and
        // instability correlate with nothing.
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
        // A zero reference sensitivity falls back to kVirtualReferenceSensitivity so that the
        // division stays defined.
        const double refSensitivity = b.EtrSensitivity != 0 ? b.EtrSensitivity : kVirtualReferenceSensitivity;
        terms.Calibrator = s * b.MeterError / refSensitivity;
        break;
    }
    case TReferenceKind::Virtual:
    // These kinds keep their calibration and instability terms but have no group, so they add
    // nothing off the diagonal.
    case TReferenceKind::Unknown:
        break;
    }
    return terms;
}

QString CoefficientText(double value)
{
    // 'E' with 5 decimals gives six significant digits. For example, 0.0039083 becomes
    // "3.90830E-03", and then "3,90830E-03" under a comma locale.
    const QString text = QString::number(value, 'E', 5);
    return text.contains(QLatin1Char('.')) ? QString(text).replace(QLatin1Char('.'), QLocale().decimalPoint()) : text;
}

QStringList CharacteristicChannelFields()
{
    QStringList fields;
    // This walks every id from R0 up to just before Residual: the coefficient families, the point
    // count, the form, both RMS keys and the reason.
    for (int id = Id::R0; id < Id::Residual; ++id)
        fields << StringText(id);
    for (int id : {Id::Dof, Id::CoverageFactor, Id::Correlation, Id::Coefficients})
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
    // The loop is capped at the store's point count, because record.Points holds no more maps than
    // that.
    const int count = std::min<int>(int(process.Points.size()), kMaxResultPoints);
    if ((kind == Codes::Rtd1994 || kind == Codes::Rtd2009) && process.KindOf(channel) == TSignalKind::Rtd) {
        result.Kind = TCharacteristicKind::Rtd;
        std::vector<TRtdFitPoint> points;
        for (int k = 0; k < count; ++k) {
            const TResultMap& map = record.Points[size_t(k)];
            const auto t = Number(map, ResultKey::RtdRefTemperature);
            const auto r = Number(map, ResultKey::RtdResistance);
            // A point lacking either number is skipped, so PointIndexes maps fit position i back
            // to point position k. Residual i belongs to point PointIndexes[i].
            if (!t || !r)
                continue;
            double u = 0.0;
            // A missing budget leaves u at 0, which below turns the whole fit unweighted.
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
        // Whether the thermometer is platinum, and the C it keeps when C is not fitted, both come
        // from the channel's RTD type.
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
        // The points and the options actually used, including a cleared covariance, are kept with
        // the result.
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
            // Thermocouple points are fitted with zero uncertainty and no covariance.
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
    // Kind None writes nothing, so any keys already in the record are left as they were.
    if (c.Kind == TCharacteristicKind::None)
        return;
    TResultMap& map = record.Channel;
    // The count of points used is written even when the fit failed, next to the reason.
    SetKey(map, Id::PointCount, TResultValue(int32_t(c.PointIndexes.size())));
    if (!c.Ok()) {
        SetKey(map, Id::Reason, TResultValue(c.Reason));
        return;
    }
    const std::vector<TCoefficient> coefficients = CoefficientsOf(c);
    QStringList lines;
    for (const TCoefficient& k : coefficients) {
        SetCoefficient(map, k);
        lines << k.Line();
    }
    // One key holds every coefficient line, separated by newlines.
    SetKey(map, Id::Coefficients, TResultValue(lines.join(QLatin1Char('\n'))));
    const QString ohm = StringText(ResultText::Ohm);
    if (c.Kind == TCharacteristicKind::Rtd) {
        const TCvdFit& f = c.Rtd;
        SetKey(map, Id::Form, TResultValue(RtdForm(f)));
        SetRms(map, f.ResidualRms);
        // Degrees of freedom, k and correlations are written only when the fit determined
        // uncertainties.
        if (f.UncertaintyKnown)
            SetStatistics(map, f.Dof, RtdCorrelation(f));
        for (size_t i = 0; i < c.PointIndexes.size(); ++i) {
            TResultMap& point = record.Points[size_t(c.PointIndexes[i])];
            SetFamily(point, Id::Residual, f.Residuals[i], 4, ohm);
            // A resistance thermometer gets each residual in both Ω and °C; a thermocouple gets
            // only mV.
            SetFamily(point, Id::ResidualT, f.TemperatureResiduals[i], 3, StringText(ResultText::Celsius));
        }
    } else {
        const TPolyFit& f = c.Tc;
        const QString mv = StringText(ResultText::Millivolt);
        SetKey(map, Id::Form, TResultValue(TcForm(f)));
        SetRms(map, f.ResidualRms);
        if (f.UncertaintyKnown)
            SetStatistics(map, f.Dof, TcCorrelation(f));
        for (size_t i = 0; i < c.PointIndexes.size(); ++i)
            SetFamily(record.Points[size_t(c.PointIndexes[i])], Id::Residual, f.Residuals[i], 4, mv);
    }
}

void PublishCharacteristics(const TCalibrator& process, TChannelDataStore& store)
{
    // Records are taken by channel position, capped at the store's channel count.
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
    bool known = false;
    QString unit;
    std::vector<double> residuals;
    if (c.Kind == TCharacteristicKind::Rtd) {
        known = c.Rtd.UncertaintyKnown;
        unit = StringText(ResultText::Ohm);
        residuals = c.Rtd.Residuals;
        lines << RtdForm(c.Rtd);
    } else {
        known = c.Tc.UncertaintyKnown;
        unit = StringText(ResultText::Millivolt);
        residuals = c.Tc.Residuals;
        lines << TcForm(c.Tc);
    }
    for (const TCoefficient& k : CoefficientsOf(c))
        lines << k.Line();
    if (known) {
        const double dof = c.Kind == TCharacteristicKind::Rtd ? c.Rtd.Dof : c.Tc.Dof;
        QString statistics = StringFormat(Id::DofLine, {DegreesOfFreedomText(dof), FormatPlain(2, StudentCoverageFactor(dof))});
        const QString correlation = c.Kind == TCharacteristicKind::Rtd ? RtdCorrelation(c.Rtd) : TcCorrelation(c.Tc);
        if (!correlation.isEmpty())
            statistics += QStringLiteral("; ") + StringFormat(Id::CorrelationLine, {correlation});
        // The statistics text has only its first character upper-cased, so the joined line starts
        // like a sentence.
        lines << statistics.left(1).toUpper() + statistics.mid(1);
        // The note on shared terms appears only for a generalized RTD fit with known
        // uncertainties.
        if (c.Kind == TCharacteristicKind::Rtd && c.Rtd.Generalized)
            lines << StringText(Id::SharedLine);
    }
    lines << StringFormat(Id::PointsLine, {unsigned(c.PointIndexes.size())});
    for (size_t i = 0; i < residuals.size(); ++i) {
        QString text = FormatPlainUnit(4, unit, residuals[i]);
        if (c.Kind == TCharacteristicKind::Rtd)
            text += QStringLiteral(" (") + FormatPlainUnit(3, StringText(ResultText::Celsius), c.Rtd.TemperatureResiduals[i])
                  + QLatin1Char(')');
        // Point numbers are shown one-based: point position 0 is printed as 1.
        lines << StringFormat(Id::ResidualLine, {unsigned(c.PointIndexes[i] + 1), text});
    }
    lines << StringFormat(Id::RmsLine, {FormatPlainUnit(4, unit, c.Kind == TCharacteristicKind::Rtd ? c.Rtd.ResidualRms
                                                                                                     : c.Tc.ResidualRms)});
    return lines;
}
