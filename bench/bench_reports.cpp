// Speed of printing a protocol: a unified-signal process of 128 channels with 20 points
// each, prepared (every channel evaluated, the shipped template read) and written to PDF
// through the shipped unified-signal template.
#include "model/calibrator.h"
#include "model/codes.h"
#include "reports/engine/render.h"
#include "reports/report_preparation.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kChannels = 128;
constexpr int kPoints = 20;

void EnsureApplication()
{
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_reports";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

// Ten points up from 0 to 100 °C and the same ten back down; 4-20 mA transmitters with
// five readings a point, slightly off so the texts differ from channel to channel.
std::unique_ptr<TCalibrator> LargeProcess()
{
    auto process = std::make_unique<TCalibrator>();
    process->DeviceType = Codes::DeviceFerida;
    process->ArchiveOpened = 1;
    process->General.ProcessType = Codes::Verification;
    process->General.ProcessKind = Codes::UnifiedInput;
    process->CommonEtalon = Codes::EtalonVirtual;
    process->General.ManagerFamily = QStringLiteral("Иванов");
    process->General.ManagerName = QStringLiteral("Иван");
    process->General.ManagerPatronymic = QStringLiteral("Иванович");
    for (int k = 0; k < kPoints; ++k) {
        TTemperPointSettings point;
        const int step = k < kPoints / 2 ? k : kPoints - 1 - k;
        point.TargetValue = float(step) * 100.0f / float(kPoints / 2 - 1);
        process->Points.push_back(point);
    }
    for (int c = 0; c < kChannels; ++c) {
        TMeasureChannel channel;
        channel.ChannelNumber = uint8_t(c + 1);
        channel.SignalCode = Codes::Sig1Current;
        channel.Serial = QStringLiteral("П-%1").arg(c + 1);
        channel.LowSignal = 4.0;
        channel.HighSignal = 20.0;
        channel.LowMeasure = 0.0;
        channel.HighMeasure = 100.0;
        channel.MaxError = 0.5;
        for (int k = 0; k < kPoints; ++k) {
            TMIRTMeasure measure;
            const float expected = 4.0f + process->Points[size_t(k)].TargetValue * 0.16f;
            for (int r = 0; r < 5; ++r)
                measure.Samples.push_back({expected + 0.001f * float((c + k + r) % 9 - 4), 0});
            channel.Measures.push_back(measure);
        }
        process->Channels.push_back(channel);
    }
    return process;
}

QString UnifiedSignalTemplate()
{
    return QStringLiteral(PELICOR_SOURCE_DIR "/templates/Протокол унифицированный сигнал.fr3");
}

void BM_PrepareProtocol(benchmark::State& state)
{
    EnsureApplication();
    auto process = LargeProcess();
    TProtocolReport protocol(*process);
    for (auto _ : state) {
        const TReportPreparation r = protocol.PrepareReport(UnifiedSignalTemplate());
        if (!r.Prepared)
            state.SkipWithError(qPrintable(r.Error));
    }
}
BENCHMARK(BM_PrepareProtocol)->Unit(benchmark::kMillisecond);

// The whole road after the operator chose the template: preparation, layout, PDF.
void BM_ProtocolOf128ChannelsToPdf(benchmark::State& state)
{
    EnsureApplication();
    auto process = LargeProcess();
    TProtocolReport protocol(*process);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("protocol.pdf"));
    int pages = 0;
    for (auto _ : state) {
        const TReportPreparation r = protocol.PrepareReport(UnifiedSignalTemplate());
        const TPreparedReport prepared = protocol.Report().Prepare();
        QString error;
        if (!r.Prepared || !ExportPdf(prepared, path, &error))
            state.SkipWithError(qPrintable(r.Error + error));
        pages = prepared.PageCount();
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_ProtocolOf128ChannelsToPdf)->Unit(benchmark::kMillisecond);

// A memo holding one unbroken word (a pasted hash, a line of underscores): measuring its
// height, laying the page out and exporting it as text should grow linearly with the length.
void BM_LongUnbrokenWord(benchmark::State& state)
{
    EnsureApplication();
    TPreparedReport report;
    TPreparedObject memo;
    memo.Rect = QRectF(40, 40, 200, 20);
    memo.Text = QString(int(state.range(0)), QLatin1Char('x'));
    memo.Font = MakeReportFont(TTemplateFont());
    report.Pages.emplace_back().Objects.push_back(memo);
    for (auto _ : state) {
        benchmark::DoNotOptimize(MeasureTextHeight(memo, memo.Rect.width()));
        benchmark::DoNotOptimize(PlainText(report));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LongUnbrokenWord)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity()->Unit(benchmark::kMillisecond);

} // namespace
