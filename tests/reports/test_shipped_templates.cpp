// Every shipped protocol template printed to PDF for a process of its kind: the text of
// the PDF must show the channels' numbers and verdicts where the protocol puts them.

#include "report_fixture.h"

#include "charts/chart_painter.h"
#include "evaluation/result_keys.h"
#include "reports/engine/render.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdlib>

#include <functional>

namespace {

std::vector<const TPreparedObject*> ObjectsNamedIn(const TPreparedReport& report, const QString& name)
{
    std::vector<const TPreparedObject*> found;
    for (const TPreparedPage& p : report.Pages)
        for (const TPreparedObject& o : p.Objects)
            if (o.Name == name)
                found.push_back(&o);
    return found;
}

class ShippedTemplates : public ReportTest
{
protected:
    // Prepares `process` with the shipped template and gives the PDF's text; the engine
    // must have nothing to warn about (every field and expression of the template known).
    QString Print(TCalibrator& process, const QString& templateName)
    {
        Protocol = std::make_unique<TProtocolReport>(process);
        const TReportPreparation r = Protocol->PrepareReport(ShippedTemplate(templateName));
        EXPECT_TRUE(r.Prepared) << r.Error.toStdString();
        EXPECT_TRUE(r.Warnings.isEmpty()) << r.Warnings.join('\n').toStdString();
        QStringList warnings;
        const QString text = PrintedText(*Protocol, Folder, &warnings);
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
        return text;
    }
    QString PointText(int channel, int point, const char* key)
    {
        return Protocol->Results()[size_t(channel)].Points[size_t(point)].Value(QString::fromUtf8(key)).ToText();
    }
    // A number of the result store at the resolution the protocol prints it with.
    QString PointNumber(int channel, int point, const char* key, int decimals)
    {
        const QVariant v = ReportValue(Protocol->Results()[size_t(channel)].Points[size_t(point)].Value(QString::fromUtf8(key)));
        return QString::number(v.toDouble(), 'f', decimals).replace(QLatin1Char('.'), QLatin1Char(','));
    }
    // The laid-out pages of the last print.
    TPreparedReport Pages() { return Protocol->Report().Prepare(); }

    // A kind-4 record from the calibrator's archive: a class A Pt 100 (2009) against the
    // calibrator's own reference thermometer, the samples are temperatures.
    static std::unique_ptr<TCalibrator> Archive2009Process()
    {
        auto process = Opened(Codes::Verification, Codes::Rtd2009, Codes::EtalonGeneration);
        process->ArchiveSource = 1;
        process->General.Uncertainty = {0.02, 0.001, 0.001, 0.0, 0.01};
        for (float t : {0.0f, 100.0f}) {
            TTemperPointSettings& p = AddPoint(*process, t, t);
            p.EtrSense = 0.39;
            p.SluchEffRtd = 0.0;
            p.SluchEffThermo = 0.0;
        }
        AddPt100(*process, 6, {{0.03f}, {100.05f}}, QStringLiteral("ТС-А"));
        return process;
    }

    // A thermometer (1994) against a reference thermometer channel that names its record by
    // database id 9; the process also holds another thermometer record first.
    static std::unique_ptr<TCalibrator> MeasuringReferenceProcess()
    {
        auto process = Opened(Codes::Verification, Codes::Rtd1994, Codes::EtalonMeasuring);
        process->CommonEtalonChannel = 1;
        AddPoint(*process, 0.0f).EtalonChannel = 1;
        AddPoint(*process, 50.0f).EtalonChannel = 1;
        AddPt100(*process, 1, {{100.0f}, {119.4f}}, QStringLiteral("ТС-5"));
        TMeasureChannel& reference = AddChannel(*process, Codes::Sig1RefRtd, {{25.5f}, {30.5f}});
        reference.EtalonRef = 9;
        TEtalon etalon;
        etalon.EtrId = 9;
        etalon.Thermistor.Name = QStringLiteral("ЭТС № 9");
        etalon.Thermistor.Coeffs = {25.5, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
        process->Etalons.push_back(etalon);
        return process;
    }

    std::unique_ptr<TProtocolReport> Protocol;
    TTestFolder Folder;
};

// The heading every protocol shares.
void ExpectHeading(const QString& text, const char* title)
{
    EXPECT_TRUE(InOrder(text, {QString::fromUtf8(title), "Дата проведения:", "14.02.2025", "Калибратор:",
                               "Ферида-Ранта/Сельва-7, зав. № ФР-0412", "21,2 °C", "48 %", "745,5 мм рт. ст.",
                               "Сидорова И.П."}))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Страница 1 из")) << text.toStdString();
}

TEST_F(ShippedTemplates, UnifiedSignalProtocolShowsBothRunsAndTheVariation)
{
    auto process = UnifiedProcess();
    const QString text = Print(*process, "Протокол унифицированный сигнал.fr3");
    ExpectHeading(text, "ПРОТОКОЛ ПОВЕРКИ");
    EXPECT_TRUE(InOrder(text, {"Поверка: универсальный вход", "Эталоны:", "не применялись", "абсолютное значение",
                               "простая приёмка", "|Δ| ≤ допуск", "не оценивается"}))
        << text.toStdString();
    // row 2 of channel 1: 50 °C upward (12.04 mA) beside 50 °C downward (12.08 mA); the
    // units stand in the column titles, the cells hold numbers
    EXPECT_TRUE(InOrder(text, {"Канал № 1", "П-101", "4,0000 мА … 20,0000 мА", "0,000 °C … 100,000 °C", "±0,5 %",
                               "Заданное", "значение, °C", "50,000", "50,000", "50,250", "0,25", "50,000", "50,500",
                               "0,50", "0,25", "Заключение: Годен"}))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("50,250 °C"))) << text.toStdString();
    EXPECT_TRUE(InOrder(text, {"Заключение: Годен", "Канал № 2", "П-102", "Заключение: Не годен", "Сводные результаты",
                               "П-101", "Годен", "П-102", "Не годен", "Поверитель:", "Руководитель"}))
        << text.toStdString();
    // three rows per channel: the up-and-down pairs
    EXPECT_EQ(text.count("°C … 100,000 °C"), 2);
    EXPECT_EQ(PdfPageCount(text), 2);

    // Wrapped lines keep the space the designer left below them.
    const TPreparedReport pages = Pages();
    const auto ranges = ObjectsNamedIn(pages, QStringLiteral("Memo21"));
    const auto columns = ObjectsNamedIn(pages, QStringLiteral("Memo22"));
    ASSERT_FALSE(ranges.empty());
    ASSERT_FALSE(columns.empty());
    EXPECT_GE(columns[0]->Rect.top() - ranges[0]->Rect.bottom(), 5.0);
}

TEST_F(ShippedTemplates, ThermocoupleProtocolShowsEmfToleranceAndTheReference)
{
    auto process = ThermocoupleProcess();
    const QString text = Print(*process, "Протокол ТП.fr3");
    ExpectHeading(text, "ПРОТОКОЛ ПОВЕРКИ");
    // temperatures to 0.01 °C, the set point to 0.1 °C, EMF to 1 µV; each point's own
    // finding beside the channel's verdict
    EXPECT_TRUE(InOrder(text, {"Эталоны:", "Калибратор Ферида-Ранта/Сельва-7, зав. № ФР-0412", "Канал № 1", "ТП-7", "K (ТХА)", "100,0",
                               "100,00", "4,096", "0,000", "4,096", "4,096", "0,000", PointNumber(0, 0, "ТП Tпов", 2),
                               PointNumber(0, 0, "ТП deltaT", 2), "2,50", "в допуске", "200,0", "200,00", "8,138",
                               "2,50", "в допуске", "Заключение: Годен"}))
        << text.toStdString();
    EXPECT_TRUE(InOrder(text, {"Канал № 2", "ТП-8", "200,0", "8,260", PointNumber(1, 1, "ТП deltaT", 2), "2,50",
                               "вне допуска", "Заключение: Не годен"}))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("100,000"))) << text.toStdString();

    // A reference thermocouple the points did not use is not named.
    TEtalon etalon;
    etalon.EtcId = 7;
    etalon.Thermocouple.Type = 1;
    etalon.Thermocouple.Serial = QStringLiteral("ЭТП-10 № 88");
    process->Etalons.push_back(etalon);
    const QString named = Print(*process, "Протокол ТП.fr3");
    EXPECT_FALSE(named.contains(QStringLiteral("ЭТП-10 № 88"))) << named.toStdString();
}

TEST_F(ShippedTemplates, ResistanceThermometer1994ProtocolShowsTheR0W100Block)
{
    auto process = Rtd1994Process();
    const QString text = Print(*process, "Протокол ТС ГОСТ 6651-94.fr3");
    ExpectHeading(text, "ПРОТОКОЛ ПОВЕРКИ");
    // a virtual reference uses no standard; numbers in plain decimals
    EXPECT_TRUE(InOrder(text, {"Эталоны:", "не применялись", "Канал № 1", "ТС-31", "Заданная", "0,000", "0,000", "100,030",
                               "100,000", "100,000", "138,550", "R0 = 100,030 Ом (ΔR0 = 0,030 Ом, допуск ±0,060 Ом);",
                               "138,550 Ом (ΔR100 = 0,000 Ом); W100 = 1,38508 (не менее 1,3845)",
                               "Заключение: Годен", "Сводные результаты", "ТС-31", "Годен"}))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("№ ЭТС"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("E-"))) << text.toStdString();

    // Under the general method (not the two points 0 and 100 °C) the block takes no room
    // and prints no row of dashes; without a reference thermometer nothing half-empty prints.
    auto general = Rtd1994Process();
    general->Etalons.clear();
    AddPoint(*general, 50.0f, 50.0f);
    general->Channels[0].Measures.push_back(general->Channels[0].Measures.back());
    const QString plain = Print(*general, "Протокол ТС ГОСТ 6651-94.fr3");
    EXPECT_FALSE(plain.contains(QStringLiteral("Сопротивление при 0 °C"))) << plain.toStdString();
    EXPECT_FALSE(plain.contains(QStringLiteral("W100"))) << plain.toStdString();
    EXPECT_TRUE(InOrder(plain, {"Эталоны:", "не применялись", "Канал № 1"})) << plain.toStdString();
    EXPECT_FALSE(plain.contains(QStringLiteral("Rттв"))) << plain.toStdString();
    const TPreparedReport pages = Pages();
    const auto rows = ObjectsNamedIn(pages, QStringLiteral("Memo36"));
    const auto conclusion = ObjectsNamedIn(pages, QStringLiteral("Memo52"));
    ASSERT_FALSE(rows.empty());
    ASSERT_EQ(conclusion.size(), 1u);
    EXPECT_LT(conclusion[0]->Rect.top() - rows.back()->Rect.bottom(), 15.0);
}

TEST_F(ShippedTemplates, ResistanceThermometer2009ProtocolShowsTheUncertainty)
{
    auto process = Rtd2009Process();
    const QString text = Print(*process, "Протокол ТС ГОСТ 6651-2009.fr3");
    ExpectHeading(text, "ПРОТОКОЛ ПОВЕРКИ");
    // The rule judged with U; U in °C, the unit of Δt, two lines of its cell with the
    // coverage factor under it (0,009 Ом at 0,39 Ом/°C)
    EXPECT_TRUE(InOrder(text, {"ТС (ГОСТ 6651-2009)", "приёмка с защитной полосой", "|Δ| + U ≤ допуск", "Канал № 1",
                               "ТС-2009", "U (k = 2),", "°C", "0,023", "0,000", "0,000", "100,000", "100,000", "0,000",
                               "0,000", "0,023", "-0,023", "0,150", "в допуске", "k = 2,00", "0,023", "100,000", "138,505",
                               "0,350", "в допуске", "k = 2,00", "Заключение: Годен"}))
        << text.toStdString();
    // U in ohms is an extra column beside U in °C, never in its place: 0,009 Ом (0,023 °C at
    // 0,39 Ом/°C).
    EXPECT_TRUE(InOrder(text, {"U (k = 2),", "U (k = 2),", "Ом", "0,023", "0,009", "0,023", "-0,023", "0,150"}))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("не оценивается"))) << text.toStdString();
}

// A thermocouple's characteristic is the deviation of its EMF from the reference function,
// fitted over the points: two points give e0 and e1.
TEST_F(ShippedTemplates, ThermocoupleCharacteristicPrintsTheEmfDeviationFunction)
{
    auto process = ThermocoupleProcess();
    const QString text = Print(*process, "Индивидуальная характеристика ТП.fr3");
    const TResultMap& channel = Protocol->Results()[1].Channel;
    // pdftotext reads the narrow spaces between digit groups as blanks.
    const QString e0 = channel.Value(QStringLiteral("ИХ e0Т")).ToText().replace(QChar(0x202F), QLatin1Char(' '));
    const QString e1 = channel.Value(QStringLiteral("ИХ e1Т")).ToText().replace(QChar(0x202F), QLatin1Char(' '));
    ASSERT_FALSE(e0.isEmpty());
    EXPECT_TRUE(InOrder(text, {"ИНДИВИДУАЛЬНАЯ ХАРАКТЕРИСТИКА", "термопар", "Канал № 2", "ТП-8", "K (ТХА)",
                               "ΔE(t) = e0 + e1·t, мВ", "e0 =", e0, "e1 =", e1, "мВ/°C", "Точек: 2", "ΔE, мВ", "0,000",
                               PointNumber(1, 1, "ТП deltaE", 3)}))
        << text.toStdString();
    // A straight line has no e2: no line stands for it.
    EXPECT_FALSE(text.contains(QStringLiteral("e2 ="))) << text.toStdString();
}

TEST_F(ShippedTemplates, IndividualCharacteristicPrintsTheFittedCoefficientsAndTheChart)
{
    auto process = Rtd2009Process();
    const QString text = Print(*process, "Индивидуальная характеристика.fr3");
    const TResultMap& channel = Protocol->Results()[0].Channel;
    const QString r0 = channel.Value(QStringLiteral("ИХ R0Т")).ToText().replace(QChar(0x202F), QLatin1Char(' '));
    const QString a = channel.Value(QStringLiteral("ИХ AТ")).ToText().replace(QChar(0x202F), QLatin1Char(' '));
    ASSERT_FALSE(r0.isEmpty());
    EXPECT_TRUE(InOrder(text, {"ИНДИВИДУАЛЬНАЯ ХАРАКТЕРИСТИКА", "Канал № 1", "ТС-2009", "R(t) = R0·(1 + A·t)", "R0 =", r0, "Ом; u(R0) = 0,0045 Ом",
                               "A =", a, "1/°C; u(A) = 0,000 000 76 1/°C", "Точек: 2", "Число степеней свободы: ∞", "k = 2,00", "корреляция: r(R0, A) = -0,8"}))
        << text.toStdString();
    // The chart is a drawing in the picture's frame: painted at twice the resolution, its
    // green markers of passed points lie inside the frame and nowhere else.
    const TPreparedReport prepared = Protocol->Report().Prepare();
    ASSERT_FALSE(prepared.Pages.empty());
    const auto& objects = prepared.Pages[0].Objects;
    const auto chart = std::find_if(objects.begin(), objects.end(), [](const TPreparedObject& o) {
        return o.Kind == TPreparedKind::Picture && !o.Vector.isNull();
    });
    ASSERT_NE(chart, objects.end());
    QImage image((prepared.Pages[0].SizePx() * 2).toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.scale(2, 2);
        PaintPage(painter, prepared.Pages[0]);
    }
    // The same in the PDF, which the writer paints at its own resolution (the window
    // program's "Экспорт в PDF" and a printer alike).
    const QString pdf = Folder.File(QStringLiteral("characteristic.pdf"));
    QString error;
    ASSERT_TRUE(ExportPdf(prepared, pdf, &error)) << error.toStdString();
    const QImage printed = PdfPageImage(pdf, 1, 192, &error);
    ASSERT_FALSE(printed.isNull()) << error.toStdString();
    const QRectF frame(chart->Rect.topLeft() * 2, chart->Rect.size() * 2);
    for (const QImage* page : {static_cast<const QImage*>(&image), static_cast<const QImage*>(&printed)}) {
        int inside = 0, outside = 0;
        for (int y = 0; y < page->height(); ++y)
            for (int x = 0; x < page->width(); ++x) {
                const QColor c = page->pixelColor(x, y);
                const QColor& green = ChartColor::Passed;
                if (std::abs(c.red() - green.red()) + std::abs(c.green() - green.green()) +
                        std::abs(c.blue() - green.blue()) <= 6)
                    ++(frame.adjusted(-1, -1, 1, 1).contains(QPointF(x, y)) ? inside : outside);
            }
        EXPECT_GT(inside, 50) << (page == &printed ? "PDF" : "painted");
        EXPECT_EQ(outside, 0) << (page == &printed ? "PDF" : "painted");
    }
    // Residuals per point in the table.
    EXPECT_TRUE(InOrder(text, {"Остаток, Ом", "Остаток, °C", "0,000", "100,000"})) << text.toStdString();
}

TEST_F(ShippedTemplates, SeriesProtocolListsEveryChannelWithItsValueAndTime)
{
    auto process = SeriesProcess();
    const QString text = Print(*process, "Серия измерений.fr3");
    ExpectHeading(text, "ПРОТОКОЛ СЕРИИ ИЗМЕРЕНИЙ");
    // the value and its unit in cells of their own
    EXPECT_TRUE(InOrder(text, {"Серия измерений: универсальный вход", "Ед.", "Н-1", "Автовыбор", "1,50000", "В",
                               "14.02.2025 10:15:30", "Т-2", "12,0000", "мА", "14.02.2025 10:16:00", "Оператор:"}))
        << text.toStdString();
    // a series has no criterion: readings, no verdict
    EXPECT_FALSE(text.contains(QStringLiteral("Годен"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Заключение"))) << text.toStdString();
    // the page footer names the series once
    EXPECT_TRUE(text.contains(QStringLiteral("Серия измерений: универсальный вход от 14.02.2025"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Серия измерений от"))) << text.toStdString();

    // The conditions run over two lines; the table starts clear of them.
    const TPreparedReport prepared = Protocol->Report().Prepare();
    ASSERT_FALSE(prepared.Pages.empty());
    const TPreparedObject* conditions = nullptr;
    const TPreparedObject* tableTop = nullptr;
    for (const TPreparedObject& o : prepared.Pages[0].Objects) {
        if (o.Text.startsWith(QStringLiteral("температура окружающего")))
            conditions = &o;
        else if (o.Text == QStringLiteral("Канал") && !tableTop)
            tableTop = &o;
    }
    ASSERT_TRUE(conditions && tableTop);
    EXPECT_GT(conditions->Rect.height(), 30);
    EXPECT_GE(tableTop->Rect.top() - conditions->Rect.bottom(), kPxPerMm);
}

TEST_F(ShippedTemplates, TheLaboratoryAndTheProtocolNumberHeadEveryProtocol)
{
    for (const char* name : {"Протокол унифицированный сигнал.fr3", "Протокол ТП.fr3", "Протокол ТС ГОСТ 6651-94.fr3",
                             "Протокол ТС ГОСТ 6651-2009.fr3"}) {
        auto process = UnifiedProcess();
        Protocol = std::make_unique<TProtocolReport>(*process);
        Protocol->Identity = LaboratoryFixture();
        ASSERT_TRUE(Protocol->PrepareReport(ShippedTemplate(QString::fromUtf8(name))).Prepared);
        const QString text = PrintedText(*Protocol, Folder);
        EXPECT_TRUE(InOrder(text, {"ООО «Термоконтроль»", "Лаборатория температурных измерений, аттестат "
                                   "аккредитации № RA.RU.311234", "г. Пермь, ул. Лесная, 5", "ПРОТОКОЛ ПОВЕРКИ № 17/2025",
                                   "Владелец:", "АО «Уралхим»", "Методика поверки:", "МИ 3420-2013",
                                   "Руководитель", "Петров А.А.",
                                   "Протокол поверки № 17/2025 от 14.02.2025"}))
            << name << "\n"
            << text.toStdString();
    }
}

// The reference line names the instrument's certificate when one is known, and only then.
// "Эталоны:" names each standard the points used, with its type, serial, certificate,
// validity and register number, and nothing the points did not use.
TEST_F(ShippedTemplates, TheReferenceLineNamesEachStandardUsed)
{
    const TReferenceCertificate calibrator{QStringLiteral("С-88"), QDate(2025, 12, 31), QStringLiteral("3.1.ZZZ.0001.2020")};
    const TReferenceCertificate thermometer{QStringLiteral("С-2024/517"), QDate(2026, 1, 31), QStringLiteral("3.1.ZZZ.0002.2021")};
    // against the generation channel: the calibrator
    auto generation = ThermocoupleProcess();
    generation->General.DeviceCertificate = calibrator;
    TEtalon unusedTc;
    unusedTc.EtcId = 3;
    unusedTc.Thermocouple.Serial = QStringLiteral("ЭТП-10 № 3");
    generation->Etalons = {unusedTc};
    QString text = Print(*generation, "Протокол ТП.fr3").simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Эталоны: Калибратор Ферида-Ранта/Сельва-7, зав. № ФР-0412; свидетельство № С-88; "
                                             "действительно до 31.12.2025; рег. № 3.1.ZZZ.0001.2020")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("ЭТП-10"))) << text.toStdString();

    // against a measuring channel carrying the reference thermometer: that thermometer
    auto measuring = Rtd2009Process();
    measuring->CommonEtalon = Codes::EtalonMeasuring;
    measuring->Etalons.front().EtrId = 4;
    measuring->Etalons.front().Thermistor.Certificate = thermometer;
    TMeasureChannel& reference = AddChannel(*measuring, Codes::Sig1RefRtd, {{25.4871f}, {35.5f}});
    reference.EtalonRef = 4;
    for (TTemperPointSettings& point : measuring->Points)
        point.EtalonChannel = 1;
    text = Print(*measuring, "Протокол ТС ГОСТ 6651-2009.fr3").simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Эталоны: Эталонный термометр ЭТС-100 № 517; свидетельство № С-2024/517; "
                                             "действительно до 31.01.2026; рег. № 3.1.ZZZ.0002.2021")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Калибратор Ферида"))) << text.toStdString();

    // a virtual reference: no standard, and the thermometer the process holds is not named
    auto virtualReference = Rtd2009Process();
    virtualReference->Etalons.front().Thermistor.Certificate = thermometer;
    text = Print(*virtualReference, "Протокол ТС ГОСТ 6651-2009.fr3").simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Эталоны: не применялись"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("ЭТС-100"))) << text.toStdString();
}

// A channel whose table runs over a page break repeats its title above the continued
// table; the summary table repeats its header; the signatures never stand alone.
TEST_F(ShippedTemplates, ContinuedTablesRepeatTheirTitles)
{
    auto process = ThermocoupleProcess();
    const TMIRTMeasure reading = process->Channels[0].Measures[0];
    process->Points.clear();
    process->Channels.resize(1);
    process->Channels[0].Measures.clear();
    for (int i = 0; i < 70; ++i) {
        AddPoint(*process, 100.0f, 100.0f);
        process->Channels[0].Measures.push_back(reading);
    }
    Print(*process, "Протокол ТП.fr3");
    const TPreparedReport pages = Pages();
    ASSERT_GE(pages.PageCount(), 2);
    for (const TPreparedPage& page : pages.Pages) {
        bool rows = false, title = false;
        for (const TPreparedObject& o : page.Objects) {
            rows |= o.Name == QStringLiteral("Memo31");
            title |= o.Text.startsWith(QStringLiteral("Канал № 1 "));
        }
        EXPECT_EQ(rows, title);
    }

    auto many = Opened(Codes::Verification, Codes::UnifiedInput, Codes::EtalonVirtual);
    for (float t : {0.0f, 50.0f, 100.0f, 100.0f, 50.0f, 0.0f})
        AddPoint(*many, t);
    for (int i = 0; i < 60; ++i)
        AddTransmitter(*many, {{4.0f}, {12.0f}, {20.0f}, {20.0f}, {12.0f}, {4.0f}}, QStringLiteral("N%1").arg(i + 1));
    Print(*many, "Протокол унифицированный сигнал.fr3");
    const TPreparedReport unified = Pages();
    int summaryPages = 0;
    for (const TPreparedPage& page : unified.Pages) {
        bool rows = false, header = false;
        for (const TPreparedObject& o : page.Objects) {
            rows |= o.Name == QStringLiteral("Memo46");
            header |= o.Text == QStringLiteral("Сводные результаты");
        }
        EXPECT_EQ(rows, header);
        summaryPages += rows ? 1 : 0;
    }
    EXPECT_GE(summaryPages, 2);
    // the last sheet carries summary rows beside the signatures
    bool lastHasRows = false;
    for (const TPreparedObject& o : unified.Pages.back().Objects)
        lastHasRows |= o.Name == QStringLiteral("Memo46");
    EXPECT_TRUE(lastHasRows);
}

TEST_F(ShippedTemplates, ManyChannelsRunOverPagesWithTheirNumbers)
{
    auto process = Opened(Codes::Verification, Codes::UnifiedInput, Codes::EtalonVirtual);
    for (float t : {0.0f, 50.0f, 100.0f, 100.0f, 50.0f, 0.0f})
        AddPoint(*process, t);
    for (int i = 0; i < 30; ++i)
        AddTransmitter(*process, {{4.0f}, {12.0f}, {20.0f}, {20.0f}, {12.0f}, {4.0f}}, QStringLiteral("N%1").arg(i + 1));
    const QString text = Print(*process, "Протокол унифицированный сигнал.fr3");
    const int pages = PdfPageCount(text);
    ASSERT_GT(pages, 2);
    EXPECT_TRUE(text.contains(QStringLiteral("Страница %1 из %1").arg(pages)));
    QStringList order;
    for (int i = 1; i <= 30; ++i)
        order << QStringLiteral("Канал № %1 ").arg(i);
    EXPECT_TRUE(InOrder(text, order));
    EXPECT_EQ(text.count("Заключение: Годен"), 30);

    // A channel's title, table and conclusion are never split over two sheets.
    const TPreparedReport prepared = Protocol->Report().Prepare();
    for (size_t p = 0; p < prepared.Pages.size(); ++p) {
        int titles = 0, conclusions = 0;
        for (const TPreparedObject& o : prepared.Pages[p].Objects) {
            titles += o.Text.startsWith(QStringLiteral("Канал № ")) ? 1 : 0;
            conclusions += o.Text.startsWith(QStringLiteral("Заключение:")) ? 1 : 0;
        }
        EXPECT_EQ(titles, conclusions) << "page " << p + 1;
    }
}

// Inputs that were never entered: the channel gets no verdict, and the protocol says why.
TEST_F(ShippedTemplates, UnsetInputsPrintUndeterminedWithTheReason)
{
    struct TCase {
        const char* Name;
        const char* Template;
        std::function<std::unique_ptr<TCalibrator>()> Build;
        const char* Reason;
    };
    const TCase cases[] = {
        {"thermocouple class 255", "Протокол ТП.fr3",
         [] {
             auto p = ThermocoupleProcess();
             p->Channels[0].TcClass = 255;
             return p;
         },
         "не задан класс допуска"},
        {"unified tolerance -1", "Протокол унифицированный сигнал.fr3",
         [] {
             auto p = UnifiedProcess();
             p->Channels[0].MaxError = -1.0;
             return p;
         },
         "не задан допуск"},
        {"reference sensitivity 0", "Протокол ТС ГОСТ 6651-2009.fr3",
         [] {
             auto p = Archive2009Process();
             p->Points[0].EtrSense = 0.0;
             return p;
         },
         "не задана чувствительность эталона в точке 1"},
        {"laboratory inputs 0", "Протокол ТС ГОСТ 6651-2009.fr3",
         [] {
             auto p = Archive2009Process();
             p->General.Uncertainty = {};
             return p;
         },
         "не задан предел погрешности измерителя"},
        {"reference record not held", "Протокол ТС ГОСТ 6651-94.fr3",
         [] {
             auto p = MeasuringReferenceProcess();
             p->Etalons.back().EtrId = 10;
             return p;
         },
         "не задан эталонный термометр (ЭТС) канала 2"},
    };
    for (const TCase& c : cases) {
        auto process = c.Build();
        const QString text = Print(*process, c.Template);
        const TResultMap& channel = Protocol->Results()[0].Channel;
        EXPECT_FALSE(channel.Contains(StringText(ResultKey::Conclusion))) << c.Name;
        EXPECT_EQ(channel.Value(StringText(ResultKey::Reason)).ToText(), QString::fromUtf8(c.Reason)) << c.Name;
        const QString printed = QStringLiteral("Заключение: не определено (%1)").arg(QString::fromUtf8(c.Reason));
        EXPECT_TRUE(text.simplified().contains(printed)) << c.Name << "\n" << text.toStdString();
        EXPECT_FALSE(InOrder(text, {"Канал № 1", "Заключение: Годен", "Канал № 2"})) << c.Name;
    }
    // the same processes with every input entered have verdicts
    auto archive = Archive2009Process();
    Print(*archive, "Протокол ТС ГОСТ 6651-2009.fr3");
    EXPECT_TRUE(Protocol->Results()[0].Channel.Contains(StringText(ResultKey::Conclusion)));
    auto measuring = MeasuringReferenceProcess();
    Print(*measuring, "Протокол ТС ГОСТ 6651-94.fr3");
    EXPECT_TRUE(Protocol->Results()[0].Channel.Contains(StringText(ResultKey::Conclusion)));
}

TEST_F(ShippedTemplates, FiveUpwardPointsPrintOneRunWithoutVariation)
{
    auto process = Opened(Codes::Verification, Codes::UnifiedInput, Codes::EtalonVirtual);
    for (float t : {0.0f, 25.0f, 50.0f, 75.0f, 100.0f})
        AddPoint(*process, t);
    AddTransmitter(*process, {{4.0f}, {8.0f}, {12.0f}, {16.0f}, {20.0f}}, QStringLiteral("П-5"));
    const QString text = Print(*process, "Протокол унифицированный сигнал.fr3");
    // every set value once, in its own row, and no paired row 0 ↔ 100
    EXPECT_TRUE(InOrder(text, {"Канал № 1", "значение, °C", "0,000", "25,000", "50,000", "75,000", "100,000",
                               "Заключение: Годен"}))
        << text.toStdString();
    EXPECT_EQ(Protocol->DataSets().Set(TReportDataSetId::UpDownMeasures).RowCount(), 5);
    for (int k = 0; k < 5; ++k)
        EXPECT_FALSE(Protocol->Results()[0].Points[size_t(k)].Contains(StringText(1066))) << k;
}

} // namespace
