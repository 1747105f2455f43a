// The report preview: pages, navigation, zoom, search, printing to a PDF file and the
// three exports, on the offscreen platform.
#include "gui/reports/report_page_view.h"
#include "gui/reports/report_preview.h"
#include "report_ui_fixture.h"
#include "support/pdf_text.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>
#include <cmath>

namespace {

// Each test gets a fresh fixture: channel data, a report bound to it, a scratch folder for written
// files, and the scripted message facade. Tests read Messages.Log to learn what the form told the
// operator, and the members outlive any form built in a test body.
struct TPreviewTest : ::testing::Test {
    TChannelsFixture Channels;
    TReport Report;
    TTestFolder Folder;
    TScriptedMessages Messages;

    void SetUp() override
    {
        // SetUp runs before each test body, so the widget application exists before any form or
        // widget is created.
        EnsureWidgetApplication();
        Report.AddDataSet(&Channels);
        Report.Format = {QStringLiteral(","), QStringLiteral(" ")};
    }
    // 70 channels, every third one failed.
    TPreparedReport Prepare()
    {
        // With 0-based i, indices 2, 5, …, 68 are marked failed: 23 channels, which the search
        // test expects to appear as channels 3 to 69.
        Channels.Fill(70);
        for (size_t i = 0; i < Channels.Channels.size(); ++i)
            Channels.Channels[i].Verdict = i % 3 == 2 ? QStringLiteral("Не годен") : QStringLiteral("Годен");
        // EXPECT rather than ASSERT because gtest's ASSERT macros only compile in functions
        // returning void. A load failure is still reported, with the report's own error text.
        EXPECT_TRUE(Report.LoadFromData(ChannelListXml())) << Report.LastError().toStdString();
        return Report.Prepare();
    }
    static QString ReadFile(const QString& path)
    {
        QFile f(path);
        // An unreadable file gives an empty string, so the later checks fail instead of throwing.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // The first page (0-based) whose texts hold `text`.
    static int PageHolding(const TPreparedReport& report, const QString& text)
    {
        // A linear scan from the first page that returns -1 when no page holds the text. Callers
        // assert on the result before using it.
        for (int p = 0; p < report.PageCount(); ++p)
            if (PageTexts(report.Pages[size_t(p)]).contains(text))
                return p;
        return -1;
    }
};

} // namespace

TEST_F(TPreviewTest, ShowsEveryPageAndNavigates)
{
    const TPreparedReport prepared = Prepare();
    // At least three pages are needed so that "last - 1" differs from 0 and the page box value 2
    // names a real page.
    ASSERT_GE(prepared.PageCount(), 3);
    TReportPreviewForm form(prepared);
    form.resize(900, 700);
    form.show();
    const int last = prepared.PageCount() - 1;

    EXPECT_EQ(form.PageCount(), prepared.PageCount());
    EXPECT_DOUBLE_EQ(form.Zoom(), 1.0);
    EXPECT_EQ(form.CurrentPage(), 0);

    auto* pageBox = form.findChild<QSpinBox*>(QStringLiteral("Page"));
    auto* outline = form.findChild<QListWidget*>(QStringLiteral("Outline"));
    ASSERT_TRUE(pageBox && outline);
    EXPECT_EQ(outline->count(), prepared.PageCount());

    struct TStep {
        const char* Name;
        std::function<void()> Act;
        int Expected;
    };
    // The steps run in order, and each expected page depends on where the previous step left the
    // form. GoToPage clamps: -5 gives 0 and last + 10 gives last. The page box is 1-based, so
    // setting it to 2 shows page index 1.
    const TStep steps[] = {
        {"next", [&] { form.NextPage(); }, 1},
        {"last", [&] { form.LastPage(); }, last},
        {"next at the end stays", [&] { form.NextPage(); }, last},
        {"prior", [&] { form.PriorPage(); }, last - 1},
        {"first", [&] { form.FirstPage(); }, 0},
        {"prior at the start stays", [&] { form.PriorPage(); }, 0},
        {"page below the first", [&] { form.GoToPage(-5); }, 0},
        {"page past the last", [&] { form.GoToPage(last + 10); }, last},
        {"page box", [&] { pageBox->setValue(2); }, 1},
        {"outline", [&] { outline->setCurrentRow(last); }, last},
    };
    for (const TStep& s : steps) {
        s.Act();
        EXPECT_EQ(form.CurrentPage(), s.Expected) << s.Name;
        // The page box shows 1-based numbers, while the outline row and CurrentPage are 0-based.
        EXPECT_EQ(pageBox->value(), s.Expected + 1) << s.Name;
        EXPECT_EQ(outline->currentRow(), s.Expected) << s.Name;
        // The status line gives the 1-based page and the total. With 5 pages, after "next" it
        // reads page 2 of 5.
        EXPECT_EQ(form.StatusText(), QStringLiteral("Страница %1 из %2").arg(s.Expected + 1).arg(prepared.PageCount()))
            << s.Name;
    }

    // Scrolling by hand moves the current page along.
    form.FirstPage();
    // The End key scrolls the page view to its bottom, and the current page must follow the scroll
    // position, not only the navigation calls.
    QTest::keyClick(&form.PageView(), Qt::Key_End);
    EXPECT_EQ(form.CurrentPage(), last);
}

TEST_F(TPreviewTest, ZoomFollowsTheWindowOrStaysInItsRange)
{
    TReportPreviewForm form(Prepare());
    form.resize(900, 700);
    form.show();
    // Events are processed so the layout gives the viewport its real size before it is read.
    QApplication::processEvents();
    const QSize viewport = form.PageView().viewport()->size();
    const QSizeF page = form.Report().Pages.front().SizePx();

    form.FitWidth();
    EXPECT_LE(form.Zoom() * page.width(), viewport.width());
    // Fit-width may leave up to 40 pixels of the viewport unused, for margins or a scroll bar, but
    // it must never overflow.
    EXPECT_GT(form.Zoom() * page.width(), viewport.width() - 40);

    form.FitPage();
    EXPECT_LE(form.Zoom() * page.height(), viewport.height());
    EXPECT_LE(form.Zoom() * page.width(), viewport.width());
    // A zoom below 1 shows that the page at natural size does not fit a 900×700 window.
    EXPECT_LT(form.Zoom(), 1.0);

    struct TCase {
        double Asked, Shown;
    };
    // A value in range is kept. Too large a value clamps to kMaxZoom, and zero or a negative value
    // clamps to kMinZoom. NaN must also give kMinZoom, because every comparison with NaN is false
    // and a plain clamp would let it through.
    for (const TCase c : {TCase{1.5, 1.5}, TCase{100, TReportPageView::kMaxZoom}, TCase{0, TReportPageView::kMinZoom},
                          TCase{-2, TReportPageView::kMinZoom}, TCase{std::nan(""), TReportPageView::kMinZoom}}) {
        form.SetZoom(c.Asked);
        EXPECT_DOUBLE_EQ(form.Zoom(), c.Shown) << c.Asked;
    }

    // A zoom keeps the page the operator is on.
    form.SetZoom(1);
    form.GoToPage(2);
    // Changing the zoom must not move the view off page 2.
    form.SetZoom(2);
    EXPECT_EQ(form.CurrentPage(), 2);
}

TEST_F(TPreviewTest, SearchFindsEachMatchInTurnAndWraps)
{
    const TPreparedReport prepared = Prepare();
    TReportPreviewForm form(prepared);
    form.resize(900, 700);
    form.show();

    const int page40 = PageHolding(prepared, QStringLiteral("Канал № 40"));
    // The match must not be on the first page, so that the jump to it shows in CurrentPage.
    ASSERT_GT(page40, 0);
    // The search text is lowercase while the report text is capitalised.
    EXPECT_TRUE(form.FindText(QStringLiteral("канал № 40")));   // case does not matter
    EXPECT_EQ(form.FoundPage(), page40);
    EXPECT_EQ(form.CurrentPage(), page40);
    // FoundObject indexes the Objects of the found page.
    EXPECT_EQ(form.Report().Pages[size_t(form.FoundPage())].Objects[size_t(form.FoundObject())].Text,
              QStringLiteral("Канал № 40"));
    EXPECT_TRUE(form.StatusText().contains(QStringLiteral("Найдено на странице %1").arg(page40 + 1)));

    // "Не годен" is printed for channels 3, 6, ... 69: 23 times, then the search wraps.
    QStringList rows;
    // 24 searches: 23 matches, then one more that wraps back to the first match.
    for (int i = 0; i < 24; ++i) {
        ASSERT_TRUE(form.FindText(QStringLiteral("Не годен")));
        const auto& objects = form.Report().Pages[size_t(form.FoundPage())].Objects;
        const TPreparedObject& verdict = objects[size_t(form.FoundObject())];
        // The row's channel number sits just before the verdict.
        rows << objects[size_t(form.FoundObject()) - 1].Text;
        EXPECT_EQ(verdict.Text, QStringLiteral("Не годен"));
    }
    EXPECT_EQ(rows.front(), QStringLiteral("Канал № 3"));
    EXPECT_EQ(rows[22], QStringLiteral("Канал № 69"));
    // The 24th result equals the first, which proves the wrap.
    EXPECT_EQ(rows[23], QStringLiteral("Канал № 3"));
    // After wrapping, the status says the search continued from the start of the report.
    EXPECT_TRUE(form.StatusText().startsWith(QStringLiteral("Поиск продолжен с начала отчета")));

    // Text that is nowhere: the operator is told, the mark goes away.
    auto* edit = form.findChild<QLineEdit*>(QStringLiteral("Find"));
    ASSERT_TRUE(edit);
    edit->setText(QStringLiteral("Канал № 71"));
    // Return in the search box starts the search. Only 70 channels exist, so channel 71 is found
    // nowhere.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(form.FoundPage(), -1);
    // The failed search shows exactly one message, and FoundPage drops to -1.
    ASSERT_EQ(Messages.Log.size(), 1u);
    EXPECT_EQ(Messages.Log[0].Text, QStringLiteral("Текст «Канал № 71» в отчете не найден."));
    EXPECT_TRUE(form.isVisible());   // Enter in the search box does not close the window
}

TEST_F(TPreviewTest, ExportsWriteTheReportInEachFormat)
{
    const TPreparedReport prepared = Prepare();
    TReportPreviewForm form(prepared);

    const QString pdf = Folder.File(QStringLiteral("protocol.pdf"));
    ASSERT_TRUE(form.ExportTo(TReportExportFormat::Pdf, pdf));
    QString error;
    // PdfToText returns an empty string on failure and puts the reason in error.
    const QString pdfText = PdfToText(pdf, &error);
    ASSERT_FALSE(pdfText.isEmpty()) << error.toStdString();
    EXPECT_EQ(PdfPageCount(pdfText), prepared.PageCount());
    EXPECT_TRUE(pdfText.contains(QStringLiteral("Канал № 70")));
    // Each PDF page carries its "sheet N of M" footer.
    EXPECT_TRUE(pdfText.contains(QStringLiteral("Лист 1 из %1").arg(prepared.PageCount())));

    const QString csv = Folder.File(QStringLiteral("protocol.csv"));
    ASSERT_TRUE(form.ExportTo(TReportExportFormat::Csv, csv));
    // Lines split on either CRLF or LF, and empty lines are skipped.
    const QStringList csvLines = ReadFile(csv).split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    // CSV fields are separated by semicolons, one row per channel.
    EXPECT_TRUE(csvLines.contains(QStringLiteral("Канал № 1;Годен")));
    EXPECT_TRUE(csvLines.contains(QStringLiteral("Канал № 3;Не годен")));

    const QString txt = Folder.File(QStringLiteral("protocol.txt"));
    ASSERT_TRUE(form.ExportTo(TReportExportFormat::Text, txt));
    const QString text = ReadFile(txt);
    // Pages are separated by form feeds, so N pages give N − 1 of them.
    EXPECT_EQ(int(text.count(QLatin1Char('\f'))) + 1, prepared.PageCount());
    // One or more spaces separate the channel from its verdict, since text columns are padded.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Канал № 69 +Не годен")).match(text).hasMatch());
    // Successful exports show no messages.
    EXPECT_TRUE(Messages.Log.empty());

    // Through the file choice: a cancelled choice writes nothing.
    int asked = 0;
    // ChooseExportFile stands in for the file dialog. It gets the format asked for, and an empty
    // path means the choice was cancelled.
    form.ChooseExportFile = [&](TReportExportFormat format) {
        ++asked;
        EXPECT_EQ(format, TReportExportFormat::Csv);
        return QString();
    };
    // A cancelled choice makes Export return false after asking exactly once.
    EXPECT_FALSE(form.Export(TReportExportFormat::Csv));
    EXPECT_EQ(asked, 1);
}

TEST_F(TPreviewTest, AnExportThatCannotBeWrittenIsToldAndLeavesNoFile)
{
    TReportPreviewForm form(Prepare());
    for (TReportExportFormat format : {TReportExportFormat::Pdf, TReportExportFormat::Csv, TReportExportFormat::Text,
                                       TReportExportFormat::Prepared}) {
        // Cleared on each pass so that exactly one message is counted per format.
        Messages.Clear();
        const QString path = Folder.File(QStringLiteral("missing/folder/report"));
        EXPECT_FALSE(form.ExportTo(format, path));
        // A failed export must leave no file behind at the path.
        EXPECT_FALSE(QFile::exists(path));
        ASSERT_EQ(Messages.Log.size(), 1u);
        EXPECT_EQ(Messages.Log[0].Icon, TMessageIcon::Error);
        // The error message names the path that could not be written.
        EXPECT_TRUE(Messages.Log[0].Text.contains(path));
    }
}

TEST_F(TPreviewTest, ASavedReportOpensInPlaceOfTheOneShown)
{
    const TPreparedReport prepared = Prepare();
    const QString saved = Folder.File(QStringLiteral("protocol.prep"));
    {
        TReportPreviewForm form(prepared);
        form.ChooseExportFile = [&](TReportExportFormat format) {
            EXPECT_EQ(format, TReportExportFormat::Prepared);
            return saved;
        };
        ASSERT_TRUE(form.Export(TReportExportFormat::Prepared));
    }

    // A preview of a report without pages, with a remark, opens the saved protocol.
    TPreparedReport empty;
    // The empty report carries a remark, so its remarks list starts out visible. Opening the saved
    // report must hide it.
    empty.Warnings << QStringLiteral("замечание");
    TReportPreviewForm form(empty);
    form.show();
    form.ChooseOpenFile = [&] { return saved; };
    // Open takes its path from ChooseOpenFile.
    ASSERT_TRUE(form.Open());
    EXPECT_TRUE(Messages.Log.empty());
    EXPECT_EQ(form.PageCount(), prepared.PageCount());
    EXPECT_EQ(form.CurrentPage(), 0);
    EXPECT_EQ(form.findChild<QListWidget*>(QStringLiteral("Outline"))->count(), prepared.PageCount());
    EXPECT_FALSE(form.findChild<QListWidget*>(QStringLiteral("Remarks"))->isVisible());
    // The page box range follows the opened report, with 1-based numbers.
    EXPECT_EQ(form.findChild<QSpinBox*>(QStringLiteral("Page"))->maximum(), prepared.PageCount());
    form.LastPage();
    EXPECT_EQ(form.CurrentPage(), prepared.PageCount() - 1);
    ASSERT_TRUE(form.FindText(QStringLiteral("Канал № 70")));
    EXPECT_EQ(form.FoundPage(), PageHolding(prepared, QStringLiteral("Канал № 70")));

    // A file that is not a saved report is told and the pages shown stay.
    const QString foreign = Folder.File(QStringLiteral("protocol.csv"));
    // A CSV export serves as a file that is not a saved report.
    ASSERT_TRUE(form.ExportTo(TReportExportFormat::Csv, foreign));
    Messages.Clear();
    EXPECT_FALSE(form.OpenFrom(foreign));
    ASSERT_EQ(Messages.Log.size(), 1u);
    EXPECT_EQ(Messages.Log[0].Icon, TMessageIcon::Error);
    EXPECT_TRUE(Messages.Log[0].Text.contains(foreign));
    // A failed open keeps the pages already shown.
    EXPECT_EQ(form.PageCount(), prepared.PageCount());

    // A cancelled choice opens nothing.
    form.ChooseOpenFile = [] { return QString(); };
    EXPECT_FALSE(form.Open());
}

TEST_F(TPreviewTest, PrintsTheChosenPagesToAPdfPrinter)
{
    const TPreparedReport prepared = Prepare();
    TReportPreviewForm form(prepared);
    const QString file = Folder.File(QStringLiteral("printed.pdf"));

    struct TCase {
        const char* Name;
        QPrinter::PrintRange Range;
        // The fields give the range set on the printer, the page the preview stands on, the number
        // of PDF pages expected, and the text expected on the first printed page.
        int From, To;          // 1-based, as the print dialog gives them
        int Current;           // 0-based page the preview stands on
        int Pages;
        QString FirstText;
    };
    const int n = prepared.PageCount();
    ASSERT_GE(n, 3);
    // All pages start at sheet 1. Pages 2 to 3 give two pages starting at sheet 2. The current
    // page, when standing on the last, gives one page reading "sheet n of n".
    const TCase cases[] = {
        {"all pages", QPrinter::AllPages, 0, 0, 0, n, QStringLiteral("Лист 1 из %1").arg(n)},
        {"pages 2 to 3", QPrinter::PageRange, 2, 3, 0, 2, QStringLiteral("Лист 2 из %1").arg(n)},
        {"the current page", QPrinter::CurrentPage, 0, 0, n - 1, 1, QStringLiteral("Лист %1 из %1").arg(n)},
    };
    for (const TCase& c : cases) {
        // The file is removed before each case so a stale file cannot pass the checks.
        QFile::remove(file);
        form.GoToPage(c.Current);
        // ConfigurePrinter stands in for the print dialog. It receives the report's page count,
        // and returning true goes on to print with the printer as configured.
        form.ConfigurePrinter = [&](QPrinter& printer, int pageCount) {
            EXPECT_EQ(pageCount, prepared.PageCount());
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(file);
            printer.setPrintRange(c.Range);
            printer.setFromTo(c.From, c.To);
            return true;
        };
        ASSERT_TRUE(form.Print()) << c.Name;
        QString error;
        const QString text = PdfToText(file, &error);
        ASSERT_FALSE(text.isEmpty()) << c.Name << error.toStdString();
        EXPECT_EQ(PdfPageCount(text), c.Pages) << c.Name;
        // The text before the first form feed is the first printed page. Leading whitespace is
        // trimmed first.
        EXPECT_TRUE(text.trimmed().section(QLatin1Char('\f'), 0, 0).contains(c.FirstText)) << c.Name;
    }

    // A cancelled print dialog prints nothing.
    QFile::remove(file);
    // Returning false acts as a cancelled dialog: Print returns false, and no file and no message
    // appear.
    form.ConfigurePrinter = [](QPrinter&, int) { return false; };
    EXPECT_FALSE(form.Print());
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(Messages.Log.empty());
}

TEST_F(TPreviewTest, AReportWithoutPagesAndItsRemarks)
{
    TPreparedReport empty;
    empty.Warnings << QStringLiteral("Шаблон содержит сценарий: он не выполняется");
    TReportPreviewForm form(empty);
    form.show();
    EXPECT_EQ(form.PageCount(), 0);
    // With no pages, the current page is -1.
    EXPECT_EQ(form.CurrentPage(), -1);
    // Navigation and fitting on an empty report must do nothing rather than fail.
    form.NextPage();
    form.LastPage();
    form.FitPage();
    EXPECT_FALSE(form.FindText(QStringLiteral("Канал")));

    // The remarks of the run are listed under the pages.
    const auto* remarks = form.findChild<QListWidget*>(QStringLiteral("Remarks"));
    ASSERT_TRUE(remarks);
    EXPECT_TRUE(remarks->isVisible());
    ASSERT_EQ(remarks->count(), 1);
    EXPECT_EQ(remarks->item(0)->text(), empty.Warnings.front());

    int dialogs = 0;
    // The hook counts its calls. Print must refuse an empty report before opening any dialog, so
    // the count stays 0.
    form.ConfigurePrinter = [&](QPrinter&, int) { return ++dialogs > 0; };
    EXPECT_FALSE(form.Print());
    EXPECT_EQ(dialogs, 0);
    ASSERT_EQ(Messages.Log.size(), 1u);
    // The refusal is shown as a single message saying the report has no pages.
    EXPECT_EQ(Messages.Log[0].Text, QStringLiteral("Отчет не содержит ни одной страницы"));
}
