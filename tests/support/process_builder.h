#pragma once
// Small verification processes for the evaluation tests, built in memory as the archive
// conversion or the setup wizard leaves them, and a scripted additional-parameter entry.

#include "evaluation/channel_data.h"
#include "process/parameter_entry.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/string_table.h"
#include "support/qstring_printer.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

// Expected texts are written with a decimal point.
class EvaluationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Saved = QLocale();
        QLocale::setDefault(QLocale::c());
    }
    void TearDown() override { QLocale::setDefault(Saved); }

    static std::unique_ptr<TCalibrator> Process(uint8_t processType, uint8_t processKind, uint8_t commonEtalon)
    {
        auto process = std::make_unique<TCalibrator>();
        process->DeviceType = Codes::DeviceFerida;
        process->General.ProcessType = processType;
        process->General.ProcessKind = processKind;
        process->CommonEtalon = commonEtalon;
        return process;
    }

    static TTemperPointSettings& AddPoint(TCalibrator& process, float target, float reference = 0.0f)
    {
        TTemperPointSettings point;
        point.TargetValue = target;
        point.ReferenceValue = reference;
        process.Points.push_back(point);
        return process.Points.back();
    }

    // A channel with one measurement set per entry of `readings`.
    static TMeasureChannel& AddChannel(TCalibrator& process, uint8_t signal1,
                                       std::initializer_list<std::vector<float>> readings, float coldJunction = 0.0f)
    {
        TMeasureChannel channel;
        channel.SignalCode = signal1;
        for (const std::vector<float>& set : readings) {
            TMIRTMeasure measure;
            measure.ColdJunction = coldJunction;
            for (float v : set)
                measure.Samples.push_back({v, 0});
            channel.Measures.push_back(measure);
        }
        process.Channels.push_back(channel);
        return process.Channels.back();
    }

    // A linear 4-20 mA transmitter of 0-100 °C, permissible error 0.5 %.
    static void SetTransmitter(TMeasureChannel& ch, double highMeasure = 100.0)
    {
        ch.LowSignal = 4.0;
        ch.HighSignal = 20.0;
        ch.LowMeasure = 0.0;
        ch.HighMeasure = highMeasure;
        ch.MaxError = 0.5;
        ch.Precision = 1;
    }

    static QString Text(const TResultMap& map, int id) { return map.Value(StringText(id)).ToText(); }
    static bool Has(const TResultMap& map, int id) { return map.Contains(StringText(id)); }
    static TResultValue At(const TResultMap& map, int id) { return map.Value(StringText(id)); }

    QLocale Saved;
};

// Records each opening and answers from a script (confirm when the script runs out);
// `OnOpen` may change the process as the operator's input would.
class TScriptedEntry final : public TAdditionalParameterEntry
{
public:
    bool Open(TCalibrator& process, TMeasureChannel& channel, int index) override
    {
        Opened.push_back(index);
        Channels.push_back(&channel);
        if (OnOpen)
            OnOpen(process, index);
        if (Answers.empty())
            return true;
        const bool answer = Answers.front();
        Answers.pop_front();
        return answer;
    }

    std::vector<int> Opened;
    std::vector<const TMeasureChannel*> Channels;
    std::deque<bool> Answers;
    std::function<void(TCalibrator&, int)> OnOpen;
};
