/*
 * Checks a channel's uncertainties by Monte Carlo in two stages that share one progress scale.
 * First, each point that has a budget is checked: its drawn inputs are propagated to the deviation
 * ΔT. Second, when the individual characteristic was fitted with known uncertainties, the fit
 * coefficients are checked through a linear map from the points' resistances to the coefficients.
 * TPointModel turns one budget into one trial's resistance error, and LinearMap builds the map by
 * refitting. CheckChannelByMonteCarlo runs both stages and compares each Monte Carlo result with
 * the law-of-propagation value, and MonteCarloLines turns the result into text. A cancelled run
 * returns at once with Cancelled set and only the quantities gathered so far.
 */
#include "evaluation/monte_carlo_check.h"

#include "evaluation/individual_characteristic.h"
#include "metrology/number_format.h"
#include "model/calibrator.h"
#include "model/string_ids.h"
#include "model/string_table.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace {

namespace Id {
// String-table ids of the operator's texts that the check and its lines use.
constexpr int Heading = StringId::kMonteCarloCheck, Agrees = 1980, Disagrees = 1981, ChannelLine = 1982, QuantityLine = 1983;
constexpr int PointDeviation = 1984, NoBudget = 1985, Cancelled = 1986, NotConverged = 1987, Interval = 1988;
constexpr int NoFit = 1989;
} // namespace Id

// The budget's terms of one point as the draws of one trial, Ω. Terms the point shares
// with others are drawn once per trial by the caller: `ownReference` false leaves out the
// reference thermometer's calibration and instability, `ownCalibrator` false the
// calibrator's error on the reference side.
struct TPointModel {
    double S = 0.0;             // Ω/°C of the thermometer under test
    double RefS = 0.0;          // Ω/°C of the reference
    TUncertaintyBudgetRec B;

    // The independent part of the error of the resistance, Ω.
    double Independent(TDraw& d, bool ownReference = true, bool ownCalibrator = true) const
    {
        // The reference-side error in °C: terms divided by RefS are turned from Ω of the reference
        // into °C, the rest are already in °C, and the sum is scaled by S into Ω of the tested
        // thermometer in the return.
        double ref = d.StudentT(B.RandomThermostat, B.RandomThermostatDof) / RefS + d.Rectangular(B.ThermostatInstability)
                   + d.Rectangular(B.MeterResolution) / RefS;
        // Left out when the caller draws the reference thermometer's calibration and instability
        // once for all the points that share that thermometer.
        if (ownReference)
            ref += d.Normal(B.EtrCalibration) + d.Rectangular(B.EtrInstability);
        // This draw of the meter error is separate from the one in the return, so the reference
        // side and the tested side get independent calibrator errors unless the caller shares this
        // one.
        if (ownCalibrator)
            ref += d.Normal(B.MeterError) / RefS;
        // The tested thermometer's own terms are in Ω, except the two gradients, which are in °C
        // and scaled by S.
        return S * ref + d.Normal(B.MeterError) + d.StudentT(B.RandomRtd, B.RandomRtdDof) + d.Rectangular(B.MeterResolution)
             + S * d.Rectangular(B.VerticalGradient) + S * d.Rectangular(B.HorizontalGradient);
    }
};

TPointModel PointModel(const TPointBudgetResult& budget)
{
    TPointModel m;
    m.B = budget.Budget;
    m.S = budget.Budget.RtdSensitivityOhm;
    // A zero reference sensitivity falls back to kVirtualReferenceSensitivity, so Independent
    // never divides by 0.
    m.RefS = budget.Budget.EtrSensitivity != 0 ? budget.Budget.EtrSensitivity : kVirtualReferenceSensitivity;
    return m;
}

QString Number(double v, bool coefficient)
{
    // Coefficients go through CoefficientText; other values are printed plainly, with 5 as the
    // precision argument.
    return coefficient ? CoefficientText(v) : FormatPlain(5, v);
}

// θ = (R0, R0·A, R0·B, R0·C) of the fit is linear in the resistances: the rows of G from
// fits with each resistance moved by 1 Ω.
struct TLinearFitMap {
    // One column per fit point, in the order of RtdPoints; the trial pairs column i with the i-th
    // point model.
    std::vector<std::array<double, 4>> Columns;     // ∂θ/∂Rᵢ
    std::array<double, 4> Theta{};
};

std::array<double, 4> ThetaOf(const TCvdFit& f)
{
    // Every coefficient after R0 is multiplied by R0, and the trial divides by θ[0] to get A, B
    // and C back.
    return {f.R0.Value, f.R0.Value * f.A.Value, f.R0.Value * f.B.Value, f.R0.Value * f.C.Value};
}

bool LinearMap(const TIndividualCharacteristic& c, TLinearFitMap& map)
{
    map.Theta = ThetaOf(c.Rtd);
    for (size_t j = 0; j < c.RtdPoints.size(); ++j) {
        // Each refit works on a copy with one resistance moved by 1 Ω, so the characteristic's own
        // points stay unchanged; the change in θ becomes that point's column.
        std::vector<TRtdFitPoint> moved = c.RtdPoints;
        moved[j].Resistance += 1.0;
        const TCvdFit f = FitCallendarVanDusen(moved, c.RtdOptions);
        // A failed refit, or one that turns the C term or the generalized form on or off,
        // describes a different model, so the map is refused and the coefficients are not checked.
        if (!f.Ok() || f.HasC != c.Rtd.HasC || f.Generalized != c.Rtd.Generalized)
            return false;
        const std::array<double, 4> t = ThetaOf(f);
        std::array<double, 4> column{};
        for (size_t a = 0; a < 4; ++a)
            column[a] = t[a] - map.Theta[a];
        map.Columns.push_back(column);
    }
    return true;
}

} // namespace

QString MonteCarloVerdictText(bool agrees)
{
    return StringText(agrees ? Id::Agrees : Id::Disagrees);
}

TChannelMonteCarlo CheckChannelByMonteCarlo(const TCalibrator& process, int channelIndex, const TChannelDataRec& record,
                                            const TMonteCarloOptions& options,
                                            const std::function<bool(double)>& progress)
{
    TChannelMonteCarlo check;
    check.ChannelIndex = channelIndex;
    // Only points with a budget and a nonzero tested sensitivity are checked, because the trial
    // divides the resistance error by S.
    std::vector<int> budgeted;
    for (size_t k = 0; k < record.Budgets.size(); ++k)
        if (record.Budgets[k] && record.Budgets[k]->Budget.RtdSensitivityOhm != 0)
            budgeted.push_back(int(k));
    if (budgeted.empty()) {
        check.Reason = StringText(Id::NoBudget);
        return check;
    }
    const TIndividualCharacteristic characteristic = FitChannelCharacteristic(process, channelIndex, record);
    // The coefficient stage needs an RTD characteristic that fitted, with known uncertainties and
    // a positive uncertainty on its first point.
    const bool fit = characteristic.Kind == TCharacteristicKind::Rtd && characteristic.Ok()
                  && characteristic.Rtd.UncertaintyKnown && !characteristic.RtdPoints.empty()
                  && characteristic.RtdPoints.front().Uncertainty > 0;
    // Each point is one run and the fit one more. With 3 points and a fit there are 4 runs, and
    // halfway through the second run progress gets (1 + 0.5) / 4 = 0.375. Without a callback, step
    // always goes on.
    const double runs = double(budgeted.size() + (fit ? 1 : 0));
    double done = 0;
    const auto step = [&](double share) { return !progress || progress((done + share) / runs); };

    for (int k : budgeted) {
        const TPointBudgetResult& budget = *record.Budgets[size_t(k)];
        const TPointModel model = PointModel(budget);
        TMonteCarloQuantity q;
        q.Name = StringFormat(Id::PointDeviation, {unsigned(k + 1)});
        // The budget stores the interval ΔT ± U as its two ends. With ΔTup = 0.3 and ΔTdown =
        // −0.1, the value is 0.1 °C and U is 0.2 °C, so with k = 2 the standard uncertainty is 0.1
        // °C.
        q.Value = 0.5 * (budget.DeltaTUp + budget.DeltaTDown);
        q.ExpandedU = 0.5 * (budget.DeltaTUp - budget.DeltaTDown);
        q.CoverageFactor = budget.Budget.CoverageFactor;
        q.StandardU = q.ExpandedU / q.CoverageFactor;
        const double y = q.Value;
        // One trial adds the point's independent resistance error, turned from Ω into °C by
        // dividing by S, to the estimate.
        const TMonteCarloResult r = RunMonteCarlo(
            [&](TDraw& d, double* out) { out[0] = y + model.Independent(d) / model.S; }, 1, options, step);
        done += 1;
        if (r.Cancelled) {
            check.Cancelled = true;
            return check;
        }
        check.Trials = std::max(check.Trials, r.Trials);
        // A run with a fixed number of trials counts as converged; any adaptive run that did not
        // converge clears the flag for the whole channel.
        check.Converged = check.Converged && (options.FixedTrials > 0 || r.Converged);
        q.MonteCarlo = r.Outputs[0];
        q.Validation = ValidateAgainstMonteCarlo(q.Value, q.StandardU, q.ExpandedU, q.MonteCarlo, options.SignificantDigits);
        check.Quantities.push_back(q);
    }

    TLinearFitMap map;
    // Without a usable fit or map, only the point results are returned; the NoFit reason is set
    // only when the characteristic is of the RTD kind.
    if (!fit || !LinearMap(characteristic, map)) {
        if (characteristic.Kind == TCharacteristicKind::Rtd)
            check.Reason = StringText(Id::NoFit);
        return check;
    }
    // The points' models and the terms they share.
    const TCvdFit& f = characteristic.Rtd;
    std::vector<TPointModel> models;
    std::vector<TPointSharedTerms> shared;
    for (int k : characteristic.PointIndexes) {
        models.push_back(PointModel(*record.Budgets[size_t(k)]));
        shared.push_back(SharedTerms(process, k, *record.Budgets[size_t(k)]));
    }
    // The widening factor is √(χ²/ν) when χ² exceeds the residual degrees of freedom, otherwise 1.
    // For example, χ² = 8 with 2 degrees of freedom multiplies every drawn error by 2.
    const bool generalized = f.Generalized;
    // Residuals beyond the budget widened the fit's uncertainties; the draws are widened alike.
    const double widen = f.ResidualDof > 0 && f.ChiSquare > f.ResidualDof ? std::sqrt(f.ChiSquare / f.ResidualDof) : 1.0;
    std::vector<double> resistances;
    for (const TRtdFitPoint& p : characteristic.RtdPoints)
        resistances.push_back(p.Resistance);
    // Distinct reference groups, where −1 means a point shares no reference thermometer; a group's
    // position in this list indexes groupDraws.
    std::vector<int64_t> groups;
    for (const TPointSharedTerms& t : shared)
        if (t.ReferenceGroup != -1 && std::find(groups.begin(), groups.end(), t.ReferenceGroup) == groups.end())
            groups.push_back(t.ReferenceGroup);
    const size_t n = models.size();
    std::vector<std::pair<double, double>> groupDraws(groups.size());
    // Each trial draws one unit normal and one unit rectangular value per reference group, and one
    // unit normal for the calibrator. Each point that shares them scales these by its own
    // Calibration, Instability or Calibrator term, so correlated points move together.
    const auto trial = [&](TDraw& d, double* out) {
        // one draw of each shared term per trial: standard normal and rectangular
        for (auto& g : groupDraws)
            g = {d.Normal(1.0), d.Rectangular(1.0)};
        const double calibrator = d.Normal(1.0);
        std::array<double, 4> theta = map.Theta;
        for (size_t i = 0; i < n; ++i) {
            const TPointSharedTerms& t = shared[i];
            // Shared draws are used only for a generalized fit; otherwise each point draws all of
            // its terms on its own.
            const bool sharedReference = generalized && t.ReferenceGroup != -1;
            const bool sharedCalibrator = generalized && t.Generation;
            double e = models[i].Independent(d, !sharedReference, !sharedCalibrator);
            if (generalized) {
                if (sharedReference) {
                    const size_t g = size_t(std::find(groups.begin(), groups.end(), t.ReferenceGroup) - groups.begin());
                    e += t.Calibration * groupDraws[g].first + t.Instability * groupDraws[g].second;
                }
                if (sharedCalibrator)
                    e += t.Calibrator * calibrator;
            }
            // θ moves by each point's column times its widened error, which propagates the
            // resistance errors through the fit.
            for (size_t a = 0; a < 4; ++a)
                theta[a] += map.Columns[i][a] * widen * e;
        }
        out[0] = theta[0];
        // A, B and C are recovered by dividing by the drawn R0; C is computed even when the fit
        // has no C, and is then skipped in the report.
        out[1] = theta[1] / theta[0];
        out[2] = theta[2] / theta[0];
        out[3] = theta[3] / theta[0];
    };
    const TMonteCarloResult r = RunMonteCarlo(trial, 4, options, step);
    if (r.Cancelled) {
        check.Cancelled = true;
        return check;
    }
    check.Trials = std::max(check.Trials, r.Trials);
    check.Converged = check.Converged && (options.FixedTrials > 0 || r.Converged);
    // The law-of-propagation interval of the coefficients uses the Student factor for the fit's
    // degrees of freedom at the requested probability.
    const double k = StudentCoverageFactor(f.Dof, options.Probability);
    const std::array<std::pair<const TFitValue*, QString>, 4> coefficients{
        {{&f.R0, QStringLiteral("R0")}, {&f.A, QStringLiteral("A")}, {&f.B, QStringLiteral("B")}, {&f.C, QStringLiteral("C")}}};
    for (size_t a = 0; a < 4; ++a) {
        // Index 2 is B and index 3 is C; a coefficient the fit does not have is not listed.
        if ((a == 2 && !f.HasB) || (a == 3 && !f.HasC))
            continue;
        TMonteCarloQuantity q;
        q.Name = coefficients[a].second;
        q.Coefficient = a > 0;
        q.Value = coefficients[a].first->Value;
        q.StandardU = coefficients[a].first->Uncertainty;
        q.CoverageFactor = k;
        q.ExpandedU = k * q.StandardU;
        q.MonteCarlo = r.Outputs[a];
        q.Validation = ValidateAgainstMonteCarlo(q.Value, q.StandardU, q.ExpandedU, q.MonteCarlo, options.SignificantDigits);
        check.Quantities.push_back(q);
    }
    return check;
}

QStringList MonteCarloLines(const TChannelMonteCarlo& c)
{
    QStringList lines;
    lines << StringText(Id::Heading);
    // A cancelled check shows only the heading and the cancellation line.
    if (c.Cancelled) {
        lines << StringText(Id::Cancelled);
        return lines;
    }
    // The trial count is shown only when something was checked.
    if (!c.Quantities.empty())
        lines << StringFormat(Id::ChannelLine, {QLocale().toString(qlonglong(c.Trials))});
    if (!c.Converged)
        lines << StringFormat(Id::NotConverged, {QLocale().toString(qlonglong(c.Trials))});
    for (const TMonteCarloQuantity& q : c.Quantities) {
        const bool e = q.Coefficient;
        // Each quantity gives two lines. The first holds the estimate, u, k, the interval y ± U,
        // and the Monte Carlo u and interval. The second holds the verdict, the larger of the two
        // end differences, and the tolerance.
        lines << StringFormat(Id::QuantityLine,
                              {q.Name, Number(q.Value, e), Number(q.StandardU, e), FormatPlain(2, q.CoverageFactor),
                               Number(q.Value - q.ExpandedU, e), Number(q.Value + q.ExpandedU, e),
                               Number(q.MonteCarlo.StdUncertainty, e), Number(q.MonteCarlo.Low, e),
                               Number(q.MonteCarlo.High, e)})
              << StringFormat(Id::Interval, {MonteCarloVerdictText(q.Validation.Agrees),
                                             Number(std::max(q.Validation.DeltaLow, q.Validation.DeltaHigh), e),
                                             Number(q.Validation.Tolerance, e)});
    }
    if (!c.Reason.isEmpty())
        lines << c.Reason;
    return lines;
}
