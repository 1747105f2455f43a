// The report commands with the program's own preparation: a verification process shown
// in the preview, printed and exported; a shipped template opened in the designer,
// changed, saved and previewed; a new template; templates that cannot be printed.
#include "db/process_store.h"
#include "report_ui_fixture.h"
#include "reports/report_fixture.h"

#include "evaluation/channel_evaluation.h"
#include "evaluation/individual_characteristic.h"
#include "gui/main/laboratory_dialog.h"
#include "gui/reports/report_commands.h"
#include "gui/reports/report_designer.h"
#include "gui/reports/report_designer_canvas.h"
#include "gui/reports/report_designer_document.h"
#include "gui/reports/report_preview.h"
#include "model/string_table.h"
#include "process/process_actions.h"
#include "reports/engine/engine_texts.h"
#include "reports/report_variables.h"
#include "support/test_database.h"

#include <QFile>
#include <QFileInfo>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QTreeWidget>

namespace {

// Widgets need the application object before the report fixture makes a plain one.
struct TWidgetApplication {
    // The constructor only makes sure a QApplication exists, creating one on the offscreen
    // platform if none does.
    TWidgetApplication() { EnsureWidgetApplication(); }
};

// TWidgetApplication is listed as the first base, so its constructor runs before ReportTest's. The
// widget application therefore exists before the fixture would create a plain one.
class TReportCommandsTest : private TWidgetApplication, public ReportTest
{
protected:
    // The result store is passed to every command. The preparation fills it, and tests read it
    // back afterwards.
    std::unique_ptr<TChannelDataStore> Results = std::make_unique<TChannelDataStore>();
    TTestFolder Folder;
    // Messages records each message box instead of showing it, and gives the answers a test has
    // scripted.
    TScriptedMessages Messages;

    // A shipped template copied where the test may change it.
    QString CopyOfShipped(const QString& name)
    {
        // QFile::copy does not overwrite an existing file, so each name may be copied only once
        // per test. Owner read and write permission is set so the designer can save the copy.
        const QString copy = Folder.File(name);
        EXPECT_TRUE(QFile::copy(ShippedTemplate(name), copy));
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        return copy;
    }
    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = Folder.File(name);
        QFile f(path);
        // The file is closed when f goes out of scope, so its bytes are written before the
        // returned path is used.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        return path;
    }
    // Returns the column-0 texts of the direct children only, in their order.
    static QStringList Children(const QTreeWidgetItem* item)
    {
        QStringList texts;
        for (int i = 0; i < item->childCount(); ++i)
            texts << item->child(i)->text(0);
        return texts;
    }
    // The data tree lists the nine sets with their declared fields, in their order, and
    // the variables of the process under their category.
    static void ExpectProgramData(const QTreeWidget& tree)
    {
        // After the data sets come two more top-level items; the first of them holds the
        // variables.
        ASSERT_EQ(tree.topLevelItemCount(), kReportDataSetCount + 2);
        for (int i = 0; i < kReportDataSetCount; ++i) {
            const auto id = TReportDataSetId(i);
            EXPECT_EQ(tree.topLevelItem(i)->text(0), TReportDataSets::DisplayName(id));
            EXPECT_EQ(Children(tree.topLevelItem(i)), TReportDataSets::DeclaredFields(id)) << i;
        }
        // The string table's lists, then the chart and the fitted characteristic.
        EXPECT_EQ(Children(tree.topLevelItem(0)).size(), 65 + 1 + CharacteristicChannelFields().size());
        EXPECT_EQ(Children(tree.topLevelItem(1)).size(), 90 + CharacteristicPointFields().size());
        // The variables item sits right after the last data set.
        const QTreeWidgetItem* variables = tree.topLevelItem(kReportDataSetCount);
        // the process's category, the protocol's identity and its statements last, after the
        // template's own
        const int count = variables->childCount();
        // The last three categories are the program's own and are checked by position, so at least
        // three are needed. The template's own categories come before them.
        ASSERT_GE(count, 3);
        EXPECT_EQ(variables->child(count - 3)->text(0), StringText(kReportVariableCategoryId));
        QStringList names;
        // The variable ids run from first to last inclusive, each name taken from the string
        // table.
        for (int id = kFirstReportVariableId; id <= kLastReportVariableId; ++id)
            names << StringText(id);
        EXPECT_EQ(Children(variables->child(count - 3)), names);
        EXPECT_EQ(variables->child(count - 2)->text(0), ProtocolIdentityCategory());
        EXPECT_EQ(Children(variables->child(count - 2)), ProtocolIdentityVariableNames());
        EXPECT_EQ(variables->child(count - 1)->text(0), ProtocolStatementsCategory());
        EXPECT_EQ(Children(variables->child(count - 1)), ProtocolStatementNames());
    }
};

} // namespace

// PreviewProtocol prepares the process, builds the preview and passes the form to the callback
// before it returns, so all checks on the form run inside the callback.
TEST_F(TReportCommandsTest, AProcessIsPreviewedPrintedAndExported)
{
    auto process = UnifiedProcess();
    bool shown = false;
    ASSERT_TRUE(ReportCommands::PreviewProtocol(
        *process, *Results, ShippedTemplate(QStringLiteral("Протокол унифицированный сигнал.fr3")), nullptr,
        [&](TReportPreviewForm& form) {
            shown = true;
            EXPECT_TRUE(form.windowTitle().endsWith(QStringLiteral("Протокол унифицированный сигнал")));
            // the document is the protocol: its title in the PDF, its name proposed for the file
            EXPECT_EQ(form.DocumentTitle(), QStringLiteral("Протокол поверки от 14.02.2025"));
            EXPECT_EQ(form.ProposedFileName(TReportExportFormat::Pdf), QStringLiteral("Протокол от 2025-02-14.pdf"));
            EXPECT_DOUBLE_EQ(form.Zoom(), 1.0);
            ASSERT_GE(form.PageCount(), 1);
            EXPECT_TRUE(form.Report().Warnings.isEmpty()) << form.Report().Warnings.join('\n').toStdString();

            const QString printed = Folder.File(QStringLiteral("printed.pdf"));
            // ConfigurePrinter takes the place of the print dialog. It sends the output to a PDF
            // file and returns true so that printing goes on.
            form.ConfigurePrinter = [&](QPrinter& printer, int) {
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(printed);
                return true;
            };
            ASSERT_TRUE(form.Print());
            const QString pdf = Folder.File(QStringLiteral("exported.pdf"));
            const QString csv = Folder.File(QStringLiteral("exported.csv"));
            const QString txt = Folder.File(QStringLiteral("exported.txt"));
            ASSERT_TRUE(form.ExportTo(TReportExportFormat::Pdf, pdf));
            ASSERT_TRUE(form.ExportTo(TReportExportFormat::Csv, csv));
            ASSERT_TRUE(form.ExportTo(TReportExportFormat::Text, txt));

            // The printed PDF and the exported PDF must both have the preview's page count and
            // list the sensors with their verdicts in order.
            for (const QString& file : {printed, pdf}) {
                const QString text = PdfToText(file, nullptr, true);
                EXPECT_EQ(PdfPageCount(text), form.PageCount());
                EXPECT_TRUE(InOrder(text, {"П-101", "Годен", "П-102", "Не годен"})) << text.toStdString();
            }
            // The external pdfinfo tool reads the PDF's metadata, where the document title must
            // appear. The test waits up to 30000 for it to finish.
            QProcess info;
            info.start(QStringLiteral("pdfinfo"), {pdf});
            ASSERT_TRUE(info.waitForFinished(30000));
            const QString details = QString::fromUtf8(info.readAllStandardOutput());
            EXPECT_TRUE(details.contains(QStringLiteral("Протокол поверки от 14.02.2025"))) << details.toStdString();
            QFile csvFile(csv);
            ASSERT_TRUE(csvFile.open(QIODevice::ReadOnly));
            const QString csvText = QString::fromUtf8(csvFile.readAll());
            // In the CSV a semicolon separates the first sensor from the second.
            EXPECT_TRUE(InOrder(csvText, {"П-101", ";", "П-102"})) << csvText.toStdString();
            QFile txtFile(txt);
            ASSERT_TRUE(txtFile.open(QIODevice::ReadOnly));
            EXPECT_TRUE(InOrder(QString::fromUtf8(txtFile.readAll()), {"Сидорова И.П.", "П-101", "П-102", "Не годен"}));
        }));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(Messages.Log.empty());
    // The preparation filled the caller's result store.
    EXPECT_FALSE((*Results)[0].Channel.IsEmpty());
}

// The laboratory identity entered in the dialog is saved to an INI file and read back unchanged.
TEST_F(TReportCommandsTest, TheLaboratoryIsEnteredOnceAndKeptInTheSettings)
{
    const QString file = Folder.File(QStringLiteral("Settings.conf"));
    TLaboratoryIdentity identity = LaboratoryFixture().Laboratory;
    {
        QSettings settings(file, QSettings::IniFormat);
        TLaboratoryDialog dialog(identity);
        // what the operator types is kept without the blanks around it
        dialog.Field(1)->setText(QStringLiteral("  Лаборатория № 2 "));
        identity.Laboratory = QStringLiteral("Лаборатория № 2");
        EXPECT_EQ(dialog.Identity(), identity);
        // Saving happens inside the scope, so the first QSettings is destroyed and writes the file
        // before the second one reads it.
        SaveLaboratoryIdentity(settings, dialog.Identity());
    }
    QSettings settings(file, QSettings::IniFormat);
    EXPECT_EQ(LoadLaboratoryIdentity(settings), identity);
    // The accreditation comes from the fixture and is stored under the Laboratory group.
    EXPECT_EQ(settings.value(QStringLiteral("Laboratory/Accreditation")).toString(), QStringLiteral("RA.RU.311234"));
}

TEST_F(TReportCommandsTest, ATemplateMadeForOtherProcessesPrintsOnlyWhenTheOperatorSaysSo)
{
    auto process = Rtd1994Process();
    const QString thermocouples = ShippedTemplate(QStringLiteral("Протокол ТП.fr3"));
    int shown = 0;
    const auto show = [&](TReportPreviewForm&) { ++shown; };
    // The scripted No answers the mismatch question. PreviewProtocol then returns false and no
    // window is shown.
    Messages.Answer(TMessageAnswer::No);
    EXPECT_FALSE(ReportCommands::PreviewProtocol(*process, *Results, thermocouples, nullptr, show));
    ASSERT_EQ(Messages.Log.size(), 1u);
    EXPECT_EQ(Messages.Log[0].Buttons, TMessageButtons::YesNo);
    EXPECT_TRUE(Messages.Log[0].Text.startsWith(QStringLiteral("Шаблон «Протокол ТП» предназначен для процессов "
                                                               "«Поверка: ТП», а процесс — «Поверка: ТС (ГОСТ 6651-94)».")))
        << Messages.Log[0].Text.toStdString();
    EXPECT_EQ(shown, 0);

    Messages.Answer(TMessageAnswer::Yes);
    // With Yes the same preview goes ahead and the callback runs once.
    EXPECT_TRUE(ReportCommands::PreviewProtocol(*process, *Results, thermocouples, nullptr, show));
    EXPECT_EQ(shown, 1);
    // The template of the process's own kind asks nothing; the designer never asks.
    Messages.Log.clear();
    // A template of the process's own kind raises no question, and the designer does not ask even
    // with the mismatched template.
    EXPECT_TRUE(ReportCommands::PreviewProtocol(
        *process, *Results, ShippedTemplate(QStringLiteral("Протокол ТС ГОСТ 6651-94.fr3")), nullptr, show));
    EXPECT_TRUE(ReportCommands::DesignTemplate(*process, *Results, thermocouples, nullptr, [](TReportDesignerForm&) {}));
    EXPECT_TRUE(Messages.Log.empty());
}

// Before the preview of a stored process: a reference certificate expired on the process
// date is asked about ("Нет" by default) and nothing is numbered or shown without a "Да";
// then the protocol gets its number, which the title and the pages carry; a failed
// numbering shows nothing and says why.
TEST_F(TReportCommandsTest, TheFirstPreviewNumbersTheProtocolAfterAnExpiredReferenceWasAccepted)
{
    TTestDatabase database;
    ASSERT_TRUE(database.Ready());
    auto process = Rtd2009Process();   // of 14.02.2025
    // The process is stored first, because numbering needs a stored PartyId.
    ASSERT_TRUE(TProcessStore(database.Db()).InsertPartyWithSettings(*process));
    // measured against the generation channel: the calibrator is the standard used
    process->CommonEtalon = Codes::EtalonGeneration;
    // The certificate is valid until 31.01.2025 and the process is of 14.02.2025, so it counts as
    // expired on the process date.
    process->General.DeviceCertificate = {QStringLiteral("С-1"), QDate(2025, 1, 31)};
    const QString rtd = ShippedTemplate(QStringLiteral("Протокол ТС ГОСТ 6651-2009.fr3"));
    int shown = 0;
    QString title, pages, printName, exportName;
    // Each showing records the title and the proposed name, exports numbered.pdf, and prints to a
    // file named after the printer's docName.
    const auto show = [&](TReportPreviewForm& form) {
        ++shown;
        title = form.DocumentTitle();
        exportName = form.ProposedFileName(TReportExportFormat::Pdf);
        const QString pdf = Folder.File(QStringLiteral("numbered.pdf"));
        ASSERT_TRUE(form.ExportTo(TReportExportFormat::Pdf, pdf));
        pages = PdfToText(pdf, nullptr, true);
        // "Print to file" with the name the print dialog proposes: the document's name.
        form.ConfigurePrinter = [&](QPrinter& printer, int) {
            printName = printer.docName();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(Folder.File(printName + QStringLiteral(".pdf")));
            return true;
        };
        EXPECT_TRUE(form.Print());
    };

    Messages.Answer(TMessageAnswer::No);
    // With No nothing is shown or numbered. The question has No as its default, and no number is
    // stored.
    EXPECT_FALSE(ReportCommands::PreviewProtocol(*process, *Results, rtd, nullptr, show, &database.Db()));
    ASSERT_EQ(Messages.Log.size(), 1u);
    EXPECT_EQ(Messages.Log[0].Buttons, TMessageButtons::YesNoDefaultNo);
    EXPECT_TRUE(Messages.Log[0].Text.contains(QStringLiteral("зав. № ФР-0412; свидетельство № С-1; действительно до 31.01.2025")))
        << Messages.Log[0].Text.toStdString();
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(process->Protocol.Number.isEmpty());
    EXPECT_EQ(TProcessStore(database.Db()).StoredProtocolNumber(process->PartyId), QString());

    Messages.Answer(TMessageAnswer::Yes);
    // With Yes the protocol is numbered by the laboratory's pattern {N}/{YYYY}: the first number
    // in 2025 gives 1/2025. The number is kept both in the process and in the store.
    EXPECT_TRUE(ReportCommands::PreviewProtocol(*process, *Results, rtd, nullptr, show, &database.Db()));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(process->Protocol.Number, QStringLiteral("1/2025"));
    EXPECT_EQ(TProcessStore(database.Db()).StoredProtocolNumber(process->PartyId), QStringLiteral("1/2025"));
    EXPECT_EQ(title, QStringLiteral("Протокол поверки № 1/2025 от 14.02.2025"));
    // The names proposed for files hold no "/" of the number.
    EXPECT_EQ(exportName, QStringLiteral("Протокол 1-2025 от 2025-02-14.pdf"));
    EXPECT_EQ(printName, QStringLiteral("Протокол 1-2025 от 2025-02-14"));
    EXPECT_TRUE(QFileInfo::exists(Folder.File(printName + QStringLiteral(".pdf"))));
    EXPECT_TRUE(pages.contains(QStringLiteral("ПРОТОКОЛ ПОВЕРКИ № 1/2025"))) << pages.toStdString();

    // Shown again, it is a copy of the protocol as issued: the exported PDF is the stored one,
    // whatever the owner says now.
    QFile first(Folder.File(QStringLiteral("numbered.pdf")));
    // The first export is read now, because the next preview writes numbered.pdf again.
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray issuedBytes = first.readAll();
    first.close();
    std::optional<TIssuedProtocol> issued;
    // IssuedProtocolOf reports success and fills the optional. The PDF it holds must match what
    // the first preview exported.
    ASSERT_TRUE(IssuedProtocolOf(database.Db(), process->PartyId, issued));
    ASSERT_TRUE(issued);
    EXPECT_EQ(issued->Pdf, issuedBytes);
    // The owner is changed so the test can show that the copy does not take it up.
    process->Protocol.Owner = QStringLiteral("другой владелец");
    QString windowTitle;
    const auto again = [&](TReportPreviewForm& form) {
        windowTitle = form.windowTitle();
        show(form);
    };
    // A Yes is scripted for any question asked before this preview.
    Messages.Answer(TMessageAnswer::Yes);
    EXPECT_TRUE(ReportCommands::PreviewProtocol(*process, *Results, rtd, nullptr, again, &database.Db()));
    EXPECT_TRUE(windowTitle.contains(QStringLiteral("(копия)"))) << windowTitle.toStdString();
    QFile copy(Folder.File(QStringLiteral("numbered.pdf")));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    const QByteArray copied = copy.readAll();
    EXPECT_EQ(copied.size(), issuedBytes.size());
    // The second export must match the issued PDF byte for byte.
    EXPECT_TRUE(copied == issuedBytes);
    Messages.Clear();
    // shown is set to 1, so the check after the failed numbering shows that no new window opened.
    shown = 1;

    // Another process whose numbering fails: an error, no window, no number.
    auto other = Rtd2009Process();
    ASSERT_TRUE(TProcessStore(database.Db()).InsertPartyWithSettings(*other));
    Messages.Log.clear();
    // FailStatementForTest with 1 forces a statement to fail during the next preview. With 0 it is
    // switched off again, so only this preview meets the failure.
    database.Db().FailStatementForTest(1);
    EXPECT_FALSE(ReportCommands::PreviewProtocol(*other, *Results, rtd, nullptr, show, &database.Db()));
    database.Db().FailStatementForTest(0);
    // Exactly one message is logged, with an error icon, saying that no number was given and
    // nothing was printed.
    ASSERT_EQ(Messages.Log.size(), 1u);
    EXPECT_EQ(Messages.Log[0].Icon, TMessageIcon::Error);
    EXPECT_TRUE(Messages.Log[0].Text.contains(QStringLiteral("не присвоен номер, протокол не напечатан")))
        << Messages.Log[0].Text.toStdString();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(other->Protocol.Number.isEmpty());
}

// The number pattern is checked when the laboratory is confirmed.
TEST_F(TReportCommandsTest, TheLaboratoryRefusesANumberPatternThatCannotNumberApart)
{
    // The fixture's pattern is {N}/{YYYY}.
    TLaboratoryDialog dialog(LaboratoryFixture().Laboratory);
    EXPECT_EQ(dialog.Field(TLaboratoryDialog::kPatternField)->text(), QStringLiteral("{N}/{YYYY}"));
    // One pattern lacks {N} and the other uses a placeholder not listed as valid. For each, accept
    // leaves the dialog result Rejected and logs exactly one message about the pattern.
    for (const QString& bad : {QStringLiteral("{YYYY}"), QStringLiteral("{N}/{ГГГГ}")}) {
        dialog.Field(TLaboratoryDialog::kPatternField)->setText(bad);
        Messages.Log.clear();
        dialog.accept();
        EXPECT_EQ(dialog.result(), int(QDialog::Rejected)) << bad.toStdString();
        ASSERT_EQ(Messages.Log.size(), 1u);
        EXPECT_TRUE(Messages.Log[0].Text.contains(QStringLiteral("Шаблон номера протокола")) ||
                    Messages.Log[0].Text.contains(QStringLiteral("шаблоне номера протокола")))
            << Messages.Log[0].Text.toStdString();
    }
    // A prefix and a two-digit year are accepted and kept as typed.
    dialog.Field(TLaboratoryDialog::kPatternField)->setText(QStringLiteral("ТК-{N}/{YY}"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(dialog.Identity().NumberPattern, QStringLiteral("ТК-{N}/{YY}"));
}

// The verification-mark cipher is one to three capital Cyrillic letters or nothing yet.
TEST_F(TReportCommandsTest, TheLaboratoryRefusesACipherTheRegistryDoesNotTake)
{
    TLaboratoryDialog dialog(LaboratoryFixture().Laboratory);
    // Latin capitals, lower-case Cyrillic and a digit are each refused with one message.
    for (const QString& bad : {QStringLiteral("AB"), QStringLiteral("аб"), QStringLiteral("А1")}) {
        dialog.CipherField()->setText(bad);
        Messages.Log.clear();
        dialog.accept();
        EXPECT_EQ(dialog.result(), int(QDialog::Rejected)) << bad.toStdString();
        ASSERT_EQ(Messages.Log.size(), 1u);
        EXPECT_TRUE(Messages.Log[0].Text.contains(QStringLiteral("шифр поверительного клейма"))) << Messages.Log[0].Text.toStdString();
    }
    // Three Cyrillic capitals are accepted, and the mark-instrument choice is kept in the
    // identity.
    dialog.CipherField()->setText(QStringLiteral("АБВ"));
    dialog.MarkInstrumentBox()->setChecked(true);
    dialog.accept();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(dialog.Identity().SignCipher, QStringLiteral("АБВ"));
    EXPECT_TRUE(dialog.Identity().MarkInstrument);
}

TEST_F(TReportCommandsTest, AShippedTemplateIsChangedSavedAndPreviewedInTheDesigner)
{
    auto process = ThermocoupleProcess();
    const QString path = CopyOfShipped(QStringLiteral("Протокол ТП.fr3"));
    // The unchanged file is read first, for the comparison after saving.
    const auto original = ReadTemplateFile(path);
    ASSERT_TRUE(original.Template);
    QString movedName;
    ASSERT_TRUE(ReportCommands::DesignTemplate(*process, *Results, path, nullptr, [&](TReportDesignerForm& form) {
        ExpectProgramData(form.DataTree());
        // The form is sized and shown so that the canvas can take key presses.
        form.resize(1300, 900);
        form.show();

        // The first memo of the page moves 2 mm right with the keyboard.
        TTemplateView* memo = nullptr;
        // The first memo is taken in band order, then in view order within each band.
        for (TTemplateBand* band : form.Canvas().Page()->Bands())
            for (TTemplateView* v : band->Views())
                if (!memo && v->Kind() == TViewKind::Memo)
                    memo = v;
        ASSERT_TRUE(memo);
        movedName = memo->Name();
        const double left = memo->Geometry().left();
        form.Canvas().Select(memo);
        // Each Right press moves the selected view 1 mm, so two presses shift Left by 2 *
        // kPxPerMm.
        QTest::keyClick(&form.Canvas(), Qt::Key_Right);
        QTest::keyClick(&form.Canvas(), Qt::Key_Right);
        EXPECT_NEAR(memo->Geometry().left(), left + 2 * kPxPerMm, 1e-3);
        ASSERT_TRUE(form.Save());

        // The preview from the designer prints the process through the changed template.
        const TPreparedReport prepared = form.PreparePreview();
        ASSERT_GE(prepared.PageCount(), 1);
        const QStringList texts = AllTexts(prepared);
        EXPECT_TRUE(texts.contains(QStringLiteral("ТП-7")) && texts.contains(QStringLiteral("ТП-8")))
            << texts.join('|').toStdString();
    }));

    // The file changed in the moved memo's Left and its change date, nothing else: the
    // process values the preparation published are not written into the template.
    const auto saved = ReadTemplateFile(path);
    ASSERT_TRUE(saved.Template);
    // Elements are compared pairwise by position, so both files must have the same count. An
    // attribute missing from the original reads as "<absent>" and counts as changed.
    const auto a = original.Template->AllElements();
    const auto b = saved.Template->AllElements();
    ASSERT_EQ(a.size(), b.size());
    QStringList changed;
    for (size_t i = 0; i < a.size(); ++i)
        for (const auto& [name, value] : b[i]->Attributes())
            if (a[i]->Attr(name, QStringLiteral("<absent>")) != value)
                changed << a[i]->Name() + QLatin1Char('.') + name;
    // Exactly two changes are expected: the change date and the moved memo's Left. Variables and
    // data set lists must match as well.
    EXPECT_EQ(changed, (QStringList{".ReportOptions.LastChange", movedName + QStringLiteral(".Left")}));
    EXPECT_EQ(saved.Template->Variables, original.Template->Variables);
    EXPECT_EQ(saved.Template->DataSetList, original.Template->DataSetList);
}

TEST_F(TReportCommandsTest, ANewTemplateShowsTheProgramDataAndNoBands)
{
    auto process = Rtd1994Process();
    // An empty path opens a new template with one page and no bands. Paper is 210 by 297 with a
    // left margin of 10, and the page font is Arial.
    ASSERT_TRUE(ReportCommands::DesignTemplate(*process, *Results, QString(), nullptr, [&](TReportDesignerForm& form) {
        ExpectProgramData(form.DataTree());
        ASSERT_EQ(form.Document().Template().Pages().size(), 1u);
        const TTemplatePage& page = *form.Document().Template().Pages().front();
        EXPECT_TRUE(page.Bands().empty());
        EXPECT_EQ(page.PaperWidth(), 210);
        EXPECT_EQ(page.PaperHeight(), 297);
        EXPECT_EQ(page.LeftMargin(), 10);
        EXPECT_EQ(page.Attr(u"Font.Name"), QStringLiteral("Arial"));
        EXPECT_EQ(page.Attr(u"Font.Height"), QStringLiteral("-13"));
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Редактор шаблона - новый шаблон"));
    }));
    EXPECT_TRUE(Messages.Log.empty());
}

TEST_F(TReportCommandsTest, TemplatesThatCannotBePrintedAsTheyStand)
{
    auto process = UnifiedProcess();
    int shown = 0;
    const auto count = [&](auto&) { ++shown; };

    // Not a template: the reason is told and no window opens.
    const QString broken = WriteFile(QStringLiteral("broken.fr3"), "<TfrxReport><unclosed>");
    EXPECT_FALSE(ReportCommands::PreviewProtocol(*process, *Results, broken, nullptr, count));
    EXPECT_FALSE(ReportCommands::DesignTemplate(*process, *Results, broken, nullptr, count));
    EXPECT_EQ(shown, 0);
    ASSERT_EQ(Messages.Log.size(), 2u);
    for (const auto& m : Messages.Log) {
        EXPECT_EQ(m.Icon, TMessageIcon::Error);
        EXPECT_TRUE(m.Text.contains(broken)) << m.Text.toStdString();
    }

    // A template with a script: said once before the preview, listed among its remarks.
    Messages.Clear();
    // The memo names an OnBeforePrint handler, which the engine does not run.
    const QString scripted = WriteFile(
        QStringLiteral("scripted.fr3"),
        ReportXml("<TfrxMasterData Name=\"M\" Height=\"20\" Top=\"20\" Width=\"718\" DataSetName=\"Каналы\" RowCount=\"0\">"
                  "<TfrxMemoView Name=\"N\" Width=\"200\" Height=\"18\" OnBeforePrint=\"NOnBeforePrint\" "
                  "Text=\"[Каналы.&#34;Номер датчика&#34;]\"/>"
                  "</TfrxMasterData>"));
    // The warning appears once among the report's warnings and once as a message box, the remarks
    // list is visible, and the data still prints.
    EXPECT_TRUE(ReportCommands::PreviewProtocol(*process, *Results, scripted, nullptr, [&](TReportPreviewForm& form) {
        EXPECT_EQ(form.Report().Warnings.count(EngineText::ScriptNotRun()), 1);
        EXPECT_TRUE(form.findChild<QListWidget*>(QStringLiteral("Remarks"))->isVisibleTo(&form));
        EXPECT_TRUE(AllTexts(form.Report()).contains(QStringLiteral("П-102")));
    }));
    ASSERT_EQ(Messages.Log.size(), 1u);
    EXPECT_EQ(Messages.Log[0].Text, EngineText::ScriptNotRun());
    EXPECT_EQ(Messages.Log[0].Icon, TMessageIcon::Warning);

    // A process of another calibrator family is not prepared; the window says why.
    Messages.Clear();
    // For a process of another device type, the preview still opens and returns true without a
    // message box. Its first warning names the device family the templates are prepared for.
    process->DeviceType = Codes::DeviceTornek;
    EXPECT_TRUE(ReportCommands::PreviewProtocol(*process, *Results, ShippedTemplate(QStringLiteral("Протокол ТП.fr3")),
                                                nullptr, [&](TReportPreviewForm& form) {
                                                    ASSERT_FALSE(form.Report().Warnings.isEmpty());
                                                    EXPECT_TRUE(form.Report().Warnings.front().contains(
                                                        QStringLiteral("Ферида-Ранта/Сельва-7")));
                                                }));
    EXPECT_TRUE(Messages.Log.empty());
}

TEST_F(TReportCommandsTest, AProcessBeyondTheResultStoreIsShownWithOneWarning)
{
    auto process = UnifiedProcess();
    // The first channel is copied until there is one channel more than kMaxResultChannels.
    while (process->Channels.size() <= size_t(kMaxResultChannels))
        process->Channels.push_back(process->Channels.front());
    bool shown = false;
    EXPECT_TRUE(ReportCommands::PreviewProtocol(
        *process, *Results, ShippedTemplate(QStringLiteral("Протокол унифицированный сигнал.fr3")), nullptr,
        [&](TReportPreviewForm& form) {
            shown = true;
            EXPECT_GE(form.PageCount(), 1);
        }));
    EXPECT_TRUE(shown);
    // The preview still opens, and a single warning message with the evaluation-limit text is
    // logged.
    ASSERT_EQ(Messages.Log.size(), 1u);
    EXPECT_EQ(Messages.Log[0].Text, EvaluationLimitText());
    EXPECT_EQ(Messages.Log[0].Icon, TMessageIcon::Warning);
}
