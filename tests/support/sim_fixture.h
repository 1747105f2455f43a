#pragma once
// The calibrator simulator on a pseudo-terminal, a link set to it with its own diagnostic
// log, and a process object of device type 1, for the link, archive browser and archive
// dialog tests.

#include "link/communicator.h"
#include "link/diagnostic_log.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "support/wait.h"
#include "tools/calsim/calsim_engine.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <functional>

namespace SimTest {

// Every wait of these tests is bounded by this; a silent calibrator needs 1.8 s per reply.
constexpr int kWaitMs = 10000;

// An application object for the event loop, unless the binary made one already.
inline void EnsureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "test_link";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

// The bounded wait of every test, with the link's bound as its default.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = kWaitMs)
{
    return ::WaitUntil(done, timeoutMs);
}

inline TArchiveHeader Header(int32_t sensor, uint8_t pointCount, uint8_t outSignal = Codes::Sig1Rtd,
                             uint8_t inSignal = Codes::Sig1Rtd)
{
    TArchiveHeader h;
    h.SensorNumber = sensor;
    TPackedDateTime date;
    date.Day = 5;
    date.Month = 3;
    date.Year = 2014;
    date.Hour = 10;
    date.Minute = 20;
    date.Second = 30;
    h.PackedDateTime = date.Pack();
    h.OutputSignal = outSignal;
    h.OutputDetail1 = 2;
    h.OutputDetail2 = 2;
    h.OutputDetail3 = 1;
    h.OutputLow = -50.0f;
    h.OutputHigh = 200.0f;
    h.InputSignal = inSignal;
    h.InputDetail1 = 2;
    h.InputDetail2 = 2;
    h.InputLow = -50.0f;
    h.InputHigh = 200.0f;
    h.PointCount = pointCount;
    return h;
}

// Records at places 0..recordCount-1 with `points` points each (record r's point k is
// generated 10·k, measured 10·k + r/100), and series at places 0..seriesCount-1 with
// `items` items each.
inline TSimArchive MakeArchive(int recordCount, int points, int seriesCount = 0, int items = 0)
{
    TSimArchive archive;
    for (int r = 0; r < recordCount; ++r) {
        TSimArchive::TRecord record;
        record.Header = Header(1000 + r, uint8_t(points));
        for (int k = 0; k < points; ++k)
            record.Points.push_back({10.0f * float(k), 10.0f * float(k) + float(r) / 100.0f});
        archive.Records[r] = record;
    }
    for (int s = 0; s < seriesCount; ++s) {
        TSeriesMeasItemVector list;
        for (int k = 0; k < items; ++k) {
            TSeriesMeasItem item;
            item.SensorNumber = 500 + k;
            item.PackedDateTime = TPackedDateTime::Unpack(Header(0, 0).PackedDateTime).Pack() + uint32_t(k);
            item.Value = 4.0f + float(k);
            item.Signal = Codes::Sig1Current;
            list.push_back(item);
        }
        archive.Series[s] = list;
    }
    return archive;
}

inline TSimFaultRule Fault(TSimFault fault, const QByteArray& command = {}, int first = 1, int last = INT_MAX)
{
    TSimFaultRule rule;
    rule.Fault = fault;
    rule.Command = command;
    rule.First = first;
    rule.Last = last;
    return rule;
}

// A simulator, a link set to its port with its own log, and a process of device type 1.
class TSimulatorTest : public ::testing::Test
{
protected:
    // `bitsPerSecond` paces the replies as on a real line (0: as fast as the terminal takes them).
    void StartSimulator(const TSimArchive& archive, const std::vector<TSimFaultRule>& faults = {},
                        int bitsPerSecond = 0)
    {
        EnsureApplication();
        Log.Clear();
        Sim = std::make_unique<TCalibratorSimulator>(archive);
        for (const TSimFaultRule& f : faults)
            Sim->AddFault(f);
        if (bitsPerSecond > 0)
            Sim->SetBitRate(bitsPerSecond);
        QString error;
        ASSERT_TRUE(Sim->Start(error)) << error.toStdString();
        Process = std::make_unique<TCalibrator>();
        Process->DeviceType = Codes::DeviceFerida;
        CalibratorLink = std::make_unique<TRDLCommunicator>(Log);
        Link().PortName = Sim->PortName();
        Link().DevicePath = TRDLCommunicator::DevicePathOf(Sim->PortName());
    }
    void TearDown() override
    {
        CalibratorLink.reset();     // closes the port before the line goes away
        Process.reset();
        Sim.reset();
    }

    TRDLCommunicator& Link() { return *CalibratorLink; }

    // Waits for the outcome of the command just sent.
    bool WaitForAnswer()
    {
        const bool answered = WaitUntil([this] { return Link().ReplyCount() > Seen; });
        Seen = Link().ReplyCount();
        return answered;
    }
    const TLinkReply& Reply() { return Link().LastReply(); }
    int Seen = 0;

    TDiagnosticLog Log;
    std::unique_ptr<TCalibratorSimulator> Sim;
    std::unique_ptr<TCalibrator> Process;
    std::unique_ptr<TRDLCommunicator> CalibratorLink;
};

} // namespace SimTest
