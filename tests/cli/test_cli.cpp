// pelicor-cli as a laboratory's script runs it: every command is the real program in a
// child process, over database files made from the schema and the calibrator simulator
// serving the demo archive on a pseudo-terminal. What a command stored is looked at
// through the tool's own show/export, so the database is never open twice.
#include "db/channel_store.h"
#include "db/process_store.h"
#include "db/database_file.h"
#include "db/database_upgrade.h"
#include "db/schema_version.h"
#include "support/pdf_text.h"
#include "support/qstring_printer.h"
#include "support/temp_dir.h"
#include "support/test_database.h"
#include "tools/calsim/calsim_engine.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <functional>

namespace {

// Outcome of one run of the tool. Code stays −1 when the process crashed or timed out; both
// streams are decoded as UTF-8.
struct TRun {
    int Code = -1;
    QString Out;
    QString Err;
};

// Each test gets its own temporary folder with two empty databases, A and B, made from the schema.
// The simulator is started only by tests that talk to a calibrator.
class CliTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The database and simulator code in this process needs a Qt application object before the
        // files are made.
        EnsureApplicationObject();
        // Both files exist before any command runs, so commands given --db find a database. A
        // missing file is a separate case, exit 3.
        ASSERT_TRUE(CreateDatabase(DbA));
        ASSERT_TRUE(CreateDatabase(DbB));
    }

    // Reports the error through EXPECT so it shows in the output, and returns the result for SetUp
    // to assert on.
    bool CreateDatabase(const QString& path)
    {
        QString error;
        const bool made = CreateDatabaseFile(path, QString(), &error);
        EXPECT_TRUE(made) << error.toStdString();
        return made;
    }

    // Faults are added before Start so they apply from the first command. A fatal assertion here
    // returns only from this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void StartSimulator(const std::vector<TSimFaultRule>& faults = {})
    {
        QFile demo(QStringLiteral(PELICOR_SOURCE_DIR "/tools/calsim/demo-archive.json"));
        ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
        TSimArchive archive;
        QString error;
        ASSERT_TRUE(TSimArchive::FromJson(demo.readAll(), archive, error)) << error.toStdString();
        // Assigning a new simulator destroys the one from an earlier call.
        Sim = std::make_unique<TCalibratorSimulator>(archive);
        for (const TSimFaultRule& f : faults)
            Sim->AddFault(f);
        ASSERT_TRUE(Sim->Start(error)) << error.toStdString();
    }

    // Runs the tool with its settings and data folders inside the test's folder.
    TRun Cli(const QStringList& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Settings and data folders inside the test folder keep the tool's files, its log among
        // them, away from the user's and from other tests.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Folder.File(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), Folder.File(QStringLiteral("data")));
        // The offscreen platform lets printing and chart painting run without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // As a scheduled job or a service starts it: the C locale, no session runtime folder.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        // The help case below checks that its absence produces no platform warning.
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(PELICOR_CLI_PATH), args);
        TRun run;
        // Two minutes at most. A process still running is killed and reaped, and the run reports
        // Code −1 with "timed out".
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            run.Err = QStringLiteral("timed out");
            return run;
        }
        // A crash gives −1, so it can never pass as exit code 0.
        run.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        // Both streams are read only after exit; QProcess keeps everything the child wrote until
        // then.
        run.Out = QString::fromUtf8(p.readAllStandardOutput());
        run.Err = QString::fromUtf8(p.readAllStandardError());
        return run;
    }
    // --db goes before the command and its arguments, so each helper names its database once.
    TRun OnA(QStringList args) { return Cli(QStringList{QStringLiteral("--db"), DbA} + args); }
    TRun OnB(QStringList args) { return Cli(QStringList{QStringLiteral("--db"), DbB} + args); }

    // Parses the tool's standard output as one JSON object. On failure both streams are printed
    // and an empty object is returned.
    static QJsonObject Json(const TRun& run)
    {
        const QJsonDocument d = QJsonDocument::fromJson(run.Out.toUtf8());
        EXPECT_TRUE(d.isObject()) << run.Out.toStdString() << run.Err.toStdString();
        return d.object();
    }
    // A file that cannot be opened gives an empty object after a failed expectation.
    QJsonObject ReadJson(const QString& path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    // Truncate keeps a shorter document from leaving the tail of the previous one in the file.
    void WriteJson(const QString& path, const QJsonObject& o)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(o).toJson());
    }
    // The new process's id, from the tool's output.
    static int NewId(const TRun& run)
    {
        EXPECT_EQ(run.Code, 0) << run.Err.toStdString();
        return run.Out.trimmed().toInt();
    }
    // Reads one archive place into database A as the given kind of process and returns the new id.
    int ImportRecord(int place, const QString& kind)
    {
        return NewId(OnA({QStringLiteral("archive"), QStringLiteral("import"), QStringLiteral("--port"), Sim->DevicePath(),
                          QStringLiteral("--place"), QString::number(place), QStringLiteral("--kind"), kind}));
    }
    // Counts the processes in any database through list --json, so stored results are looked at
    // only through the tool.
    int ProcessCount(const QString& db)
    {
        const TRun run = Cli({QStringLiteral("--db"), db, QStringLiteral("list"), QStringLiteral("--json")});
        EXPECT_EQ(run.Code, 0) << run.Err.toStdString();
        return int(QJsonDocument::fromJson(run.Out.toUtf8()).array().size());
    }

    // Declared first because members initialise in declaration order, and the two paths below are
    // built from it.
    TTestFolder Folder;
    QString DbA = Folder.File(QStringLiteral("a.fdb"));
    QString DbB = Folder.File(QStringLiteral("b.fdb"));
    // Null until StartSimulator. It is destroyed with the fixture, or earlier by reset().
    std::unique_ptr<TCalibratorSimulator> Sim;
};

// Pairs a fault with the command text it is tied to.
TSimFaultRule SimTestFault(TSimFault fault, const QByteArray& command)
{
    TSimFaultRule rule;
    rule.Fault = fault;
    rule.Command = command;
    return rule;
}

// toString gives an empty string for null or non-string values, so a missing reason compares equal
// to QString().
QString Text(const QJsonValue& v)
{
    return v.toString();
}

// The document without the identifiers a database assigns (process id and number, the ids
// of channels and points), which differ from one database to another.
QJsonObject WithoutIdentifiers(QJsonObject document)
{
    // QJsonObject values are copies: each level is taken out, edited and written back.
    QJsonObject p = document[QStringLiteral("process")].toObject();
    p.remove(QStringLiteral("id"));
    p.remove(QStringLiteral("number"));
    for (const QString& list : {QStringLiteral("channels"), QStringLiteral("points")}) {
        QJsonArray items = p[list].toArray();
        // The non-const iteration yields QJsonValueRef, so assigning to item writes the edited
        // object back into items.
        for (auto item : items) {
            QJsonObject o = item.toObject();
            o.remove(QStringLiteral("id"));
            item = o;
        }
        p[list] = items;
    }
    document[QStringLiteral("process")] = p;
    return document;
}

} // namespace

// The whole road: the calibrator's archive listed and read into processes, the data the
// calibrator does not store completed by update, the results, the protocol, and the
// process moved into another database and back out unchanged.
TEST_F(CliTest, ArchiveToProtocolAndToAnotherDatabase)
{
    // A simulator that fails to start stops the test here rather than inside the helper.
    ASSERT_NO_FATAL_FAILURE(StartSimulator());
    const TRun listed = Cli({QStringLiteral("archive"), QStringLiteral("list"), QStringLiteral("--port"), Sim->DevicePath()});
    ASSERT_EQ(listed.Code, 0) << listed.Err.toStdString();
    const QJsonObject archive = Json(listed);
    const QJsonArray records = archive[QStringLiteral("verification")].toArray();
    // The demo archive holds 25 verification places. Place 1 is a three-point record of sensor
    // 1402, and the fourth entry is empty.
    ASSERT_EQ(records.size(), 25);
    EXPECT_EQ(records[0].toObject()[QStringLiteral("place")].toInt(), 1);
    EXPECT_EQ(records[0].toObject()[QStringLiteral("sensor")].toInt(), 1402);
    EXPECT_EQ(records[0].toObject()[QStringLiteral("points")].toInt(), 3);
    EXPECT_TRUE(records[3].toObject()[QStringLiteral("empty")].toBool());
    // The series at index 1 is sensor 77, the one read from place 2 below.
    EXPECT_EQ(archive[QStringLiteral("series")].toArray()[1].toObject()[QStringLiteral("sensor")].toInt(), 77);

    // A thermometer record and a 4-20 mA transmitter, as "Читать архив" stores them.
    const int rtd = ImportRecord(1, QStringLiteral("rtd94"));
    const int unified = ImportRecord(2, QStringLiteral("unified"));
    ASSERT_GT(rtd, 0);
    ASSERT_GT(unified, rtd);
    const int series = NewId(OnA({QStringLiteral("series"), QStringLiteral("import"), QStringLiteral("--port"),
                                  Sim->DevicePath(), QStringLiteral("--place"), QStringLiteral("2")}));
    EXPECT_GT(series, unified);
    const QJsonObject seriesProcess = Json(OnA({QStringLiteral("show"), QString::number(series), QStringLiteral("--json")}));
    // A series is stored with its own process type and the three channels the archive holds for
    // it.
    EXPECT_EQ(seriesProcess[QStringLiteral("process")][QStringLiteral("process_type")].toInt(), 2);
    EXPECT_EQ(seriesProcess[QStringLiteral("process")][QStringLiteral("channels")].toArray().size(), 3);
    // A series has no criterion: its channels list readings and have no verdict, on screen
    // and on paper.
    const QJsonObject seriesResults = Json(OnA({QStringLiteral("evaluate"), QString::number(series), QStringLiteral("--json")}));
    for (const QJsonValue c : seriesResults[QStringLiteral("channels")].toArray()) {
        EXPECT_TRUE(c[QStringLiteral("verdict")].isNull());
        EXPECT_TRUE(c[QStringLiteral("points")][0][QStringLiteral("measured")].isDouble());
        EXPECT_TRUE(c[QStringLiteral("points")][0][QStringLiteral("verdict")].isNull());
    }
    const QString seriesPdf = Folder.File(QStringLiteral("series.pdf"));
    // The series is printed through the series template; its PDF must show sensor 77's readings
    // and no verdict or conclusion.
    ASSERT_EQ(OnA({QStringLiteral("print"), QString::number(series), QStringLiteral("--template"),
                   QStringLiteral(PELICOR_SOURCE_DIR "/templates/Серия измерений.fr3"), QStringLiteral("--pdf"), seriesPdf})
                  .Code,
              0);
    QString seriesError;
    const QString seriesText = PdfToText(seriesPdf, &seriesError);
    EXPECT_TRUE(seriesText.contains(QStringLiteral("77"))) << seriesText.toStdString();
    EXPECT_FALSE(seriesText.contains(QStringLiteral("Годен"))) << seriesText.toStdString();
    EXPECT_FALSE(seriesText.contains(QStringLiteral("Заключение"))) << seriesText.toStdString();

    // A kind that does not suit what the calibrator measured, and an empty place, store nothing.
    const TRun wrongKind = OnA({QStringLiteral("archive"), QStringLiteral("import"), QStringLiteral("--port"),
                                Sim->DevicePath(), QStringLiteral("--place"), QStringLiteral("2"), QStringLiteral("--kind"),
                                QStringLiteral("tc")});
    // Exit code 2 for a request the tool refuses; the message names what the calibrator measured.
    EXPECT_EQ(wrongKind.Code, 2);
    EXPECT_TRUE(wrongKind.Err.contains(QStringLiteral("Универсальный вход"))) << wrongKind.Err.toStdString();
    const TRun emptyPlace = OnA({QStringLiteral("archive"), QStringLiteral("import"), QStringLiteral("--port"),
                                 Sim->DevicePath(), QStringLiteral("--place"), QStringLiteral("5"), QStringLiteral("--kind"),
                                 QStringLiteral("tc")});
    EXPECT_EQ(emptyPlace.Code, 2);
    // Place 5 is empty, and an empty place is refused before the kind is looked at.
    EXPECT_TRUE(emptyPlace.Err.contains(QStringLiteral("место 5 архива пусто"))) << emptyPlace.Err.toStdString();
    // Only the thermometer, the transmitter and the series were stored; the refused requests left
    // nothing behind.
    EXPECT_EQ(ProcessCount(DbA), 3);

    // As read, the thermometer has no class: no verdict.
    const QJsonObject before = Json(OnA({QStringLiteral("evaluate"), QString::number(rtd), QStringLiteral("--json")}));
    // Without a class there is no tolerance, so the channel's verdict is "не определено".
    EXPECT_EQ(Text(before[QStringLiteral("channels")][0][QStringLiteral("verdict")]), QStringLiteral("не определено"));

    // The class, the operator and the conditions, as the wizard would ask for them.
    const QString file = Folder.File(QStringLiteral("rtd.json"));
    // Data the calibrator does not store goes through a round trip: export, edit the JSON, update.
    ASSERT_EQ(OnA({QStringLiteral("export"), QString::number(rtd), QStringLiteral("--json"), file}).Code, 0);
    QJsonObject document = ReadJson(file);
    QJsonObject process = document[QStringLiteral("process")].toObject();
    QJsonArray channels = process[QStringLiteral("channels")].toArray();
    QJsonObject channel = channels[0].toObject();
    channel[QStringLiteral("rtd_class")] = 1;   // "A"
    channels[0] = channel;
    process[QStringLiteral("channels")] = channels;
    process[QStringLiteral("operator")] =
        QJsonObject{{QStringLiteral("family"), QStringLiteral("Петрова")}, {QStringLiteral("name"), QStringLiteral("Анна")},
                    {QStringLiteral("patronymic"), QStringLiteral("Сергеевна")}};
    QJsonObject settings = process[QStringLiteral("settings")].toObject();
    settings[QStringLiteral("humidity")] = 45;
    process[QStringLiteral("settings")] = settings;
    // The owner and procedure of the protocol, and the reference thermometer with its
    // certificate; a number in the document is not taken over (it is given on printing).
    process[QStringLiteral("protocol")] = QJsonObject{{QStringLiteral("number"), QStringLiteral("99")},
                                                      {QStringLiteral("owner"), QStringLiteral("АО «Уралхим»")},
                                                      {QStringLiteral("procedure"), QStringLiteral("ГОСТ 8.461-2009")}};
    process[QStringLiteral("reference_thermometer")] = QJsonObject{
        {QStringLiteral("name"), QStringLiteral("ЭТС-100 № 517")},
        {QStringLiteral("coefficients"),
         QJsonObject{{QStringLiteral("rttw"), 25.4871}, {QStringLiteral("a"), -0.00012}, {QStringLiteral("b"), 2.5e-05},
                     {QStringLiteral("c"), 0}, {QStringLiteral("m"), 0.5}, {QStringLiteral("instability"), 0.01},
                     {QStringLiteral("graduation_uncertainty"), 0.02}}},
        {QStringLiteral("certificate"), QJsonObject{{QStringLiteral("number"), QStringLiteral("С-2024/517")},
                                                    {QStringLiteral("valid_until"), QStringLiteral("2099-01-31")}}},
        {QStringLiteral("register_number"), QStringLiteral("3.1.ZZZ.0002.2021")}};
    document[QStringLiteral("process")] = process;
    WriteJson(file, document);
    const TRun updated = OnA({QStringLiteral("update"), QString::number(rtd), QStringLiteral("--json"), file});
    ASSERT_EQ(updated.Code, 0) << updated.Err.toStdString();
    EXPECT_TRUE(updated.Err.contains(QStringLiteral("номер протокола не меняется"))) << updated.Err.toStdString();
    // show confirms that each edited field was stored.
    const QJsonObject shown = Json(OnA({QStringLiteral("show"), QString::number(rtd), QStringLiteral("--json")}));
    EXPECT_EQ(Text(shown[QStringLiteral("process")][QStringLiteral("operator")][QStringLiteral("family")]), QStringLiteral("Петрова"));
    EXPECT_EQ(shown[QStringLiteral("process")][QStringLiteral("channels")][0][QStringLiteral("rtd_class")].toInt(), 1);
    EXPECT_EQ(shown[QStringLiteral("process")][QStringLiteral("settings")][QStringLiteral("humidity")].toDouble(), 45.0);
    EXPECT_EQ(Text(shown[QStringLiteral("process")][QStringLiteral("reference_thermometer")][QStringLiteral("register_number")]),
              QStringLiteral("3.1.ZZZ.0002.2021"));

    // Class A: 0,03 / 0,05 / −0,09 °C are within the permissible deviation at every point.
    const QJsonObject results = Json(OnA({QStringLiteral("evaluate"), QString::number(rtd), QStringLiteral("--json")}));
    const QJsonObject first = results[QStringLiteral("channels")][0].toObject();
    EXPECT_EQ(first[QStringLiteral("serial")].toString(), QStringLiteral("1402"));
    EXPECT_EQ(Text(first[QStringLiteral("verdict")]), QStringLiteral("Годен"));
    EXPECT_EQ(Text(first[QStringLiteral("reason")]), QString());
    const QJsonArray points = first[QStringLiteral("points")].toArray();
    ASSERT_EQ(points.size(), 3);
    // Expected deviations in °C at the three points, compared within 0.001.
    const double deviations[] = {0.03, 0.05, -0.09};
    for (int k = 0; k < 3; ++k) {
        const QJsonObject p = points[k].toObject();
        EXPECT_EQ(p[QStringLiteral("index")].toInt(), k + 1);
        ASSERT_TRUE(p[QStringLiteral("deviation")].isDouble()) << k;
        EXPECT_NEAR(p[QStringLiteral("deviation")].toDouble(), deviations[k], 1e-3) << k;
        // The deviation is measured minus reference, so both figures must be reported
        // consistently.
        EXPECT_NEAR(p[QStringLiteral("measured")].toDouble() - p[QStringLiteral("reference")].toDouble(), deviations[k], 1e-3);
        EXPECT_TRUE(p[QStringLiteral("tolerance")].toDouble() > std::abs(deviations[k])) << k;
        EXPECT_EQ(Text(p[QStringLiteral("verdict")]), QStringLiteral("Годен")) << k;
        // The 1994 method reports no uncertainty, so the key is absent rather than null.
        EXPECT_FALSE(p.contains(QStringLiteral("uncertainty")));
    }
    // The thermometer's own characteristic, fitted from the same three points.
    const QJsonObject fit = first[QStringLiteral("characteristic")].toObject();
    EXPECT_EQ(fit[QStringLiteral("kind")].toString(), QStringLiteral("rtd"));
    ASSERT_TRUE(fit[QStringLiteral("fitted")].toBool()) << Text(fit[QStringLiteral("reason")]).toStdString();
    // The fit must find a nominal Pt 100: R0 near 100 within 0.1, and A near 3.9083e-3 within
    // 2e-5.
    EXPECT_NEAR(fit[QStringLiteral("coefficients")][QStringLiteral("R0")][QStringLiteral("value")].toDouble(), 100.0, 0.1);
    EXPECT_NEAR(fit[QStringLiteral("coefficients")][QStringLiteral("A")][QStringLiteral("value")].toDouble(), 3.9083e-3, 2e-5);
    // One residual per point.
    EXPECT_EQ(fit[QStringLiteral("residuals")].toArray().size(), 3);
    // as many points as coefficients, no budget: no uncertainties, so no k or correlations
    EXPECT_TRUE(fit[QStringLiteral("k")].isNull());
    EXPECT_TRUE(fit[QStringLiteral("correlation")].isNull());

    // The Monte Carlo check has nothing to check without a budget, and says so.
    const QJsonObject checked = Json(OnA({QStringLiteral("evaluate"), QString::number(rtd), QStringLiteral("--json"),
                                          QStringLiteral("--monte-carlo"), QStringLiteral("--trials"), QStringLiteral("10000")}));
    const QJsonObject monteCarlo = checked[QStringLiteral("channels")][0][QStringLiteral("monte_carlo")].toObject();
    EXPECT_TRUE(Text(monteCarlo[QStringLiteral("reason")]).contains(QStringLiteral("нет бюджета неопределенности")));
    EXPECT_TRUE(monteCarlo[QStringLiteral("quantities")].toArray().isEmpty());

    // The tolerance of the transmitter: its points get one and a verdict.
    const QString unifiedFile = Folder.File(QStringLiteral("unified.json"));
    ASSERT_EQ(OnA({QStringLiteral("export"), QString::number(unified), QStringLiteral("--json"), unifiedFile}).Code, 0);
    QJsonObject unifiedDoc = ReadJson(unifiedFile);
    QJsonObject unifiedProcess = unifiedDoc[QStringLiteral("process")].toObject();
    QJsonArray unifiedChannels = unifiedProcess[QStringLiteral("channels")].toArray();
    QJsonObject transmitter = unifiedChannels[0].toObject();
    // A tolerance set through update gives each of the transmitter's five points a limit and hence
    // a verdict.
    transmitter[QStringLiteral("tolerance")] = 0.5;
    unifiedChannels[0] = transmitter;
    unifiedProcess[QStringLiteral("channels")] = unifiedChannels;
    unifiedDoc[QStringLiteral("process")] = unifiedProcess;
    WriteJson(unifiedFile, unifiedDoc);
    ASSERT_EQ(OnA({QStringLiteral("update"), QString::number(unified), QStringLiteral("--json"), unifiedFile}).Code, 0);
    const QJsonObject unifiedResults = Json(OnA({QStringLiteral("evaluate"), QString::number(unified), QStringLiteral("--json")}));
    const QJsonArray unifiedPoints = unifiedResults[QStringLiteral("channels")][0][QStringLiteral("points")].toArray();
    ASSERT_EQ(unifiedPoints.size(), 5);
    for (const QJsonValue v : unifiedPoints) {
        EXPECT_EQ(v[QStringLiteral("tolerance")].toDouble(), 0.5);
        EXPECT_NE(Text(v[QStringLiteral("verdict")]), QStringLiteral("не определено"));
    }

    // The protocol through a shipped template. The points were measured against the
    // calibrator's generation channel: without the calibrator's certificate the print is
    // refused unless allowed; a template made for another kind of process, or a series
    // under a verification template, unless forced.
    const QString pdf = Folder.File(QStringLiteral("protocol.pdf"));
    const QString rtdTemplate = QStringLiteral(PELICOR_SOURCE_DIR "/templates/Протокол ТС ГОСТ 6651-94.fr3");
    const QString tcTemplate = QStringLiteral(PELICOR_SOURCE_DIR "/templates/Протокол ТП.fr3");
    // Extra flags go after --pdf; every print writes to the same file, so the refused prints can
    // be checked for leaving no PDF.
    const auto print = [&](int id, const QString& templateFile, QStringList flags) {
        return OnA(QStringList{QStringLiteral("print"), QString::number(id), QStringLiteral("--template"), templateFile,
                               QStringLiteral("--pdf"), pdf} + flags);
    };
    const TRun uncertified = print(rtd, rtdTemplate, {});
    // No calibrator certificate means exit 2 with the message naming --allow-expired, so a script
    // learns how to proceed.
    EXPECT_EQ(uncertified.Code, 2);
    EXPECT_TRUE(uncertified.Err.contains(QStringLiteral("свидетельство не указано"))) << uncertified.Err.toStdString();
    EXPECT_TRUE(uncertified.Err.contains(QStringLiteral("--allow-expired"))) << uncertified.Err.toStdString();
    // The archive does not say which calibrator unit it came from: its serial is missing, and
    // the line says so rather than leaving a blank.
    EXPECT_TRUE(uncertified.Err.contains(QStringLiteral("Калибратор Ферида-Ранта/Сельва-7, зав. № не указан;")))
        << uncertified.Err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(pdf));
    const TRun otherKind = print(rtd, tcTemplate, {QStringLiteral("--allow-expired")});
    EXPECT_EQ(otherKind.Code, 2);
    // Even with --allow-expired, a template for another kind of process is refused. The message
    // names the template file, the template's kind, the process's kind and then --force, in that
    // order.
    EXPECT_TRUE(InOrder(otherKind.Err, {QStringLiteral("Протокол ТП.fr3"), QStringLiteral("Поверка: ТП"),
                                        QStringLiteral("ТС (ГОСТ 6651-94)"), QStringLiteral("--force")}))
        << otherKind.Err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(pdf));
    // A series under a verification template is refused too, and named as a series.
    const TRun seriesAsVerification = print(series, rtdTemplate, {QStringLiteral("--allow-expired")});
    EXPECT_EQ(seriesAsVerification.Code, 2);
    EXPECT_TRUE(seriesAsVerification.Err.contains(QStringLiteral("Серия измерений"))) << seriesAsVerification.Err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(pdf));

    // The calibrator's certificate and register number, given through the document.
    const QString rtdFile = Folder.File(QStringLiteral("rtd.json"));
    ASSERT_EQ(OnA({QStringLiteral("export"), QString::number(rtd), QStringLiteral("--json"), rtdFile}).Code, 0);
    QJsonObject rtdDoc = ReadJson(rtdFile);
    QJsonObject rtdProcess = rtdDoc[QStringLiteral("process")].toObject();
    // The calibrator unit with its serial, certificate, register number and type number; the
    // certificate's validity lies far ahead, so no flag is needed to print.
    rtdProcess[QStringLiteral("calibrator_unit")] =
        QJsonObject{{QStringLiteral("serial"), QStringLiteral("ФР-1402")},
                    {QStringLiteral("commentary"), QString()},
                    {QStringLiteral("certificate"), QJsonObject{{QStringLiteral("number"), QStringLiteral("К-77")},
                                                                {QStringLiteral("valid_until"), QStringLiteral("2099-12-31")}}},
                    {QStringLiteral("register_number"), QStringLiteral("3.1.ZZZ.0001.2020")},
                    {QStringLiteral("type_number"), QStringLiteral("54321-13")}};
    rtdDoc[QStringLiteral("process")] = rtdProcess;
    WriteJson(rtdFile, rtdDoc);
    const TRun certified = OnA({QStringLiteral("update"), QString::number(rtd), QStringLiteral("--json"), rtdFile});
    ASSERT_EQ(certified.Code, 0) << certified.Err.toStdString();
    // Exporting again confirms that the unit's fields were stored as given.
    ASSERT_EQ(OnA({QStringLiteral("export"), QString::number(rtd), QStringLiteral("--json"), rtdFile}).Code, 0);
    const QJsonObject unitBack = ReadJson(rtdFile)[QStringLiteral("process")][QStringLiteral("calibrator_unit")].toObject();
    EXPECT_EQ(Text(unitBack[QStringLiteral("certificate")][QStringLiteral("number")]), QStringLiteral("К-77"));
    EXPECT_EQ(Text(unitBack[QStringLiteral("certificate")][QStringLiteral("valid_until")]), QStringLiteral("2099-12-31"));
    EXPECT_EQ(Text(unitBack[QStringLiteral("register_number")]), QStringLiteral("3.1.ZZZ.0001.2020"));
    EXPECT_EQ(Text(unitBack[QStringLiteral("type_number")]), QStringLiteral("54321-13"));
    // The same template as the refused print, now without --allow-expired, succeeds because the
    // certificate is valid.
    const TRun printed = print(rtd, rtdTemplate, {});
    ASSERT_EQ(printed.Code, 0) << printed.Err.toStdString();
    QString error;
    const QString text = PdfToText(pdf, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_TRUE(InOrder(text, {QStringLiteral("1402"), QStringLiteral("Годен")})) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Петрова"))) << text.toStdString();
    // Run under the C locale, the numbers still carry the decimal comma (a standard's
    // designation such as "ГОСТ 8.461" keeps its point).
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\d,\\d{3}")))) << text.toStdString();
    // No number with a decimal point and two or more fraction digits, such as "0.030", may appear.
    // The lookbehind skips numbers preceded by a digit or a point, and a standard's designation
    // after "ГОСТ ", so "ГОСТ 8.461-2009" passes.
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("(?<![\\d.]|ГОСТ )\\d+\\.\\d{2,}(?![\\d.])"))))
        << text.toStdString();
    // The first print numbered the protocol ("{N}/{YYYY}" by default); a second keeps it.
    const QString year = Text(shown[QStringLiteral("process")][QStringLiteral("date")]).left(4);
    const QString number = QStringLiteral("1/") + year;
    const QJsonObject numbered = Json(OnA({QStringLiteral("show"), QString::number(rtd), QStringLiteral("--json")}));
    EXPECT_EQ(Text(numbered[QStringLiteral("process")][QStringLiteral("protocol")][QStringLiteral("number")]), number);
    // The number, the owner and the procedure appear in this order in the printed header.
    EXPECT_TRUE(InOrder(text, {QStringLiteral("ПРОТОКОЛ ПОВЕРКИ № ") + number, QStringLiteral("АО «Уралхим»"),
                               QStringLiteral("ГОСТ 8.461-2009")}))
        << text.toStdString();
    // The standard used, read back from the PDF: the calibrator with its certificate and
    // register number, not the reference thermometer the process also holds; the rule.
    EXPECT_TRUE(InOrder(text.simplified(), {QStringLiteral("Эталоны:"), QStringLiteral("Калибратор Ферида-Ранта/Сельва-7, зав. № ФР-1402"),
                                            QStringLiteral("свидетельство № К-77"), QStringLiteral("действительно до 31.12.2099"),
                                            QStringLiteral("рег. № 3.1.ZZZ.0001.2020"),
                                            QStringLiteral("простая приёмка — соответствует, если |Δ| ≤ допуск"),
                                            QStringLiteral("не оценивается")}))
        << text.toStdString();
    // The reference thermometer's certificate number must not appear, since the standard named is
    // the calibrator.
    EXPECT_FALSE(text.contains(QStringLiteral("С-2024/517"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Результаты поверки относятся только к поверенным средствам измерений")));
    ASSERT_EQ(OnA({QStringLiteral("print"), QString::number(rtd), QStringLiteral("--template"),
                   QStringLiteral(PELICOR_SOURCE_DIR "/templates/Протокол ТС ГОСТ 6651-94.fr3"), QStringLiteral("--pdf"),
                   pdf})
                  .Code,
              0);
    EXPECT_TRUE(PdfToText(pdf, &error).contains(QStringLiteral("ПРОТОКОЛ ПОВЕРКИ № ") + number));

    // To another database and out again: the same document apart from identifiers.
    const QString moved = Folder.File(QStringLiteral("moved.json"));
    const QString back = Folder.File(QStringLiteral("back.json"));
    // Each of the three processes is taken from A to B and exported again. Ids differ between
    // databases, so they are removed before comparing.
    for (int id : {rtd, unified, series}) {
        ASSERT_EQ(OnA({QStringLiteral("export"), QString::number(id), QStringLiteral("--json"), moved}).Code, 0);
        const int copy = NewId(OnB({QStringLiteral("import-json"), moved}));
        ASSERT_GT(copy, 0);
        ASSERT_EQ(OnB({QStringLiteral("export"), QString::number(copy), QStringLiteral("--json"), back}).Code, 0);
        EXPECT_EQ(WithoutIdentifiers(ReadJson(back)), WithoutIdentifiers(ReadJson(moved))) << id;
    }
    // The protocol moved with its number, owner, procedure and certificate; moved again into
    // the same database its number is taken there, so the copy is numbered anew when printed.
    ASSERT_EQ(OnA({QStringLiteral("export"), QString::number(rtd), QStringLiteral("--json"), moved}).Code, 0);
    const QJsonObject movedProtocol = ReadJson(moved)[QStringLiteral("process")][QStringLiteral("protocol")].toObject();
    EXPECT_EQ(Text(movedProtocol[QStringLiteral("number")]), number);
    EXPECT_EQ(Text(movedProtocol[QStringLiteral("owner")]), QStringLiteral("АО «Уралхим»"));
    // The loop above already brought this protocol's number into B, so a second copy cannot take
    // it. The import still succeeds, with a note on standard error.
    const TRun twice = OnB({QStringLiteral("import-json"), moved});
    const int second = NewId(twice);
    EXPECT_TRUE(twice.Err.contains(QStringLiteral("номер протокола %1 уже выдан").arg(number))) << twice.Err.toStdString();
    const QJsonObject secondShown = Json(OnB({QStringLiteral("show"), QString::number(second), QStringLiteral("--json")}));
    EXPECT_EQ(Text(secondShown[QStringLiteral("process")][QStringLiteral("protocol")][QStringLiteral("number")]), QString());

    // The individual characteristic of the copy, which has no protocol yet (so it names no
    // number, and takes none): the laboratory's page, the coefficients in fixed notation with their
    // uncertainties or why these are not given, the date of issue and the statement.
    ASSERT_EQ(OnB({QStringLiteral("print"), QString::number(second), QStringLiteral("--template"),
                   QStringLiteral(PELICOR_SOURCE_DIR "/templates/Индивидуальная характеристика.fr3"), QStringLiteral("--pdf"),
                   pdf})
                  .Code,
              0);
    QString characteristic = PdfToText(pdf, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // Digit groups may be set apart by a narrow no-break space; it becomes a plain space so that
    // "A = 0,003 9" matches.
    characteristic.replace(QChar(0x202F), QLatin1Char(' '));
    characteristic = characteristic.simplified();
    EXPECT_TRUE(InOrder(characteristic, {QStringLiteral("ИНДИВИДУАЛЬНАЯ ХАРАКТЕРИСТИКА"),
                                         QStringLiteral("Эталоны:"), QStringLiteral("Калибратор Ферида-Ранта/Сельва-7, зав. № ФР-1402"),
                                         QStringLiteral("Канал № 1"), QStringLiteral("R0 = 100,0"), QStringLiteral(" Ом; u(R0): не определена — "),
                                         QStringLiteral("A = 0,003 9"), QStringLiteral(" 1/°C; u(A): не определена — точек столько же"),
                                         QStringLiteral("Дата выдачи:"),
                                         QStringLiteral("Результаты поверки относятся только к поверенным средствам измерений")}))
        << characteristic.toStdString();
    EXPECT_FALSE(characteristic.contains(QStringLiteral("к протоколу поверки №"))) << characteristic.toStdString();
    EXPECT_TRUE(characteristic.contains(QStringLiteral("Страница 1 из"))) << characteristic.toStdString();
    // No coefficient is printed in exponent notation.
    EXPECT_FALSE(characteristic.contains(QRegularExpression(QStringLiteral("\\dE[-+]\\d")))) << characteristic.toStdString();
    // When an uncertainty is not determined, no unit follows the words.
    EXPECT_FALSE(characteristic.contains(QStringLiteral("не определена Ом"))) << characteristic.toStdString();
    // No coefficient stands without its value ("C =  1/°C⁴;  u(C) =").
    EXPECT_FALSE(characteristic.contains(QRegularExpression(QStringLiteral("= +1/°C|u\\(\\w+\\) = ?(;|$)")))) << characteristic.toStdString();
    // The characteristic is an annex: it took no number of its own and is not kept as the
    // issued protocol; beside an issued protocol it prints afresh under that protocol's number.
    const QJsonObject annexShown = Json(OnB({QStringLiteral("show"), QString::number(second), QStringLiteral("--json")}));
    EXPECT_EQ(Text(annexShown[QStringLiteral("process")][QStringLiteral("protocol")][QStringLiteral("number")]), QString());
    // In A the process has an issued protocol, so its characteristic prints as an annex naming
    // that number, followed by the protocol's own page.
    ASSERT_EQ(OnA({QStringLiteral("print"), QString::number(rtd), QStringLiteral("--template"),
                   QStringLiteral(PELICOR_SOURCE_DIR "/templates/Индивидуальная характеристика.fr3"), QStringLiteral("--pdf"),
                   pdf, QStringLiteral("--allow-expired")})
                  .Code,
              0);
    const QString annex = PdfToText(pdf, &error).simplified();
    EXPECT_TRUE(InOrder(annex, {QStringLiteral("ИНДИВИДУАЛЬНАЯ ХАРАКТЕРИСТИКА"), QStringLiteral("(к протоколу поверки № ") + number,
                                QStringLiteral("Протокол поверки № ") + number, QStringLiteral("Страница 1 из")}))
        << annex.toStdString();
    // Printing the protocol after the annex still gives the issued number, so the annex changed
    // nothing in it.
    ASSERT_EQ(OnA({QStringLiteral("print"), QString::number(rtd), QStringLiteral("--template"),
                   QStringLiteral(PELICOR_SOURCE_DIR "/templates/Протокол ТС ГОСТ 6651-94.fr3"), QStringLiteral("--pdf"),
                   pdf})
                  .Code,
              0);
    EXPECT_TRUE(PdfToText(pdf, &error).contains(QStringLiteral("ПРОТОКОЛ ПОВЕРКИ № ") + number)) << "the issued copy is unchanged";

    // A document of the format before protocols were kept still reads, without them.
    QJsonObject older = ReadJson(moved);
    // Format version 1 lacks the protocol and the thermometer's certificate, so both are removed
    // to match it.
    older[QStringLiteral("format_version")] = 1;
    QJsonObject olderProcess = older[QStringLiteral("process")].toObject();
    olderProcess.remove(QStringLiteral("protocol"));
    QJsonObject olderThermometer = olderProcess[QStringLiteral("reference_thermometer")].toObject();
    olderThermometer.remove(QStringLiteral("certificate"));
    olderProcess[QStringLiteral("reference_thermometer")] = olderThermometer;
    older[QStringLiteral("process")] = olderProcess;
    WriteJson(moved, older);
    EXPECT_GT(NewId(OnB({QStringLiteral("import-json"), moved})), 0);

    // Id 1 in B is the first copy made in the loop, the thermometer. Its results must equal those
    // evaluated in A after class A was set.
    const QJsonObject movedResults = Json(OnB({QStringLiteral("evaluate"), QStringLiteral("1"), QStringLiteral("--json")}));
    EXPECT_EQ(movedResults[QStringLiteral("channels")], results[QStringLiteral("channels")]);
    // After all these imports, database B must pass the check.
    EXPECT_EQ(OnB({QStringLiteral("check")}).Code, 0);
}

// What went wrong on the line or in the record is said in Russian, with exit code 4 only
// for a link that failed; a record with a point missing is taken only when --yes says so.
TEST_F(CliTest, ArchiveCausesAreNamedWithTheirExitCodes)
{
    // One fault in the calibrator's answers, the extra flags given, the expected exit code, and a
    // message the error output must contain.
    struct TCase {
        TSimFault Fault;
        QByteArray Command;
        QStringList Extra;
        int Code;
        QString Message;
    };
    // The point missing is 2 because the fault hits "ARCHR 1 P 1", the second point, counting from
    // 0.
    const QString question = QStringLiteral("нет точки 2: прибор ответил EMPTY. Остальные точки будут пронумерованы подряд. "
                                            "Перенести запись без неё?");
    const std::vector<TCase> cases = {
        {TSimFault::Empty, "ARCHR 1 P 1", {}, 2, question + QStringLiteral(" (ответ на вопрос: --yes или --no)")},
        {TSimFault::Empty, "ARCHR 1 P 1", {QStringLiteral("--no")}, 2, question + QStringLiteral(" — нет (--no)")},
        {TSimFault::Empty, "ARCHR 1 P 1", {QStringLiteral("--yes")}, 0, question + QStringLiteral(" — да (--yes)")},
        {TSimFault::Hangup, "ARCHR 1 P 0", {}, 4, QStringLiteral("Прибор отключен от порта")},
        {TSimFault::Silence, "REMOTE", {}, 4, QStringLiteral("нет связи с прибором")},
    };
    for (const TCase& c : cases) {
        // Each case gets a fresh simulator carrying only its own fault, and reset() discards it
        // afterwards.
        ASSERT_NO_FATAL_FAILURE(StartSimulator({SimTestFault(c.Fault, c.Command)}));
        const TRun run = OnA(QStringList{QStringLiteral("archive"), QStringLiteral("import"), QStringLiteral("--port"),
                                         Sim->DevicePath(), QStringLiteral("--place"), QStringLiteral("2"),
                                         QStringLiteral("--kind"), QStringLiteral("unified")}
                             + c.Extra);
        EXPECT_EQ(run.Code, c.Code) << c.Command.constData() << ": " << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(c.Message)) << c.Command.constData() << ": " << run.Err.toStdString();
        Sim.reset();
    }
    // Only the --yes case stored a process.
    EXPECT_EQ(ProcessCount(DbA), 1);
    // The link's notes are where the program keeps its diagnostic log.
    EXPECT_TRUE(QFile::exists(Folder.File(QStringLiteral("data/Pelicor/Log.txt"))));
}

// A record or series already read into the database is refused with exit code 2, naming
// the process it became; --again reads it once more. The list names the thermometer's standard.
TEST_F(CliTest, ARecordReadBeforeIsRefusedUnlessAgain)
{
    ASSERT_NO_FATAL_FAILURE(StartSimulator());
    const TRun listed = Cli({QStringLiteral("archive"), QStringLiteral("list"), QStringLiteral("--port"), Sim->DevicePath()});
    ASSERT_EQ(listed.Code, 0) << listed.Err.toStdString();
    // The list names the first record's output signal as its standard.
    EXPECT_EQ(Text(Json(listed)[QStringLiteral("verification")][0][QStringLiteral("output_signal")]),
              QStringLiteral("ТС (ГОСТ 6651-94)"));

    struct TCase {
        QStringList Import;
        QString Told;
    };
    // The same record read twice, then the same series read twice. The expected message takes the
    // process's number, which is not its id.
    const std::vector<TCase> cases = {
        {{QStringLiteral("archive"), QStringLiteral("import"), QStringLiteral("--place"), QStringLiteral("1"),
          QStringLiteral("--kind"), QStringLiteral("rtd94")},
         QStringLiteral("Запись архива (датчик 1402, 05.03.2014 10:20:30) уже считана (процесс № %1)")},
        {{QStringLiteral("series"), QStringLiteral("import"), QStringLiteral("--place"), QStringLiteral("1")},
         QStringLiteral("Серия архива (датчик 501, 08.03.2014 08:00:00) уже считана (процесс № %1)")},
    };
    int processes = 0;
    for (const TCase& c : cases) {
        // The port goes last, after the place and kind.
        const QStringList import = c.Import + QStringList{QStringLiteral("--port"), Sim->DevicePath()};
        const int first = NewId(OnA(import));
        ASSERT_GT(first, 0);
        const QJsonObject shown = Json(OnA({QStringLiteral("show"), QString::number(first), QStringLiteral("--json")}));
        // The refusal names the process by its number and separately by its id, so both are taken
        // from show.
        const int number = shown[QStringLiteral("process")][QStringLiteral("number")].toInt();
        ++processes;

        const TRun twice = OnA(import);
        EXPECT_EQ(twice.Code, 2) << twice.Err.toStdString();
        EXPECT_TRUE(twice.Err.contains(c.Told.arg(number))) << twice.Err.toStdString();
        EXPECT_TRUE(twice.Err.contains(QStringLiteral("идентификатор %1").arg(first))) << twice.Err.toStdString();
        EXPECT_TRUE(twice.Err.contains(QStringLiteral("--again"))) << twice.Err.toStdString();
        // Nothing on standard output, so a script reading the new id gets none.
        EXPECT_TRUE(twice.Out.isEmpty());
        EXPECT_EQ(ProcessCount(DbA), processes);

        // --again stores a new process with a larger id, and the count grows by one.
        EXPECT_GT(NewId(OnA(import + QStringList{QStringLiteral("--again")})), first);
        EXPECT_EQ(ProcessCount(DbA), ++processes);
    }
    const TRun help = Cli({QStringLiteral("--help")});
    EXPECT_TRUE(help.Out.contains(QStringLiteral("--again"))) << help.Out.toStdString();
}

// Arguments a script can get wrong: each is refused with its exit code and a message that
// names what is wrong, and nothing is stored.
TEST_F(CliTest, RefusesBadArgumentsWithTheirExitCodes)
{
    // This path is never created, so --db on it must fail with exit 3.
    const QString missingDb = Folder.File(QStringLiteral("none.fdb"));
    struct TCase {
        QStringList Args;
        int Code;
        QString Message;
    };
    // Exit 2 for a command or argument the tool refuses, 3 for the database file, 4 for the port.
    const std::vector<TCase> cases = {
        {{}, 2, QStringLiteral("не указана команда")},
        {{QStringLiteral("frobnicate")}, 2, QStringLiteral("неизвестная команда frobnicate")},
        {{QStringLiteral("list"), QStringLiteral("--bogus")}, 2, QStringLiteral("неизвестный параметр --bogus")},
        {{QStringLiteral("list"), QStringLiteral("--device"), QStringLiteral("9")}, 2, QStringLiteral("тип прибора")},
        {{QStringLiteral("show"), QStringLiteral("abc"), QStringLiteral("--json")}, 2, QStringLiteral("идентификатор процесса «abc»")},
        {{QStringLiteral("show"), QStringLiteral("7"), QStringLiteral("--json")}, 2, QStringLiteral("процесса с идентификатором 7 нет")},
        {{QStringLiteral("show"), QStringLiteral("7")}, 2, QStringLiteral("не указан параметр --json")},
        {{QStringLiteral("export"), QStringLiteral("7"), QStringLiteral("--json")}, 2, QStringLiteral("у параметра --json нет значения")},
        // An unset shell variable leaves the option without its value.
        {{QStringLiteral("archive"), QStringLiteral("import"), QStringLiteral("--port"), QStringLiteral("--place"),
          QStringLiteral("1"), QStringLiteral("--kind"), QStringLiteral("tc")}, 2, QStringLiteral("у параметра --port нет значения")},
        {{QStringLiteral("print"), QStringLiteral("1"), QStringLiteral("--template"), QStringLiteral("/nonexistent.fr3"),
          QStringLiteral("--pdf"), QStringLiteral("out.pdf")}, 2, QStringLiteral("файл шаблона /nonexistent.fr3 не найден")},
        {{QStringLiteral("archive"), QStringLiteral("import"), QStringLiteral("--port"), QStringLiteral("pts/0"),
          QStringLiteral("--place"), QStringLiteral("26"), QStringLiteral("--kind"), QStringLiteral("tc")}, 2,
         QStringLiteral("место архива «26»")},
        {{QStringLiteral("archive"), QStringLiteral("import"), QStringLiteral("--port"), QStringLiteral("pts/0"),
          QStringLiteral("--place"), QStringLiteral("1"), QStringLiteral("--kind"), QStringLiteral("pt100")}, 2,
         QStringLiteral("вид процесса «pt100» неизвестен")},
        {{QStringLiteral("archive"), QStringLiteral("list"), QStringLiteral("--port"), QStringLiteral("pts/0"),
          QStringLiteral("--baud"), QStringLiteral("12345")}, 2, QStringLiteral("скорость 12345")},
        {{QStringLiteral("evaluate"), QStringLiteral("7"), QStringLiteral("--monte-carlo"), QStringLiteral("--trials"),
          QStringLiteral("5")}, 2, QStringLiteral("--trials — целое число от 10000 до 4000000")},
        {{QStringLiteral("evaluate"), QStringLiteral("7"), QStringLiteral("--json"), QStringLiteral("--trials"),
          QStringLiteral("20000")}, 2, QStringLiteral("--trials задается только с --monte-carlo")},
        {{QStringLiteral("--db"), missingDb, QStringLiteral("list")}, 3, QStringLiteral("файл БД не найден")},
        // A port that cannot be opened says why, as the program does.
        {{QStringLiteral("archive"), QStringLiteral("list"), QStringLiteral("--port"), Folder.File(QStringLiteral("no-such-port"))},
         4, QStringLiteral("Порт прибора %1 не найден").arg(Folder.File(QStringLiteral("no-such-port")))},
        {{QStringLiteral("archive"), QStringLiteral("list"), QStringLiteral("--port"), QStringLiteral("/dev/null")},
         4, QStringLiteral("/dev/null не является последовательным портом")},
        {{QStringLiteral("archive"), QStringLiteral("list"), QStringLiteral("--port"), Folder.File(QString())},
         4, QStringLiteral("не является последовательным портом")},
        {{QStringLiteral("archive"), QStringLiteral("import"), QStringLiteral("--port"), QStringLiteral("pts/0"),
          QStringLiteral("--place"), QStringLiteral("1"), QStringLiteral("--kind"), QStringLiteral("tc"), QStringLiteral("--yes"),
          QStringLiteral("--no")}, 2, QStringLiteral("--yes и --no вместе")},
    };
    for (const TCase& c : cases) {
        // Cases giving their own --db run without database A's.
        const bool ownDb = c.Args.contains(QStringLiteral("--db"));
        const TRun run = ownDb ? Cli(c.Args) : OnA(c.Args);
        EXPECT_EQ(run.Code, c.Code) << c.Args.join(' ').toStdString() << ": " << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(c.Message)) << c.Args.join(' ').toStdString() << ": " << run.Err.toStdString();
    }
    const TRun help = Cli({QStringLiteral("--help")});
    EXPECT_EQ(help.Code, 0);
    // Run from cron or a service, without a session's runtime folder: no platform warning.
    EXPECT_FALSE(help.Err.contains(QStringLiteral("XDG_RUNTIME_DIR"))) << help.Err.toStdString();
    // Each command's name must appear in the help text.
    for (const char* command : {"list", "archive list", "archive import", "series import", "show", "evaluate", "print",
                                "export", "import-json", "update", "check"})
        EXPECT_TRUE(help.Out.contains(QLatin1String(command))) << command;
    // None of the refused commands stored a process in A.
    EXPECT_EQ(ProcessCount(DbA), 0);
}

// Files a script can get wrong: refused as a whole, with the field named, and neither
// import-json nor update leaves anything of them in the database.
TEST_F(CliTest, RefusesBadFilesAndKeepsTheDatabaseAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(StartSimulator());
    const int id = ImportRecord(2, QStringLiteral("unified"));
    const QString good = Folder.File(QStringLiteral("good.json"));
    ASSERT_EQ(OnA({QStringLiteral("export"), QString::number(id), QStringLiteral("--json"), good}).Code, 0);
    // Each case edits a fresh copy of this exported document.
    const QJsonObject original = ReadJson(good);
    // Kept byte for byte, to show at the end that the refused updates changed nothing.
    const QString stored = OnA({QStringLiteral("show"), QString::number(id), QStringLiteral("--json")}).Out;

    using TEdit = std::function<void(QJsonObject& process)>;
    // Builds an edit that sets one key of the first channel, writing each level back because QJson
    // values are copies.
    auto editChannel = [](const QString& key, const QJsonValue& value) {
        return TEdit([=](QJsonObject& p) {
            QJsonArray channels = p[QStringLiteral("channels")].toArray();
            QJsonObject c = channels[0].toObject();
            c[key] = value;
            channels[0] = c;
            p[QStringLiteral("channels")] = channels;
        });
    };
    struct TCase {
        const char* Name;
        std::function<void(QJsonObject& document)> Edit;
        QString Message;
        // Cases that only make sense against the stored process, such as a channel count or
        // readings that differ from it; import-json is not tried for these.
        bool ForUpdateOnly = false;
    };
    // Wraps an edit of the process object so it applies to the whole document.
    auto inProcess = [](TEdit edit) {
        return [edit](QJsonObject& d) {
            QJsonObject p = d[QStringLiteral("process")].toObject();
            edit(p);
            d[QStringLiteral("process")] = p;
        };
    };
    const std::vector<TCase> cases = {
        {"another format version", [](QJsonObject& d) { d[QStringLiteral("format_version")] = 3; },
         QStringLiteral("версия формата 3 не поддерживается")},
        {"a validity that is no date", inProcess([](QJsonObject& p) {
             p[QStringLiteral("reference_thermometer")] = QJsonObject{
                 {QStringLiteral("name"), QStringLiteral("ЭТС")},
                 {QStringLiteral("coefficients"),
                  QJsonObject{{QStringLiteral("rttw"), 25}, {QStringLiteral("a"), 0}, {QStringLiteral("b"), 0},
                              {QStringLiteral("c"), 0}, {QStringLiteral("m"), 0}, {QStringLiteral("instability"), 0},
                              {QStringLiteral("graduation_uncertainty"), 0}}},
                 {QStringLiteral("certificate"), QJsonObject{{QStringLiteral("number"), QStringLiteral("1")},
                                                             {QStringLiteral("valid_until"), QStringLiteral("31.01.2026")}}}};
         }),
         QStringLiteral("process.reference_thermometer.certificate.valid_until")},
        {"an owner too long", inProcess([](QJsonObject& p) {
             p[QStringLiteral("protocol")] = QJsonObject{{QStringLiteral("number"), QString()},
                                                         {QStringLiteral("owner"), QString(256, QLatin1Char('x'))},
                                                         {QStringLiteral("procedure"), QString()}};
         }),
         QStringLiteral("process.protocol.owner длиннее 255")},
        {"class out of range", inProcess(editChannel(QStringLiteral("tc_class"), 300)),
         QStringLiteral("process.channels[0].tc_class")},
        {"text for a number", inProcess(editChannel(QStringLiteral("tolerance"), QStringLiteral("0,5"))),
         QStringLiteral("process.channels[0].tolerance должно быть числом")},
        {"serial too long", inProcess(editChannel(QStringLiteral("serial"), QStringLiteral("12345678901"))),
         QStringLiteral("process.channels[0].serial длиннее 10")},
        {"text the database cannot hold", inProcess([](QJsonObject& p) { p[QStringLiteral("commentary")] = QStringLiteral("25 ℃"); }),
         QStringLiteral("process.commentary: символ «℃»")},
        {"missing settings", inProcess([](QJsonObject& p) { p.remove(QStringLiteral("settings")); }),
         QStringLiteral("нет поля process.settings")},
        {"a date that does not exist", inProcess([](QJsonObject& p) { p[QStringLiteral("date")] = QStringLiteral("2014-02-30T10:00:00"); }),
         QStringLiteral("поле process.date")},
        {"a channel less", inProcess([](QJsonObject& p) { p[QStringLiteral("channels")] = QJsonArray(); }),
         QStringLiteral("поле process.channels: в процессе 1 каналов, в файле 0"), true},
        {"another reading", inProcess([](QJsonObject& p) {
             QJsonArray channels = p[QStringLiteral("channels")].toArray();
             QJsonObject c = channels[0].toObject();
             QJsonArray sets = c[QStringLiteral("measurements")].toArray();
             QJsonObject set = sets[0].toObject();
             set[QStringLiteral("samples")] = QJsonArray{4.5};
             sets[0] = set;
             c[QStringLiteral("measurements")] = sets;
             channels[0] = c;
             p[QStringLiteral("channels")] = channels;
         }),
         QStringLiteral("process.channels[0].measurements"), true},
    };
    const QString bad = Folder.File(QStringLiteral("bad.json"));
    for (const TCase& c : cases) {
        QJsonObject document = original;
        c.Edit(document);
        WriteJson(bad, document);
        if (!c.ForUpdateOnly) {
            const TRun imported = OnA({QStringLiteral("import-json"), bad});
            EXPECT_EQ(imported.Code, 2) << c.Name << ": " << imported.Err.toStdString();
            EXPECT_TRUE(imported.Err.contains(c.Message)) << c.Name << ": " << imported.Err.toStdString();
            // A failed import names the file it read.
            EXPECT_TRUE(imported.Err.contains(bad)) << c.Name;
        }
        const TRun updated = OnA({QStringLiteral("update"), QString::number(id), QStringLiteral("--json"), bad});
        EXPECT_EQ(updated.Code, 2) << c.Name << ": " << updated.Err.toStdString();
        EXPECT_TRUE(updated.Err.contains(c.Message)) << c.Name << ": " << updated.Err.toStdString();
    }
    // Broken JSON and a JSON array are refused before any field is looked at.
    for (const auto& [content, message] : std::vector<std::pair<QByteArray, QString>>{
             {"{\"format\": ", QStringLiteral("не JSON")}, {"[1, 2]", QStringLiteral("ожидается объект JSON")}}) {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        const TRun run = OnA({QStringLiteral("import-json"), bad});
        EXPECT_EQ(run.Code, 2);
        EXPECT_TRUE(run.Err.contains(message)) << run.Err.toStdString();
    }
    const TRun missing = OnA({QStringLiteral("import-json"), Folder.File(QStringLiteral("missing.json"))});
    EXPECT_EQ(missing.Code, 2);
    // A missing file is reported as not opened, with exit 2.
    EXPECT_TRUE(missing.Err.contains(QStringLiteral("missing.json не открыт"))) << missing.Err.toStdString();

    // Still one process, shown exactly as before, so nothing of the refused files was stored.
    EXPECT_EQ(ProcessCount(DbA), 1);
    EXPECT_EQ(OnA({QStringLiteral("show"), QString::number(id), QStringLiteral("--json")}).Out, stored);
}

// The check names what no operator action should leave: a completed process without
// channels or points, rows of a process that does not exist; the tables refuse a number
// given twice.
TEST_F(CliTest, CheckNamesWhatIsBrokenInTheDatabase)
{
    // A freshly created database passes the check with exit 0.
    const TRun clean = OnA({QStringLiteral("check"), QStringLiteral("--json")});
    EXPECT_EQ(clean.Code, 0) << clean.Err.toStdString();
    EXPECT_TRUE(Json(clean)[QStringLiteral("clean")].toBool());
    {
        // The database is opened directly while no tool has it open, to leave rows no command
        // would write.
        TDatabase db;
        ASSERT_TRUE(db.OpenDatabase(DbA)) << db.LastError().toStdString();
        TCalibrator process;
        process.DeviceType = 1;
        process.Condition = 2;
        // A completed process without channels or points; the two "completed-without" findings
        // come from it.
        ASSERT_TRUE(TProcessStore(db).InsertParty(process));
        const int completed = process.PartyId;
        // Inserting the same object again adds a second process row.
        ASSERT_TRUE(TProcessStore(db).InsertParty(process));
        // Setting both rows to one number must be refused by the tables themselves, so no
        // duplicate-number finding appears later.
        EXPECT_FALSE(db.Execute(QStringLiteral("UPDATE Party_Table SET Party_Number=:Number"), {{QStringLiteral("Number"), 4}}));
        TMeasureChannel channel;
        // A channel whose process id 999 does not exist, giving an orphan row in Channel_Table.
        TCalibrator ghost;
        ghost.PartyId = 999;
        ghost.DeviceType = 1;
        ASSERT_TRUE(TChannelStore(db).InsertChannel(channel, ghost));
        db.CloseDatabase();
        // Checked after CloseDatabase, so a failure cannot leave the file open for the tool.
        ASSERT_GT(completed, 0);
    }
    const TRun broken = OnA({QStringLiteral("check"), QStringLiteral("--json")});
    // Exit 3 when the check finds something.
    EXPECT_EQ(broken.Code, 3);
    const QJsonObject report = Json(broken);
    EXPECT_FALSE(report[QStringLiteral("clean")].toBool());
    QStringList kinds;
    for (const QJsonValue f : report[QStringLiteral("findings")].toArray())
        kinds << f[QStringLiteral("kind")].toString() + QLatin1Char(':') + f[QStringLiteral("table")].toString();
    EXPECT_TRUE(kinds.contains(QStringLiteral("completed-without-channels:Party_Table"))) << kinds.join(' ').toStdString();
    EXPECT_TRUE(kinds.contains(QStringLiteral("completed-without-points:Party_Table")));
    // The refused update left no duplicate number to find.
    EXPECT_FALSE(kinds.contains(QStringLiteral("duplicate-number:Party_Table")));
    EXPECT_EQ(report[QStringLiteral("schema_version")].toInt(), CurrentSchemaVersion());
    EXPECT_TRUE(kinds.contains(QStringLiteral("orphan-rows:Channel_Table")));
    const TRun text = OnA({QStringLiteral("check")});
    // The text form states the schema version too.
    EXPECT_TRUE(text.Out.contains(QStringLiteral("версия схемы: %1").arg(CurrentSchemaVersion()))) << text.Out.toStdString();
}

namespace {

// Runs statements on a database file while no tool has it open.
void RunOn(const QString& path, const QStringList& statements)
{
    // Assertions here return only from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    TDatabase db;
    ASSERT_TRUE(db.OpenDatabase(path)) << db.LastError().toStdString();
    for (const QString& sql : statements)
        ASSERT_TRUE(db.Execute(sql, {})) << sql.toStdString() << ": " << db.LastError().toStdString();
    db.CloseDatabase();
}

QJsonObject GenerationChannelOf(const QJsonObject& shown)
{
    // Missing keys give an empty object, which still compares as a value.
    return shown[QStringLiteral("process")][QStringLiteral("generation_channel")].toObject();
}

} // namespace

// Identifiers as wide as the database issues them: a generation channel past 65,535 and
// processes, channels and points past 2^31 - 1. `update` changes the process's own
// generation channel and no other; `import-json` stores everything under the new process.
TEST_F(CliTest, IdentifiersOfAnySizeStayWithTheirOwners)
{
    ASSERT_NO_FATAL_FAILURE(StartSimulator());
    QList<int> early;
    // Place 1 as a thermometer and places 2 and 3 as transmitters, all with ordinary ids.
    for (int place : {1, 2, 3})
        early << ImportRecord(place, place == 1 ? QStringLiteral("rtd94") : QStringLiteral("unified"));
    QList<QJsonObject> earlyGenerators;
    // Their generation channels are kept to show later that updating another process leaves them
    // alone.
    for (int id : early)
        earlyGenerators << GenerationChannelOf(Json(OnA({QStringLiteral("show"), QString::number(id), QStringLiteral("--json")})));
    // 2^31 + 3 = 2147483651, just past what a signed 32-bit integer holds.
    const qint64 past = (qint64(1) << 31) + 3;
    // The identity counters are restarted so that the next rows get these values: 65536 for
    // generation channels, past 2^31 − 1 for the rest.
    ASSERT_NO_FATAL_FAILURE(RunOn(DbA, {QStringLiteral("ALTER TABLE Gen_Chan_Table ALTER COLUMN Chan_ID RESTART WITH 65536"),
                                        QStringLiteral("ALTER TABLE Party_Table ALTER COLUMN ID RESTART WITH %1").arg(past),
                                        QStringLiteral("ALTER TABLE Channel_Table ALTER COLUMN Chan_ID RESTART WITH %1").arg(past),
                                        QStringLiteral("ALTER TABLE Point_Param_Table ALTER COLUMN ID RESTART WITH %1").arg(past)}));

    // The first record once more (it was read above), into identifiers past 2^31 - 1.
    const TRun imported = OnA({QStringLiteral("archive"), QStringLiteral("import"), QStringLiteral("--port"), Sim->DevicePath(),
                               QStringLiteral("--place"), QStringLiteral("1"), QStringLiteral("--kind"), QStringLiteral("rtd94"),
                               QStringLiteral("--again")});
    ASSERT_EQ(imported.Code, 0) << imported.Err.toStdString();
    // Kept as text, and converted with toLongLong where a number is needed, since toInt cannot
    // hold it.
    const QString id = imported.Out.trimmed();
    EXPECT_GE(id.toLongLong(), past);
    const TRun listed = OnA({QStringLiteral("list"), QStringLiteral("--json")});
    ASSERT_EQ(listed.Code, 0) << listed.Err.toStdString();
    // The new process is listed first, and its id comes back through JSON whole.
    EXPECT_EQ(QJsonDocument::fromJson(listed.Out.toUtf8()).array()[0][QStringLiteral("id")].toInteger(), id.toLongLong());
    const QString file = Folder.File(QStringLiteral("wide.json"));
    ASSERT_EQ(OnA({QStringLiteral("export"), id, QStringLiteral("--json"), file}).Code, 0);
    QJsonObject document = ReadJson(file);
    QJsonObject process = document[QStringLiteral("process")].toObject();
    EXPECT_EQ(process[QStringLiteral("id")].toInteger(), id.toLongLong());
    const QJsonArray channels = process[QStringLiteral("channels")].toArray();
    ASSERT_EQ(channels.size(), 1);
    // The channel and point ids are also past 2^31 − 1.
    EXPECT_GE(channels[0][QStringLiteral("id")].toInteger(), past);
    EXPECT_EQ(channels[0][QStringLiteral("measurements")].toArray().size(), 3);
    ASSERT_EQ(process[QStringLiteral("points")].toArray().size(), 3);
    EXPECT_GE(process[QStringLiteral("points")][0][QStringLiteral("id")].toInteger(), past);

    // Its own generation channel changes; those of the processes before it stay.
    QJsonObject generator = process[QStringLiteral("generation_channel")].toObject();
    // Both the generation channel and a field of the process itself change in one update.
    generator[QStringLiteral("serial")] = QStringLiteral("изменен");
    generator[QStringLiteral("gen_value")] = 42.5;
    process[QStringLiteral("generation_channel")] = generator;
    process[QStringLiteral("commentary")] = QStringLiteral("после update");
    document[QStringLiteral("process")] = process;
    WriteJson(file, document);
    const TRun updated = OnA({QStringLiteral("update"), id, QStringLiteral("--json"), file});
    ASSERT_EQ(updated.Code, 0) << updated.Err.toStdString();
    const QJsonObject shown = Json(OnA({QStringLiteral("show"), id, QStringLiteral("--json")}));
    EXPECT_EQ(GenerationChannelOf(shown)[QStringLiteral("serial")].toString(), QStringLiteral("изменен"));
    EXPECT_EQ(shown[QStringLiteral("process")][QStringLiteral("commentary")].toString(), QStringLiteral("после update"));
    // The earlier processes' generation channels are unchanged, so the update touched no other
    // process's generation channel.
    for (qsizetype i = 0; i < early.size(); ++i)
        EXPECT_EQ(GenerationChannelOf(Json(OnA({QStringLiteral("show"), QString::number(early[i]), QStringLiteral("--json")}))),
                  earlyGenerators[i])
            << "process " << early[i];
    const QJsonObject evaluated = Json(OnA({QStringLiteral("evaluate"), id, QStringLiteral("--json")}));
    EXPECT_EQ(evaluated[QStringLiteral("channels")].toArray().size(), 1);

    // Into a database whose identifiers are past 2^31 - 1 too: the same process comes back.
    ASSERT_NO_FATAL_FAILURE(RunOn(DbB, {QStringLiteral("ALTER TABLE Party_Table ALTER COLUMN ID RESTART WITH %1").arg(past * 2),
                                        QStringLiteral("ALTER TABLE Channel_Table ALTER COLUMN Chan_ID RESTART WITH %1").arg(past * 2),
                                        QStringLiteral("ALTER TABLE Point_Param_Table ALTER COLUMN ID RESTART WITH %1").arg(past * 2),
                                        QStringLiteral("ALTER TABLE Measure_Table ALTER COLUMN ID RESTART WITH %1").arg(past * 2)}));
    const TRun moved = OnB({QStringLiteral("import-json"), file});
    ASSERT_EQ(moved.Code, 0) << moved.Err.toStdString();
    EXPECT_GE(moved.Out.trimmed().toLongLong(), past * 2);
    const QString back = Folder.File(QStringLiteral("back.json"));
    ASSERT_EQ(OnB({QStringLiteral("export"), moved.Out.trimmed(), QStringLiteral("--json"), back}).Code, 0);
    QJsonObject expected = WithoutIdentifiers(ReadJson(file));
    QJsonObject got = WithoutIdentifiers(ReadJson(back));
    // The document comes back the same apart from the ids.
    EXPECT_EQ(got, expected);
    EXPECT_EQ(OnB({QStringLiteral("check")}).Code, 0);
}

// A document the program could not work with is refused before anything is stored, naming
// the limit; so are channel or point numbers given twice.
TEST_F(CliTest, ImportRefusesADocumentPastTheProgramsLimits)
{
    ASSERT_NO_FATAL_FAILURE(StartSimulator());
    const int id = ImportRecord(1, QStringLiteral("rtd94"));
    const QString good = Folder.File(QStringLiteral("good.json"));
    ASSERT_EQ(OnA({QStringLiteral("export"), QString::number(id), QStringLiteral("--json"), good}).Code, 0);
    const QJsonObject original = ReadJson(good);

    // Builds an edit that repeats the first channel count times, numbered 1…count or all 1 when
    // sameNumber is set.
    auto channels = [](int count, bool sameNumber) {
        return [=](QJsonObject& p) {
            const QJsonObject first = p[QStringLiteral("channels")].toArray()[0].toObject();
            QJsonArray list;
            for (int n = 1; n <= count; ++n) {
                QJsonObject c = first;
                c[QStringLiteral("number")] = sameNumber ? 1 : n;
                list.append(c);
            }
            p[QStringLiteral("channels")] = list;
        };
    };
    // The same for points: count copies of the first, numbered in turn or all 1.
    auto points = [](int count, bool sameNumber) {
        return [=](QJsonObject& p) {
            const QJsonObject first = p[QStringLiteral("points")].toArray()[0].toObject();
            QJsonArray list;
            for (int n = 1; n <= count; ++n) {
                QJsonObject point = first;
                point[QStringLiteral("number")] = sameNumber ? 1 : n;
                list.append(point);
            }
            p[QStringLiteral("points")] = list;
        };
    };
    // Builds an edit that replaces the first reading set of the first channel with count samples
    // 100.000, 100.001, and so on.
    auto readings = [](int count) {
        return [=](QJsonObject& p) {
            QJsonArray list = p[QStringLiteral("channels")].toArray();
            QJsonObject c = list[0].toObject();
            QJsonArray sets = c[QStringLiteral("measurements")].toArray();
            QJsonObject set = sets[0].toObject();
            QJsonArray samples;
            for (int k = 0; k < count; ++k)
                samples.append(100.0 + k * 0.001);
            set[QStringLiteral("samples")] = samples;
            sets[0] = set;
            c[QStringLiteral("measurements")] = sets;
            list[0] = c;
            p[QStringLiteral("channels")] = list;
        };
    };
    struct TCase {
        const char* Name;
        std::function<void(QJsonObject&)> Edit;
        QString Message;
    };
    const std::vector<TCase> cases = {
        {"129 channels", channels(129, false), QStringLiteral("в файле 129 каналов, программа обрабатывает не более 128 каналов")},
        {"a channel number twice", channels(2, true), QStringLiteral("process.channels[1].number: номер канала 1 уже есть")},
        {"129 points", points(129, false), QStringLiteral("в файле 129 точек, программа обрабатывает не более 128 точек")},
        {"a point number twice", points(3, true), QStringLiteral("process.points[1].number: номер точки 1 уже есть")},
        {"256 readings at a point", readings(256),
         QStringLiteral("process.channels[0].measurements[0].samples: 256 отсчетов, в точке не более 255 отсчетов")},
    };
    const QString bad = Folder.File(QStringLiteral("bad.json"));
    for (const TCase& c : cases) {
        QJsonObject document = original;
        QJsonObject p = document[QStringLiteral("process")].toObject();
        c.Edit(p);
        document[QStringLiteral("process")] = p;
        WriteJson(bad, document);
        // Both import-json and update must refuse each case with exit 2.
        const TRun imported = OnA({QStringLiteral("import-json"), bad});
        EXPECT_EQ(imported.Code, 2) << c.Name << ": " << imported.Err.toStdString();
        EXPECT_TRUE(imported.Err.contains(c.Message)) << c.Name << ": " << imported.Err.toStdString();
        const TRun updated = OnA({QStringLiteral("update"), QString::number(id), QStringLiteral("--json"), bad});
        EXPECT_EQ(updated.Code, 2) << c.Name << ": " << updated.Err.toStdString();
    }
    // 128 channels and 255 readings are within the limits.
    QJsonObject document = original;
    QJsonObject p = document[QStringLiteral("process")].toObject();
    channels(128, false)(p);
    readings(255)(p);
    document[QStringLiteral("process")] = p;
    WriteJson(bad, document);
    const TRun within = OnA({QStringLiteral("import-json"), bad});
    EXPECT_EQ(within.Code, 0) << within.Err.toStdString();
    EXPECT_EQ(ProcessCount(DbA), 2);
}

// Files that are no database, or a database cut short, are named for what they are; a
// number an older version gave twice, kept by the upgrade, is a note of the check.
TEST_F(CliTest, BrokenDatabaseFilesAndKeptDuplicatesAreToldAsWhatTheyAre)
{
    ASSERT_NO_FATAL_FAILURE(StartSimulator());
    const int id = ImportRecord(1, QStringLiteral("rtd94"));
    QFile whole(DbA);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    // A valid database's bytes, of which half is written below to give a file cut short.
    const QByteArray bytes = whole.readAll();
    whole.close();

    struct TCase {
        const char* Name;
        QByteArray Content;
    };
    // An empty file, a line of text and 4096 zero bytes: none of them is a database.
    const TCase notDatabases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("DBPath=/home/lab/pelicor.fdb\n")},
        {"4 KB", QByteArray(4096, '\0')},
    };
    const QString broken = Folder.File(QStringLiteral("broken.fdb"));
    for (const TCase& c : notDatabases) {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.Content);
        f.close();
        const TRun run = Cli({QStringLiteral("--db"), broken, QStringLiteral("list")});
        EXPECT_EQ(run.Code, 3) << c.Name;
        EXPECT_TRUE(run.Err.contains(QStringLiteral("Файл %1 не является базой данных").arg(broken)))
            << c.Name << ": " << run.Err.toStdString();
        // The message says what the file is instead of passing on the driver's raw error.
        EXPECT_FALSE(run.Err.contains(QStringLiteral("I/O error"))) << c.Name << ": " << run.Err.toStdString();
    }

    QFile half(broken);
    ASSERT_TRUE(half.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The first half of a valid database is reported as damaged, also with exit 3.
    half.write(bytes.left(bytes.size() / 2));
    half.close();
    const TRun shown = Cli({QStringLiteral("--db"), broken, QStringLiteral("show"), QString::number(id), QStringLiteral("--json")});
    EXPECT_EQ(shown.Code, 3);
    EXPECT_TRUE(shown.Err.contains(QStringLiteral("поврежден"))) << shown.Err.toStdString();

    // Version 1 with the number 2 given twice, upgraded: the check notes it and passes.
    const QString old = Folder.File(QStringLiteral("old.fdb"));
    QString error;
    // The last argument asks for a schema version 1 file.
    ASSERT_TRUE(CreateDatabaseFile(old, QString(), &error, 1)) << error.toStdString();
    ASSERT_TRUE(WithConnection(old, QString(), [](QSqlDatabase& db) {
        QSqlQuery q(db);
        // Three processes, two of them with the number 2, as that version allowed.
        for (int number : {1, 2, 2})
            if (!q.exec(QStringLiteral("INSERT INTO Party_Table (Device_Type, Party_Number, Deleted) VALUES (1, %1, 0)").arg(number)))
                return false;
        return true;
    }, &error)) << error.toStdString();
    // The upgrade keeps both rows that share the number.
    const TUpgradeResult upgraded = UpgradeDatabase(old);
    ASSERT_TRUE(upgraded.Ok) << upgraded.Error.toStdString();
    const TRun checked = Cli({QStringLiteral("--db"), old, QStringLiteral("check"), QStringLiteral("--json")});
    EXPECT_EQ(checked.Code, 0) << checked.Err.toStdString();
    const QJsonObject report = Json(checked);
    EXPECT_TRUE(report[QStringLiteral("clean")].toBool());
    // One note, for number 2 with its 2 rows. It leaves the report clean and the exit code 0.
    ASSERT_EQ(report[QStringLiteral("notes")].toArray().size(), 1);
    const QJsonObject note = report[QStringLiteral("notes")][0].toObject();
    EXPECT_EQ(note[QStringLiteral("kind")].toString(), QStringLiteral("legacy-duplicate-number"));
    EXPECT_EQ(note[QStringLiteral("number")].toInt(), 2);
    EXPECT_EQ(note[QStringLiteral("count")].toInt(), 2);
    const TRun text = Cli({QStringLiteral("--db"), old, QStringLiteral("check")});
    EXPECT_EQ(text.Code, 0);
    EXPECT_TRUE(text.Out.contains(QStringLiteral("примечание: номер процесса 2"))) << text.Out.toStdString();
}

// An issued protocol is frozen: a reprint, through another template too, writes the bytes as
// issued; a change of what it shows is refused without a reason and, with one, the next print
// issues a new number that says which protocol it replaces. The history tells all of it, and
// a history row changed behind the program's back is named by `check`.
TEST_F(CliTest, AnIssuedProtocolIsGivenBackAsIssuedAndReplacedOnlyWithAReason)
{
    ASSERT_NO_FATAL_FAILURE(StartSimulator());
    const int rtd = ImportRecord(1, QStringLiteral("rtd94"));
    ASSERT_GT(rtd, 0);
    const QString id = QString::number(rtd);
    const QString template94 = QStringLiteral(PELICOR_SOURCE_DIR "/templates/Протокол ТС ГОСТ 6651-94.fr3");
    const QString template2009 = QStringLiteral(PELICOR_SOURCE_DIR "/templates/Протокол ТС ГОСТ 6651-2009.fr3");
    // A file's bytes, for comparing PDFs exactly.
    auto bytesOf = [](const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return f.readAll();
    };
    const QString first = Folder.File(QStringLiteral("first.pdf"));
    const QString again = Folder.File(QStringLiteral("again.pdf"));
    // The first print issues the protocol. --allow-expired is needed because no calibrator
    // certificate is given.
    ASSERT_EQ(OnA({QStringLiteral("print"), id, QStringLiteral("--template"), template94, QStringLiteral("--pdf"), first,
                   QStringLiteral("--allow-expired")}).Code, 0);
    // Another template and no --allow-expired, yet the reprint succeeds and writes the issued
    // bytes, noting on standard error that it is a copy.
    const TRun reprinted =
        OnA({QStringLiteral("print"), id, QStringLiteral("--template"), template2009, QStringLiteral("--pdf"), again});
    ASSERT_EQ(reprinted.Code, 0) << reprinted.Err.toStdString();
    EXPECT_TRUE(reprinted.Err.contains(QStringLiteral("копия"))) << reprinted.Err.toStdString();
    EXPECT_EQ(bytesOf(again), bytesOf(first));
    const QString extracted = Folder.File(QStringLiteral("extracted.pdf"));
    const QJsonObject shown = Json(OnA({QStringLiteral("show"), id, QStringLiteral("--json")}));
    const QString number = Text(shown[QStringLiteral("process")][QStringLiteral("protocol")][QStringLiteral("number")]);
    ASSERT_FALSE(number.isEmpty());
    // protocols --extract writes the issued PDF of the given number, byte for byte the same.
    ASSERT_EQ(OnA({QStringLiteral("protocols"), id, QStringLiteral("--extract"), number, QStringLiteral("--pdf"), extracted}).Code, 0);
    EXPECT_EQ(bytesOf(extracted), bytesOf(first));

    // A change of what the protocol shows: refused without a reason, naming the protocol.
    const QString document = Folder.File(QStringLiteral("process.json"));
    ASSERT_EQ(OnA({QStringLiteral("export"), id, QStringLiteral("--json"), document}).Code, 0);
    QJsonObject changed = ReadJson(document);
    QJsonObject process = changed[QStringLiteral("process")].toObject();
    process[QStringLiteral("commentary")] = QStringLiteral("исправлено");
    changed[QStringLiteral("process")] = process;
    WriteJson(document, changed);
    const TRun refused = OnA({QStringLiteral("update"), id, QStringLiteral("--json"), document});
    // Exit 2, and the message names the issued protocol.
    EXPECT_EQ(refused.Code, 2);
    EXPECT_TRUE(refused.Err.contains(QStringLiteral("протокол № %1 выдан").arg(number))) << refused.Err.toStdString();
    // With a reason the same update is taken.
    const TRun amended = OnA({QStringLiteral("update"), id, QStringLiteral("--json"), document, QStringLiteral("--reason"),
                              QStringLiteral("ошибка в комментарии")});
    ASSERT_EQ(amended.Code, 0) << amended.Err.toStdString();
    const QString second = Folder.File(QStringLiteral("second.pdf"));
    ASSERT_EQ(OnA({QStringLiteral("print"), id, QStringLiteral("--template"), template94, QStringLiteral("--pdf"), second,
                   QStringLiteral("--allow-expired")}).Code, 0);
    QString error;
    const QString text = PdfToText(second, &error).simplified();
    // The next print carries a new number, names the protocol it replaces, and gives the reason.
    EXPECT_TRUE(text.contains(QStringLiteral("Взамен протокола № %1 от").arg(number))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ошибка в комментарии"))) << text.toStdString();
    // One line per protocol, old first; a line starts with its number and a tab, and the old one
    // is marked as replaced.
    const QStringList protocols = OnA({QStringLiteral("protocols"), id}).Out.trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(protocols.size(), 2);
    EXPECT_TRUE(protocols[0].startsWith(number + QLatin1Char('\t')));
    EXPECT_TRUE(protocols[0].contains(QStringLiteral("заменен протоколом №"))) << protocols[0].toStdString();
    EXPECT_NE(bytesOf(second), bytesOf(first));

    QStringList actions, fields;
    // Each history row's action and field, in the order the JSON lists them.
    for (const QJsonValue row : QJsonDocument::fromJson(OnA({QStringLiteral("history"), id, QStringLiteral("--json")}).Out.toUtf8()).array()) {
        actions << row[QStringLiteral("action")].toString();
        fields << row[QStringLiteral("field")].toString();
    }
    // The JSON keeps the history's own keys; the text names the fields as the operator does.
    EXPECT_TRUE(fields.contains(QStringLiteral("Commentary")));
    const QString historyText = OnA({QStringLiteral("history"), id}).Out;
    EXPECT_TRUE(historyText.contains(QStringLiteral("процесс: Комментарий"))) << historyText.toStdString();
    EXPECT_FALSE(historyText.contains(QStringLiteral(": Commentary")));
    // removeDuplicates keeps each action's first occurrence, so the comparison checks the order in
    // which actions first appear.
    actions.removeDuplicates();
    EXPECT_EQ(actions, (QStringList{QStringLiteral("create"), QStringLiteral("number"), QStringLiteral("issue"),
                                    QStringLiteral("replace"), QStringLiteral("update")}));
    EXPECT_EQ(OnA({QStringLiteral("check")}).Code, 0);

    // A row changed outside the program (its trigger switched off first) breaks the chain.
    RunOn(DbA, {QStringLiteral("ALTER TRIGGER History_No_Change INACTIVE"),
                QStringLiteral("UPDATE History_Table SET New_Value = 'x' WHERE ID = 5")});
    const TRun check = OnA({QStringLiteral("check"), QStringLiteral("--json")});
    EXPECT_EQ(check.Code, 3);
    QStringList findings;
    for (const QJsonValue f : Json(check)[QStringLiteral("findings")].toArray())
        findings << f[QStringLiteral("kind")].toString() + QLatin1Char(':') + QString::number(f[QStringLiteral("id")].toInt());
    // Exactly one finding: the chain breaks at row 5 and nowhere else.
    EXPECT_EQ(findings, QStringList{QStringLiteral("history-chain:5")});
    EXPECT_TRUE(OnA({QStringLiteral("check")}).Out.contains(QStringLiteral("цепочка нарушена на записи 5")));
}
