// Reading and writing report templates: the fixture, both list forms, the binary
// property stream, the encoding repair, round trips and files that are not templates.
#include "engine_fixture.h"
#include "reports/engine/prop_data.h"
#include "reports/engine/template_codec.h"
#include "support/temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

// The property stream of a form-A file: data set ChannelsDS/Channels, category
// " Params", variable Title = 'Protocol', no styles.
const char kPropDataVector[] =
    "08446174617365747301010C2C00000020446174615365743D224368616E6E656C7344532220446174615365744E616D653D224368"
    "616E6E656C73220000095661726961626C657301010C0F000000204E616D653D2220506172616D732200010C20000000204E616D65"
    "3D225469746C65222056616C75653D222750726F746F636F6C27220000055374796C650100";

// Runs ReadTemplate and records a non-fatal failure when Error is set, so the caller's ASSERT_TRUE
// on the returned pointer is what stops the test. Warnings are copied out only when a list is
// passed. The template is moved out of the result because it is held by unique_ptr.
std::unique_ptr<TReportTemplate> Read(const QByteArray& bytes, QStringList* warnings = nullptr)
{
    TTemplateReadResult r = ReadTemplate(bytes);
    EXPECT_TRUE(r.Error.isEmpty()) << r.Error.toStdString();
    if (warnings)
        *warnings = r.Warnings;
    return std::move(r.Template);
}

// Yields an empty array when the file cannot be opened. ReadTemplate refuses empty input, as the
// "empty" case below shows, so a missing file fails at the read and not here.
QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(TemplateReader, ReadsTheFixtureTemplate)
{
    // Reads through the path-based entry point, so file loading and parsing are both covered. The
    // fixture must load with no warnings, which rules out encoding repair and broken property
    // streams for this file.
    TTemplateReadResult r = ReadTemplateFile(FixturePath(QStringLiteral("minimal.fr3")));
    ASSERT_TRUE(r.Template) << r.Error.toStdString();
    EXPECT_TRUE(r.Warnings.isEmpty()) << r.Warnings.join('\n').toStdString();
    const TReportTemplate& t = *r.Template;
    EXPECT_EQ(t.ListForm, TListForm::Elements);
    EXPECT_FALSE(t.ContainsScript());

    const auto pages = t.Pages();
    ASSERT_EQ(pages.size(), 1u);
    // Numbers in the file are decimal text, so widths are compared with a tolerance rather than
    // exactly.
    EXPECT_NEAR(pages[0]->PrintableWidth(), 718.1107, 1e-3);
    const auto bands = pages[0]->Bands();
    ASSERT_EQ(bands.size(), 5u);
    // Written in creation order: the page footer comes first in the file.
    EXPECT_EQ(bands[0]->Kind(), TBandKind::PageFooter);
    EXPECT_EQ(bands[3]->Kind(), TBandKind::MasterData);
    // The band reports its user-facing data set name while the raw DataSet attribute holds the
    // component name, and both come from the same element.
    EXPECT_EQ(bands[3]->DataSetName(), QStringLiteral("Каналы"));
    EXPECT_EQ(bands[3]->Attr(u"DataSet"), QStringLiteral("ChannelsDS"));
    // The fifth band sits one data level below the master band.
    EXPECT_EQ(bands[4]->DataLevel(), 2);
    EXPECT_NEAR(bands[3]->Height(), 22.67718, 1e-9);   // decimal comma

    // Memo2 has no font of its own: page and band give Arial -13.
    auto* memo2 = static_cast<TTemplateView*>(t.FindByName(QStringLiteral("Memo2")));
    ASSERT_NE(memo2, nullptr);
    // Fonts cascade. The page's attributes are laid over a default font, the band's over the
    // page's, and the memo's over the band's. Memo2 sets nothing, so it ends with Arial -13, while
    // Memo1 overrides height and style to -19 bold.
    const TTemplateFont pageFont = ReadFontAttributes(*pages[0], TTemplateFont());
    const TTemplateFont font = ElementFont(*memo2, ElementFont(*bands[1], pageFont));
    EXPECT_EQ(font.Name, QStringLiteral("Arial"));
    EXPECT_EQ(font.Height, -13);
    auto* memo1 = static_cast<TTemplateView*>(t.FindByName(QStringLiteral("Memo1")));
    EXPECT_EQ(ElementFont(*memo1, font).Height, -19);
    EXPECT_EQ(ElementFont(*memo1, font).Style, FontBold);
    EXPECT_EQ(memo1->HAlign(), THAlign::Center);
    EXPECT_EQ(memo1->VAlign(), TVAlign::Center);

    auto* line = static_cast<TTemplateView*>(t.FindByName(QStringLiteral("Line1")));
    EXPECT_EQ(line->Kind(), TViewKind::Line);
    EXPECT_DOUBLE_EQ(line->Frame().Width, 0.5);
    EXPECT_EQ(line->Frame().Sides, FrameTop);

    auto* memo6 = static_cast<TTemplateView*>(t.FindByName(QStringLiteral("Memo6")));
    EXPECT_EQ(memo6->StretchMode(), TStretchMode::ActualHeight);
    EXPECT_EQ(memo6->MemoText(),
              QStringLiteral("[IIF(<Каналы.\"ЗаключениеТ\"> = '', '-', <Каналы.\"ЗаключениеТ\">)]"));

    // The element list form stores data sets as attribute lists. The second entry is the one
    // checked, so order is kept as in the file.
    ASSERT_EQ(t.DataSetList.size(), 2u);
    EXPECT_EQ(t.DataSetList[1].Get(u"DataSetName"), QStringLiteral("Измерения"));
    // Category items are stored with a leading space (" Params" in the stream above, " А" in the
    // order test below), but Categories() and Names() take and return the name without it.
    EXPECT_EQ(t.Variables.Categories(), QStringList{QStringLiteral("Параметры отчёта")});
    EXPECT_EQ(t.Variables.Names(QStringLiteral("Параметры отчёта")), QStringList{QStringLiteral("Заголовок")});
    // A variable's value is kept as expression text, so a string value keeps its single quotes.
    EXPECT_EQ(t.Variables.Find(u"Заголовок")->Value.toString(), QStringLiteral("'Протокол поверки'"));
}

TEST(TemplateReader, DecodesTheBinaryListsAndKeepsThemWhenUnchanged)
{
    // A minimal template whose only content is the hex property stream in the root's PropData
    // attribute.
    const QByteArray xml = QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport Version=\"4.9\" PropData=\"") +
                           kPropDataVector + "\">\n</TfrxReport>\n";
    auto t = Read(xml);
    ASSERT_TRUE(t);
    // ListForm records which of the two list forms was read, so the writer can produce the same
    // form again.
    EXPECT_EQ(t->ListForm, TListForm::PropData);
    ASSERT_EQ(t->DataSetList.size(), 1u);
    EXPECT_EQ(t->DataSetList[0].Get(u"DataSet"), QStringLiteral("ChannelsDS"));
    EXPECT_EQ(t->DataSetList[0].Get(u"DataSetName"), QStringLiteral("Channels"));
    ASSERT_EQ(t->Variables.Items.size(), 2u);
    EXPECT_TRUE(t->Variables.Items[0].IsCategory());
    EXPECT_EQ(t->Variables.Names(QStringLiteral("Params")), QStringList{QStringLiteral("Title")});
    EXPECT_EQ(t->Variables.Find(u"Title")->Value.toString(), QStringLiteral("'Protocol'"));

    // Unchanged lists: the stream is written back byte for byte.
    EXPECT_TRUE(WriteTemplate(*t).contains(QByteArray("PropData=\"") + kPropDataVector + "\""));

    // Changed lists are encoded afresh; the style list stays where it was; a
    // non-ASCII entry is stored as UTF-16 and reads back.
    t->Variables.AddVariable(QStringLiteral("Параметры поверки"), QStringLiteral("Канал"), QStringLiteral("0"));
    // The category is new, so AddVariable appends the category and then the variable. The lists
    // then differ from the original, and the stream must be encoded afresh.
    auto again = Read(WriteTemplate(*t));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Variables, t->Variables);
    EXPECT_EQ(again->DataSetList, t->DataSetList);
    TPropData data;
    // Decoding the rewritten stream and collecting the top-level pair names shows the order in
    // which the writer laid them out.
    ASSERT_TRUE(DecodePropData(again->OriginalPropData, &data, nullptr));
    QStringList names;
    for (const TPropPair& p : data.Pairs)
        names << p.Name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("Datasets"), QStringLiteral("Variables"), QStringLiteral("Style")}));
    EXPECT_TRUE(again->OriginalPropData.contains(char(0x12)));
}

TEST(TemplateReader, AcceptsTheCollectionFormOfTheOldestFiles)
{
    // Datasets as a collection: one item with DataSet as identifier, DataSetName as string.
    QByteArray stream;
    // Every name is a length byte followed by that many characters: 8 for "Datasets", 7 for
    // "DataSet", 10 for "ChannelsDS" and 11 for "DataSetName". A type byte follows each name.
    stream += char(8);
    stream += "Datasets";
    stream += char(0x0E);            // collection
    stream += char(0x01);            // item
    stream += char(7);
    stream += "DataSet";
    stream += char(0x07);
    stream += char(10);
    stream += "ChannelsDS";
    stream += char(11);
    stream += "DataSetName";
    stream += char(0x06);
    stream += char(8);
    stream += "\xCA\xE0\xED\xE0\xEB\xFB\x20\x31";   // "Каналы 1" in Windows-1251
    stream += char(0x00);            // end of item
    stream += char(0x00);            // end of collection
    TPropData data;
    QString error;
    // The decoder reports success as a bool and puts the reason into the optional error string.
    ASSERT_TRUE(DecodePropData(stream, &data, &error)) << error.toStdString();
    ASSERT_EQ(data.Pairs.size(), 1u);
    ASSERT_EQ(data.Pairs[0].Items.size(), 1u);
    const TAttributeList& item = data.Pairs[0].Items[0];
    ASSERT_EQ(item.size(), 2u);
    // Each collection item becomes an ordered list of name/value pairs. The identifier value comes
    // back as plain text, and the single-byte string is converted to Unicode.
    EXPECT_EQ(item[0], std::make_pair(QStringLiteral("DataSet"), QStringLiteral("ChannelsDS")));
    EXPECT_EQ(item[1], std::make_pair(QStringLiteral("DataSetName"), QStringLiteral("Каналы 1")));
}

TEST(TemplateReader, BrokenPropertyStreamIsReportedAndKept)
{
    // Builds a stream that starts with a name and then repeats the same byte three hundred times.
    const QByteArray deep = "084461746173657473" + QByteArray("01").repeated(300);
    // The inputs are the start of kPropDataVector cut short, an odd number of hex digits,
    // characters that are not hex, the long repetition, and one more short stream. Each must
    // produce exactly one warning and no data sets. The attribute text must also be written back
    // unchanged, so saving does not damage a file whose stream cannot be read.
    for (const char* prop : {"08446174617365747301010C2C000000", "ABC", "ZZ", deep.constData(), "0458585858FF"}) {
        SCOPED_TRACE(prop);
        const QByteArray xml = QByteArray("<TfrxReport PropData=\"") + prop + "\"/>";
        QStringList warnings;
        auto t = Read(xml, &warnings);
        ASSERT_TRUE(t);
        EXPECT_EQ(warnings.size(), 1);
        EXPECT_TRUE(t->DataSetList.empty());
        EXPECT_TRUE(WriteTemplate(*t).contains(QByteArray("PropData=\"") + prop + "\""));
    }
}

TEST(TemplateReader, RepairsWindows1251BytesAndLeavesUtf8Alone)
{
    // "Принтер" in Windows-1251 beside valid UTF-8 Cyrillic.
    const QByteArray xml = QByteArray("<TfrxReport PrintOptions.Printer=\"\xCF\xF0\xE8\xED\xF2\xE5\xF0\" "
                                      "ReportOptions.Name=\"") +
                           QStringLiteral("Протокол").toUtf8() + "\"/>";
    QStringList warnings;
    // The printer attribute holds bytes that are not valid UTF-8 and are read as Windows-1251. The
    // name attribute is valid UTF-8 and passes unchanged. The repair adds a single warning.
    auto t = Read(xml, &warnings);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Root().Attr(u"PrintOptions.Printer"), QStringLiteral("Принтер"));
    EXPECT_EQ(t->Root().Attr(u"ReportOptions.Name"), QStringLiteral("Протокол"));
    EXPECT_EQ(warnings.size(), 1);

    // Starts as true so the check below proves that the function itself writes false when nothing
    // needed repair.
    bool repaired = true;
    const QByteArray utf8 = QStringLiteral("Ёлка €").toUtf8();
    EXPECT_EQ(RepairTemplateEncoding(utf8, &repaired), utf8);
    EXPECT_FALSE(repaired);
    // Overlong and truncated sequences are not UTF-8 either.
    EXPECT_EQ(QString::fromUtf8(RepairTemplateEncoding(QByteArray("a\xC0\xAF"))), QStringLiteral("aАЇ"));
    EXPECT_EQ(QString::fromUtf8(RepairTemplateEncoding(QByteArray("\xD0"))), QStringLiteral("Р"));
}

TEST(TemplateReader, RefusesWhatIsNotATemplate)
{
    TTestFolder folder;
    // Each input is named so that SCOPED_TRACE shows which one failed.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"plain text", QByteArray("this is not a template")},
        {"other root", QByteArray("<?xml version=\"1.0\"?><Report/>")},
        {"cut short", QByteArray("<TfrxReport><TfrxReportPage Name=\"Page1\">")},
        {"unbalanced", QByteArray("<TfrxReport><TfrxReportPage></TfrxReport>")},
        {"binary", QByteArray("\x00\x01\x02\xFF", 4)},
        {"nested without end", "<TfrxReport>" + QByteArray("<x>").repeated(5000) + QByteArray("</x>").repeated(5000) +
                                   "</TfrxReport>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TTemplateReadResult r = ReadTemplate(c.bytes);
        EXPECT_FALSE(r.Template);
        EXPECT_FALSE(r.Error.isEmpty());
        // the operator reads Russian only: no text of the XML reader comes through
        static const QRegularExpression latinWord(QStringLiteral("\\b(?!TfrxReport\\b|XML\\b|Report\\b)[A-Za-z]{3,}"));
        EXPECT_FALSE(latinWord.match(r.Error).hasMatch()) << r.Error.toStdString();
    }
    // The input is 41 characters long (12 + 15 + 6 + 7 + 1), so position 41 is exactly where the
    // data ends.
    EXPECT_EQ(ReadTemplate("<TfrxReport><TfrxReportPage Name=\"Page1\">").Error,
              QStringLiteral("Файл не является шаблоном отчета или поврежден (строка 1, позиция 41): файл обрывается "
                             "до конца документа"));
    // A missing file is refused with a message that names the file and ends with the not-found
    // phrase.
    const TTemplateReadResult missing = ReadTemplateFile(folder.File(QStringLiteral("absent.fr3")));
    EXPECT_FALSE(missing.Template);
    EXPECT_TRUE(missing.Error.contains(QStringLiteral("absent.fr3")));
    EXPECT_TRUE(missing.Error.endsWith(QStringLiteral(": файл не найден"))) << missing.Error.toStdString();

    // A failed load keeps the report's template.
    TReport report;
    ASSERT_TRUE(report.LoadFromFile(FixturePath(QStringLiteral("minimal.fr3"))));
    EXPECT_FALSE(report.LoadFromData("<broken"));
    EXPECT_FALSE(report.LastError().isEmpty());
    EXPECT_NE(report.Template().FindByName(QStringLiteral("Memo9")), nullptr);
}

TEST(TemplateWriter, RoundTripKeepsEverythingItDoesNotUnderstand)
{
    // Mixes known elements with an unknown attribute (FutureFlag), an unknown nested block
    // (Formats) and an unknown element class (TfrxFutureBand), all of which must survive the round
    // trip.
    const QByteArray original = ReportXml(
        "<TfrxMasterData Name=\"MasterData1\" Height=\"22,67718\" Left=\"0\" Top=\"100\" Width=\"718,1107\" "
        "DataSetName=\"Каналы\" RowCount=\"0\" OnBeforePrint=\"MasterOnBeforePrint\" FutureFlag=\"X\">\n"
        "  <TfrxMemoView Name=\"Memo1\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"18,89765\" Wysiwyg=\"True\" "
        "Highlight.Font.Color=\"255\" Text=\"Строка 1&#13;&#10;&#34;Строка&#34;&#009;2 &#60;&#62;&#38; 'x'\">\n"
        "    <Formats><item DecimalSeparator=\",\" FormatStr=\"%2.2f\" Kind=\"fkNumeric\"/></Formats>\n"
        "  </TfrxMemoView>\n"
        "  <TfrxGradientView Name=\"Gradient1\" Left=\"0\" Top=\"0\" Width=\"10\" Height=\"10\" BeginColor=\"255\"/>\n"
        "</TfrxMasterData>\n"
        "<TfrxFutureBand Name=\"Odd1\" Mystery=\"42\"/>",
        QString(), QStringLiteral("EngineOptions.DoublePass=\"True\""));
    auto first = Read(original);
    ASSERT_TRUE(first);
    const QByteArray written = WriteTemplate(*first);
    auto second = Read(written);
    ASSERT_TRUE(second);
    // Stable: writing what was read gives the same bytes again.
    EXPECT_EQ(WriteTemplate(*second), written);

    const auto all1 = first->AllElements();
    const auto all2 = second->AllElements();
    ASSERT_EQ(all1.size(), all2.size());
    // AllElements returns both trees in the same order, so elements are matched by index and their
    // full attribute lists compared.
    for (size_t i = 0; i < all1.size(); ++i) {
        EXPECT_EQ(all1[i]->ClassName(), all2[i]->ClassName());
        EXPECT_EQ(all1[i]->Attributes(), all2[i]->Attributes()) << all1[i]->ClassName().toStdString();
    }
    auto* memo = static_cast<TTemplateView*>(second->FindByName(QStringLiteral("Memo1")));
    // The character references decode to CR LF, double quotes, a tab and the three markup
    // characters, while the single quotes stay literal.
    EXPECT_EQ(memo->MemoText(), QStringLiteral("Строка 1\r\n\"Строка\"\t2 <>& 'x'"));
    // Escaped as the format does, so line breaks survive attribute normalisation.
    EXPECT_TRUE(written.contains("Text=\"Строка 1&#13;&#10;&#34;Строка&#34;&#009;2 &#60;&#62;&#38; 'x'\""));
    // Numbers keep the separator the file had.
    EXPECT_TRUE(written.contains("Height=\"22,67718\""));
    EXPECT_TRUE(written.contains("<Formats>"));
    EXPECT_TRUE(written.contains("Mystery=\"42\""));
    // No script text is given, but the band's OnBeforePrint names a handler, and a non-empty
    // handler counts as script.
    EXPECT_TRUE(second->ContainsScript());
}

TEST(TemplateWriter, MovingAnObjectChangesOnlyItsPosition)
{
    const QByteArray original = FileBytes(FixturePath(QStringLiteral("minimal.fr3")));
    auto t = Read(original);
    ASSERT_TRUE(t);
    // The writer output is compared line by line, which relies on the number of lines staying the
    // same after the move.
    const QList<QByteArray> before = WriteTemplate(*t).split('\n');
    auto* memo = static_cast<TTemplateView*>(t->FindByName(QStringLiteral("Memo5")));
    QRectF g = memo->Geometry();
    // moveTo keeps width and height, so only Left and Top change.
    g.moveTo(7.55906, 1.5);
    memo->SetGeometry(g);
    const QList<QByteArray> after = WriteTemplate(*t).split('\n');
    ASSERT_EQ(before.size(), after.size());
    int changed = 0;
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (before[i] == after[i])
            continue;
        ++changed;
        // The new Left and Top are formatted with a dot, while the untouched Width keeps the comma
        // text it had in the file.
        EXPECT_TRUE(after[i].contains("Name=\"Memo5\" Left=\"7.55906\" Top=\"1.5\" Width=\"188,9765\""))
            << after[i].toStdString();
    }
    EXPECT_EQ(changed, 1);
}

TEST(TemplateModel, EditingApiWritesWhatTheReaderReadsBack)
{
    TReportTemplate t;   // presets of a new template
    ASSERT_EQ(t.Pages().size(), 1u);
    TTemplatePage* page = t.Pages()[0];
    // A new template starts with one page, paper size 9, portrait orientation, a left margin of 10
    // and no bands.
    EXPECT_EQ(page->Integer(u"PaperSize"), 9);
    EXPECT_FALSE(page->Landscape());
    EXPECT_DOUBLE_EQ(page->LeftMargin(), 10);
    // Passing a non-default fallback and getting the default font back shows that the new page
    // sets the default font's name and height explicitly.
    EXPECT_EQ(ReadFontAttributes(*page, TTemplateFont{QStringLiteral("x"), -1}), TTemplateFont());
    EXPECT_EQ(t.Root().Attr(u"ScriptLanguage"), QStringLiteral("PascalScript"));
    EXPECT_TRUE(page->Bands().empty());
    EXPECT_FALSE(t.ContainsScript());

    // UniqueName appends the smallest free number, so "MasterData", "Memo" and "Line" become
    // MasterData1, Memo1 and Line1, as checked below.
    TTemplateBand* band = page->AddBand(TBandKind::MasterData, t.UniqueName(QStringLiteral("MasterData")), 20);
    band->BindDataSet(QStringLiteral("Каналы"));
    band->SetStretched(true);
    TTemplateView* memo = band->AddView(TViewKind::Memo, t.UniqueName(QStringLiteral("Memo")), QRectF(0, 0, 100, 20));
    // Binding a field writes a bracketed expression of the form [DataSet."Field"] as memo text and
    // also records the field name.
    memo->BindField(QStringLiteral("Каналы"), QStringLiteral("Номер канала"));
    memo->SetHAlign(THAlign::Right);
    memo->SetVAlign(TVAlign::Bottom);
    memo->SetWordWrap(false);
    memo->SetStretchMode(TStretchMode::MaxHeight);
    memo->SetFrame({FrameLeft | FrameBottom, 2, QColor(255, 0, 0), TFrameStyle::Dash});
    memo->SetFillColor(QColor(192, 192, 192));
    memo->SetDisplayFormat({TFormatKind::Numeric, QStringLiteral("%2.2f"), QStringLiteral(","), QString()});
    // HeightForPoints gives a negative height. For 12 points it reads back as -16, and PointSize
    // converts it back to 12.
    SetElementFont(*memo, {QStringLiteral("Times New Roman"), TTemplateFont::HeightForPoints(12), FontItalic,
                           QColor(0, 0, 128), 204});
    TTemplateView* line = band->AddView(TViewKind::Line, t.UniqueName(QStringLiteral("Line")), QRectF(0, 19, 100, 0));
    EXPECT_EQ(memo->Name(), QStringLiteral("Memo1"));
    EXPECT_EQ(line->Name(), QStringLiteral("Line1"));
    // Variables are written as expressions. The date becomes the quoted text '13.12.2024', and the
    // number becomes unquoted 2.5 with a dot.
    t.Variables.AddVariable(QStringLiteral("Параметры"), QStringLiteral("Дата"), QDate(2024, 12, 13));
    t.Variables.AddVariable(QStringLiteral("Параметры"), QStringLiteral("Число"), 2.5);

    auto back = Read(WriteTemplate(t));
    ASSERT_TRUE(back);
    auto* m = static_cast<TTemplateView*>(back->FindByName(QStringLiteral("Memo1")));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->MemoText(), QStringLiteral("[Каналы.\"Номер канала\"]"));
    EXPECT_EQ(m->DataField(), QStringLiteral("Номер канала"));
    EXPECT_EQ(m->HAlign(), THAlign::Right);
    EXPECT_EQ(m->VAlign(), TVAlign::Bottom);
    EXPECT_FALSE(m->WordWrap());
    EXPECT_EQ(m->StretchMode(), TStretchMode::MaxHeight);
    EXPECT_EQ(m->Frame(), (TTemplateFrame{FrameLeft | FrameBottom, 2, QColor(255, 0, 0), TFrameStyle::Dash}));
    EXPECT_EQ(m->FillColor(), QColor(192, 192, 192));
    EXPECT_EQ(m->DisplayFormat().FormatStr, QStringLiteral("%2.2f"));
    const TTemplateFont f = ElementFont(*m, TTemplateFont());
    EXPECT_EQ(f.Name, QStringLiteral("Times New Roman"));
    EXPECT_EQ(f.Height, -16);
    EXPECT_DOUBLE_EQ(f.PointSize(), 12);
    EXPECT_EQ(f.Color, QColor(0, 0, 128));
    auto* b = static_cast<TTemplateBand*>(back->FindByName(QStringLiteral("MasterData1")));
    EXPECT_EQ(b->DataSetName(), QStringLiteral("Каналы"));
    EXPECT_TRUE(b->Stretched());
    EXPECT_EQ(back->Variables.Find(u"Дата")->Value.toString(), QStringLiteral("'13.12.2024'"));
    EXPECT_EQ(back->Variables.Find(u"Число")->Value.toString(), QStringLiteral("2.5"));
    EXPECT_EQ(back->Variables.CategoryOf(QStringLiteral("Число")), QStringLiteral("Параметры"));

    // Defaults are not written: resetting the alignment removes the attribute.
    m->SetHAlign(THAlign::Left);
    // Left is the default alignment, so setting it removes the attribute instead of writing HAlign
    // explicitly.
    EXPECT_FALSE(m->HasAttr(u"HAlign"));
    // Taking an object out and putting it into another band.
    TTemplateBand* title = back->Pages()[0]->AddBand(TBandKind::ReportTitle, QStringLiteral("ReportTitle1"), 40);
    // Take detaches the memo from its band and hands it over, and Insert adopts it into the new
    // band. The original band keeps only Line1.
    title->Insert(m->Parent()->Take(m));
    EXPECT_EQ(title->Views().size(), 1u);
    EXPECT_EQ(b->Views().size(), 1u);
}

TEST(TemplateModel, VariablesKeepCategoriesAndOrder)
{
    TReportVariables v;
    // Traced order: " А"; then " А", " Б", x; then y joins А after the category; then z follows y.
    // Adding y to Б removes it from А and appends it at the end of Б, which gives the list below.
    v.AddCategory(QStringLiteral("А"));
    v.AddVariable(QStringLiteral("Б"), QStringLiteral("x"), 1);
    v.AddVariable(QStringLiteral("А"), QStringLiteral("y"), 2);
    v.AddVariable(QStringLiteral("А"), QStringLiteral("z"), 3);
    v.AddVariable(QStringLiteral("Б"), QStringLiteral("y"), 4);   // moves y to Б
    QStringList names;
    for (const auto& item : v.Items)
        names << item.Name;
    EXPECT_EQ(names, (QStringList{" А", "z", " Б", "x", "y"}));
    // After the move only one y exists, holding 4, and the lookup finds it even when the name is
    // given in upper case.
    EXPECT_EQ(v.Find(u"Y")->Value.toInt(), 4);   // case-insensitive second
    EXPECT_EQ(v.Find(u" А"), nullptr);            // categories are not variables
    v.SetValue(QStringLiteral("z"), 30);
    EXPECT_EQ(v.Find(u"z")->Value.toInt(), 30);
    // Remove reports whether the name was found. After removing x, only y is left under Б.
    EXPECT_TRUE(v.Remove(QStringLiteral("x")));
    EXPECT_EQ(v.Names(QStringLiteral("Б")), QStringList{"y"});
}

TEST(TemplateModel, ScriptIsRecognisedButNeverRun)
{
    const struct {
        const char* script;
        const char* handler;
        bool expected;
    } cases[] = {
        {"begin&#13;&#10;&#13;&#10;end.", "", false},
        {"", "", false},
        {"BEGIN END", "", false},
        {"begin ShowMessage('x'); end.", "", true},
        {"begin&#13;&#10;end.", "OnBeforePrint=\"Memo1OnBeforePrint\"", true},
        {"begin&#13;&#10;end.", "OnBeforePrint=\"\"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // The script cases use character references for CR LF, which the XML reader turns into
        // real line breaks inside the attribute.
        const QByteArray xml = QStringLiteral("<TfrxReport ScriptText.Text=\"%1\"><TfrxReportPage Name=\"Page1\">"
                                              "<TfrxReportTitle Name=\"T\" Height=\"20\" %2/></TfrxReportPage></TfrxReport>")
                                   .arg(QLatin1String(c.script), QLatin1String(c.handler))
                                   .toUtf8();
        TReport report;
        ASSERT_TRUE(report.LoadFromData(xml));
        EXPECT_EQ(report.ContainsScript(), c.expected);
        EXPECT_EQ(report.LoadWarnings().size(), c.expected ? 1 : 0);
        // A detected script adds exactly one warning at load and one at preparation. Prepare still
        // runs, because the script is only recognised and never executed.
        const TPreparedReport prepared = report.Prepare();
        EXPECT_EQ(prepared.ContainsScript, c.expected);
        EXPECT_EQ(prepared.Warnings.size(), c.expected ? 1 : 0);
    }
}

TEST(TemplateWriter, SaveReplacesTheFileWholeAndStampsTheChange)
{
    TTestFolder folder;
    const QString path = folder.File(QStringLiteral("t.fr3"));
    TReport report;
    // Saving a new report stamps both the creation and the last-change attributes on the root.
    ASSERT_TRUE(report.SaveToFile(path));
    auto t = Read(FileBytes(path));
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->Root().Attr(u"ReportOptions.LastChange").isEmpty());
    EXPECT_FALSE(t->Root().Attr(u"ReportOptions.CreateDate").isEmpty());

    // A set the template binds to, registered but not listed, is listed on saving.
    TTableDataSet points(QStringLiteral("Точки"), {QStringLiteral("N")});
    report.AddDataSet(&points);
    // The list is emptied so that the entry for the bound set can only come from the save, which
    // lists a registered set that a band binds to.
    report.Template().DataSetList.clear();
    report.Template().Pages()[0]->AddBand(TBandKind::MasterData, QStringLiteral("MasterData1"), 20)->BindDataSet(
        QStringLiteral("Точки"));
    ASSERT_TRUE(report.SaveToFile(path));
    auto listed = Read(FileBytes(path));
    ASSERT_EQ(listed->DataSetList.size(), 1u);
    EXPECT_EQ(listed->DataSetList[0].Get(u"DataSetName"), QStringLiteral("Точки"));

    // Saving into a directory that does not exist fails, and LastError names the target file.
    EXPECT_FALSE(report.SaveToFile(folder.File(QStringLiteral("missing/dir/t.fr3"))));
    EXPECT_TRUE(report.LastError().contains(QStringLiteral("t.fr3")));
}

TEST(TemplateCodec, NumbersAndColours)
{
    // Parsing accepts either a comma or a dot as separator and returns nullopt for empty or
    // non-numeric text.
    EXPECT_EQ(ParseTemplateNumber(u"22,67718"), 22.67718);
    EXPECT_EQ(ParseTemplateNumber(u"-0.5"), -0.5);
    EXPECT_EQ(ParseTemplateNumber(u"abc"), std::nullopt);
    EXPECT_EQ(ParseTemplateNumber(u""), std::nullopt);
    // Formatting drops trailing zeros, keeps at most five decimals (1/3 gives 0.33333) and writes
    // a dot. A tiny negative value rounds to "0" with no minus sign.
    EXPECT_EQ(FormatTemplateNumber(718.11070000), QStringLiteral("718.1107"));
    EXPECT_EQ(FormatTemplateNumber(3.0), QStringLiteral("3"));
    EXPECT_EQ(FormatTemplateNumber(1.0 / 3), QStringLiteral("0.33333"));
    EXPECT_EQ(FormatTemplateNumber(-0.000001), QStringLiteral("0"));

    // The value 128 yields red 128, so red sits in the low byte. The transparent constant and an
    // invalid QColor map to each other in both directions.
    EXPECT_EQ(ColorFromTemplate(12632256), QColor(192, 192, 192));
    EXPECT_EQ(ColorFromTemplate(128), QColor(128, 0, 0));
    EXPECT_FALSE(ColorFromTemplate(kTransparentColor).isValid());
    // These negative values map to fixed colours instead of being read as RGB bytes.
    EXPECT_EQ(ColorFromTemplate(-16777208), QColor(0, 0, 0));
    EXPECT_EQ(ColorFromTemplate(-16777201), QColor(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(ColorToTemplate(QColor(192, 192, 192)), 12632256);
    EXPECT_EQ(ColorToTemplate(QColor()), kTransparentColor);
}
