#pragma once
// A resistance-thermometer verification of the 2009 method read from the calibrator's
// archive: the calibrator's own reference thermometer (calibration 0.02 °C, instability
// 0.01 °C) gives every point its reference, and every point has its budget's inputs. The
// tests of the characteristic and the Monte Carlo check use it, and so does the benchmark
// of the check.

#include "model/calibrator.h"
#include "model/codes.h"

#include <memory>
#include <vector>

// One channel (type 6, 100 Ω, class 1) reading 0.01 °C above each temperature.
inline std::unique_ptr<TCalibrator> SharedReferenceProcess(const std::vector<double>& temperatures)
{
    auto process = std::make_unique<TCalibrator>();
    process->DeviceType = Codes::DeviceFerida;
    process->General.ProcessType = Codes::Verification;
    process->General.ProcessKind = Codes::Rtd2009;
    process->CommonEtalon = Codes::EtalonGeneration;
    process->ArchiveSource = 1;
    process->General.Uncertainty = {0.02, 0.003, 0.001, 0.0, 0.01};
    TEtalon etalon;
    etalon.Thermistor.Coeffs[CoeffInstability] = 0.01;
    etalon.Thermistor.Coeffs[CoeffGraduationU] = 0.02;
    process->Etalons.push_back(etalon);
    TMeasureChannel channel;
    channel.SignalCode = Codes::Sig1Rtd;
    channel.RtdType = 6;
    channel.NominalCode = 2;
    channel.RtdClass = 1;
    for (double t : temperatures) {
        TTemperPointSettings point;
        point.TargetValue = float(t);
        point.ReferenceValue = float(t);
        point.EtrSense = 0.1;
        point.SluchEffRtd = 0.0;
        point.SluchEffThermo = 0.0;
        process->Points.push_back(point);
        TMIRTMeasure set;
        set.Samples.push_back({float(t + 0.01), 0});
        channel.Measures.push_back(set);
    }
    process->Channels.push_back(channel);
    return process;
}
