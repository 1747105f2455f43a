// The band layout: data bands over the program's data sets, pages, stretching, and
// what happens with templates that cannot be printed as they stand.
#include "engine_fixture.h"
#include "reports/engine/render.h"

#include <gtest/gtest.h>

#include <map>

namespace {

const QDateTime kStart(QDate(2024, 12, 13), QTime(10, 30));

// A report with the channel and point fixtures registered.
struct TEngineFixture : ::testing::Test {
    TChannelsFixture Channels;
    TPointsFixture Points{Channels};
    TReport Report;

    void SetUp() override
    {
        EnsureGuiApplication();
        Report.AddDataSet(&Channels);
        Report.AddDataSet(&Points);
        Report.StartTime = kStart;
        Report.Format = {QStringLiteral(","), QStringLiteral(" ")};
    }
    TPreparedReport Run(const QString& bands, const QString& pageAttributes = QString())
    {
        EXPECT_TRUE(Report.LoadFromData(ReportXml(bands, pageAttributes))) << Report.LastError().toStdString();
        return Report.Prepare();
    }
};

QString Memo(const QString& name, const QString& text, double top = 0, double height = 18.9, double left = 0,
             double width = 200, const QString& extra = QString())
{
    return QStringLiteral("<TfrxMemoView Name=\"%1\" Left=\"%5\" Top=\"%3\" Width=\"%6\" Height=\"%4\" %7 Text=\"%2\"/>")
        .arg(name, text.toHtmlEscaped())
        .arg(top)
        .arg(height)
        .arg(left)
        .arg(width)
        .arg(extra);
}

QString Band(const QString& cls, const QString& name, double top, double height, const QString& content,
             const QString& extra = QString())
{
    return QStringLiteral("<%1 Name=\"%2\" Left=\"0\" Top=\"%3\" Width=\"718,1107\" Height=\"%4\" %6>%5</%1>")
        .arg(cls, name)
        .arg(top)
        .arg(height)
        .arg(content, extra);
}

QString DataBand(const QString& cls, const QString& name, double top, double height, const QString& dataSet,
                 const QString& content, const QString& extra = QString())
{
    return Band(cls, name, top, height, content,
                QStringLiteral("DataSet=\"X\" DataSetName=\"%1\" RowCount=\"0\" %2").arg(dataSet, extra));
}

} // namespace

TEST_F(TEngineFixture, FixtureTemplatePrintsMastersWithTheirDetailsInOrder)
{
    Channels.Channels = {{1, true, QStringLiteral("Годен")}, {2, false, QString()}, {3, true, QString()}};
    Points.SetRowCount(2);
    ASSERT_TRUE(Report.LoadFromFile(FixturePath(QStringLiteral("minimal.fr3"))));
    // The template's own list names other components; binding is by display name.
    const TPreparedReport out = Report.Prepare();
    EXPECT_TRUE(out.Warnings.isEmpty()) << out.Warnings.join('\n').toStdString();
    ASSERT_EQ(out.PageCount(), 1);
    EXPECT_EQ(PageTexts(out.Pages[0]),
              (QStringList{"Канал", "Заключение",                 // page header first
                           "Протокол поверки", "Дата: 13.12.2024", // then the title
                           "1", "Годен", "1", "Точка 0", "2", "Точка 1",
                           "3", "-", "1", "Точка 0", "2", "Точка 1",
                           "Страница 1 из 1"}));
    // The page footer sits at the bottom of the printable area.
    const auto footer = ObjectsNamed(out, QStringLiteral("Memo9"));
    ASSERT_EQ(footer.size(), 1u);
    EXPECT_NEAR(footer[0]->Rect.bottom(), (297 - 10) * kPxPerMm - 0.0, 1.0);
    EXPECT_EQ(footer[0]->HAlign, THAlign::Right);
    EXPECT_EQ(ObjectsNamed(out, QStringLiteral("Memo1"))[0]->Font.pixelSize(), 19);
    EXPECT_TRUE(ObjectsNamed(out, QStringLiteral("Memo1"))[0]->Font.bold());
    EXPECT_EQ(ObjectsNamed(out, QStringLiteral("Memo2"))[0]->Font.pixelSize(), 13);
    // Rows follow one another: each master row right below the previous detail row.
    const auto rows = ObjectsNamed(out, QStringLiteral("Memo5"));
    const auto points = ObjectsNamed(out, QStringLiteral("Memo7"));
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_NEAR(points[0]->Rect.top(), rows[0]->Rect.bottom(), 1e-6);
    EXPECT_NEAR(rows[1]->Rect.top(), points[1]->Rect.bottom(), 1e-6);
}

TEST_F(TEngineFixture, LongReportsBreakIntoNumberedPages)
{
    Channels.Fill(60);
    Points.SetRowCount(3);
    const TPreparedReport out = Run(
        Band("TfrxPageFooter", "PageFooter1", 0, 20, Memo("Foot", "Страница [Page#] из [TotalPages#]")) +
        Band("TfrxReportTitle", "ReportTitle1", 30, 40, Memo("Title", "Протокол")) +
        Band("TfrxPageHeader", "PageHeader1", 80, 20, Memo("Head", "Канал")) +
        DataBand("TfrxMasterData", "MasterData1", 120, 20, "Каналы", Memo("Num", "[Каналы.\"Номер канала\"]")) +
        DataBand("TfrxDetailData", "DetailData1", 150, 15, "Измерения",
                 Memo("Val", "[Измерения.\"Значение\"]", 0, 15)));
    ASSERT_GT(out.PageCount(), 3);
    QStringList numbers;
    for (int p = 0; p < out.PageCount(); ++p) {
        const TPreparedPage& page = out.Pages[size_t(p)];
        const QStringList texts = PageTexts(page);
        EXPECT_EQ(texts.front(), QStringLiteral("Канал")) << p;
        EXPECT_EQ(texts.back(), QStringLiteral("Страница %1 из %2").arg(p + 1).arg(out.PageCount()));
        EXPECT_EQ(texts.contains(QStringLiteral("Протокол")), p == 0);
        // Nothing runs into the page footer.
        const double footerTop = ObjectsNamed(out, QStringLiteral("Foot"))[size_t(p)]->Rect.top();
        for (const TPreparedObject& o : page.Objects) {
            if (o.Name != QLatin1String("Foot")) {
                EXPECT_LE(o.Rect.bottom(), footerTop + 1e-6) << o.Name.toStdString() << " page " << p;
            }
        }
        for (const TPreparedObject& o : page.Objects)
            if (o.Name == QLatin1String("Num"))
                numbers << o.Text;
    }
    QStringList expected;
    for (int i = 1; i <= 60; ++i)
        expected << QString::number(i);
    EXPECT_EQ(numbers, expected);
    // Values of the detail follow the master's cursor.
    EXPECT_EQ(ObjectsNamed(out, QStringLiteral("Val"))[4]->Text, QStringLiteral("11,5"));
}

TEST_F(TEngineFixture, StretchedMemosGrowTheirBandAndPushWhatIsBelow)
{
    Channels.Fill(2);
    Channels.Channels[0].Verdict = QStringLiteral("Годен. ") .repeated(40);
    const TPreparedReport out = Run(
        DataBand("TfrxMasterData", "MasterData1", 100, 20, "Каналы",
                 Memo("Long", "[Каналы.\"ЗаключениеТ\"]", 0, 20, 0, 150, "StretchMode=\"smActualHeight\"") +
                     Memo("Side", "[Каналы.\"Номер канала\"]", 0, 20, 150, 50, "StretchMode=\"smMaxHeight\"") +
                     Memo("Under", "под", 20, 10, 0, 150) + Memo("Fixed", "x", 0, 20, 300, 50),
                 "Stretched=\"True\"") +
        Band("TfrxReportSummary", "ReportSummary1", 200, 20, Memo("Sum", "Итог")));
    const auto longs = ObjectsNamed(out, QStringLiteral("Long"));
    const auto sides = ObjectsNamed(out, QStringLiteral("Side"));
    const auto unders = ObjectsNamed(out, QStringLiteral("Under"));
    ASSERT_EQ(longs.size(), 2u);
    EXPECT_GT(longs[0]->Rect.height(), 60);        // many lines of text
    EXPECT_NEAR(longs[1]->Rect.height(), 20, 1e-6); // a short text keeps the designed height
    // The neighbour reaches the bottom of the grown band; the memo below moved down.
    EXPECT_NEAR(sides[0]->Rect.bottom(), unders[0]->Rect.bottom(), 1e-6);
    EXPECT_NEAR(unders[0]->Rect.top(), longs[0]->Rect.bottom(), 1e-6);
    EXPECT_NEAR(ObjectsNamed(out, QStringLiteral("Fixed"))[0]->Rect.height(), 20, 1e-6);
    // The second row starts below the grown first row.
    EXPECT_NEAR(longs[1]->Rect.top(), unders[0]->Rect.bottom(), 1e-6);
    EXPECT_NEAR(ObjectsNamed(out, QStringLiteral("Sum"))[0]->Rect.top(), unders[1]->Rect.bottom(), 1e-6);

    // Without Stretched the band keeps its height and the memo does not move others.
    const TPreparedReport fixed = Run(DataBand("TfrxMasterData", "MasterData1", 100, 20, "Каналы",
                                               Memo("Long", "[Каналы.\"ЗаключениеТ\"]", 0, 20, 0, 150,
                                                    "StretchMode=\"smActualHeight\"")));
    const auto f = ObjectsNamed(fixed, QStringLiteral("Long"));
    EXPECT_NEAR(f[1]->Rect.top() - f[0]->Rect.top(), 20, 1e-6);
    // A band grows by what its content grew: the space left below the lowest object
    // stays, so wrapped text never touches the next band.
    const TPreparedReport padded = Run(DataBand("TfrxMasterData", "MasterData1", 100, 30, "Каналы",
                                                Memo("Long", "[Каналы.\"ЗаключениеТ\"]", 0, 20, 0, 150,
                                                     "StretchMode=\"smActualHeight\""),
                                                "Stretched=\"True\""));
    const auto p = ObjectsNamed(padded, QStringLiteral("Long"));
    ASSERT_EQ(p.size(), 2u);
    EXPECT_GT(p[0]->Rect.height(), 60);
    EXPECT_NEAR(p[1]->Rect.top() - p[0]->Rect.bottom(), 10, 1e-6);
}

// Labels and values side by side in one band: a value that wraps pushes every row below
// it down, the labels with their values, so a label stays beside its own value on the
// page and in the CSV. An object that shifts only when overlapped stays clear of a grown
// object beside it; one that never shifts stays where it was designed.
TEST_F(TEngineFixture, AWrappedValuePushesTheRowsBelowItLabelsAndAll)
{
    Channels.Fill(1);
    Channels.Channels[0].Verdict = QStringLiteral("АО «Уралхим», 614000, г. Пермь, ул. Промышленная, д. 12, корп. 3");
    const QString stretch = QStringLiteral("StretchMode=\"smActualHeight\"");
    const TPreparedReport out = Run(Band(
        "TfrxReportTitle", "Title", 0, 80,
        Memo("OwnerLabel", "Владелец:", 0, 20, 0, 100) +
            Memo("OwnerValue", "[Каналы.\"ЗаключениеТ\"]", 0, 20, 100, 150, stretch) +
            Memo("MethodLabel", "Методика поверки:", 20, 20, 0, 100) +
            Memo("MethodValue", "МИ 3420-2013", 20, 20, 100, 150, stretch) +
            Memo("Overlapped", "сдвиг при перекрытии", 20, 20, 260, 100, "ShiftMode=\"smWhenOverlapped\"") +
            Memo("Pinned", "на месте", 40, 20, 0, 100, "ShiftMode=\"smDontShift\"") +
            Memo("Conditions", "Условия:", 40, 20, 0, 100),
        "Stretched=\"True\""));
    ASSERT_TRUE(out.Warnings.isEmpty()) << out.Warnings.join('\n').toStdString();
    const auto one = [&](const char* name) { return ObjectsNamed(out, QString::fromUtf8(name)).at(0)->Rect; };
    const QRectF owner = one("OwnerValue");
    ASSERT_GT(owner.height(), 40);   // the owner wraps over several lines
    const double grown = owner.height() - 20;
    const struct {
        const char* name;
        double designedTop;
        double shift;
    } cases[] = {
        {"OwnerLabel", 0, 0},       {"MethodLabel", 20, grown}, {"MethodValue", 20, grown},
        {"Overlapped", 20, 0},      {"Pinned", 40, 0},          {"Conditions", 40, grown},
    };
    const double top = one("OwnerLabel").top();
    for (const auto& c : cases)
        EXPECT_NEAR(one(c.name).top() - top, c.designedTop + c.shift, 1e-6) << c.name;
    // In the CSV each label shares its row with its value.
    const QStringList rows = CsvText(out).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GE(rows.size(), 2);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("Владелец:;АО «Уралхим»"))) << rows[0].toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("Методика поверки:;МИ 3420-2013"))) << rows.join('|').toStdString();
}

TEST_F(TEngineFixture, HeadersFootersChildrenAndPageBands)
{
    Channels.Fill(40);
    Points.SetRowCount(0);
    const TPreparedReport out = Run(
        Band("TfrxPageHeader", "PageHeader1", 0, 20, Memo("PH", "шапка"), "PrintOnFirstPage=\"False\"") +
        Band("TfrxPageFooter", "PageFooter1", 30, 20, Memo("PF", "подвал [Page#]"), "PrintOnLastPage=\"False\"") +
        Band("TfrxHeader", "Header1", 60, 25, Memo("H", "Заголовок таблицы"), "ReprintOnNewPage=\"True\"") +
        DataBand("TfrxMasterData", "MasterData1", 100, 30, "Каналы", Memo("Row", "[Line#]: [Каналы.\"ID\"]"),
                 "Child=\"Child1\"") +
        Band("TfrxChild", "Child1", 140, 10, Memo("Ch", "ребенок [Line#]", 0, 10)) +
        Band("TfrxFooter", "Footer1", 160, 20, Memo("F", "Конец таблицы")) +
        Band("TfrxReportSummary", "Summary1", 200, 20, Memo("S", "Сводка")));
    ASSERT_GE(out.PageCount(), 2);
    const QStringList first = PageTexts(out.Pages[0]);
    EXPECT_EQ(first.mid(0, 4), (QStringList{"Заголовок таблицы", "1: 0", "ребенок 1", "2: 1"}));
    EXPECT_FALSE(first.contains(QStringLiteral("шапка")));   // not on the first page
    EXPECT_EQ(first.back(), QStringLiteral("подвал 1"));
    const QStringList second = PageTexts(out.Pages[1]);
    EXPECT_EQ(second.mid(0, 2), (QStringList{"шапка", "Заголовок таблицы"}));   // header reprinted
    const QStringList last = PageTexts(out.Pages.back());
    EXPECT_EQ(last.mid(last.size() - 4),
              (QStringList{"40: 39", "ребенок 40", "Конец таблицы", "Сводка"}));   // no footer on the last page
    EXPECT_EQ(AllTexts(out).count(QStringLiteral("Конец таблицы")), 1);
}

// A channel's title, its table and its conclusion belong on one sheet: a master row that
// asks to be kept together moves to the next page rather than break, unless it is taller
// than a page, which then breaks as usual. Page numbers count the moved rows.
TEST_F(TEngineFixture, RowsKeptTogetherWithTheirDetailsMoveWholeToTheNextPage)
{
    struct Case {
        int channels, points;
        bool kept;
    } cases[] = {{30, 5, true}, {30, 5, false}, {2, 80, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.points << " points, kept " << c.kept);
        Channels.Fill(c.channels);
        Points.SetRowCount(c.points);
        const TPreparedReport out = Run(
            Band("TfrxPageFooter", "PageFooter1", 0, 20, Memo("Foot", "[Page#]/[TotalPages#]")) +
            DataBand("TfrxMasterData", "MasterData1", 40, 25, "Каналы", Memo("Title", "Канал [Каналы.\"Номер канала\"]"),
                     c.kept ? "KeepTogether=\"True\"" : "") +
            Band("TfrxHeader", "Header1", 80, 20, Memo("Head", "Точки")) +
            DataBand("TfrxDetailData", "DetailData1", 110, 15, "Измерения", Memo("Point", "[Line#]", 0, 15)) +
            Band("TfrxFooter", "Footer1", 140, 20, Memo("End", "Заключение [Каналы.\"Номер канала\"]")));

        // The page each channel's title and conclusion are on.
        std::map<QString, int> titlePage, endPage;
        int points = 0;
        for (int p = 0; p < out.PageCount(); ++p) {
            for (const TPreparedObject& o : out.Pages[size_t(p)].Objects) {
                if (o.Name == QLatin1String("Title"))
                    titlePage[o.Text.mid(6)] = p;
                else if (o.Name == QLatin1String("End"))
                    endPage[o.Text.mid(11)] = p;
                else if (o.Name == QLatin1String("Point"))
                    ++points;
                else if (o.Name == QLatin1String("Foot")) {
                    EXPECT_EQ(o.Text, QStringLiteral("%1/%2").arg(p + 1).arg(out.PageCount()));
                }
            }
        }
        EXPECT_EQ(points, c.channels * c.points);
        ASSERT_EQ(titlePage.size(), size_t(c.channels));
        int split = 0;
        for (const auto& [channel, page] : titlePage)
            split += endPage.at(channel) != page ? 1 : 0;
        if (c.kept && c.points < 10)
            EXPECT_EQ(split, 0);
        else
            EXPECT_GT(split, 0);   // plain rows break where the page ends; a row taller than a page must
    }
}

TEST_F(TEngineFixture, ABandNamingOnlyItsComponentBindsThroughTheList)
{
    Channels.Fill(2);
    ASSERT_TRUE(Report.LoadFromData(QByteArray(
        "<TfrxReport><Datasets><item DataSet=\"ChannelsDS\" DataSetName=\"Каналы\"/></Datasets>"
        "<TfrxReportPage Name=\"Page1\"><TfrxMasterData Name=\"M\" Height=\"20\" DataSet=\"ChannelsDS\">"
        "<TfrxMemoView Name=\"N\" Width=\"100\" Height=\"20\" Text=\"[Каналы.&#34;Номер канала&#34;]\"/>"
        "</TfrxMasterData></TfrxReportPage></TfrxReport>")));
    EXPECT_EQ(AllTexts(Report.Prepare()), (QStringList{"1", "2"}));
}

TEST_F(TEngineFixture, NewPageBeforeABandAndRowsWithoutDataSet)
{
    const TPreparedReport out = Run(Band("TfrxMasterData", "MasterData1", 100, 20,
                                         Memo("Row", "Строка [Line#]"), "RowCount=\"3\" StartNewPage=\"True\""));
    ASSERT_EQ(out.PageCount(), 3);
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(PageTexts(out.Pages[size_t(p)]), QStringList{QStringLiteral("Строка %1").arg(p + 1)});
}

TEST_F(TEngineFixture, MasterRowsWithoutDetailsAreLeftOutUnlessAsked)
{
    Channels.Fill(2);
    Points.SetRowCount(0);
    const QString detail = DataBand("TfrxDetailData", "DetailData1", 150, 15, "Измерения",
                                    Memo("Val", "[Измерения.\"Значение\"]"));
    EXPECT_TRUE(AllTexts(Run(DataBand("TfrxMasterData", "MasterData1", 100, 20, "Каналы",
                                      Memo("Num", "[Каналы.\"Номер канала\"]")) +
                             detail))
                    .isEmpty());
    EXPECT_EQ(AllTexts(Run(DataBand("TfrxMasterData", "MasterData1", 100, 20, "Каналы",
                                    Memo("Num", "[Каналы.\"Номер канала\"]"), "PrintIfDetailEmpty=\"True\"") +
                           detail)),
              (QStringList{"1", "2"}));
    // A hidden detail does not hold its master back.
    EXPECT_EQ(AllTexts(Run(DataBand("TfrxMasterData", "MasterData1", 100, 20, "Каналы",
                                    Memo("Num", "[Каналы.\"Номер канала\"]")) +
                           DataBand("TfrxDetailData", "DetailData1", 150, 15, "Измерения", QString(),
                                    "Visible=\"False\""))),
              (QStringList{"1", "2"}));
}

TEST_F(TEngineFixture, DetailLineNumbersRestartForEachMaster)
{
    Channels.Fill(2);
    Points.SetRowCount(2);
    const TPreparedReport out =
        Run(DataBand("TfrxMasterData", "MasterData1", 100, 20, "Каналы", Memo("M", "К[Line#]")) +
            DataBand("TfrxDetailData", "DetailData1", 150, 15, "Измерения", Memo("D", "т[Line#]")));
    EXPECT_EQ(AllTexts(out), (QStringList{"К1", "т1", "т2", "К2", "т1", "т2"}));
}

TEST_F(TEngineFixture, GroupsOpenAndCloseWhenTheConditionChanges)
{
    TTableDataSet rows(QStringLiteral("Точки"), {QStringLiteral("Группа"), QStringLiteral("N")},
                       {{{"Группа", "А"}, {"N", 1}}, {{"Группа", "А"}, {"N", 2}}, {{"Группа", "Б"}, {"N", 3}}});
    Report.AddDataSet(&rows);
    const TPreparedReport out =
        Run(Band("TfrxGroupHeader", "GroupHeader1", 80, 20, Memo("GH", "Группа [Точки.\"Группа\"]"),
                 "Condition=\"Точки.&#34;Группа&#34;\"") +
            DataBand("TfrxMasterData", "MasterData1", 110, 20, "Точки", Memo("Row", "[Точки.\"N\"]")) +
            Band("TfrxGroupFooter", "GroupFooter1", 140, 20, Memo("GF", "конец [Точки.\"Группа\"]")));
    EXPECT_EQ(AllTexts(out),
              (QStringList{"Группа А", "1", "2", "конец А", "Группа Б", "3", "конец Б"}));
}

TEST_F(TEngineFixture, AggregatesCountTheRowsOfTheirBand)
{
    TTableDataSet rows(QStringLiteral("Точки"), {QStringLiteral("Группа"), QStringLiteral("N")},
                       {{{"Группа", "А"}, {"N", 1}}, {{"Группа", "А"}, {"N", 2.5}}, {{"Группа", "Б"}, {"N", 4}},
                        {{"Группа", "Б"}, {"N", QVariant()}}});
    Report.AddDataSet(&rows);
    const TPreparedReport out = Run(
        Band("TfrxGroupHeader", "GroupHeader1", 80, 20, Memo("GH", "[Точки.\"Группа\"]"),
             "Condition=\"Точки.&#34;Группа&#34;\"") +
        DataBand("TfrxMasterData", "MasterData1", 110, 20, "Точки", Memo("Row", "[Точки.\"N\"]")) +
        Band("TfrxGroupFooter", "GroupFooter1", 140, 20,
             Memo("GF", "[COUNT(MasterData1)] строк, сумма [SUM(<Точки.\"N\">, MasterData1)], "
                        "всего [COUNT(MasterData1, 2)]")) +
        Band("TfrxReportSummary", "Summary1", 200, 20,
             Memo("S", "[SUM(<Точки.\"N\">, MasterData1)] [AVG(<Точки.\"N\">, MasterData1)] "
                       "[MIN(<Точки.\"N\">, MasterData1)] [MAX(<Точки.\"N\">, MasterData1)] "
                       "[SUM(<Точки.\"N\">, НетТакого)]")));
    // A row without a value prints a dash and counts without adding to the sum.
    EXPECT_EQ(AllTexts(out), (QStringList{"А", "1", "2,5", "2 строк, сумма 3,5, всего 2", "Б", "4", "—",
                                          "2 строк, сумма 4, всего 4", "7,5 2,5 1 4 "}));
    EXPECT_TRUE(out.Warnings.join('\n').contains(QStringLiteral("НетТакого")));
}

TEST_F(TEngineFixture, VariablesAndSystemVariables)
{
    const QString cat = QStringLiteral("Параметры поверки");
    const QString bands = Band(
        "TfrxReportTitle", "ReportTitle1", 0, 200,
        Memo("V1", "[Тип поверки]", 0) + Memo("V2", "[Температура воздуха, °С] °С", 20) +
            Memo("V3", "[Атм. давление, мм.рт.ст.]", 40) + Memo("V4", "[Дата поверки]", 60) +
            Memo("V5", "[FormatDateTime('dd.mm.yyyy', <Дата поверки>)]", 80) +
            Memo("V6", "[<Количество точек поверки> + 1]", 100) + Memo("V7", "[Пояснение]", 120) +
            Memo("V8", "[Ссылка]", 140) + Memo("V9", "[Date] [Time] [PAGE#] [FormatDateTime('yyyy', <Date>)]", 160));
    // The program sets its variables after loading, replacing the file's.
    ASSERT_TRUE(Report.LoadFromData(ReportXml(bands)));
    EXPECT_TRUE(Report.Variables().IsEmpty());
    Report.Variables().AddVariable(cat, QStringLiteral("Тип поверки"), QStringLiteral("'Поверка ТП'"));
    Report.Variables().AddVariable(cat, QStringLiteral("Температура воздуха, °С"), QStringLiteral("21,2"));
    Report.Variables().AddVariable(cat, QStringLiteral("Атм. давление, мм.рт.ст."), QStringLiteral("745"));
    Report.Variables().AddVariable(cat, QStringLiteral("Дата поверки"),
                                   QDateTime(QDate(2024, 12, 13), QTime(9, 15)));
    Report.Variables().AddVariable(cat, QStringLiteral("Количество точек поверки"), 7);
    Report.Variables().AddVariable(cat, QStringLiteral("Пояснение"), QStringLiteral("просто текст без кавычек"));
    Report.Variables().AddVariable(cat, QStringLiteral("Ссылка"), QStringLiteral("<Количество точек поверки> * 2"));
    const TPreparedReport out = Report.Prepare();
    EXPECT_TRUE(out.Warnings.isEmpty()) << out.Warnings.join('\n').toStdString();
    EXPECT_EQ(AllTexts(out), (QStringList{"Поверка ТП", "21,2 °С", "745", "13.12.2024 09:15:00", "13.12.2024", "8",
                                          "просто текст без кавычек", "14", "13.12.2024 10:30:00 1 2024"}));
}

// Values a report prints without a format of its own: numbers as Russian protocols write
// them whatever locale the program runs under (the tests run under C), a single-precision
// value with the digits it has also when it comes as a double, and a value that is missing
// as a dash.
TEST(ReportNumbers, PrintInTheProtocolsConventionsWhateverTheLocale)
{
    EnsureGuiApplication();
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    const struct {
        QVariant value;
        const char* format;
        const char* printed;
    } cases[] = {
        {2.5, "", "2,5"},
        {double(0.1f), "", "0,1"},                  // a FLOAT column's 0.1
        {double(21.24f), "", "21,24"},
        {1.0 / 3, "", "0,333333333333333"},         // a true double keeps its digits
        {QVariant(), "", "—"},
        {QVariant(), "alternatives", "7"},            // "[A][B]": the one that has a value
        {QVariant(), "label", "u = — Ом"},
        {1234567.5, "%2.2n", "1\u202F234\u202F567,50"},   // thousands apart by a narrow no-break space
        {0.5, "%2.3f", "0,500"},
    };
    for (const auto& c : cases) {
        TReport report;   // its own conventions: none set here
        const QString format = QString::fromUtf8(c.format);
        const bool numeric = format.startsWith(QLatin1Char('%'));
        const QString extra = numeric ? QStringLiteral("DisplayFormat.Kind=\"fkNumeric\" DisplayFormat.FormatStr=\"%1\"").arg(format)
                                      : QString();
        const QString text = format == u"alternatives" ? QStringLiteral("[Значение][Другое]")
                             : format == u"label"      ? QStringLiteral("u = [Значение] Ом")
                                                       : QStringLiteral("[Значение]");
        ASSERT_TRUE(report.LoadFromData(ReportXml(Band("TfrxReportTitle", "T", 0, 40, Memo("V", text, 0, 20, 0, 300, extra)))));
        report.Variables().AddVariable(QStringLiteral("Данные"), QStringLiteral("Значение"), c.value);
        report.Variables().AddVariable(QStringLiteral("Данные"), QStringLiteral("Другое"), 7);
        const TPreparedReport out = report.Prepare();
        EXPECT_EQ(ObjectsNamed(out, QStringLiteral("V")).at(0)->Text, QString::fromUtf8(c.printed)) << c.printed;
    }
    QLocale::setDefault(saved);
}

TEST_F(TEngineFixture, FaultsInATemplatePrintWhatCanBePrinted)
{
    Channels.Fill(1);
    const TPreparedReport out = Run(
        Band("TfrxReportTitle", "ReportTitle1", 0, 120,
             Memo("Broken", "Итог: [IIF(1 > ]", 0) + Memo("Unknown", "[Неизвестная]!", 20) +
                 Memo("NoSet", "[Склад.\"Остаток\"]?", 40) + Memo("Undeclared", "[Каналы.\"Нет поля\"].", 60) +
                 Memo("Div", "[1 / 0]", 80) +
                 "<TfrxChartView Name=\"Chart1\" Left=\"300\" Top=\"0\" Width=\"100\" Height=\"50\"/>") +
        DataBand("TfrxMasterData", "MasterData1", 150, 20, "Склад", Memo("Lost", "x")) +
        DataBand("TfrxMasterData", "MasterData2", 200, 20, "Каналы", Memo("Row", "строка [Каналы.\"ID\"]")) +
        "<TfrxOverlay Name=\"Overlay1\" Left=\"0\" Top=\"300\" Width=\"100\" Height=\"20\"/>");
    ASSERT_EQ(out.PageCount(), 1);
    // The broken expression stays visible as written; unknown names print empty.
    EXPECT_EQ(PageTexts(out.Pages[0]), (QStringList{"Итог: [IIF(1 > ]", "!", "?", ".", "", "строка 0"}));
    const auto chart = ObjectsNamed(out, QStringLiteral("Chart1"));
    ASSERT_EQ(chart.size(), 1u);
    EXPECT_EQ(chart[0]->Kind, TPreparedKind::Placeholder);
    const QString warnings = out.Warnings.join('\n');
    for (const char* expected : {"IIF(1 > ", "Неизвестная", "Склад", "Нет поля", "деление на ноль",
                                 "TfrxChartView", "TfrxOverlay", "MasterData1"})
        EXPECT_TRUE(warnings.contains(QString::fromUtf8(expected))) << expected << "\n" << warnings.toStdString();
    // Each problem is told once, however often it occurs.
    QStringList unique = out.Warnings;
    EXPECT_EQ(unique.removeDuplicates(), 0);
}

TEST_F(TEngineFixture, RunawayDataAndOversizedBandsDoNotHang)
{
    // A set that never says it has ended.
    class TEndless final : public TReportDataSet
    {
    public:
        TEndless() : TReportDataSet(QStringLiteral("Бесконечный"), {QStringLiteral("N")}) {}
        QVariant GetValue(const QString&) override { return RecNo(); }

    protected:
        std::optional<bool> OnCheckEOF() override { return false; }
    } endless;
    Report.AddDataSet(&endless);
    Report.MaxRowsPerBand = 50;
    const TPreparedReport capped =
        Run(DataBand("TfrxMasterData", "MasterData1", 100, 20, "Бесконечный", Memo("N", "[Бесконечный.\"N\"]")));
    EXPECT_EQ(AllTexts(capped).size(), 50);
    EXPECT_TRUE(capped.Warnings.join('\n').contains(QStringLiteral("Бесконечный")));

    Report.MaxRowsPerBand = 100000;
    Report.MaxPages = 3;
    const TPreparedReport pages =
        Run(Band("TfrxMasterData", "MasterData1", 100, 500, Memo("N", "[Line#]"), "RowCount=\"1000\""));
    EXPECT_EQ(pages.PageCount(), 3);
    EXPECT_FALSE(pages.Warnings.isEmpty());

    // A band taller than the page is printed cut, on a page of its own.
    Report.MaxPages = 100;
    const TPreparedReport tall =
        Run(Band("TfrxReportTitle", "ReportTitle1", 0, 20, Memo("T", "начало")) +
            Band("TfrxMasterData", "MasterData1", 100, 3000, Memo("Big", "огромный"), "RowCount=\"1\"") +
            Band("TfrxReportSummary", "ReportSummary1", 200, 20, Memo("S", "конец")));
    ASSERT_EQ(tall.PageCount(), 3);
    EXPECT_EQ(PageTexts(tall.Pages[1]), QStringList{QStringLiteral("огромный")});
    EXPECT_EQ(PageTexts(tall.Pages[2]), QStringList{QStringLiteral("конец")});
    EXPECT_TRUE(tall.Warnings.join('\n').contains(QStringLiteral("MasterData1")));

    // Rows of no height, nested: the run stops at its row budget.
    Report.MaxRowsPerBand = 200;
    const TPreparedReport flat =
        Run(Band("TfrxMasterData", "MasterData1", 100, 0, QString(), "RowCount=\"200\"") +
            Band("TfrxDetailData", "DetailData1", 120, 0, QString(), "RowCount=\"200\""));
    EXPECT_FALSE(flat.Warnings.isEmpty());

}

// What the engine tells the operator: in Russian, and about what really happened.
TEST_F(TEngineFixture, TemplateFaultsAreToldAsTheyAre)
{
    // Paper of no size is refused, not guessed: a blank sheet and the reason.
    for (const char* paper : {"PaperWidth=\"0\" PaperHeight=\"297\"", "PaperWidth=\"210\" PaperHeight=\"-5\""}) {
        const TPreparedReport noPaper =
            Run(Band("TfrxReportTitle", "ReportTitle1", 0, 20, Memo("T", "текст")), QString::fromUtf8(paper));
        ASSERT_EQ(noPaper.PageCount(), 1) << paper;
        EXPECT_TRUE(PageTexts(noPaper.Pages[0]).isEmpty()) << paper;
        EXPECT_GT(noPaper.Pages[0].PaperWidthMm, 0);
        EXPECT_TRUE(noPaper.Warnings.join('\n').contains(QStringLiteral("недопустимый размер бумаги"))) << paper;
    }

    // An opening bracket that is never closed prints as written, with a warning.
    Channels.Fill(1);
    const TPreparedReport open = Run(Band("TfrxReportTitle", "ReportTitle1", 0, 20,
                                          Memo("Open", "Итог: [Каналы.\"ID\"] и [Каналы.\"ID\" без конца")));
    EXPECT_EQ(AllTexts(open), QStringList{QStringLiteral("Итог: 0 и [Каналы.\"ID\" без конца")});
    EXPECT_EQ(open.Warnings, QStringList{QStringLiteral("«Open»: скобка «[» не закрыта; текст «[Каналы.\"ID\" без "
                                                        "конца» напечатан как есть.")});

    // Child bands that name each other print once each; the warning names the loop, not
    // a band "not printed".
    const TPreparedReport cycle =
        Run(Band("TfrxReportTitle", "ReportTitle1", 0, 20, Memo("T", "заголовок"), "Child=\"ChildA\"") +
            Band("TfrxChild", "ChildA", 30, 20, Memo("A", "А"), "Child=\"ChildB\"") +
            Band("TfrxChild", "ChildB", 60, 20, Memo("B", "Б"), "Child=\"ChildA\""));
    EXPECT_EQ(AllTexts(cycle), (QStringList{"заголовок", "А", "Б"}));
    EXPECT_EQ(cycle.Warnings, QStringList{QStringLiteral("Бэнд «ChildB» снова ссылается на дочерний бэнд «ChildA»: "
                                                         "цепочка замкнута, повтор не печатается.")});
}

// The report summary holds the signatures: it never stands alone on the last sheet. The
// last row comes along with it, under the table's repeated header.
TEST_F(TEngineFixture, SummaryTakesTheLastRowAlongToANewPage)
{
    // A4 with 10 mm margins: 1046.9 px; a header of 20 and rows of 50.
    struct Case {
        int rows;
        int pages;
        QStringList lastPage;
    };
    const Case cases[] = {
        {19, 1, {}},                                             // everything fits
        {20, 2, {"Шапка", "Строка 20", "Подписи"}},              // the summary would be alone
        {21, 2, {"Шапка", "Строка 21", "Подписи"}},              // the table went on anyway
    };
    for (const Case& c : cases) {
        Channels.Fill(c.rows);
        const TPreparedReport out =
            Run(Band("TfrxHeader", "Header1", 10, 20, Memo("H", "Шапка"), "ReprintOnNewPage=\"True\"") +
                DataBand("TfrxMasterData", "MasterData1", 40, 50, "Каналы", Memo("Row", "Строка [Line#]")) +
                Band("TfrxReportSummary", "Summary1", 100, 40, Memo("S", "Подписи")));
        ASSERT_EQ(out.PageCount(), c.pages) << c.rows;
        EXPECT_EQ(AllTexts(out).count(QStringLiteral("Строка %1").arg(c.rows)), 1);
        if (!c.lastPage.isEmpty()) {
            EXPECT_EQ(PageTexts(out.Pages.back()), c.lastPage) << c.rows;
            // the moved row sits right under the repeated header
            const auto rows = ObjectsNamed(out, QStringLiteral("Row"));
            const auto heads = ObjectsNamed(out, QStringLiteral("H"));
            EXPECT_NEAR(rows.back()->Rect.top() - heads.back()->Rect.top(), 20, 1e-6);
            EXPECT_NEAR(ObjectsNamed(out, QStringLiteral("S"))[0]->Rect.top() - rows.back()->Rect.top(), 50, 1e-6);
        }
    }
}

TEST_F(TEngineFixture, EmptyTemplateGivesOneBlankPage)
{
    Report.Clear();
    // The registered sets are listed in a new template, as the designer shows them.
    ASSERT_EQ(Report.Template().DataSetList.size(), 2u);
    EXPECT_EQ(Report.Template().DataSetList[0].Get(u"DataSetName"), QStringLiteral("Каналы"));
    const TPreparedReport out = Report.Prepare();
    ASSERT_EQ(out.PageCount(), 1);
    EXPECT_TRUE(out.Pages[0].Objects.empty());
    EXPECT_DOUBLE_EQ(out.Pages[0].PaperWidthMm, 210);
}

TEST(DataSet, CountedAndWalkedNavigation)
{
    TTableDataSet table(QStringLiteral("T"), {QStringLiteral("x")}, {{{"x", 1}}, {{"x", 2}}});
    table.First();
    EXPECT_FALSE(table.Eof());
    EXPECT_EQ(table.GetValue(QStringLiteral("x")).toInt(), 1);
    table.Next();
    EXPECT_EQ(table.RecNo(), 1);
    table.Next();
    EXPECT_TRUE(table.Eof());
    EXPECT_EQ(table.GetValue(QStringLiteral("x")), QVariant());
    table.Prior();
    EXPECT_EQ(table.GetValue(QStringLiteral("x")).toInt(), 2);

    // A walked set that gives no answer of its own has no rows.
    class TSilent final : public TReportDataSet
    {
    public:
        TSilent() : TReportDataSet(QStringLiteral("S"), {}) {}
        QVariant GetValue(const QString&) override { return 1; }
    } silent;
    silent.First();
    EXPECT_TRUE(silent.Eof());
}

// How a template object looks before any data: the designer draws templates with it and
// every run starts from it.
TEST(TPreparedObjectOf, MemoKeepsItsWrittenTextAndInheritsTheBandFont)
{
    EnsureGuiApplication();
    TTemplateView memo(QStringLiteral("TfrxMemoView"));
    memo.SetName(QStringLiteral("Memo1"));
    memo.SetGeometry(QRectF(10, 20, 100, 18));
    memo.SetMemoText(QStringLiteral("Канал [Каналы.\"Номер канала\"]\r\nстрока"));
    memo.SetHAlign(THAlign::Right);
    TTemplateFont band;
    band.Height = -16;
    band.Style = FontBold;

    const TPreparedObject o = PreparedObjectOf(memo, band);
    EXPECT_EQ(o.Kind, TPreparedKind::Text);
    EXPECT_EQ(o.Name, QStringLiteral("Memo1"));
    EXPECT_EQ(o.Rect, QRectF(10, 20, 100, 18));
    EXPECT_EQ(o.Text, QStringLiteral("Канал [Каналы.\"Номер канала\"]\nстрока"));
    EXPECT_EQ(o.HAlign, THAlign::Right);
    EXPECT_EQ(o.Font.pixelSize(), 16);
    EXPECT_TRUE(o.Font.bold());

    // Its own font replaces the band's.
    TTemplateFont own;
    own.Height = -11;
    SetElementFont(memo, own);
    EXPECT_EQ(PreparedObjectOf(memo, band).Font.pixelSize(), 11);
    EXPECT_FALSE(PreparedObjectOf(memo, band).Font.bold());
}

TEST(TPreparedObjectOf, LinesRunAlongTheirFrameSide)
{
    struct TCase {
        QRectF Rect;
        int Sides;
        bool Diagonal;
        QLineF Expected;
    };
    const TCase cases[] = {
        {QRectF(0, 5, 100, 0), FrameTop, false, QLineF(0, 5, 100, 5)},          // horizontal
        {QRectF(7, 0, 0, 50), FrameLeft, false, QLineF(7, 0, 7, 50)},           // vertical
        {QRectF(0, 0, 40, 30), FrameLeft, false, QLineF(0, 0, 0, 30)},          // vertical with a width
        {QRectF(0, 0, 40, 30), FrameTop, true, QLineF(0, 0, 40, 30)},           // diagonal
        {QRectF(0, 30, 40, -30), FrameTop, true, QLineF(0, 30, 40, 0)},         // rising diagonal
    };
    for (const TCase& c : cases) {
        TTemplateView line(QStringLiteral("TfrxLineView"));
        line.SetGeometry(c.Rect);
        line.SetInteger(QStringLiteral("Frame.Typ"), c.Sides);
        if (c.Diagonal)
            line.SetBool(QStringLiteral("Diagonal"), true);
        const TPreparedObject o = PreparedObjectOf(line, TTemplateFont());
        EXPECT_EQ(o.Kind, TPreparedKind::Line);
        EXPECT_EQ(o.Line, c.Expected) << c.Rect.width() << "x" << c.Rect.height();
    }
}
