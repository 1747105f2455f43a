// Speed of the report engine: a protocol of 128 channels with 20 points each, laid
// out and written to PDF.
#include "reports/engine/render.h"
#include "reports/engine/report.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// TChannels reports end of data once Cursor reaches this count, so the master band prints this
// many channels.
constexpr int kChannels = 128;
constexpr int kPoints = 20;

// Master data set whose values are computed from Cursor alone rather than stored.
class TChannels final : public TReportDataSet
{
public:
    int Cursor = 0;
    TChannels()
        : TReportDataSet(QStringLiteral("Каналы"), {QStringLiteral("Номер канала"), QStringLiteral("Тип сигнала"),
                                                   QStringLiteral("Диапазон"), QStringLiteral("ЗаключениеТ")})
    {
    }
    // Fields are matched by name, and an unknown name yields an empty QVariant. The verdict takes
    // the second text whenever Cursor % 7 is zero, so channels 1, 8, 15 and so on are rejected.
    QVariant GetValue(const QString& field) override
    {
        if (field == u"Номер канала")
            return Cursor + 1;
        if (field == u"Тип сигнала")
            return QStringLiteral("ток 4-20 мА");
        if (field == u"Диапазон")
            return QStringLiteral("0 ... 100 °C");
        if (field == u"ЗаключениеТ")
            return Cursor % 7 ? QStringLiteral("Годен") : QStringLiteral("Не годен");
        return QVariant();
    }

protected:
    void OnFirst() override { Cursor = 0; }
    void OnNext() override { ++Cursor; }
    // Clamped so that stepping back from the first row stays at 0.
    void OnPrior() override { Cursor = std::max(0, Cursor - 1); }
    std::optional<bool> OnCheckEOF() override { return Cursor >= kChannels; }
};

// Detail data set whose rows are derived from RecNo() and the current channel's Cursor, so each
// channel prints different numbers.
class TPoints final : public TReportDataSet
{
public:
    explicit TPoints(TChannels& c)
        : TReportDataSet(QStringLiteral("ИзмеренияПО"), {QStringLiteral("ID"), QStringLiteral("Целевое значение Т"),
                                                        QStringLiteral("СигналТ ПХ"), QStringLiteral("СигналТ ОХ"),
                                                        QStringLiteral("ОшибкаТ ПХ"), QStringLiteral("ВариацияТ")}),
          Channels(c)
    {
        // Every channel shows the same fixed number of detail rows.
        SetRowCount(kPoints);
    }
    QVariant GetValue(const QString& field) override
    {
        // Worked example: RecNo 3 gives target 15.000. At Cursor 2 the forward signal is 4 +
        // 15·0.16 + 0.002 = 6.4020 and the reverse one is 6.3980.
        const double target = RecNo() * 5.0;
        if (field == u"ID")
            return RecNo() + 1;
        if (field == u"Целевое значение Т")
            return QString::number(target, 'f', 3);
        if (field == u"СигналТ ПХ")
            return QString::number(4 + target * 0.16 + Channels.Cursor * 0.001, 'f', 4);
        if (field == u"СигналТ ОХ")
            return QString::number(4 + target * 0.16 - Channels.Cursor * 0.001, 'f', 4);
        // The error grows with the channel: Cursor 0 gives -0.500 and Cursor 50 gives 0.000.
        if (field == u"ОшибкаТ ПХ")
            return QString::number(Channels.Cursor * 0.01 - 0.5, 'f', 3);
        if (field == u"ВариацияТ")
            return QString::number(0.002 * RecNo(), 'f', 3);
        return QVariant();
    }

private:
    // Held by reference, so the TChannels object must outlive this one. TProtocol declares
    // Channels before Points for that reason.
    TChannels& Channels;
};

// Emits one memo element. QString::arg fills the lowest placeholder first, so the five calls fill
// %1–%4, then %5 and %6 together, and last %7 (top). The text is HTML-escaped so quotes stay valid
// inside the attribute, while the square-bracket field expressions pass through unchanged.
QString Memo(const QString& name, double left, double width, double height, const QString& text,
             const QString& extra = QStringLiteral("Frame.Typ=\"15\" HAlign=\"haCenter\" VAlign=\"vaCenter\""),
             double top = 0)
{
    return QStringLiteral("<TfrxMemoView Name=\"%1\" Left=\"%2\" Top=\"%7\" Width=\"%3\" Height=\"%4\" %5 Text=\"%6\"/>")
        .arg(name)
        .arg(left)
        .arg(width)
        .arg(height)
        .arg(extra, text.toHtmlEscaped())
        .arg(top);
}

// Lays out six columns side by side. Each header memo and its cell memo share the running left
// edge: 0, 60, 190, 320, 450, 584, ending at 718, which is the band width used below.
QByteArray ProtocolTemplate()
{
    const QStringList heads = {"№", "Значение", "Прямой ход", "Обратный ход", "Погрешность", "Вариация"};
    const QStringList fields = {"ID", "Целевое значение Т", "СигналТ ПХ", "СигналТ ОХ", "ОшибкаТ ПХ", "ВариацияТ"};
    const double widths[] = {60, 130, 130, 130, 134, 134};
    QString head, row;
    double left = 0;
    for (int i = 0; i < heads.size(); ++i) {
        head += Memo(QStringLiteral("Head%1").arg(i), left, widths[i], 30, heads[i],
                     QStringLiteral("Frame.Typ=\"15\" HAlign=\"haCenter\" VAlign=\"vaCenter\" Font.Style=\"1\" "
                                    "Font.Name=\"Arial\" Font.Height=\"-12\" ParentFont=\"False\" Color=\"15790320\""));
        row += Memo(QStringLiteral("Cell%1").arg(i), left, widths[i], 18,
                    QStringLiteral("[ИзмеренияПО.\"%1\"]").arg(fields[i]));
        left += widths[i];
    }
    // The bands are a page footer, a title, a master band over Каналы with Child1 carrying the
    // column heads, a detail band over ИзмеренияПО holding the cells, and a summary. The condition
    // memo sits 34 below the title text and stretches to its content.
    const QString bands =
        QStringLiteral("<TfrxPageFooter Name=\"PageFooter1\" Height=\"22\" Top=\"0\" Width=\"718\">%1</TfrxPageFooter>")
            .arg(Memo("Foot", 0, 718, 20, "Страница [Page#] из [TotalPages#]", "HAlign=\"haRight\"")) +
        QStringLiteral("<TfrxReportTitle Name=\"ReportTitle1\" Height=\"80\" Stretched=\"True\" Top=\"30\" Width=\"718\">%1%2</TfrxReportTitle>")
            .arg(Memo("Title", 0, 718, 30, "ПРОТОКОЛ ПОВЕРКИ № [Номер]",
                      "HAlign=\"haCenter\" Font.Name=\"Arial\" Font.Height=\"-19\" Font.Style=\"1\" ParentFont=\"False\""),
                 Memo("Cond", 0, 718, 40,
                      "Условия поверки: температура [Температура] °С, влажность [Влажность] %, давление "
                      "[Давление] мм рт. ст. Поверитель: [Поверитель]. Дата: [FormatDateTime('dd.mm.yyyy', <Дата>)]",
                      "StretchMode=\"smActualHeight\"", 34)) +
        QStringLiteral("<TfrxMasterData Name=\"MasterData1\" Height=\"24\" Top=\"130\" Width=\"718\" "
                       "DataSetName=\"Каналы\" RowCount=\"0\" Child=\"Child1\">%1%2%3</TfrxMasterData>")
            .arg(Memo("Chan", 0, 240, 22, "Канал № [Каналы.\"Номер канала\"]: [Каналы.\"Тип сигнала\"]",
                      "Font.Style=\"1\" Font.Name=\"Arial\" Font.Height=\"-13\" ParentFont=\"False\""),
                 Memo("Range", 240, 240, 22, "Диапазон: [Каналы.\"Диапазон\"]", QString()),
                 Memo("Verdict", 480, 238, 22, "Заключение: [Каналы.\"ЗаключениеТ\"]", "HAlign=\"haRight\"")) +
        QStringLiteral("<TfrxChild Name=\"Child1\" Height=\"30\" Top=\"160\" Width=\"718\">%1</TfrxChild>").arg(head) +
        QStringLiteral("<TfrxDetailData Name=\"DetailData1\" Height=\"18\" Top=\"200\" Width=\"718\" "
                       "DataSetName=\"ИзмеренияПО\" RowCount=\"0\">%1</TfrxDetailData>")
            .arg(row) +
        QStringLiteral("<TfrxReportSummary Name=\"Summary1\" Height=\"60\" Top=\"260\" Width=\"718\">%1</TfrxReportSummary>")
            .arg(Memo("Sign", 0, 718, 40, "Поверитель ____________ [Поверитель]", "VAlign=\"vaBottom\""));
    // Wraps the bands in one A4 page with 10 mm margins and hands the engine UTF-8 bytes.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport Version=\"4.9\">"
               "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\" LeftMargin=\"10\" "
               "RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">%1</TfrxReportPage></TfrxReport>")
        .arg(bands)
        .toUtf8();
}

// Member order matters: Channels is constructed before Points, which keeps a reference to it.
struct TProtocol {
    TChannels Channels;
    TPoints Points{Channels};
    TReport Report;
    TProtocol()
    {
        // Rendering runs under an offscreen QGuiApplication, created only when no application
        // exists yet. argc and argv are static because Qt requires them to stay valid for the
        // application's lifetime.
        if (!QCoreApplication::instance()) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char name[] = "bench_report_engine";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);
        }
        // The template's master and detail bands refer to these two data sets by their names.
        Report.AddDataSet(&Channels);
        Report.AddDataSet(&Points);
        // A template that does not load stops the benchmark with the engine's error text.
        if (!Report.LoadFromData(ProtocolTemplate()))
            qFatal("%s", qPrintable(Report.LastError()));
        const QString cat = QStringLiteral("Параметры поверки");
        // Номер and Поверитель carry single quotes while the numeric values do not. Дата is passed
        // as a QDateTime, which the condition memo formats through FormatDateTime.
        Report.Variables().AddVariable(cat, QStringLiteral("Номер"), QStringLiteral("'17/2024'"));
        Report.Variables().AddVariable(cat, QStringLiteral("Температура"), QStringLiteral("21,2"));
        Report.Variables().AddVariable(cat, QStringLiteral("Влажность"), QStringLiteral("45"));
        Report.Variables().AddVariable(cat, QStringLiteral("Давление"), QStringLiteral("745,5"));
        Report.Variables().AddVariable(cat, QStringLiteral("Поверитель"), QStringLiteral("'Иванов И. И.'"));
        Report.Variables().AddVariable(cat, QStringLiteral("Дата"), QDateTime(QDate(2024, 12, 13), QTime(10, 0)));
    }
};

// Measures layout only, re-preparing on every iteration. The pages counter comes from the last
// run.
void BM_LayOutProtocol(benchmark::State& state)
{
    TProtocol p;
    int pages = 0;
    for (auto _ : state) {
        TPreparedReport out = p.Report.Prepare();
        pages = out.PageCount();
        benchmark::DoNotOptimize(out);
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_LayOutProtocol)->Unit(benchmark::kMillisecond);

// Prepares once and times only the export, which overwrites the same file on every iteration. An
// export failure skips the benchmark with the engine's message.
void BM_WriteProtocolPdf(benchmark::State& state)
{
    TProtocol p;
    const TPreparedReport out = p.Report.Prepare();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("protocol.pdf"));
    for (auto _ : state) {
        QString error;
        if (!ExportPdf(out, path, &error))
            state.SkipWithError(qPrintable(error));
    }
    state.counters["pages"] = out.PageCount();
}
BENCHMARK(BM_WriteProtocolPdf)->Unit(benchmark::kMillisecond);

void BM_ProtocolToPdf(benchmark::State& state)
{
    TProtocol p;
    QTemporaryDir dir;
    // When PELICOR_BENCH_PDF is set, the PDF is written there and kept. Otherwise it goes into the
    // temporary directory, which is removed when dir is destroyed.
    const QString path = qEnvironmentVariableIsSet("PELICOR_BENCH_PDF") ? qEnvironmentVariable("PELICOR_BENCH_PDF")
                                                                         : dir.filePath(QStringLiteral("protocol.pdf"));
    // Each iteration covers both the layout and the PDF export.
    for (auto _ : state) {
        const TPreparedReport out = p.Report.Prepare();
        QString error;
        if (!ExportPdf(out, path, &error))
            state.SkipWithError(qPrintable(error));
    }
}
BENCHMARK(BM_ProtocolToPdf)->Unit(benchmark::kMillisecond);

} // namespace
