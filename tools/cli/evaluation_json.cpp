/*
 * Turns an evaluated process into JSON, and into Monte Carlo report lines. EvaluationJson runs
 * EvaluateProcess into a channel data store, then walks the channels and their points. It reads
 * each point's values from its result map through the string keys chosen for the process kind, and
 * adds per channel the fitted individual characteristic and, when options are given, a Monte Carlo
 * check. A value that is missing, empty or of the wrong kind becomes JSON null rather than zero.
 * MonteCarloReport runs the same evaluation and collects the Monte Carlo lines of every channel.
 */
#include "tools/cli/evaluation_json.h"

#include "evaluation/channel_evaluation.h"
#include "evaluation/individual_characteristic.h"
#include "evaluation/monte_carlo_check.h"
#include "evaluation/result_keys.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/string_table.h"
#include "tools/cli/process_transfer.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

QJsonValue NumberOf(const TResultMap& map, int id)
{
    // A key id of 0 means the process kind has no such quantity. A missing or empty entry, or one
    // holding text, also gives null, so only numeric entries go through JsonNumber.
    if (id == 0)
        return QJsonValue();
    const TResultValue* value = map.Find(StringText(id));
    if (!value || value->IsEmpty() || value->Kind() == TResultKind::Text)
        return QJsonValue();
    const double number = value->ToNumber();
    return ProcessTransfer::JsonNumber(number);
}

QString VerdictOf(const TResultMap& map)
{
    // Without a Boolean conclusion the point is undetermined; true means passed and false means
    // failed.
    const TResultValue* conclusion = map.Find(StringText(ResultKey::Conclusion));
    if (!conclusion || conclusion->Kind() != TResultKind::Boolean)
        return ChannelVerdictText(ChannelUndetermined);
    return ChannelVerdictText(conclusion->ToBoolean() ? ChannelPassed : ChannelFailed);
}

// Why a result is undetermined, as the evaluation wrote it under "Причина"; empty
// when it has a verdict.
QString ReasonOf(const TResultMap& map)
{
    const TResultValue* reason = map.Find(StringText(ResultKey::Reason));
    // An entry that is present but empty also gives an empty string.
    return reason && !reason->IsEmpty() ? reason->ToText() : QString();
}

QJsonObject FitValueJson(const TFitValue& value, bool uncertaintyKnown)
{
    // When the uncertainty is not known, the value is still written and only its uncertainty is
    // null.
    return {{QStringLiteral("value"), ProcessTransfer::JsonNumber(value.Value)},
            {QStringLiteral("uncertainty"), uncertaintyKnown ? ProcessTransfer::JsonNumber(value.Uncertainty) : QJsonValue()}};
}

// Degrees of freedom: null when infinitely many.
QJsonValue DofJson(double dof)
{
    return std::isfinite(dof) ? QJsonValue(dof) : QJsonValue();
}

// The correlation coefficients of the fitted parameters, by pair: {"R0,A": −0.98, …}.
QJsonObject CorrelationJson(const TParameterCorrelation& r, const QStringList& names, const std::vector<bool>& fitted)
{
    QJsonObject json;
    // Each pair is visited once (i < j) and kept only when both parameters were fitted. For an RTD
    // with B not fitted and C fitted this gives "R0,A", "R0,C" and "A,C". r is indexed by
    // parameter position, so names and fitted must follow r's order.
    for (size_t i = 0; i < fitted.size(); ++i)
        for (size_t j = i + 1; j < fitted.size(); ++j)
            if (fitted[i] && fitted[j])
                json.insert(names[qsizetype(i)] + QLatin1Char(',') + names[qsizetype(j)], ProcessTransfer::JsonNumber(r[i][j]));
    return json;
}

QJsonObject MonteCarloJson(const TChannelMonteCarlo& check)
{
    QJsonArray quantities;
    // gum_interval is the value plus or minus the expanded uncertainty: a value of 10 with
    // ExpandedU 0.2 gives [9.8, 10.2]. mc_interval holds the low and high bounds of the Monte
    // Carlo run.
    for (const TMonteCarloQuantity& q : check.Quantities)
        quantities.append(QJsonObject{
            {QStringLiteral("quantity"), q.Name},
            {QStringLiteral("value"), ProcessTransfer::JsonNumber(q.Value)},
            {QStringLiteral("u"), ProcessTransfer::JsonNumber(q.StandardU)},
            {QStringLiteral("k"), ProcessTransfer::JsonNumber(q.CoverageFactor)},
            {QStringLiteral("gum_interval"), QJsonArray{ProcessTransfer::JsonNumber(q.Value - q.ExpandedU),
                                                        ProcessTransfer::JsonNumber(q.Value + q.ExpandedU)}},
            {QStringLiteral("mc_mean"), ProcessTransfer::JsonNumber(q.MonteCarlo.Mean)},
            {QStringLiteral("mc_u"), ProcessTransfer::JsonNumber(q.MonteCarlo.StdUncertainty)},
            {QStringLiteral("mc_interval"), QJsonArray{ProcessTransfer::JsonNumber(q.MonteCarlo.Low),
                                                       ProcessTransfer::JsonNumber(q.MonteCarlo.High)}},
            {QStringLiteral("d_low"), ProcessTransfer::JsonNumber(q.Validation.DeltaLow)},
            {QStringLiteral("d_high"), ProcessTransfer::JsonNumber(q.Validation.DeltaHigh)},
            {QStringLiteral("delta"), ProcessTransfer::JsonNumber(q.Validation.Tolerance)},
            {QStringLiteral("verdict"), MonteCarloVerdictText(q.Validation.Agrees)}});
    // coverage_probability is the constant kCoverageProbability, the same for every check.
    return {{QStringLiteral("trials"), qint64(check.Trials)},
            {QStringLiteral("converged"), check.Converged},
            {QStringLiteral("coverage_probability"), kCoverageProbability},
            {QStringLiteral("reason"), check.Reason},
            {QStringLiteral("quantities"), quantities}};
}

// The individual characteristic fitted from the channel's evaluated points, as the
// deviation window and the characteristic protocol show it.
QJsonObject CharacteristicJson(const TIndividualCharacteristic& fit)
{
    QJsonObject json;
    switch (fit.Kind) {
    case TCharacteristicKind::Rtd: json.insert(QStringLiteral("kind"), QStringLiteral("rtd")); break;
    case TCharacteristicKind::Thermocouple: json.insert(QStringLiteral("kind"), QStringLiteral("thermocouple")); break;
    case TCharacteristicKind::None: json.insert(QStringLiteral("kind"), QJsonValue()); break;
    }
    // Kind None is written as null.
    json.insert(QStringLiteral("fitted"), fit.Ok());
    json.insert(QStringLiteral("reason"), fit.Ok() ? QString() : fit.Reason);
    // An unfitted characteristic stops at kind, fitted false and its reason; coefficients,
    // residuals and statistics are left out.
    if (!fit.Ok())
        return json;
    QJsonObject coefficients;
    QJsonArray residuals;
    if (fit.Kind == TCharacteristicKind::Rtd) {
        const TCvdFit& r = fit.Rtd;
        // Below 0 °C a C not fitted is held at its nominal value: the value used, marked held.
        QJsonValue c;
        // C is written when it was fitted or when its value is nonzero. A held C carries held true
        // and a null uncertainty because it was not fitted. A C that is neither fitted nor nonzero
        // is null, as is a B that was not fitted.
        if (r.HasC || r.C.Value != 0) {
            QJsonObject held = FitValueJson(r.C, r.UncertaintyKnown && r.HasC);
            held.insert(QStringLiteral("held"), !r.HasC);
            c = held;
        }
        coefficients = {{QStringLiteral("R0"), FitValueJson(r.R0, r.UncertaintyKnown)},
                        {QStringLiteral("A"), FitValueJson(r.A, r.UncertaintyKnown)},
                        {QStringLiteral("B"), r.HasB ? QJsonValue(FitValueJson(r.B, r.UncertaintyKnown)) : QJsonValue()},
                        {QStringLiteral("C"), c}};
        // Correlation, dof and k are all null when the fit's uncertainty is unknown. k is the
        // Student coverage factor for the fit's degrees of freedom.
        const bool known = r.UncertaintyKnown;
        json.insert(QStringLiteral("correlation"),
                    known ? QJsonValue(CorrelationJson(r.Correlation, {QStringLiteral("R0"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
                                                       {true, true, r.HasB, r.HasC}))
                          : QJsonValue());
        json.insert(QStringLiteral("generalized"), r.Generalized);
        json.insert(QStringLiteral("dof"), known ? DofJson(r.Dof) : QJsonValue());
        json.insert(QStringLiteral("k"), known ? ProcessTransfer::JsonNumber(StudentCoverageFactor(r.Dof)) : QJsonValue());
        // Residuals pair with PointIndexes by position, and the shorter of the two sets the count.
        // The index is 1-based, and the celsius residual is null when that vector is shorter.
        for (size_t k = 0; k < fit.PointIndexes.size() && k < r.Residuals.size(); ++k)
            residuals.append(QJsonObject{
                {QStringLiteral("index"), fit.PointIndexes[k] + 1},
                {QStringLiteral("ohm"), ProcessTransfer::JsonNumber(r.Residuals[k])},
                {QStringLiteral("celsius"),
                 k < r.TemperatureResiduals.size() ? ProcessTransfer::JsonNumber(r.TemperatureResiduals[k]) : QJsonValue()}});
    } else {
        // Thermocouple coefficients are named e0, e1, … in order and all count as fitted, so the
        // correlation covers every pair.
        const TPolyFit& t = fit.Tc;
        QStringList names;
        std::vector<bool> fitted;
        for (size_t c = 0; c < t.Coefficients.size(); ++c) {
            coefficients.insert(QStringLiteral("e%1").arg(c), FitValueJson(t.Coefficients[c], t.UncertaintyKnown));
            names << QStringLiteral("e%1").arg(c);
            fitted.push_back(true);
        }
        const bool known = t.UncertaintyKnown;
        json.insert(QStringLiteral("correlation"), known ? QJsonValue(CorrelationJson(t.Correlation, names, fitted)) : QJsonValue());
        json.insert(QStringLiteral("dof"), known ? DofJson(t.Dof) : QJsonValue());
        json.insert(QStringLiteral("k"), known ? ProcessTransfer::JsonNumber(StudentCoverageFactor(t.Dof)) : QJsonValue());
        for (size_t k = 0; k < fit.PointIndexes.size() && k < t.Residuals.size(); ++k)
            residuals.append(QJsonObject{{QStringLiteral("index"), fit.PointIndexes[k] + 1},
                                         {QStringLiteral("millivolt"), ProcessTransfer::JsonNumber(t.Residuals[k])}});
    }
    json.insert(QStringLiteral("coefficients"), coefficients);
    json.insert(QStringLiteral("residuals"), residuals);
    return json;
}

} // namespace

QJsonObject EvaluationJson(const TCalibrator& process, const std::optional<TMonteCarloOptions>& monteCarlo)
{
    // EvaluateProcess fills the store, and its records are read below by channel index i,
    // alongside process.Channels[i].
    auto store = std::make_unique<TChannelDataStore>();
    const TProcessEvaluation evaluation = EvaluateProcess(process, *store);
    const uint8_t kind = process.General.ProcessKind;
    const TPointKeys keys = PointKeysOf(kind);
    // Per-point uncertainty budgets are written only for Rtd2009 processes.
    const bool hasUncertainty = kind == Codes::Rtd2009;
    // a series lists readings and has no criterion: no verdict at all
    const bool series = process.General.ProcessType == Codes::Series;

    QJsonArray channels;
    for (size_t i = 0; i < evaluation.Results.size(); ++i) {
        const TMeasureChannel& channel = process.Channels[i];
        const TChannelDataRec& record = (*store)[i];
        QJsonArray points;
        // a series channel has its one reading, whatever points the process holds
        const size_t pointCount = series ? 1 : std::min(process.Points.size(), size_t(kMaxResultPoints));
        for (size_t k = 0; k < pointCount; ++k) {
            const TResultMap& map = record.Points[k];
            QJsonValue tolerance = NumberOf(map, keys.Tolerance);
            // For UnifiedInput, a point that has a conclusion takes the channel's MaxError as its
            // tolerance, in place of the map's value.
            if (kind == Codes::UnifiedInput && map.Contains(StringText(ResultKey::Conclusion)))
                tolerance = ProcessTransfer::JsonNumber(channel.MaxError);
            // The index is 1-based. target is null for a point beyond the process's points, which
            // can only be the one series reading when the process holds no points.
            QJsonObject point{{QStringLiteral("index"), int(k) + 1},
                              {QStringLiteral("target"), k < process.Points.size()
                                                             ? ProcessTransfer::JsonNumber(process.Points[k].TargetValue)
                                                             : QJsonValue()},
                              {QStringLiteral("reference"), NumberOf(map, keys.Reference)},
                              {QStringLiteral("measured"), NumberOf(map, keys.Measured)},
                              {QStringLiteral("deviation"), NumberOf(map, keys.Deviation)},
                              {QStringLiteral("tolerance"), tolerance},
                              {QStringLiteral("verdict"), series ? QJsonValue() : QJsonValue(VerdictOf(map))},
                              {QStringLiteral("reason"), ReasonOf(map)}};
            if (hasUncertainty) {
                const auto& budget = record.Budgets[k];
                // A point without a budget gets null for uncertainty, k and nu_eff; nu_eff is also
                // null when its degrees of freedom are infinite.
                point.insert(QStringLiteral("uncertainty"), budget ? ProcessTransfer::JsonNumber(budget->U) : QJsonValue());
                point.insert(QStringLiteral("k"), budget ? ProcessTransfer::JsonNumber(budget->Budget.CoverageFactor) : QJsonValue());
                point.insert(QStringLiteral("nu_eff"), budget ? DofJson(budget->Budget.EffectiveDof) : QJsonValue());
            }
            points.append(point);
        }
        QJsonObject json{{QStringLiteral("number"), channel.ChannelNumber},
                         {QStringLiteral("serial"), channel.Serial},
                         {QStringLiteral("verdict"), evaluation.Results[i] == ChannelReadings
                                                             ? QJsonValue()
                                                             : QJsonValue(ChannelVerdictText(evaluation.Results[i]))},
                         {QStringLiteral("reason"), ReasonOf(record.Channel)},
                         {QStringLiteral("points"), points},
                         {QStringLiteral("characteristic"), CharacteristicJson(FitChannelCharacteristic(process, int(i), record))}};
        // The Monte Carlo check runs only when options were given, using the channel's evaluated
        // record.
        if (monteCarlo)
            json.insert(QStringLiteral("monte_carlo"), MonteCarloJson(CheckChannelByMonteCarlo(process, int(i), record, *monteCarlo)));
        channels.append(json);
    }
    return {{QStringLiteral("id"), process.PartyId}, {QStringLiteral("channels"), channels}};
}

// Runs the same evaluation as EvaluationJson. Each channel's lines start with a heading of its
// number and serial, followed by the lines of its Monte Carlo check.
QStringList MonteCarloReport(const TCalibrator& process, const TMonteCarloOptions& options)
{
    auto store = std::make_unique<TChannelDataStore>();
    const TProcessEvaluation evaluation = EvaluateProcess(process, *store);
    QStringList lines;
    for (size_t i = 0; i < evaluation.Results.size(); ++i) {
        lines << QStringLiteral("Канал %1 (%2)").arg(process.Channels[i].ChannelNumber).arg(process.Channels[i].Serial);
        lines << MonteCarloLines(CheckChannelByMonteCarlo(process, int(i), (*store)[i], options));
    }
    return lines;
}
