// The calibrator link end to end: listing the 25 places of the verification archive and
// reading a 10-point record through the simulator, paced as a real line at 115200 and
// 9600 bit/s and driven by the archive browser's 150 ms timer as in the dialog. The
// "floor" counter is what the protocol allows at best: every byte of every command and
// reply on the wire plus one 150 ms tick per command. Since a reply that is on the wire
// while the browser waits for its next tick costs no extra time, "overlap_ms" gives the
// tighter bound of the larger of wire time and tick per command.

#include "archive/archive_browser.h"
#include "link/diagnostic_log.h"
#include "link/communicator.h"
#include "link/crc16.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "tools/calsim/calsim_engine.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <functional>

namespace {

constexpr int kBitsPerByte = 10;    // start, 8 data bits, stop

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "bench_link";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

TSimArchive FullArchive(int points)
{
    TSimArchive archive;
    for (int r = 0; r < TArchiveBrowser::kPlaces; ++r) {
        TSimArchive::TRecord record;
        record.Header.SensorNumber = 1000 + r;
        record.Header.OutputSignal = Codes::Sig1Rtd;
        record.Header.InputSignal = Codes::Sig1Rtd;
        record.Header.PointCount = uint8_t(points);
        TPackedDateTime date;
        date.Day = 5;
        date.Month = 3;
        date.Year = 2014;
        record.Header.PackedDateTime = date.Pack();
        for (int k = 0; k < points; ++k)
            record.Points.push_back({10.0f * float(k), 10.0f * float(k) + 0.01f});
        archive.Records[r] = record;
    }
    return archive;
}

// One process, link and paced simulator for a benchmark run.
struct TLine {
    explicit TLine(int bitsPerSecond)
        : Sim(FullArchive(10))
    {
        EnsureApplication();
        Sim.SetBitRate(bitsPerSecond, kBitsPerByte);
        QString error;
        if (!Sim.Start(error))
            return;
        Process.DeviceType = Codes::DeviceFerida;
        Link.DevicePath = Sim.DevicePath();
        Link.BaudIndex = 9;
        Browser.Show();
        Run();
        Ready = !Browser.ControlsEnabled ? false : true;
    }
    ~TLine() { Browser.Close(); }

    // Runs the 150 ms timer as the dialog does until the read ends.
    void Run()
    {
        QTimer timer;
        timer.setInterval(TArchiveBrowser::kTickMs);
        QEventLoop loop;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            Browser.Tick();
            if (!Browser.TimerActive)
                loop.quit();
        });
        timer.start();
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);   // a bound, never reached when healthy
        if (Browser.TimerActive)
            loop.exec();
    }
    // Seconds the requests since the last ClearRequests need at best: wire time plus a
    // tick per command (`overlapped` false), or the larger of the two (true).
    double Floor(int bitsPerSecond, bool overlapped) const
    {
        const double tick = TArchiveBrowser::kTickMs / 1000.0;
        double seconds = 0;
        for (const QByteArray& request : Sim.Requests()) {
            const size_t bytes = size_t(request.size()) + 2 + Sim.ReplyTo(request).size();
            const double wire = double(bytes * kBitsPerByte) / bitsPerSecond;
            seconds += overlapped ? std::max(wire, tick) : wire + tick;
        }
        return seconds;
    }

    TCalibratorSimulator Sim;
    TCalibrator Process;
    TDiagnosticLog Log;
    TRDLCommunicator Link{Log};
    TArchiveBrowser Browser{Process, Link, Log};
    bool Ready = false;
};

// `seconds`: the last iteration's time. "tick_ratio" is it over the tick bound: a clean line
// reads nothing twice and loses no tick to the checks of what it reads.
void Report(benchmark::State& state, const TLine& line, int bitsPerSecond, double seconds)
{
    state.counters["floor_ms"] = line.Floor(bitsPerSecond, false) * 1000.0;
    state.counters["overlap_ms"] = line.Floor(bitsPerSecond, true) * 1000.0;
    state.counters["commands"] = line.Sim.RequestCount();
    state.counters["tick_ratio"] = seconds / line.Floor(bitsPerSecond, true);
}

double SecondsOf(const std::function<void()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ListTwentyFivePlaces(benchmark::State& state)
{
    const int bitsPerSecond = int(state.range(0));
    TLine line(bitsPerSecond);
    if (!line.Ready) {
        state.SkipWithError("no simulator");
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        line.Sim.ClearRequests();
        seconds = SecondsOf([&] {
            line.Browser.Refresh();
            line.Run();
        });
        if (line.Browser.Rows.size() != size_t(TArchiveBrowser::kPlaces))
            state.SkipWithError("listing failed");
    }
    Report(state, line, bitsPerSecond, seconds);
}

void BM_ReadTenPointRecord(benchmark::State& state)
{
    const int bitsPerSecond = int(state.range(0));
    TLine line(bitsPerSecond);
    line.Browser.Refresh();
    line.Run();
    if (!line.Ready || line.Browser.Rows.empty()) {
        state.SkipWithError("no simulator");
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        line.Sim.ClearRequests();
        line.Browser.Accepted = false;
        seconds = SecondsOf([&] {
            line.Browser.Read(0);
            line.Run();
        });
        if (!line.Browser.Accepted || line.Process.Points.size() != 10)
            state.SkipWithError("read failed");
    }
    Report(state, line, bitsPerSecond, seconds);
}

void BM_Crc16Header(benchmark::State& state)
{
    const TByteVector frame = EncodeHeader(TArchiveHeader());
    for (auto _ : state)
        benchmark::DoNotOptimize(Crc16Modbus(frame.data(), kHeaderDataBytes));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kHeaderDataBytes));
}

void BM_DecodeHeaderReply(benchmark::State& state)
{
    const TByteVector frame = EncodeHeader(TArchiveHeader());
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeArchiveReply(TArchiveRequest::Header, frame.data(), frame.size()).Result);
}

} // namespace

BENCHMARK(BM_ListTwentyFivePlaces)->Arg(115200)->Arg(9600)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_ReadTenPointRecord)->Arg(115200)->Arg(9600)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_Crc16Header);
BENCHMARK(BM_DecodeHeaderReply);
