// Report preparation: the variables, the template, the evaluation into the result store,
// and the report commands over a real database.

#include "db/channel_store.h"
#include "db/reference_store.h"
#include "report_fixture.h"

#include "support/sample_process.h"
#include "evaluation/result_keys.h"
#include "metrology/reference_texts.h"
#include "process/process_actions.h"
#include "reports/engine/template_io.h"
#include "reports/report_variables.h"
#include "support/test_database.h"

#include <QFile>
#include <QFileInfo>

namespace {

using Id = TReportDataSetId;

// Writes the bytes to a fresh file. ASSERT_TRUE in a void helper returns only from this helper on
// failure, so the calling test goes on and fails later when the template cannot be read.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A one-band template printing the given memo text once.
QByteArray OneMemoTemplate(const QString& text, const QString& lists = QString())
{
    // The memo text becomes an XML attribute value, so markup characters are escaped, while the
    // square brackets of report expressions such as [Тип поверки] pass through unchanged.
    QString memo = text.toHtmlEscaped();
    memo.replace(QLatin1Char('"'), QLatin1String("&#34;"));
    // %1 sits right after the root tag and before the page, so `lists` (for example a <Variables>
    // element) becomes a child of TfrxReport, and %2 is the memo's Text. The multi-argument arg()
    // fills both in one pass, so a "%1" inside the memo text is not substituted again.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport Version=\"4.9\">%1"
                          "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\">"
                          "<TfrxReportTitle Name=\"Title\" Height=\"40\" Top=\"0\" Width=\"718\">"
                          "<TfrxMemoView Name=\"M\" Left=\"0\" Top=\"0\" Width=\"718\" Height=\"20\" Text=\"%2\"/>"
                          "</TfrxReportTitle></TfrxReportPage></TfrxReport>\n")
        .arg(lists, memo)
        .toUtf8();
}

// Fixture for the preparation tests; each test gets its own folder for the templates it writes.
class Preparation : public ReportTest
{
protected:
    // Lays out the prepared report and joins the text of every object, page by page in object
    // order, with '|'. A one-memo template therefore yields just that memo's text, and the tests
    // compare the string whole.
    QString Printed(TProtocolReport& protocol)
    {
        const TPreparedReport prepared = protocol.Report().Prepare();
        QStringList texts;
        for (const TPreparedPage& page : prepared.Pages)
            for (const TPreparedObject& o : page.Objects)
                texts << o.Text;
        return texts.join(QLatin1Char('|'));
    }
    // Holds the template files the tests write; File() gives a path inside it.
    TTestFolder Folder;
};

TEST_F(Preparation, PublishesTheCategoryAndItsVariablesInOrder)
{
    auto process = ThermocoupleProcess();
    TProtocolReport protocol(*process);
    ASSERT_TRUE(protocol.PrepareReport(QString()).Prepared);
    // An empty template path still prepares and publishes every program variable, so the list can
    // be checked without any template.
    const std::vector<TReportVariable>& items = protocol.Report().Variables().Items;
    // the category " Параметры поверки", then the protocol's identity, then what the
    // protocol states of its standards and its decision rule
    ASSERT_EQ(items.size(), 17u + 1u + 13u + 1u + 4u);
    // Category headers are items whose name starts with a space. Here items[0] heads 16 variables,
    // giving 17, and items[17] heads the identity's 13. CategoryOf and Categories give names
    // without the space.
    EXPECT_EQ(items[0].Name, QStringLiteral(" Параметры поверки"));
    EXPECT_EQ(items[17].Name, QStringLiteral(" Реквизиты протокола"));
    // Text values are stored as script literals in single quotes. Numbers are stored bare, and the
    // conditions are unquoted text with a decimal comma. The date is a QDateTime taken from the
    // process.
    const QList<QPair<const char*, QVariant>> expected = {
        {"Дата поверки", QDateTime(QDate(2025, 2, 14), QTime(9, 30))},
        {"Канал", 0},
        {"Тип поверки", "'Поверка: ТП'"},
        {"Код типа поверки", 2},
        {"Количество точек поверки", 2},
        {"Эталонный канал", "'Канал генерации'"},
        {"Единицы измерения", "'абсолютное значение'"},
        {"Количество отсчетов", 5},
        {"Тип прибора", "'Ферида-Ранта/Сельва-7'"},
        {"Температура воздуха, °С", "21,2"},
        {"Влажность, %", "48"},
        {"Атм. давление, мм.рт.ст.", "745,5"},
        {"Фамилия поверителя", "'Сидорова'"},
        {"Имя поверителя", "'И.'"},
        {"Отчество поверителя", "'П.'"},
        {"Серийный номер прибора", "'ФР-0412'"},
    };
    // The +1 skips the category header at items[0], so expected[i] pairs with items[i + 1].
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(items[size_t(i) + 1].Name, QString::fromUtf8(expected[i].first));
        EXPECT_EQ(items[size_t(i) + 1].Value, expected[i].second) << expected[i].first;
    }
    EXPECT_EQ(protocol.Report().Variables().CategoryOf(QStringLiteral("Серийный номер прибора")),
              QStringLiteral("Параметры поверки"));
}

TEST_F(Preparation, VariablesPrintAsTheOperatorWroteThem)
{
    // A Russian workstation: the conditions carry a decimal comma; names may hold quotes.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    auto process = UnifiedProcess();
    process->General.ManagerFamily = QStringLiteral("О'Нил");
    process->General.ManagerName = QString();
    process->General.ManagerPatronymic = QStringLiteral("Петрович");
    // The empty first name gives an empty initial, so "[Фамилия поверителя] [Имя
    // поверителя][Отчество поверителя]" prints "О'Нил П.". The serial that looks like a script
    // expression prints verbatim rather than being evaluated, because values are passed as quoted
    // literals.
    process->General.DeviceSerial = QStringLiteral("'+Copy('abc',1,1)+'");
    const QString path = Folder.File(QStringLiteral("vars.fr3"));
    // FormatDateTime over <Дата поверки> turns the process date into 14.02.2025, and the
    // conditions keep the comma the Russian locale gives them.
    WriteFile(path, OneMemoTemplate(QStringLiteral("[Температура воздуха, °С]/[Атм. давление, мм.рт.ст.]/"
                                                   "[Фамилия поверителя] [Имя поверителя][Отчество поверителя]/"
                                                   "[Серийный номер прибора]/[Тип поверки]/"
                                                   "[FormatDateTime('dd.mm.yyyy', <Дата поверки>)]")));
    TProtocolReport protocol(*process);
    ASSERT_TRUE(protocol.PrepareReport(path).Prepared);
    EXPECT_EQ(Printed(protocol),
              QStringLiteral("21,2/745,5/О'Нил П./'+Copy('abc',1,1)+'/Поверка: универсальный вход/14.02.2025"));
}

TEST_F(Preparation, InitialsOfFirstNameAndPatronymic)
{
    // NameInitial takes the first non-blank character with a dot and keeps its case ("и" gives
    // "и."). Empty or whitespace-only names give an empty string, and a leading space is skipped.
    const QList<QPair<const char*, const char*>> cases = {
        {"Иван", "И."}, {"и", "и."}, {"", ""}, {"   ", ""}, {" Ольга", "О."},
    };
    for (const auto& [name, initial] : cases)
        EXPECT_EQ(NameInitial(QString::fromUtf8(name)), QString::fromUtf8(initial)) << name;
    // QuotedLiteral wraps the text in single quotes and doubles each inner one, the form the
    // variables above are stored in.
    EXPECT_EQ(QuotedLiteral(QStringLiteral("д'Артаньян")), QStringLiteral("'д''Артаньян'"));
}

TEST_F(Preparation, EmptyNameGivesAnEmptyReportWithEverySetAndVariable)
{
    auto process = UnifiedProcess();
    TProtocolReport protocol(*process);
    // A shipped template is loaded first, so the empty path below is seen to replace it rather
    // than keep it.
    ASSERT_TRUE(protocol.PrepareReport(ShippedTemplate(QStringLiteral("Протокол ТП.fr3"))).Prepared);
    ASSERT_FALSE(protocol.Report().Template().Pages().front()->Bands().empty());

    ASSERT_TRUE(protocol.PrepareReport(QString()).Prepared);
    TReport& report = protocol.Report();
    ASSERT_EQ(report.Template().Pages().size(), 1u);
    EXPECT_TRUE(report.Template().Pages().front()->Bands().empty());
    // The nine data sets appear both on the report and in the template's own list.
    EXPECT_EQ(report.DataSets().size(), 9u);
    EXPECT_EQ(report.Template().DataSetList.size(), 9u);
    // 16 names: the category header counted in the earlier test is not among them.
    EXPECT_EQ(report.Variables().Names(QStringLiteral("Параметры поверки")).size(), 16);
    // the new template's presets
    const TTemplatePage& page = *report.Template().Pages().front();
    EXPECT_EQ(page.PaperWidth(), 210);
    EXPECT_EQ(page.PaperHeight(), 297);
    EXPECT_EQ(page.LeftMargin(), 10);
    EXPECT_EQ(report.Template().Root().Attr(u"ScriptLanguage"), QStringLiteral("PascalScript"));
}

TEST_F(Preparation, TemplateKeepsItsOwnVariablesWhileTheProgramsNamesAreReplaced)
{
    auto process = UnifiedProcess();
    const QString path = Folder.File(QStringLiteral("own.fr3"));
    // The template declares its own category " Свои" holding a program name ("Тип прибора") and
    // one of its own ("Заголовок"). It also declares a stale " Параметры поверки" holding
    // "Старое".
    WriteFile(path, OneMemoTemplate(QStringLiteral("[Тип прибора]/[Заголовок]/[Организация]/[Методика поверки]"),
                                    QStringLiteral("<Variables><item Name=\" Свои\"/><item Name=\"Тип прибора\" "
                                                   "Value=\"'чужой'\"/><item Name=\"Заголовок\" Value=\"'x'\"/>"
                                                   "<item Name=\" Параметры поверки\"/><item Name=\"Старое\" "
                                                   "Value=\"'y'\"/></Variables>")));
    TProtocolReport protocol(*process);
    protocol.Identity.Laboratory.Organisation = QStringLiteral("ООО «Термо»");
    protocol.Identity.Laboratory.Procedure = QStringLiteral("МП 12-2020");
    ASSERT_TRUE(protocol.PrepareReport(path).Prepared);
    const TReportVariables& variables = protocol.Report().Variables();
    // the template's own category stays; " Параметры поверки" is rebuilt from scratch
    EXPECT_NE(variables.Find(u"Заголовок"), nullptr);
    // "Старое" is gone because the program's category is rebuilt. "Тип прибора" moves into it and
    // prints the process's device, not 'чужой'.
    EXPECT_EQ(variables.Find(u"Старое"), nullptr);
    EXPECT_EQ(variables.CategoryOf(QStringLiteral("Тип прибора")), QStringLiteral("Параметры поверки"));
    // The template's own category comes first, followed by the program's three in their fixed
    // order.
    EXPECT_EQ(variables.Categories(),
              QStringList({"Свои", "Параметры поверки", "Реквизиты протокола", "Эталоны и решение"}));
    // a process without its own procedure follows the laboratory's default
    EXPECT_EQ(Printed(protocol), QStringLiteral("Ферида-Ранта/Сельва-7/x/ООО «Термо»/МП 12-2020"));

    // An identity that names its own procedure overrides the laboratory's default at the next
    // preparation.
    protocol.Identity.Procedure = QStringLiteral("ГОСТ 8.461");
    ASSERT_TRUE(protocol.PrepareReport(path).Prepared);
    EXPECT_TRUE(Printed(protocol).endsWith(QStringLiteral("/ГОСТ 8.461")));
}

TEST_F(Preparation, TemplatesSayWhichProcessesTheyPrint)
{
    // The shipped templates, each for its own processes.
    struct TCase {
        // The process type and kind codes a shipped template is matched against.
        uint8_t Type, Kind;
        const char* Template;
    };
    // "Серия измерений.fr3" serves two kinds, so a file may fit several pairs.
    const TCase cases[] = {
        {Codes::Verification, Codes::UnifiedInput, "Протокол унифицированный сигнал.fr3"},
        {Codes::Verification, Codes::Thermocouple, "Протокол ТП.fr3"},
        {Codes::Verification, Codes::Rtd1994, "Протокол ТС ГОСТ 6651-94.fr3"},
        {Codes::Verification, Codes::Rtd2009, "Протокол ТС ГОСТ 6651-2009.fr3"},
        {Codes::Series, Codes::Thermocouple, "Серия измерений.fr3"},
        {Codes::Series, Codes::UnifiedInput, "Серия измерений.fr3"},
    };
    const QString folder = QStringLiteral(PELICOR_SOURCE_DIR "/templates");
    for (const TCase& c : cases) {
        // TemplateForProcess picks the file in the folder for a type and kind; only the file name
        // is compared.
        EXPECT_EQ(QFileInfo(TemplateForProcess(folder, c.Type, c.Kind)).fileName(), QString::fromUtf8(c.Template))
            << int(c.Type) << "/" << int(c.Kind);
        // Every template is checked against every pair. Its declared scope fits a pair exactly
        // when that pair's row names the same file, so the series template fits both series rows
        // and no verification row.
        for (const TCase& other : cases) {
            const bool same = QString::fromUtf8(other.Template) == QString::fromUtf8(c.Template);
            EXPECT_EQ(TemplateScopeOfFile(ShippedTemplate(QString::fromUtf8(c.Template))).Fits(other.Type, other.Kind),
                      same)
                << c.Template << " for " << int(other.Type) << "/" << int(other.Kind);
        }
    }
    // A process type no shipped template declares yields an empty path.
    EXPECT_TRUE(TemplateForProcess(folder, Codes::Multimeter, Codes::UnifiedInput).isEmpty());

    // The preparation says whether the process fits; a template that declares nothing fits all.
    auto rtd = Rtd1994Process();
    TProtocolReport protocol(*rtd);
    // A template for another kind still prepares; Fits is false so the caller can ask before
    // printing.
    const TReportPreparation wrong = protocol.PrepareReport(ShippedTemplate(QStringLiteral("Протокол ТП.fr3")));
    EXPECT_TRUE(wrong.Prepared);
    EXPECT_FALSE(wrong.Fits);
    EXPECT_EQ(TemplateMismatchQuestion(QStringLiteral("Протокол ТП"), wrong.Scope, rtd->General.ProcessType,
                                       rtd->General.ProcessKind),
              QStringLiteral("Шаблон «Протокол ТП» предназначен для процессов «Поверка: ТП», а процесс — «Поверка: "
                             "ТС (ГОСТ 6651-94)».\nПротокол может получиться неверным. Печатать по этому шаблону?"));
    EXPECT_TRUE(protocol.PrepareReport(ShippedTemplate(QStringLiteral("Протокол ТС ГОСТ 6651-94.fr3"))).Fits);
    const QString plain = Folder.File(QStringLiteral("plain.fr3"));
    WriteFile(plain, OneMemoTemplate(QStringLiteral("x")));
    // The plain template declares no scope and fits this process.
    EXPECT_TRUE(protocol.PrepareReport(plain).Fits);
}

TEST_F(Preparation, ProtocolTitleAndFileNameFromNumberAndDate)
{
    auto process = UnifiedProcess();
    // The title leaves out "№" when the number is empty and writes the date as dd.mm.yyyy.
    EXPECT_EQ(ProtocolTitle(*process, QStringLiteral("12/2025")), QStringLiteral("Протокол поверки № 12/2025 от 14.02.2025"));
    EXPECT_EQ(ProtocolTitle(*process, QString()), QStringLiteral("Протокол поверки от 14.02.2025"));
    EXPECT_EQ(ProtocolFileBaseName(*process, QStringLiteral("12/2025")), QStringLiteral("Протокол 12-2025 от 2025-02-14"));
    // In the file name the number is trimmed and '/', ':', '*' and '?' become '-', so " a:b*c? "
    // gives "a-b-c-". The date is written as yyyy-mm-dd.
    EXPECT_EQ(ProtocolFileBaseName(*process, QStringLiteral(" a:b*c? ")), QStringLiteral("Протокол a-b-c- от 2025-02-14"));
    auto series = SeriesProcess();
    EXPECT_EQ(ProtocolTitle(*series, QStringLiteral("7")), QStringLiteral("Протокол серии измерений № 7 от 14.02.2025"));
    EXPECT_EQ(ProtocolFileBaseName(*series, QString()), QStringLiteral("Серия от 2025-02-14"));
}

// Protocol numbers are written by the laboratory's pattern as plain text: the four fields
// are replaced, everything else is copied, and a pattern that would not number protocols
// apart (or a number too long to keep) gives none.
TEST(ProtocolNumberPattern, FieldsAreReplacedAndNothingElseIsRead)
{
    const QDate date(2025, 2, 14);
    struct TCase {
        const char* Pattern;
        int Running;
        const char* Number;   // nullptr: refused
    };
    // For example, "П-{YY}{MM}-{N}" with running number 3 on 14.02.2025 gives "П-2502-3". " {N} "
    // is trimmed to "8", and {N} twice is replaced twice. The lower-case field, a missing {N}, an
    // unknown field, an unclosed brace and running number 0 are refused. Quotes and a semicolon
    // are copied as plain text.
    const TCase cases[] = {
        {"{N}/{YYYY}", 17, "17/2025"},
        {"П-{YY}{MM}-{N}", 3, "П-2502-3"},
        {"{N}{N}", 5, "55"},
        {" {N} ", 8, "8"},
        {"{n}/{N}", 1, nullptr},
        {"{YYYY}", 1, nullptr},
        {"{N}/{ГГГГ}", 1, nullptr},
        {"{N}/{YYYY", 1, nullptr},
        {"'+{N}+'; DROP", 2, "'+2+'; DROP"},
        {"{N}", 0, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Pattern);
        const auto number = FormatProtocolNumber(QString::fromUtf8(c.Pattern), c.Running, date);
        ASSERT_EQ(number.has_value(), c.Number != nullptr);
        if (c.Number)
            EXPECT_EQ(*number, QString::fromUtf8(c.Number));
    }
    // The longest number the database keeps, and one character more.
    const QString longest = QStringLiteral("{N}") + QString(kProtocolNumberLength - 1, QLatin1Char('0'));
    EXPECT_EQ(FormatProtocolNumber(longest, 1, date), QStringLiteral("1") + QString(kProtocolNumberLength - 1, QLatin1Char('0')));
    EXPECT_FALSE(FormatProtocolNumber(longest + QLatin1Char('0'), 1, date));
    EXPECT_TRUE(ProtocolNumberPatternRefusal(QStringLiteral("{N}/{YYYY}")).isEmpty());
    EXPECT_TRUE(ProtocolNumberPatternRefusal(QStringLiteral("{YYYY}")).contains(QStringLiteral("{N}")));
    // The refusal names the position of the unknown field, counted from 1: "{N}-" takes four
    // characters, so {Q} starts at position 5.
    EXPECT_TRUE(ProtocolNumberPatternRefusal(QStringLiteral("{N}-{Q}")).contains(QStringLiteral("позиции 5")));
}

// The question before printing covers each standard the points used, the calibrator
// included, for an expired certificate and for a missing one; a standard no point used
// asks nothing, nor does a certificate valid on the process day or of unknown validity.
TEST_F(Preparation, AnExpiredOrMissingCertificateOfAStandardUsedIsAskedAbout)
{
    auto process = ThermocoupleProcess();   // against the generation channel, on 14.02.2025
    // A reference thermocouple with a long-expired certificate that no point uses; the loop checks
    // that it is never named.
    TEtalon unused;
    unused.EtcId = 9;
    unused.Thermocouple.Serial = QStringLiteral("ЭТП-1");
    unused.Thermocouple.Certificate = {QStringLiteral("С-9"), QDate(2020, 1, 1)};
    process->Etalons.push_back(unused);
    struct TCase {
        TReferenceCertificate Unit, Channel;
        const char* Named;   // nullptr: no question
    };
    // An invalid QDate counts as unknown validity and asks nothing, and a date equal to the
    // process day is still valid. The day before is expired, and an empty certificate is reported
    // as not given. A valid channel certificate replaces an expired device one, while an expired
    // channel certificate is named as the calibrator's.
    const TCase cases[] = {
        {{QStringLiteral("К-1"), QDate()}, {}, nullptr},
        {{QStringLiteral("К-1"), QDate(2025, 2, 14)}, {}, nullptr},     // valid through the process day
        {{QStringLiteral("К-1"), QDate(2025, 2, 13)}, {}, "свидетельство № К-1; действительно до 13.02.2025; рег. № не указан — срок действия истёк"},
        {{}, {}, "зав. № ФР-0412; свидетельство не указано; срок действия не указан; рег. № не указан — свидетельство не указано"},
        // the generation channel's own certificate stands for the calibrator
        {{QStringLiteral("К-1"), QDate(2025, 2, 13)}, {QStringLiteral("Г-2"), QDate(2026, 1, 1), QStringLiteral("3.1.ZZZ.0001.2020")}, nullptr},
        {{}, {QStringLiteral("Г-2"), QDate(2024, 1, 1), QStringLiteral("3.1.ZZZ.0001.2020")},
         "Калибратор Ферида-Ранта/Сельва-7, зав. № ФР-0412; свидетельство № Г-2; действительно до 01.01.2024; рег. № 3.1.ZZZ.0001.2020 — срок действия истёк"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Named ? c.Named : "none");
        // The same process is reused, so both certificates are set anew for every case.
        process->General.DeviceCertificate = c.Unit;
        process->GenChannel.Certificate = c.Channel;
        const QString question = ExpiredReferenceQuestion(*process);
        EXPECT_FALSE(question.contains(QStringLiteral("ЭТП-1"))) << question.toStdString();
        if (!c.Named) {
            EXPECT_TRUE(question.isEmpty()) << question.toStdString();
            continue;
        }
        EXPECT_TRUE(question.startsWith(QStringLiteral("На дату поверки 14.02.2025 свидетельство эталона истекло или не указано:\n")))
            << question.toStdString();
        EXPECT_TRUE(question.contains(QString::fromUtf8(c.Named))) << question.toStdString();
        EXPECT_TRUE(question.endsWith(QStringLiteral("\nПечатать протокол?")));
    }
    // A virtual reference uses no standard: nothing to ask, whatever the process holds.
    auto virtualReference = Rtd2009Process();
    virtualReference->Etalons.front().EtrId = 4;
    virtualReference->Etalons.front().Thermistor.Certificate = {QStringLiteral("С-1"), QDate(2020, 1, 1)};
    // Even an expired thermometer certificate asks nothing here.
    EXPECT_TRUE(ExpiredReferenceQuestion(*virtualReference).isEmpty());
}

TEST_F(Preparation, UnreadableTemplatesStopThePreparation)
{
    auto process = UnifiedProcess();
    const QString notXml = Folder.File(QStringLiteral("broken.fr3"));
    // Truncated XML that cannot be parsed.
    WriteFile(notXml, QByteArray("<TfrxReport><TfrxReportPage"));
    TProtocolReport protocol(*process);
    // A good template is prepared first so that a failed preparation can be seen to leave it in
    // place.
    ASSERT_TRUE(protocol.PrepareReport(ShippedTemplate(QStringLiteral("Протокол ТП.fr3"))).Prepared);
    // Both a template that cannot be parsed and a path that does not exist must fail with a
    // message.
    for (const QString& path : {notXml, Folder.File(QStringLiteral("missing.fr3"))}) {
        const TReportPreparation r = protocol.PrepareReport(path);
        EXPECT_FALSE(r.Prepared);
        EXPECT_FALSE(r.Error.isEmpty());
        // the template the report had is still there
        EXPECT_FALSE(protocol.Report().Template().Pages().front()->Bands().empty());
    }
}

TEST_F(Preparation, OnlyDeviceTypeOneIsPrepared)
{
    auto process = UnifiedProcess();
    process->DeviceType = Codes::DeviceTornek;
    TProtocolReport protocol(*process);
    // A variable added beforehand shows the refused preparation did not rebuild the variables.
    protocol.Report().Variables().AddVariable(QStringLiteral("Свои"), QStringLiteral("Заголовок"), QStringLiteral("'x'"));
    const TReportPreparation r = protocol.PrepareReport(ShippedTemplate(QStringLiteral("Протокол ТП.fr3")));
    EXPECT_FALSE(r.Prepared);
    // The refusal carries no error text, unlike a template that cannot be read.
    EXPECT_TRUE(r.Error.isEmpty());
    EXPECT_NE(protocol.Report().Variables().Find(u"Заголовок"), nullptr);     // untouched
    EXPECT_TRUE(protocol.Report().Template().Pages().front()->Bands().empty());
    EXPECT_TRUE(protocol.Results()[0].Channel.IsEmpty());
}

TEST_F(Preparation, EveryChannelIsEvaluatedAndConcluded)
{
    auto process = SeriesProcess();
    // A thermocouple signal in a unified-input series cannot be evaluated, so its outcome is
    // undetermined.
    AddChannel(*process, Codes::Sig1Tc, {{1.0f}});      // not of this kind: undetermined
    TProtocolReport protocol(*process);
    const TReportPreparation r = protocol.PrepareReport(QString());
    ASSERT_TRUE(r.Prepared);
    // One outcome code per channel, in channel order.
    EXPECT_EQ(r.Evaluation.Results, std::vector<int>({ChannelReadings, ChannelReadings, ChannelUndetermined}));
    const TResultMap& voltage = protocol.Results()[0].Channel;
    // A series has no criterion, so a channel with readings gets no conclusion text but does get
    // its range and time.
    EXPECT_FALSE(voltage.Contains(StringText(ResultKey::ConclusionText)));
    EXPECT_EQ(voltage.Value(StringText(ResultKey::Range)).ToText(), QStringLiteral("Автовыбор"));
    EXPECT_EQ(voltage.Value(StringText(ResultKey::ChannelDateTime)).Kind(), TResultKind::DateTime);
    const TResultMap& undetermined = protocol.Results()[2].Channel;
    // An undetermined channel carries none of these keys; only the reason says why.
    for (int id : {ResultKey::Conclusion, ResultKey::ConclusionText, ResultKey::ChannelDateTime, ResultKey::Range})
        EXPECT_FALSE(undetermined.Contains(StringText(id))) << id;
    EXPECT_EQ(undetermined.Value(StringText(ResultKey::Reason)).ToText(),
              QStringLiteral("тип сигнала канала не соответствует виду процесса"));
    EXPECT_FALSE(r.Evaluation.Limited());
}

// ---------------------------------------------------------------------------------------
// A process stored in a real database, loaded afresh for its protocol

class StoredProcess : public ReportTest
{
protected:
    // The base set-up runs first. A failed ASSERT here ends the test before its body runs.
    void SetUp() override
    {
        ReportTest::SetUp();
        ASSERT_TRUE(Database.Ready());
        // Stores the sample process with the "отчет" suffix; the printed text below shows the
        // suffix on the serial and the operator's family name.
        PartyId = StoreSampleProcess(Database.Db(), Stored, QStringLiteral("отчет"));
        ASSERT_GT(PartyId, 0);
    }
    // Each test gets its own database, with the sample process stored once in SetUp.
    TTestDatabase Database;
    TCalibrator Stored;
    int PartyId = 0;
    TTestFolder Folder;
};

TEST_F(StoredProcess, LoadedForItsProtocolAndPrinted)
{
    TCalibrator process;     // the main window's process object and result store
    auto results = std::make_unique<TChannelDataStore>();
    // Loads into a fresh process object rather than reusing Stored, so the protocol sees only what
    // the database returns.
    ASSERT_TRUE(LoadProcess(Database.Db(), process, PartyId, TLoadFor::Report));
    EXPECT_EQ(process.PartyId, PartyId);
    EXPECT_EQ(process.ArchiveOpened, 1);      // stored from the archive: its channels are printed

    // The protocol is given the caller's result store, which is checked below to hold the
    // evaluated channels.
    TProtocolReport protocol(process, *results);
    const TReportPreparation r = protocol.PrepareReport(ShippedTemplate(QStringLiteral("Протокол ТС ГОСТ 6651-2009.fr3")));
    ASSERT_TRUE(r.Prepared) << r.Error.toStdString();
    // Both stored channels reach the Channels data set, one row each by ID.
    EXPECT_EQ(Walk(protocol.DataSets().Set(Id::Channels), {"ID"}).size(), 2u);
    EXPECT_FALSE((*results)[0].Channel.IsEmpty());     // the caller's store holds the results
    const QString text = PrintedText(protocol, Folder);
    // Heading, then each channel with its serial and conclusion, then the summary, all in this
    // order.
    EXPECT_TRUE(InOrder(text, {"SNотчет", "Ивановотчет П.С.", "Канал № 1", process.Channels[0].Serial, "Заключение:",
                               "Канал № 2", process.Channels[1].Serial, "Заключение:", "Сводные результаты"}))
        << text.toStdString();
}

TEST_F(StoredProcess, MissingProcessesAreNotLoaded)
{
    TCalibrator process;
    // An id past the stored one and id 0 are both reported as not found.
    for (const TRowId missing : {TRowId(PartyId + 100), TRowId(0)}) {
        const TStoreOutcome loaded = LoadProcess(Database.Db(), process, missing, TLoadFor::Report);
        EXPECT_FALSE(loaded) << missing;
        EXPECT_TRUE(loaded.NotFound) << missing;
    }
    // A failed load leaves the archive flag of the target untouched.
    EXPECT_EQ(process.ArchiveOpened, 0);
}

TEST_F(StoredProcess, LoadBringsTheReferenceInstrumentsItsChannelsName)
{
    // a reference thermocouple channel naming its certificate by database id
    TEtalon certificate;
    certificate.ResetThermocouple();
    certificate.Thermocouple.Type = 1;
    certificate.Thermocouple.Serial = QStringLiteral("ЭТП-77");
    certificate.Thermocouple.PointCount = 2;
    certificate.Thermocouple.Table[0] = {9.587f, 1000.0f};
    certificate.Thermocouple.Table[1] = {11.951f, 1200.0f};
    // Inserting the certificate assigns its database id, which the channel then refers to.
    ASSERT_TRUE(TReferenceStore(Database.Db()).InsertEtc(certificate));
    ASSERT_GT(certificate.EtcId, 0);
    TMeasureChannel reference;
    // A reference thermocouple channel stored with the sample process, pointing at the certificate
    // through EtalonNumber.
    reference.Stage = 6;
    reference.ChannelNumber = 3;
    reference.SetSignalType(Stored.DeviceType, Codes::Sig1RefTc);
    reference.EtalonNumber = uint8_t(certificate.EtcId);
    ASSERT_TRUE(TChannelStore(Database.Db()).InsertChannel(reference, Stored));

    TCalibrator process;
    ASSERT_TRUE(LoadProcess(Database.Db(), process, PartyId, TLoadFor::Report));
    // The reference named by the channel is loaded into the process's Etalons, found by its
    // database id.
    const TEtalon* loaded = FindEtcById(process, certificate.EtcId);
    ASSERT_NE(loaded, nullptr);
    // the protocol's sets "Параметры ЭТП" and "Градуировка ЭТП" read the first entry
    EXPECT_EQ(loaded, &process.Etalons.front());
    EXPECT_EQ(loaded->Thermocouple.PointCount, 2);
    EXPECT_EQ(EtcSerialText(process, certificate.EtcId), QStringLiteral("ЭТП-77"));
    // the process's own reference thermometer stays
    EXPECT_EQ(process.Etalons.front().EtrId, Stored.General.EtrId);
}

} // namespace
