// Painting prepared reports, PDF output read back through pdftotext, CSV and text.
#include "engine_fixture.h"
#include "reports/engine/prepared_file.h"
#include "reports/engine/render.h"
#include "support/pdf_text.h"
#include "support/temp_dir.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

namespace {

// Positions of `parts` in `text`, each searched after the previous one; -1 when missing.
qsizetype ExpectInOrder(const QString& text, const QStringList& parts)
{
    // The search start moves past each match, so a part listed twice (such as "Точка 0") must
    // occur twice, the second time after the first. The return value is the index just past the
    // last match, or -1 after the first failure has been reported.
    qsizetype at = 0;
    for (const QString& p : parts) {
        const qsizetype found = text.indexOf(p, at);
        if (found < 0) {
            ADD_FAILURE() << "missing or out of order: " << p.toStdString() << "\n" << text.toStdString();
            return -1;
        }
        at = found + p.size();
    }
    return at;
}

// Each test gets its own channel and point datasets, report and temporary folder. The point
// dataset is built on the channel dataset, so `Channels` is declared first and is constructed
// first.
struct TRenderFixture : ::testing::Test {
    TChannelsFixture Channels;
    TPointsFixture Points{Channels};
    TReport Report;
    TTestFolder Folder;

    void SetUp() override
    {
        EnsureGuiApplication();
        // The datasets are registered before any template is loaded, so the band `DataSetName`
        // values in the templates can be matched to them.
        Report.AddDataSet(&Channels);
        Report.AddDataSet(&Points);
        // A fixed start time keeps printed dates stable, so the fixture template's "Дата:
        // 13.12.2024" can be checked exactly.
        Report.StartTime = QDateTime(QDate(2024, 12, 13), QTime(10, 30));
        Report.Format = {QStringLiteral(","), QStringLiteral(" ")};
    }
};

// A title band with one object of every kind: filled and framed, rotated and justified
// memos, lines, every shape, a picture and an object shown as a placeholder.
QByteArray EveryKindOfObject()
{
    // A 1x1 red PNG embedded after a header, as templates store pictures.
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    // The picture property is the header bytes followed by the PNG, written as upper-case hex and
    // placed into the `Picture.PropData` attribute through `%1`.
    const QString pictureHex = QString::fromLatin1((QByteArray("\x03\x00\x00\x00PNG", 7) + png).toHex().toUpper());
    return ReportXml(
        QStringLiteral(
            "<TfrxReportTitle Name=\"T\" Height=\"400\" Top=\"0\" Width=\"718\">"
            "<TfrxMemoView Name=\"Filled\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"40\" Color=\"16711680\" "
            "Frame.Typ=\"15\" Frame.Width=\"3\" Frame.Style=\"fsDouble\" Text=\"синий фон\"/>"
            "<TfrxMemoView Name=\"Turned\" Left=\"120\" Top=\"0\" Width=\"20\" Height=\"100\" Rotation=\"90\" "
            "Text=\"повернутый текст\"/>"
            "<TfrxMemoView Name=\"Block\" Left=\"150\" Top=\"0\" Width=\"100\" Height=\"60\" HAlign=\"haBlock\" "
            "Text=\"по ширине по ширине по ширине по ширине\"/>"
            "<TfrxLineView Name=\"HLine\" Left=\"0\" Top=\"100\" Width=\"300\" Height=\"0\" Frame.Typ=\"4\" "
            "Frame.Width=\"4\" Frame.Color=\"255\"/>"
            "<TfrxLineView Name=\"Diag\" Left=\"0\" Top=\"150\" Width=\"50\" Height=\"-30\" Diagonal=\"True\"/>"
            "<TfrxShapeView Name=\"Ellipse\" Left=\"300\" Top=\"0\" Width=\"60\" Height=\"60\" Shape=\"skEllipse\" "
            "Color=\"65280\"/>"
            "<TfrxShapeView Name=\"Tri\" Left=\"370\" Top=\"0\" Width=\"60\" Height=\"60\" Shape=\"skTriangle\"/>"
            "<TfrxShapeView Name=\"Dia\" Left=\"440\" Top=\"0\" Width=\"60\" Height=\"60\" Shape=\"skDiamond\"/>"
            "<TfrxShapeView Name=\"Round\" Left=\"510\" Top=\"0\" Width=\"60\" Height=\"60\" "
            "Shape=\"skRoundRectangle\" Curve=\"5\"/>"
            "<TfrxPictureView Name=\"Pic\" Left=\"0\" Top=\"200\" Width=\"40\" Height=\"40\" Picture.PropData=\"%1\"/>"
            "<TfrxCrossView Name=\"Cross\" Left=\"100\" Top=\"200\" Width=\"80\" Height=\"40\"/>"
            "</TfrxReportTitle>")
            .arg(pictureHex));
}

// The page as it paints on white paper at 96 dpi.
QImage Painted(const TPreparedPage& page)
{
    // `QImage` leaves new pixel data uninitialised, so the fill gives a known white background.
    // Colour checks then see only what `PaintPage` drew.
    QImage image(page.SizePx().toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    PaintPage(p, page);
    return image;
}

} // namespace

TEST_F(TRenderFixture, PdfOfTheFixtureReadsInOrder)
{
    // With two channels and two points each, the expected sequence repeats "Точка 0" and "Точка 1"
    // once per channel. This checks that detail rows print under their own master row.
    Channels.Channels = {{1, true, QStringLiteral("Годен")}, {2, true, QStringLiteral("Не годен")}};
    Points.SetRowCount(2);
    ASSERT_TRUE(Report.LoadFromFile(FixturePath(QStringLiteral("minimal.fr3"))));
    const TPreparedReport out = Report.Prepare();
    const QString pdf = Folder.File(QStringLiteral("protocol.pdf"));
    QString error;
    ASSERT_TRUE(ExportPdf(out, pdf, &error, QStringLiteral("Протокол"))) << error.toStdString();
    const QString text = PdfToText(pdf, &error);
    ASSERT_FALSE(text.isEmpty()) << error.toStdString();
    // `PdfPageCount` reads the count from the text that pdftotext produced. One page is expected
    // for this small fixture.
    EXPECT_EQ(PdfPageCount(text), 1);
    ExpectInOrder(text, {"Канал", "Заключение", "Протокол поверки", "Дата: 13.12.2024", "1", "Годен", "Точка 0",
                   "Точка 1", "2", "Не годен", "Точка 0", "Точка 1", "Страница 1 из 1"});
}

TEST_F(TRenderFixture, PdfPagesFollowThePreparedPages)
{
    // Seventy master rows on landscape paper need more than two pages. This lets the page footer's
    // `[Page#]` and `[TotalPages#]` be checked on every page.
    Channels.Fill(70);
    Points.SetRowCount(0);
    ASSERT_TRUE(Report.LoadFromData(ReportXml(
        "<TfrxPageFooter Name=\"PF\" Height=\"20\" Top=\"0\" Width=\"718\">"
        "<TfrxMemoView Name=\"Foot\" Width=\"300\" Height=\"18\" Text=\"Лист [Page#] из [TotalPages#]\"/></TfrxPageFooter>"
        "<TfrxMasterData Name=\"M\" Height=\"30\" Top=\"50\" Width=\"718\" DataSetName=\"Каналы\" RowCount=\"0\" "
        "PrintIfDetailEmpty=\"True\">"
        "<TfrxMemoView Name=\"Row\" Width=\"300\" Height=\"18\" Text=\"Канал № [Каналы.&#34;Номер канала&#34;]\"/>"
        "</TfrxMasterData>",
        "Orientation=\"poLandscape\" PaperWidth=\"297\" PaperHeight=\"210\"")));
    const TPreparedReport out = Report.Prepare();
    ASSERT_GT(out.PageCount(), 2);
    const QString pdf = Folder.File(QStringLiteral("long.pdf"));
    QString error;
    ASSERT_TRUE(ExportPdf(out, pdf, &error)) << error.toStdString();
    const QString text = PdfToText(pdf, &error);
    ASSERT_EQ(PdfPageCount(text), out.PageCount()) << error.toStdString();
    // pdftotext separates pages with a form feed, so piece `p` of the split is the text of PDF
    // page `p + 1`.
    const QStringList pages = text.split(QLatin1Char('\f'));
    for (int p = 0; p < out.PageCount(); ++p)
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Лист %1 из %2").arg(p + 1).arg(out.PageCount()))) << p;
    QStringList rows;
    for (int i = 1; i <= 70; ++i)
        rows << QStringLiteral("Канал № %1\n").arg(i);
    ExpectInOrder(text, rows);

    // Landscape paper: wider than high.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString details = QString::fromUtf8(info.readAllStandardOutput());
    // A4 in landscape is 297 × 210 mm. At 72 points per inch that is 842 × 595 points, so this
    // string shows that `PaperWidth` and `PaperHeight` reached the PDF.
    EXPECT_TRUE(details.contains(QStringLiteral("842 x 595 pts"))) << details.toStdString();
}

TEST_F(TRenderFixture, CsvAndTextExports)
{
    // The second verdict holds both a semicolon and double quotes. It exercises CSV quoting,
    // because the separator is a semicolon.
    Channels.Channels = {{1, true, QStringLiteral("Годен")}, {2, true, QStringLiteral("Не годен; см. \"прим.\"")}};
    ASSERT_TRUE(Report.LoadFromData(ReportXml(
        "<TfrxReportTitle Name=\"T\" Height=\"30\" Top=\"0\" Width=\"718\">"
        "<TfrxMemoView Name=\"Title\" Width=\"718\" Height=\"20\" Text=\"Протокол\"/></TfrxReportTitle>"
        "<TfrxMasterData Name=\"M\" Height=\"20\" Top=\"50\" Width=\"718\" DataSetName=\"Каналы\" RowCount=\"0\">"
        "<TfrxMemoView Name=\"Num\" Left=\"0\" Width=\"100\" Height=\"18\" HAlign=\"haRight\" "
        "Text=\"[Каналы.&#34;Номер канала&#34;]\"/>"
        "<TfrxMemoView Name=\"Verdict\" Left=\"150\" Width=\"300\" Height=\"18\" Text=\"[Каналы.&#34;ЗаключениеТ&#34;]\"/>"
        "</TfrxMasterData>")));
    const TPreparedReport out = Report.Prepare();
    // Rows end in CRLF and cells are separated by semicolons. A cell holding the separator is
    // wrapped in quotes, with each inner quote doubled, e.g. `"прим."` becomes `""прим.""` inside
    // the quoted cell.
    EXPECT_EQ(CsvText(out), QStringLiteral("Протокол\r\n1;Годен\r\n2;\"Не годен; см. \"\"прим.\"\"\"\r\n"));
    const QStringList lines = PlainText(out).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0].trimmed(), QStringLiteral("Протокол"));
    // Columns at the objects' positions; the number right-aligned in its width.
    EXPECT_EQ(lines[1].indexOf(QStringLiteral("Годен")), 21);
    EXPECT_EQ(lines[1].indexOf(QLatin1Char('1')), 12);
    EXPECT_EQ(lines[2].indexOf(QStringLiteral("Не годен")), 21);

    QString error;
    const QString csv = Folder.File(QStringLiteral("p.csv"));
    ASSERT_TRUE(ExportCsv(out, csv, &error));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // a byte-order mark first: a spreadsheet in Russian then reads the text as UTF-8
    EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBF") + CsvText(out).toUtf8());
    ASSERT_TRUE(ExportText(out, Folder.File(QStringLiteral("p.txt")), &error));

    // Multi-page text exports separate pages with a form feed.
    TPreparedReport twoPages = out;
    twoPages.Pages.push_back(out.Pages[0]);
    // A copy of the only page makes a two-page report. Exactly one form feed is expected, between
    // the pages, and none after the last.
    EXPECT_EQ(PlainText(twoPages).count(QLatin1Char('\f')), 1);
}

// A table as a spreadsheet reads it: one value per cell, numbers with a decimal comma,
// no empty columns where the layout had gaps; as text: words whole, columns apart.
TEST_F(TRenderFixture, TablesExportCellByCellAndColumnByColumn)
{
    TPreparedReport out;
    TPreparedPage& page = out.Pages.emplace_back();
    // Each call adds a bare text object 20 px high at the given position. Objects that share a
    // `top` form one table row.
    const auto text = [&](double left, double top, double width, const QString& t) {
        TPreparedObject o;
        o.Rect = QRectF(left, top, width, 20);
        o.Text = t;
        page.Objects.push_back(o);
    };
    text(40, 40, 150, QStringLiteral("Вид работ:"));
    text(240, 40, 400, QStringLiteral("Поверка ТП"));
    text(40, 80, 30, QStringLiteral("№"));
    text(70, 80, 50, QStringLiteral("Результат"));
    text(120, 80, 40, QStringLiteral("t, °C"));
    text(40, 100, 30, QStringLiteral("1"));
    text(70, 100, 50, QStringLiteral("в допуске"));
    text(120, 100, 40, QStringLiteral("-0.25"));
    text(40, 120, 30, QStringLiteral("2"));
    text(70, 120, 50, QString());
    text(120, 120, 40, QStringLiteral("100.000"));
    // Rows follow the `top` values and cells follow left-to-right order. The empty text at (70,
    // 120) still keeps its own cell, giving "2;;100,000". Numeric texts are written with a decimal
    // comma.
    EXPECT_EQ(CsvText(out), QStringLiteral("Вид работ:;Поверка ТП\r\n№;Результат;t, °C\r\n1;в допуске;-0,25\r\n"
                                           "2;;100,000\r\n"));

    const QStringList lines = PlainText(out).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 5);
    // "Результат" is wider than its column: it stays whole and the next column moves right
    const qsizetype word = lines[1].indexOf(QStringLiteral("Результат"));
    ASSERT_GE(word, 0) << lines[1].toStdString();
    const qsizetype next = lines[1].indexOf(QStringLiteral("t, °C"));
    // "Результат" has 9 characters. The next column must start after it, because the word is
    // longer than its 50 px column.
    EXPECT_GT(next, word + 9) << lines[1].toStdString();
    // The value under "t, °C" lines up with the column's shifted start in the header row.
    EXPECT_EQ(lines[2].indexOf(QStringLiteral("-0.25")), next) << lines[2].toStdString();
    // the two words of "в допуске" wrap in their column, each whole
    EXPECT_EQ(lines[2].mid(word, 2), QStringLiteral("в ")) << lines[2].toStdString();
    // "в допуске" does not fit its column. "в " stays on the row's own line and "допуске" wraps to
    // the next line, at the same column start.
    EXPECT_EQ(lines[3].indexOf(QStringLiteral("допуске")), word) << lines[3].toStdString();
    EXPECT_EQ(lines[0].indexOf(QStringLiteral("Поверка ТП")), 28);

    // A word far longer than its column is kept whole: the column widens to it.
    page.Objects.clear();
    const QString longWord = QString(5000, QLatin1Char('x'));
    text(40, 40, 100, QStringLiteral("до ") + longWord + QStringLiteral(" после слова"));
    // `SkipEmptyParts` drops blank lines, so only the three pieces of text are compared. The
    // 5000-character word stays on one line of its own instead of being cut at the column width.
    const QStringList wrapped = PlainText(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(wrapped, (QStringList{"до", longWord, "после слова"}));
}

TEST_F(TRenderFixture, ExportsToAPlaceThatCannotBeWrittenFailWithAReason)
{
    // No template is loaded here. The prepared report only has to exist so that each exporter
    // tries to write it.
    const TPreparedReport out = Report.Prepare();
    const QString bad = Folder.File(QStringLiteral("no/such/folder/out"));
    // The list elements are evaluated when the list is built, so all three exports run before the
    // loop checks any result. Passing `nullptr` for the error must still just return false.
    for (const auto& exporter : {ExportPdf(out, bad + ".pdf", nullptr), ExportCsv(out, bad + ".csv", nullptr),
                                 ExportText(out, bad + ".txt", nullptr)})
        EXPECT_FALSE(exporter);
    QString error;
    EXPECT_FALSE(ExportPdf(out, bad + ".pdf", &error));
    // The reason names the target file, so the user can see which path failed.
    EXPECT_TRUE(error.contains(QStringLiteral("out.pdf")));
}

TEST_F(TRenderFixture, PaintsEveryKindOfObject)
{
    ASSERT_TRUE(Report.LoadFromData(EveryKindOfObject()));
    const TPreparedReport out = Report.Prepare();
    ASSERT_EQ(out.PageCount(), 1);
    // The embedded picture property decoded into an image while the report was prepared.
    EXPECT_FALSE(ObjectsNamed(out, QStringLiteral("Pic"))[0]->Image.isNull());

    const QImage image = Painted(out.Pages[0]);
    // Sample points are given in the band's own pixels. They are shifted by 10 mm on each axis to
    // reach the page position that the assertions assume.
    const double x0 = 10 * kPxPerMm, y0 = 10 * kPxPerMm;
    const auto at = [&](double x, double y) { return QColor(image.pixel(int(x0 + x), int(y0 + y))); };
    EXPECT_EQ(at(50, 25), QColor(0, 0, 255));     // fill colour 0xFF0000 is BGR blue
    // Half a pixel inside the left edge of "Filled", which has a 3 px frame.
    EXPECT_EQ(at(0.5, 20), QColor(0, 0, 0));      // the frame
    // `Frame.Color` 255 read in BGR order is red. The point (150, 100) lies on the horizontal line
    // drawn at Top 100.
    EXPECT_EQ(at(150, 100), QColor(255, 0, 0));   // the line
    EXPECT_EQ(at(330, 30), QColor(0, 255, 0));    // the ellipse
    EXPECT_EQ(at(20, 220), QColor(255, 0, 0));    // the picture
    EXPECT_NE(at(140, 220), QColor(255, 255, 255));   // the placeholder box
    // The rotated text leaves ink inside its narrow box.
    bool ink = false;
    // "Turned" occupies x 120–140 and y 0–100. The scan stays a pixel or more inside that box, so
    // any non-white pixel comes from the rotated text, not a neighbour.
    for (int y = 5; y < 95 && !ink; ++y)
        for (int x = 121; x < 139 && !ink; ++x)
            ink = at(x, y) != QColor(255, 255, 255);
    EXPECT_TRUE(ink);
    // The cross view is not drawn as itself: it is painted as a box, and its type name is reported
    // among the warnings.
    EXPECT_TRUE(out.Warnings.join('\n').contains(QStringLiteral("TfrxCrossView")));
}

TEST_F(TRenderFixture, SavedReportOpensAndPaintsAsPrepared)
{
    ASSERT_TRUE(Report.LoadFromData(EveryKindOfObject()));
    TPreparedReport out = Report.Prepare();
    ASSERT_EQ(out.PageCount(), 1);
    // A second, landscape sheet with a page of its own size.
    TPreparedPage wide = out.Pages[0];
    wide.PaperWidthMm = 297;
    wide.PaperHeightMm = 210;
    wide.Landscape = true;
    out.Pages.push_back(wide);
    // Setting the flag checks that `ContainsScript` survives saving and loading, independent of
    // what the template held.
    out.ContainsScript = true;
    // A picture given as drawing commands keeps them through the file.
    for (TPreparedObject& o : out.Pages[1].Objects)
        if (o.Kind == TPreparedKind::Picture) {
            // This records a blue rectangle into the picture's drawing commands, on the landscape
            // copy only. The round trip must then keep a `QPicture` as well as a raster image.
            QPainter painter(&o.Vector);
            painter.fillRect(QRect(0, 0, 40, 20), QColor(0, 0, 255));
            painter.end();
            // The bounding rectangle is set explicitly, so the picture's extent is the 40 × 20
            // drawn area.
            o.Vector.setBoundingRect(QRect(0, 0, 40, 20));
        }

    const QString path = Folder.File(QStringLiteral("protocol.prep"));
    QString error;
    ASSERT_TRUE(SavePreparedReport(out, path, &error)) << error.toStdString();
    TPreparedReport opened;
    ASSERT_TRUE(LoadPreparedReport(path, &opened, &error)) << error.toStdString();

    EXPECT_EQ(opened.Warnings, out.Warnings);
    EXPECT_TRUE(opened.ContainsScript);
    ASSERT_EQ(opened.PageCount(), 2);
    EXPECT_TRUE(opened.Pages[1].Landscape);
    EXPECT_EQ(opened.Pages[1].SizePx(), out.Pages[1].SizePx());
    EXPECT_EQ(CsvText(opened), CsvText(out));
    for (int p = 0; p < 2; ++p)
        EXPECT_TRUE(Painted(opened.Pages[size_t(p)]) == Painted(out.Pages[size_t(p)])) << "page " << p;
}

TEST_F(TRenderFixture, DamagedOrForeignReportFilesAreRefused)
{
    Channels.Channels = {{1, true, QStringLiteral("Годен")}};
    ASSERT_TRUE(Report.LoadFromFile(FixturePath(QStringLiteral("minimal.fr3"))));
    const QString good = Folder.File(QStringLiteral("good.prep"));
    ASSERT_TRUE(SavePreparedReport(Report.Prepare(), good, nullptr));
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = goodFile.readAll();
    // The byte offset of the field that follows the first newline. The later cases patch four
    // bytes there and the four bytes after it.
    const qsizetype versionAt = bytes.indexOf('\n') + 1;   // after the signature line
    const auto patched = [&](qsizetype at, QByteArray with) {
        QByteArray b = bytes;
        // The copy is overwritten in place with the same number of bytes, so the file length stays
        // unchanged.
        b.replace(at, with.size(), with);
        return b;
    };

    struct Case {
        const char* what;
        QByteArray content;
        const char* reason;
    };
    const Case cases[] = {
        {"a template", QByteArray("<?xml version=\"1.0\"?><TfrxReport/>"), "не является сохраненным отчетом"},
        {"an empty file", QByteArray(), "не является сохраненным отчетом"},
        {"cut short", bytes.left(bytes.size() / 2), "поврежден"},
        {"trailing bytes", bytes + QByteArray(7, 'x'), "поврежден"},
        {"a later version", patched(versionAt, QByteArray("\x00\x00\x00\x03", 4)), "более новой версией"},
        {"version zero", patched(versionAt, QByteArray(4, '\0')), "поврежден"},
        {"an absurd count of remarks", patched(versionAt + 4, QByteArray(4, '\xFF')), "поврежден"},
    };
    for (const Case& c : cases) {
        const QString path = Folder.File(QStringLiteral("bad.prep"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        TPreparedReport kept;
        // The target report starts with a marker warning. A refused file must leave the target
        // untouched, so the marker has to be the only warning afterwards.
        kept.Warnings = {QStringLiteral("прежний")};
        QString error;
        EXPECT_FALSE(LoadPreparedReport(path, &kept, &error)) << c.what;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << c.what << ": " << error.toStdString();
        EXPECT_EQ(kept.Warnings, QStringList{QStringLiteral("прежний")}) << c.what;
    }
    QString error;
    // A missing file is refused before anything is read, even with a null target. The error names
    // the file.
    EXPECT_FALSE(LoadPreparedReport(Folder.File(QStringLiteral("missing.prep")), nullptr, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("missing.prep")));
    EXPECT_FALSE(SavePreparedReport(TPreparedReport(), Folder.File(QStringLiteral("no/folder/x.prep")), &error));
}

// A picture keeps its object's box in a PDF, whatever the writer's resolution: drawing
// commands (a chart) and an image larger than the box are both scaled into it, centred,
// and nothing of them lands outside.
TEST_F(TRenderFixture, PicturesKeepTheirBoxInAPdf)
{
    // The box is 360 × 180, and both the drawing (720 × 360) and the photo (1600 × 800) are 2:1.
    // Each one should fill the box exactly, at scale 0.5 and 0.225 respectively.
    const QRectF box(100, 150, 360, 180);   // px at 96 dpi from the paper's corner
    QPicture drawing;
    {
        // Drawn as a chart draws: parts under transformations of their own.
        // Drawn as a chart draws: shapes, a part under a transformation of its own, and a
        // text as its outline.
        QPainter painter(&drawing);
        painter.fillRect(QRect(0, 0, 360, 360), QColor(255, 0, 0));
        painter.save();
        // The second red square is drawn through a translation. Together the squares cover 0–720 ×
        // 0–360, and the translation must be applied when the drawing is scaled into the PDF.
        painter.translate(360, 0);
        painter.fillRect(QRect(0, 0, 360, 360), QColor(255, 0, 0));
        painter.restore();
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(60);
        QPainterPath text;
        // The text is added as an outline path, so its black ink can be measured without depending
        // on font embedding.
        text.addText(QPointF(40, 300), font, QStringLiteral("ТЕКСТ"));
        painter.fillPath(text, QColor(0, 0, 0));
    }
    drawing.setBoundingRect(QRect(0, 0, 720, 360));
    QImage photo(1600, 800, QImage::Format_RGB32);
    photo.fill(QColor(255, 0, 0));

    const struct {
        const char* what;
        bool vector;
    } cases[] = {{"drawing commands", true}, {"an image larger than its box", false}};
    for (const auto& c : cases) {
        TPreparedReport out;
        TPreparedObject picture;
        picture.Kind = TPreparedKind::Picture;
        picture.Rect = box;
        if (c.vector)
            picture.Vector = drawing;
        else
            picture.Image = photo;
        out.Pages.emplace_back().Objects.push_back(picture);
        const QString pdf = Folder.File(QStringLiteral("picture.pdf"));
        QString error;
        ASSERT_TRUE(ExportPdf(out, pdf, &error)) << error.toStdString();
        // Page 1 is rasterised at 96 dpi, so image pixels match the box coordinates directly.
        const QImage page = PdfPageImage(pdf, 1, 96, &error);
        ASSERT_FALSE(page.isNull()) << error.toStdString();
        // The bounding boxes of the red and the black ink on the page.
        QRect ink, text;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor p = page.pixelColor(x, y);
                // Strongly red pixels count as picture ink and near-black pixels count as text.
                // Anti-aliased edge pixels fall into neither group.
                if (p.red() > 200 && p.green() < 80 && p.blue() < 80)
                    ink |= QRect(x, y, 1, 1);
                else if (p.red() < 60 && p.green() < 60 && p.blue() < 60)
                    text |= QRect(x, y, 1, 1);
            }
        EXPECT_NEAR(ink.left(), box.left(), 2) << c.what;
        EXPECT_NEAR(ink.top(), box.top(), 2) << c.what;
        // `QRect::right()` and `bottom()` are inclusive, so adding 1 gives the edge that is
        // compared with the box.
        EXPECT_NEAR(ink.right() + 1, box.right(), 2) << c.what;
        EXPECT_NEAR(ink.bottom() + 1, box.bottom(), 2) << c.what;
        if (c.vector) {
            // The text keeps its place and size in the drawing: 60 of 360 px high, half-size here.
            ASSERT_FALSE(text.isEmpty()) << c.what;
            EXPECT_TRUE(QRectF(box).contains(QRectF(text))) << c.what;
            EXPECT_NEAR(text.height(), 43 * box.height() / 360, 6) << c.what;
            // At scale 0.5 the text's left edge of 40 in drawing units lands at 100 + 40 × 360 /
            // 720 = 120 px.
            EXPECT_NEAR(text.left(), box.left() + 40 * box.width() / 720, 4) << c.what;
        }
    }
}

TEST(FileNameFit, CharactersAFileNameCannotHoldAreReplaced)
{
    const struct {
        const char* name;
        const char* fit;
    } cases[] = {
        {"Протокол поверки № 1/2026 от 14.02.2026", "Протокол поверки № 1-2026 от 14.02.2026"},
        {"ТК-5\\26: «А»*?<>|\"", "ТК-5-26- «А»------"},
        {"  ../секрет. ", "-секрет"},
        {"строка\nперевод\tтаб", "строка-перевод-таб"},
        {"", ""},
    };
    // Path separators, `:*?<>|"`, newlines and tabs each become a dash. Leading spaces and dots
    // and trailing dots and spaces are stripped, so "  ../секрет. " becomes "-секрет". An empty
    // name stays empty.
    for (const auto& c : cases)
        EXPECT_EQ(FileNameFit(QString::fromUtf8(c.name)), QString::fromUtf8(c.fit)) << c.name;
}
