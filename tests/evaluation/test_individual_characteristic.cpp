// The individual characteristic fitted from the evaluated result records of a channel and
// published under the "ИХ …" keys.

#include "support/process_builder.h"
#include "support/shared_reference_process.h"

#include "charts/deviation_chart.h"
#include "evaluation/channel_evaluation.h"
#include "evaluation/individual_characteristic.h"
#include "evaluation/monte_carlo_check.h"
#include "evaluation/result_keys.h"
#include "metrology/number_format.h"
#include "metrology/resistance_thermometer.h"
#include "metrology/thermocouple.h"
#include "tools/cli/evaluation_json.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace {

// The thermometer under test: not quite the nominal 1.3850 characteristic.
constexpr double kR0 = 100.05, kA = 3.912e-3, kB = -5.81e-7, kC = -4.3e-12;

float Cvd(double t)
{
    const double c = t < 0 ? kC * (t - 100.0) * t * t * t : 0.0;
    return float(kR0 * (1.0 + kA * t + kB * t * t + c));
}

class IndividualCharacteristic : public EvaluationTest
{
protected:
    // A resistance-thermometer verification against a virtual reference at the given
    // temperatures, the thermometer reading the resistances of the characteristic above.
    std::unique_ptr<TCalibrator> RtdProcess(uint8_t kind, uint8_t rtdType, const std::vector<double>& temperatures)
    {
        auto process = Process(Codes::Verification, kind, Codes::EtalonVirtual);
        TMeasureChannel channel;
        channel.SignalCode = Codes::Sig1Rtd;
        channel.RtdType = rtdType;
        channel.RtdClass = 2;
        channel.NominalCode = 2;    // 100 Ω
        for (double t : temperatures) {
            AddPoint(*process, float(t), float(t));
            TMIRTMeasure set;
            set.Samples.push_back({Cvd(t), 0});
            channel.Measures.push_back(set);
        }
        process->Channels.push_back(channel);
        return process;
    }

    TChannelDataStore& Evaluate(TCalibrator& process)
    {
        EvaluateForCharts(process, *Store);
        return *Store;
    }

    std::unique_ptr<TChannelDataStore> Store = std::make_unique<TChannelDataStore>();
};

} // namespace

TEST_F(IndividualCharacteristic, ResistanceThermometerCoefficientsComeBackFromItsReadings)
{
    auto process = RtdProcess(Codes::Rtd1994, 1, {-100, -50, 0, 50, 100, 200});
    const TChannelDataStore& store = Evaluate(*process);
    const TIndividualCharacteristic c = FitChannelCharacteristic(*process, 0, store[0]);
    ASSERT_TRUE(c.Ok()) << c.Reason.toStdString();
    ASSERT_EQ(c.Kind, TCharacteristicKind::Rtd);
    EXPECT_TRUE(c.Rtd.HasC);
    // The readings are single-precision numbers: the coefficients come back to their digits.
    EXPECT_NEAR(c.Rtd.R0.Value, kR0, 2e-5);
    EXPECT_NEAR(c.Rtd.A.Value, kA, 2e-9);
    EXPECT_NEAR(c.Rtd.B.Value, kB, 2e-11);
    EXPECT_NEAR(c.Rtd.C.Value, kC, 2e-14);
    EXPECT_EQ(c.PointIndexes, (std::vector<int>{0, 1, 2, 3, 4, 5}));

    // Published: the numbers, their texts, the form and a residual at every point.
    const TResultMap& channel = store[0].Channel;
    EXPECT_NEAR(channel.Value(QStringLiteral("ИХ R0")).ToDouble(), c.Rtd.R0.Value, 1e-12);
    EXPECT_EQ(channel.Value(QStringLiteral("ИХ R0Т")).ToText(), FormatWithUncertainty(c.Rtd.R0.Value, c.Rtd.R0.Uncertainty).Value);
    // In fixed notation, the uncertainty's two significant digits deciding the decimals.
    ASSERT_TRUE(c.Rtd.UncertaintyKnown);
    const TStatedValueText a = FormatWithUncertainty(c.Rtd.A.Value, c.Rtd.A.Uncertainty);
    EXPECT_EQ(channel.Value(QStringLiteral("ИХ AТ")).ToText(), a.Value);
    EXPECT_EQ(channel.Value(QStringLiteral("ИХ u(A)Т")).ToText(), a.Uncertainty);
    EXPECT_TRUE(a.Value.startsWith(QStringLiteral("0.003"))) << a.Value.toStdString();
    const QStringList coefficients = channel.Value(QStringLiteral("ИХ Коэффициенты")).ToText().split(QLatin1Char('\n'));
    ASSERT_EQ(coefficients.size(), 4);
    EXPECT_EQ(coefficients[1], QStringLiteral("A = %1 1/°C; u(A) = %2 1/°C").arg(a.Value, a.Uncertainty));
    EXPECT_TRUE(coefficients[0].startsWith(QStringLiteral("R0 = 100.05"))) << coefficients[0].toStdString();
    EXPECT_TRUE(coefficients[0].endsWith(QStringLiteral(" Ом"))) << coefficients[0].toStdString();
    EXPECT_TRUE(coefficients[3].startsWith(QStringLiteral("C = -0.000"))) << coefficients[3].toStdString();
    EXPECT_FALSE(coefficients.join(QString()).contains(QLatin1Char('E')));
    EXPECT_TRUE(channel.Value(QStringLiteral("ИХ Вид")).ToText().contains(QStringLiteral("C·(t − 100)")));
    EXPECT_EQ(channel.Value(QStringLiteral("ИХ Точек")).ToInteger(), 6);
    EXPECT_FALSE(channel.Contains(QStringLiteral("ИХ Причина")));
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(store[0].Points[size_t(k)].Value(QStringLiteral("ИХ Остаток")).ToDouble(), 0.0, 1e-4);
        EXPECT_TRUE(store[0].Points[size_t(k)].Contains(QStringLiteral("ИХ Остаток tТЕ")));
    }

    // The screen shows the same coefficients, and the residual of every point.
    const QStringList lines = CharacteristicLines(c);
    EXPECT_TRUE(lines.join('\n').contains(channel.Value(QStringLiteral("ИХ Коэффициенты")).ToText()));
    EXPECT_EQ(lines.filter(QStringLiteral("Остаток в точке")).size(), 6);
}

TEST_F(IndividualCharacteristic, TheBudgetsUncertaintyWeighsThePointsOfThe2009Method)
{
    // Three points above 0 °C give as many coefficients as points: only the budget's
    // uncertainty can tell how well they are known.
    auto process = RtdProcess(Codes::Rtd2009, 6, {0, 100, 200});
    process->General.Uncertainty = {0.02, 0.0, 0.0, 0.0, 0.0};
    const TChannelDataStore& store = Evaluate(*process);
    const TIndividualCharacteristic c = FitChannelCharacteristic(*process, 0, store[0]);
    ASSERT_TRUE(c.Ok());
    EXPECT_FALSE(c.Rtd.HasC);
    EXPECT_TRUE(c.Rtd.UncertaintyKnown);
    // The curve passes through every point, R0 being the one at 0 °C: its uncertainty is
    // that point's standard uncertainty, half the budget's expanded U.
    ASSERT_TRUE(store[0].Budgets[0]);
    ASSERT_GT(store[0].Budgets[0]->U, 0.0);
    EXPECT_NEAR(c.Rtd.R0.Uncertainty, store[0].Budgets[0]->U / 2, 1e-9);
    EXPECT_GT(c.Rtd.A.Uncertainty, 0.0);
    EXPECT_NEAR(c.Rtd.R0.Value, kR0, 2e-5);

    // Without the budget (kind 3) the same three points leave the uncertainties open.
    auto plain = RtdProcess(Codes::Rtd1994, 1, {0, 100, 200});
    const TChannelDataStore& plainStore = Evaluate(*plain);
    const TIndividualCharacteristic open = FitChannelCharacteristic(*plain, 0, plainStore[0]);
    ASSERT_TRUE(open.Ok());
    EXPECT_FALSE(open.Rtd.UncertaintyKnown);
    const QString why = QStringLiteral("не определена — точек столько же, сколько коэффициентов, а неопределённости точек не известны");
    EXPECT_EQ(plainStore[0].Channel.Value(QStringLiteral("ИХ u(A)Т")).ToText(), why);
    // The value with six significant digits, u without a unit after it; no C above 0 °C.
    const QStringList lines = plainStore[0].Channel.Value(QStringLiteral("ИХ Коэффициенты")).ToText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1], QStringLiteral("A = %1 1/°C; u(A): %2").arg(FormatWithUncertainty(open.Rtd.A.Value, 0).Value, why));
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("R0 = 100.0500 Ом; u(R0): не определена — "))) << lines[0].toStdString();

    // Below 0 °C with too few points to fit C: C is the nominal one, and the line says so.
    auto held = RtdProcess(Codes::Rtd1994, 1, {-100, 0, 100});
    const TChannelDataStore& heldStore = Evaluate(*held);
    const QString heldLines = heldStore[0].Channel.Value(QStringLiteral("ИХ Коэффициенты")).ToText();
    EXPECT_TRUE(heldLines.contains(QStringLiteral(
        " 1/°C⁴; u(C): не определяется — коэффициент принят по НСХ: для его определения нужны не менее 4 точек")))
        << heldLines.toStdString();
    EXPECT_TRUE(heldLines.contains(QStringLiteral("C = -0.000"))) << heldLines.toStdString();
}

TEST_F(IndividualCharacteristic, ThermocoupleDeviationFunctionFollowsItsEmfDeviations)
{
    // A type K thermocouple whose EMF lies 0.01 + 2e-5·t mV above the reference function.
    auto process = Process(Codes::Verification, Codes::Thermocouple, Codes::EtalonVirtual);
    TMeasureChannel channel;
    channel.SignalCode = Codes::Sig1Tc;
    channel.TcTypeCode = 4;
    channel.TcClass = 1;
    for (double t : {200.0, 400.0, 600.0, 800.0}) {
        AddPoint(*process, float(t), float(t));
        TMIRTMeasure set;
        set.ColdJunction = 0;
        const double emf = TcEmf(TcTableCode(4), float(t)) + (0.01 + 2e-5 * t) / 1000.0;
        set.Samples.push_back({float(emf), 0});
        channel.Measures.push_back(set);
    }
    process->Channels.push_back(channel);
    const TChannelDataStore& store = Evaluate(*process);
    const TIndividualCharacteristic c = FitChannelCharacteristic(*process, 0, store[0]);
    ASSERT_TRUE(c.Ok()) << c.Reason.toStdString();
    ASSERT_EQ(c.Kind, TCharacteristicKind::Thermocouple);
    ASSERT_EQ(c.Tc.Degree(), 2);
    EXPECT_NEAR(c.Tc.Value(300), 0.01 + 2e-5 * 300, 2e-4);
    EXPECT_NEAR(c.Tc.Coefficients[1].Value, 2e-5, 2e-6);
    EXPECT_TRUE(store[0].Channel.Contains(QStringLiteral("ИХ e2Т")));
    const QStringList lines = store[0].Channel.Value(QStringLiteral("ИХ Коэффициенты")).ToText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("e0 = "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" мВ/°C"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(" мВ/°C²"))) << lines[2].toStdString();
    EXPECT_TRUE(store[0].Points[3].Contains(QStringLiteral("ИХ ОстатокТЕ")));
}

TEST_F(IndividualCharacteristic, ChannelsWithoutACharacteristicSayWhy)
{
    // One point is too few; the reason is published instead of coefficients.
    auto one = RtdProcess(Codes::Rtd1994, 1, {50});
    const TChannelDataStore& store = Evaluate(*one);
    const TIndividualCharacteristic c = FitChannelCharacteristic(*one, 0, store[0]);
    EXPECT_FALSE(c.Ok());
    EXPECT_EQ(c.Reason, QStringLiteral("Характеристика не определена: меньше двух точек с результатами"));
    EXPECT_EQ(store[0].Channel.Value(QStringLiteral("ИХ Причина")).ToText(), c.Reason);
    EXPECT_FALSE(store[0].Channel.Contains(QStringLiteral("ИХ R0")));

    // A unified-signal channel has none, and a device of another family has no records.
    auto unified = Process(Codes::Verification, Codes::UnifiedInput, Codes::EtalonVirtual);
    AddChannel(*unified, Codes::Sig1Current, {});
    EXPECT_EQ(FitChannelCharacteristic(*unified, 0, store[0]).Kind, TCharacteristicKind::None);
    auto other = RtdProcess(Codes::Rtd1994, 1, {0, 100, 200});
    Evaluate(*other);
    other->DeviceType = Codes::DeviceTornek;
    EXPECT_EQ(FitChannelCharacteristic(*other, 0, (*Store)[0]).Kind, TCharacteristicKind::None);
}


TEST_F(IndividualCharacteristic, PointsOfOneReferenceAreFittedWithTheErrorsTheyShare)
{
    auto process = SharedReferenceProcess({0, 100, 200, 300});
    const TChannelDataStore& store = Evaluate(*process);
    const TIndividualCharacteristic c = FitChannelCharacteristic(*process, 0, store[0]);
    ASSERT_TRUE(c.Ok()) << c.Reason.toStdString();
    EXPECT_TRUE(c.Rtd.Generalized);

    // Off the diagonal: the reference's calibration and instability and the calibrator's
    // error, each through the slopes of the two points; on it, each point's own uc².
    const TCovarianceMatrix v = PointCovariance(*process, store[0], c.PointIndexes);
    ASSERT_EQ(v.size(), 4u);
    const TUncertaintyBudgetRec& a = store[0].Budgets[0]->Budget;
    const TUncertaintyBudgetRec& b = store[0].Budgets[2]->Budget;
    const double shared = a.RtdSensitivityOhm * b.RtdSensitivityOhm
                        * (a.EtrCalibration * b.EtrCalibration + a.EtrInstability * b.EtrInstability
                           + a.MeterError * b.MeterError / (a.EtrSensitivity * b.EtrSensitivity));
    EXPECT_GT(a.EtrCalibration, 0.0);
    EXPECT_NEAR(v[0][2], shared, 1e-12 * shared);
    EXPECT_EQ(v[0][2], v[2][0]);
    EXPECT_NEAR(v[1][1], std::pow(store[0].Budgets[1]->CombinedU(), 2), 1e-15);

    // The reference's error at 0 °C is R0's in full; weighed as independent the same points
    // overstate u(A): the shared error moves all points alike and barely tilts the curve.
    EXPECT_GE(c.Rtd.R0.Uncertainty, a.RtdSensitivityOhm * std::hypot(a.EtrCalibration, a.EtrInstability));
    TCvdFitOptions independent = c.RtdOptions;
    independent.Covariance.clear();
    const TCvdFit diagonal = FitCallendarVanDusen(c.RtdPoints, independent);
    ASSERT_TRUE(diagonal.Ok());
    EXPECT_GT(diagonal.A.Uncertainty, 1.2 * c.Rtd.A.Uncertainty) << diagonal.A.Uncertainty / c.Rtd.A.Uncertainty;
    EXPECT_NE(c.Rtd.Correlation[0][1], 0.0);
}

TEST_F(IndividualCharacteristic, AChannelWithoutAToleranceClassIsStillFitted)
{
    auto process = RtdProcess(Codes::Rtd1994, 1, {-100, -50, 0, 50, 100, 200});
    process->Channels[0].RtdClass = 255;
    const TChannelDataStore& store = Evaluate(*process);
    const TIndividualCharacteristic c = FitChannelCharacteristic(*process, 0, store[0]);
    ASSERT_TRUE(c.Ok()) << c.Reason.toStdString();
    EXPECT_NEAR(c.Rtd.R0.Value, kR0, 2e-5);
    // no verdict and no tolerance without the class, the reason said
    for (int k = 0; k < 6; ++k) {
        EXPECT_FALSE(Has(store[0].Points[size_t(k)], ResultKey::Conclusion));
        EXPECT_EQ(Text(store[0].Points[size_t(k)], ResultKey::Reason), QStringLiteral("не задан класс допуска"));
        EXPECT_TRUE(Has(store[0].Points[size_t(k)], ResultKey::RtdDeltaT));
    }
}

TEST_F(IndividualCharacteristic, TheMonteCarloCheckReproducesTheBudgetsAndTheFitsUncertainties)
{
    auto process = SharedReferenceProcess({0, 100, 200, 300});
    const TChannelDataStore& store = Evaluate(*process);
    // 10⁵ trials: u to about 0.3 %, inside the tolerance of two digits
    TMonteCarloOptions options;
    options.FixedTrials = 100'000;
    const TChannelMonteCarlo check = CheckChannelByMonteCarlo(*process, 0, store[0], options);
    ASSERT_FALSE(check.Cancelled);
    EXPECT_TRUE(check.Reason.isEmpty()) << check.Reason.toStdString();
    // four points' ΔT, then R0, A and B of the fit
    ASSERT_EQ(check.Quantities.size(), 7u);
    EXPECT_EQ(check.Quantities[4].Name, QStringLiteral("R0"));
    for (const TMonteCarloQuantity& q : check.Quantities) {
        SCOPED_TRACE(q.Name.toStdString());
        // Drawn from the budget's own distributions, the spread is the stated u to the
        // run's numerical tolerance (within the fit's mild nonlinearity).
        EXPECT_NEAR(q.MonteCarlo.StdUncertainty, q.StandardU, 2 * q.MonteCarlo.Tolerance);
        EXPECT_LE(q.MonteCarlo.Low, q.MonteCarlo.High);
    }
    const QString lines = MonteCarloLines(check).join('\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("Проверка методом Монте-Карло")));
    EXPECT_TRUE(lines.contains(QStringLiteral("согласуется")));

    // The same seed gives the same numbers; a stop leaves the check cancelled.
    const TChannelMonteCarlo again = CheckChannelByMonteCarlo(*process, 0, store[0], options);
    EXPECT_EQ(again.Quantities[5].MonteCarlo.High, check.Quantities[5].MonteCarlo.High);
    const TChannelMonteCarlo stopped
        = CheckChannelByMonteCarlo(*process, 0, store[0], options, [](double share) { return share < 0.1; });
    EXPECT_TRUE(stopped.Cancelled);

    // A verification without a budget has nothing to check.
    auto plain = RtdProcess(Codes::Rtd1994, 1, {0, 100, 200});
    const TChannelDataStore& plainStore = Evaluate(*plain);
    EXPECT_FALSE(CheckChannelByMonteCarlo(*plain, 0, plainStore[0]).Reason.isEmpty());
}

TEST_F(IndividualCharacteristic, TheResultsDocumentGivesAHeldCWithItsValue)
{
    // Three points, one below 0 °C: C is held at the type's nominal value, and the document
    // gives that value, marked held, so R(t) can be rebuilt from it below 0 °C.
    auto process = RtdProcess(Codes::Rtd1994, 1, {-50, 0, 100});
    const QJsonObject results = EvaluationJson(*process);
    const QJsonObject fit = results[QStringLiteral("channels")][0][QStringLiteral("characteristic")].toObject();
    ASSERT_TRUE(fit[QStringLiteral("fitted")].toBool());
    const QJsonObject c = fit[QStringLiteral("coefficients")][QStringLiteral("C")].toObject();
    EXPECT_TRUE(c[QStringLiteral("held")].toBool());
    EXPECT_DOUBLE_EQ(c[QStringLiteral("value")].toDouble(), RtdNominalC(1));
    EXPECT_NE(c[QStringLiteral("value")].toDouble(), 0.0);
    EXPECT_TRUE(c[QStringLiteral("uncertainty")].isNull());
    // the curve of the document passes through the point below 0 °C
    const auto number = [&](const char* name) {
        return fit[QStringLiteral("coefficients")][QLatin1String(name)][QStringLiteral("value")].toDouble();
    };
    const double t = -50, r = number("R0") * (1 + number("A") * t + number("B") * t * t + number("C") * (t - 100) * t * t * t);
    EXPECT_NEAR(r, Cvd(t), 1e-4);

    // With points above 0 °C only there is no C term at all.
    auto above = RtdProcess(Codes::Rtd1994, 1, {0, 100, 200});
    EXPECT_TRUE(EvaluationJson(*above)[QStringLiteral("channels")][0][QStringLiteral("characteristic")]
                    [QStringLiteral("coefficients")][QStringLiteral("C")].isNull());
}
