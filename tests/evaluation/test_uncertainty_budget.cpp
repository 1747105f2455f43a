// The expanded uncertainty of a resistance-thermometer point (ГОСТ 6651-2009) and the
// inputs the evaluation draws for it from the process.

#include "evaluation/uncertainty_budget.h"
#include "metrology/metrology_error.h"
#include "support/process_builder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A Pt 1.3850 (2009) thermometer of 100 Ω at 0 °C: S = 0.39083 Ω/°C.
TUncertaintyBudgetInputs Pt100AtZero()
{
    TUncertaintyBudgetInputs in;
    in.RtdType = 6;
    in.NominalR0 = 100.0;
    in.RefTemperature = 0.0f;
    return in;
}

} // namespace

TEST(UncertaintyBudget, HandComputedCases)
{
    struct Case {
        const char* Name;
        TUncertaintyBudgetInputs In;
        double U;           // Ω
        double UC;          // °C
        double EtrSensitivity;
    };
    std::vector<Case> cases;
    {
        // virtual reference, only the thermostat: U = 2·S·0.02/√3
        Case c{"virtual reference, thermostat only", Pt100AtZero(), 0.0090258, 0.0230940, 0.0};
        c.In.ThermostatInstability = 0.02;
        cases.push_back(c);
    }
    {
        // reference thermometer: its calibration (halved) and instability (/√3) count
        Case c{"reference thermometer terms", Pt100AtZero(), 0.0162716, 0.0416333, 0.1};
        c.In.RefKind = TSignalKind::RefRtd;
        c.In.EtrSense = 0.1;
        c.In.EtrInstability = 0.01;
        c.In.EtrCalibrationU = 0.04;
        cases.push_back(c);
    }
    {
        // the same terms with another reference signal are ignored
        Case c{"reference terms without a reference thermometer", Pt100AtZero(), 0.0, 0.0, 0.1};
        c.In.RefKind = TSignalKind::RefTc;
        c.In.EtrSense = 0.1;
        c.In.EtrInstability = 0.01;
        c.In.EtrCalibrationU = 0.04;
        cases.push_back(c);
    }
    {
        // a thermometer as reference: its sensitivity equals S, so U = 2·u(r lab1)
        Case c{"thermometer channel as reference", Pt100AtZero(), 0.1, 0.2558657, 0.39083};
        c.In.RefKind = TSignalKind::Rtd;
        c.In.RefRtdType = 6;
        c.In.RefNominalR0 = 100.0;
        c.In.RandomThermostat = 0.05;
        cases.push_back(c);
    }
    {
        // the meter's error limit counts as limit / 3 in uc(Rk)
        Case c{"meter error limit", Pt100AtZero(), 0.002, 0.0051173, 0.0};
        c.In.MeterErrorLimit = 0.003;
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TUncertaintyBudgetRec budget;
        const double u = RtdUncertaintyBudget(c.In, budget);
        EXPECT_NEAR(u, c.U, 2e-7);
        EXPECT_NEAR(budget.ExpandedUncertaintyC, c.UC, 2e-7);
        EXPECT_NEAR(budget.RtdSensitivityOhm, 0.39083, 1e-6);
        EXPECT_NEAR(budget.EtrSensitivity, c.EtrSensitivity, 1e-6);
    }
}

TEST(UncertaintyBudget, ComponentsOfTheReferenceThermometerCase)
{
    TUncertaintyBudgetInputs in = Pt100AtZero();
    in.RefKind = TSignalKind::RefRtd;
    in.EtrSense = 0.1;
    in.EtrInstability = 0.01;
    in.EtrCalibrationU = 0.04;
    in.RandomRtd = 0.001;
    in.RandomThermostat = 0.002;
    in.ThermostatInstability = 0.03;
    in.MeterResolution = 0.006;
    in.VerticalGradient = 0.09;
    in.HorizontalGradient = 0.12;
    TUncertaintyBudgetRec b;
    RtdUncertaintyBudget(in, b);
    EXPECT_NEAR(b.RandomRtd, 0.001, 1e-9);
    EXPECT_NEAR(b.RandomThermostat, 0.002, 1e-9);
    EXPECT_NEAR(b.ThermostatInstability, 0.03 / std::sqrt(3.0), 1e-8);
    EXPECT_NEAR(b.EtrCalibration, 0.02, 1e-9);
    EXPECT_NEAR(b.EtrInstability, 0.01 / std::sqrt(3.0), 1e-8);
    EXPECT_NEAR(b.MeterResolution, 0.006 / std::sqrt(3.0), 1e-8);
    EXPECT_NEAR(b.VerticalGradient, 0.09 / std::sqrt(3.0), 1e-8);
    EXPECT_NEAR(b.HorizontalGradient, 0.12 / std::sqrt(3.0), 1e-8);
    const double s = 0.39083;
    const double ucT = std::sqrt(std::pow(0.002 / 0.1, 2) + std::pow(0.03 / std::sqrt(3.0), 2) + 0.02 * 0.02
                                 + std::pow(0.006 / std::sqrt(3.0) / 0.1, 2) + std::pow(0.01 / std::sqrt(3.0), 2));
    const double ucR = std::sqrt(0.001 * 0.001 + std::pow(0.006 / std::sqrt(3.0), 2)
                                 + std::pow(s * 0.09 / std::sqrt(3.0), 2) + std::pow(s * 0.12 / std::sqrt(3.0), 2));
    EXPECT_NEAR(b.CombinedTemperature, ucT, 1e-6);
    EXPECT_NEAR(b.CombinedResistance, ucR, 1e-6);
}

TEST(UncertaintyBudget, ZeroSensitivityIsAnError)
{
    TUncertaintyBudgetRec budget;
    TUncertaintyBudgetInputs below2009 = Pt100AtZero();
    below2009.RtdType = 1;      // the 1994 types have no sensitivity function
    EXPECT_THROW(RtdUncertaintyBudget(below2009, budget), TMetrologyError);

    TUncertaintyBudgetInputs noReferenceSense = Pt100AtZero();
    noReferenceSense.RefKind = TSignalKind::RefRtd;
    noReferenceSense.EtrSense = 0.0;
    EXPECT_THROW(RtdUncertaintyBudget(noReferenceSense, budget), TMetrologyError);
}

class PointBudgetInputsTest : public EvaluationTest
{
};

TEST_F(PointBudgetInputsTest, InputsFollowThePointsReference)
{
    auto process = Process(Codes::Verification, Codes::Rtd2009, Codes::EtalonPerPoint);
    process->General.Uncertainty = {0.02, 0.001, 0.002, 0.0, 0.01};
    for (uint8_t type : {0, 1, 2}) {
        TTemperPointSettings& p = AddPoint(*process, 0.0f);
        p.EtalonType = type;
        p.EtalonChannel = 1;
        p.SluchEffRtd = 0.011;
        p.SluchEffThermo = 0.022;
        p.EtrSense = 0.25;
    }
    {
        TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Rtd, {{100.0f}, {100.0f}, {100.0f}});
        ch.RtdType = 6;
        ch.NominalCode = 2;
    }
    TMeasureChannel& reference = AddChannel(*process, Codes::Sig1RefRtd, {{25.5f}, {25.5f}, {25.5f}});
    // the channel names its record by database id; the first record is the process's own
    reference.EtalonRef = 21;
    process->Etalons.resize(2);
    process->Etalons[1].EtrId = 21;
    process->Etalons[1].Thermistor.Coeffs[CoeffInstability] = 0.01;
    process->Etalons[1].Thermistor.Coeffs[CoeffGraduationU] = 0.03;
    process->Etalons[0].EtrId = 20;
    process->Etalons[0].Thermistor.Coeffs[CoeffInstability] = 0.5;     // not the reference channel's

    const TUncertaintyBudgetInputs measuring = PointBudgetInputs(*process, 0, 0, 1.5f);
    EXPECT_EQ(measuring.RefKind, TSignalKind::RefRtd);
    EXPECT_DOUBLE_EQ(measuring.EtrInstability, 0.01);
    EXPECT_DOUBLE_EQ(measuring.EtrCalibrationU, 0.03);
    EXPECT_EQ(measuring.RtdType, 6);
    EXPECT_DOUBLE_EQ(measuring.NominalR0, 100.0);
    EXPECT_FLOAT_EQ(measuring.RefTemperature, 1.5f);
    EXPECT_DOUBLE_EQ(measuring.RandomRtd, 0.011);
    EXPECT_DOUBLE_EQ(measuring.RandomThermostat, 0.022);
    EXPECT_DOUBLE_EQ(measuring.EtrSense, 0.25);
    EXPECT_DOUBLE_EQ(measuring.ThermostatInstability, 0.02);
    EXPECT_DOUBLE_EQ(measuring.MeterErrorLimit, 0.001);
    EXPECT_DOUBLE_EQ(measuring.MeterResolution, 0.002);
    EXPECT_DOUBLE_EQ(measuring.VerticalGradient, 0.01);
    EXPECT_DOUBLE_EQ(measuring.HorizontalGradient, 0.0);

    // the generation channel of a process built on this workstation has no reference signal
    const TUncertaintyBudgetInputs generation = PointBudgetInputs(*process, 0, 1, 0.0f);
    EXPECT_EQ(generation.RefKind, TSignalKind::None);
    EXPECT_DOUBLE_EQ(generation.EtrInstability, 0.0);

    // from the archive it names the calibrator's reference thermometer: its instability and
    // calibration uncertainty are those entered into the process's own record (0 unless
    // entered), whatever the reference channel's record holds
    process->ArchiveSource = 1;
    const TUncertaintyBudgetInputs archive = PointBudgetInputs(*process, 0, 1, 0.0f);
    EXPECT_EQ(archive.RefKind, TSignalKind::RefRtd);
    EXPECT_DOUBLE_EQ(archive.EtrInstability, 0.5);
    EXPECT_DOUBLE_EQ(archive.EtrCalibrationU, 0.0);
    TUncertaintyBudgetRec entered, unentered;
    const double withTerms = RtdUncertaintyBudget(archive, entered);
    process->Etalons[0].Thermistor.Coeffs[CoeffInstability] = 0.0;
    const double withoutTerms = RtdUncertaintyBudget(PointBudgetInputs(*process, 0, 1, 0.0f), unentered);
    EXPECT_GT(withTerms, withoutTerms);
    EXPECT_DOUBLE_EQ(unentered.EtrInstability, 0.0);

    const TUncertaintyBudgetInputs virtualRef = PointBudgetInputs(*process, 0, 2, 0.0f);
    EXPECT_EQ(virtualRef.RefKind, TSignalKind::None);

    // a thermometer channel as reference brings its type and R0
    process->Channels[1].SignalCode = Codes::Sig1Rtd;
    process->Channels[1].RtdType = 5;
    process->Channels[1].NominalCode = 3;
    const TUncertaintyBudgetInputs rtdRef = PointBudgetInputs(*process, 0, 0, 0.0f);
    EXPECT_EQ(rtdRef.RefKind, TSignalKind::Rtd);
    EXPECT_EQ(rtdRef.RefRtdType, 5);
    EXPECT_DOUBLE_EQ(rtdRef.RefNominalR0, 200.0);
    EXPECT_DOUBLE_EQ(rtdRef.EtrInstability, 0.0);

    // a reference channel the process does not have
    process->Points[0].EtalonChannel = 7;
    EXPECT_THROW(PointBudgetInputs(*process, 0, 0, 0.0f), TMetrologyError);
}

TEST(UncertaintyBudget, RandomEffectsFromFewReadingsWidenTheCoverageFactor)
{
    // u(r lab2) = 0.01 Ω beside the thermostat's 0.02/√3 °C through S = 0.39083 Ω/°C:
    // ν_eff = uc⁴/(0.01⁴/ν) ≈ 1.45·ν, truncated; k the Student t for ν_eff from the
    // published 95.45 % column; U = k·uc.
    const double s = 0.39083, uT = s * 0.02 / std::sqrt(3.0), uR = 0.01;
    const double uc = std::hypot(uT, uR);
    struct Case {
        double Dof;
        double K;           // from the published table, to its two decimals
    };
    const Case cases[] = {{kInfiniteDof, 2.0}, {2, 4.53}, {7, 2.28}, {14, 2.13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Dof);
        TUncertaintyBudgetInputs in = Pt100AtZero();
        in.ThermostatInstability = 0.02;
        in.RandomRtd = uR;
        in.RandomRtdDof = c.Dof;
        TUncertaintyBudgetRec budget;
        const double u = RtdUncertaintyBudget(in, budget);
        const double nu = std::isinf(c.Dof) ? c.Dof : std::pow(uc, 4) / (std::pow(uR, 4) / c.Dof);
        if (std::isinf(c.Dof))
            EXPECT_TRUE(std::isinf(budget.EffectiveDof));
        else
            EXPECT_NEAR(budget.EffectiveDof, nu, 1e-4 * nu);
        EXPECT_NEAR(budget.CoverageFactor, c.K, 0.01);
        EXPECT_NEAR(u, budget.CoverageFactor * uc, 1e-6 * u);
    }
}

TEST_F(PointBudgetInputsTest, RandomEffectsTakeTheirDegreesOfFreedomFromTheReadings)
{
    // Five readings at point 1 and one at point 2: ν = 4, then infinitely many.
    auto process = Process(Codes::Verification, Codes::Rtd2009, Codes::EtalonVirtual);
    AddPoint(*process, 0.0f);
    AddPoint(*process, 100.0f);
    TMeasureChannel& channel = AddChannel(*process, Codes::Sig1Rtd, {{100, 100, 100, 100, 100}, {138.5f}});
    channel.RtdType = 6;
    channel.NominalCode = 2;
    const TUncertaintyBudgetInputs first = PointBudgetInputs(*process, 0, 0, 0.0f);
    EXPECT_EQ(first.RandomRtdDof, 4.0);
    EXPECT_EQ(first.RandomThermostatDof, 4.0);
    EXPECT_TRUE(std::isinf(PointBudgetInputs(*process, 0, 1, 100.0f).RandomRtdDof));
}
