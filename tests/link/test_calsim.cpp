// The simulator program on its own, as a laboratory starts it, and its option parsing.
#include "support/sim_fixture.h"
#include "support/temp_dir.h"

#include <QFileInfo>
#include <QProcess>

using namespace SimTest;

namespace {

// CALSIM_PATH is set at build time to the simulator program's path.
const QString kProgram = QStringLiteral(CALSIM_PATH);

// Starts the program and returns the device path it prints.
QString StartProgram(QProcess& process, const QStringList& arguments)
{
    // Returns an empty path if the program does not start in time. Otherwise it waits up to
    // kWaitMs, in 100 ms steps, for a whole line, and stops early if the program exits; readLine
    // then gives whatever arrived.
    process.start(kProgram, arguments);
    if (!process.waitForStarted(kWaitMs))
        return {};
    QDeadlineTimer deadline(kWaitMs);
    while (!process.canReadLine() && !deadline.hasExpired() && process.state() == QProcess::Running)
        process.waitForReadyRead(100);
    return QString::fromLocal8Bit(process.readLine()).trimmed();
}

void StopProgram(QProcess& process)
{
    // terminate comes first so the program can end normally and remove its link; kill only if it
    // is still running after kWaitMs.
    process.terminate();
    if (!process.waitForFinished(kWaitMs))
        process.kill();
}

} // namespace

TEST(CalibratorSimulatorProgram, AnswersFromTheDemoArchiveThroughItsLink)
{
    EnsureApplication();
    TTestFolder folder;
    const QString linkPath = folder.File(QStringLiteral("ttyCALSIM"));
    QProcess program;
    // The fifth request gets the header of place 2.
    const QString device = StartProgram(program, {QStringLiteral("--link"), linkPath, QStringLiteral("--bad-crc=3"),
                                                  QStringLiteral("--other-header=5"), QStringLiteral("--other-place"),
                                                  QStringLiteral("2")});
    // The printed device is a pseudo-terminal, and the link file is a symlink to it.
    ASSERT_TRUE(device.startsWith(QStringLiteral("/dev/pts/"))) << device.toStdString();
    EXPECT_EQ(QFileInfo(linkPath).symLinkTarget(), device);

    TDiagnosticLog log;
    TRDLCommunicator link(log);
    ASSERT_TRUE(link.Open(linkPath, 9, 0, 0));
    QString connection;
    // Waits until the link has counted exactly this many replies.
    const auto answered = [&link](int count) { return WaitUntil([&] { return link.ReplyCount() == count; }); };
    // The Remote request is the first one; its text confirms the connection.
    link.Remote([&](const QString& text) { connection = text; });
    ASSERT_TRUE(answered(1));
    EXPECT_EQ(connection, QStringLiteral("Связь с прибором установлена"));

    link.ReadArchive(0, 0, 0);
    ASSERT_TRUE(answered(2));
    EXPECT_EQ(link.LastReply().Result, ParseAccepted);
    EXPECT_EQ(link.LastReply().Header.SensorNumber, 1402);
    EXPECT_EQ(link.LastReply().Header.PointCount, 3);

    link.ReadArchive(0, 1, 0);                  // the third request: bad CRC on request
    ASSERT_TRUE(answered(3));
    EXPECT_EQ(link.LastReply().Result, ParseCrcError);
    link.ReadSeries(0, 4);
    ASSERT_TRUE(answered(4));
    EXPECT_EQ(link.LastReply().Result, ParseAccepted);
    // A series read between the faults is answered normally.
    EXPECT_EQ(link.LastReply().SeriesItem.SensorNumber, 505);
    link.ReadArchive(0, 0, 0);
    ASSERT_TRUE(answered(5));
    EXPECT_EQ(link.LastReply().Result, ParseAccepted);
    // Request 5 gets a header that is not place 1's, whose sensor is 1402.
    EXPECT_NE(link.LastReply().Header.SensorNumber, 1402);
    link.Close();

    StopProgram(program);
    // Ending cleanly with code 0 after terminate shows the program handles that signal.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(QFileInfo(linkPath).isSymLink());      // its link goes with it
}

TEST(CalibratorSimulatorProgram, RefusesBadArgumentsAndForeignFiles)
{
    EnsureApplication();
    TTestFolder folder;
    // A plain file sits at the link path; the program must refuse it and leave its content alone.
    QFile foreign(folder.File(QStringLiteral("occupied")));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("keep me");
    foreign.close();
    QFile broken(folder.File(QStringLiteral("broken.json")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{\"verification\": [{\"place\": 30}]}");
    broken.close();

    struct Case { QStringList arguments; int exitCode; };
    // Code 2 marks a bad option or value, code 1 an archive or link path that can't be used.
    const Case cases[] = {
        {{QStringLiteral("--no-such-fault")}, 2},
        {{QStringLiteral("--bad-crc=5-2")}, 2},
        {{QStringLiteral("stray")}, 2},
        {{QStringLiteral("--archive"), folder.File(QStringLiteral("missing.json"))}, 1},
        {{QStringLiteral("--archive"), broken.fileName()}, 1},
        {{QStringLiteral("--link"), foreign.fileName()}, 1},
        {{QStringLiteral("--other-place"), QStringLiteral("25")}, 2},
        {{QStringLiteral("--gap-ms"), QStringLiteral("-1")}, 2},
    };
    for (const Case& c : cases) {
        QProcess program;
        program.start(kProgram, c.arguments);
        ASSERT_TRUE(program.waitForFinished(kWaitMs)) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(program.exitCode(), c.exitCode) << c.arguments.join(' ').toStdString();
    }
    // The refused link path still holds "keep me".
    ASSERT_TRUE(foreign.open(QIODevice::ReadOnly));
    EXPECT_EQ(foreign.readAll(), QByteArray("keep me"));
}

TEST(CalibratorSimulatorOptions, FaultSelectors)
{
    struct Case { const char* name; const char* selector; bool ok; int first, last; const char* command; };
    // An empty selector covers requests 1 to INT_MAX, "n" one request, "a-b" a range and "a-" an
    // open range. A command text matches that command over the full range. Zero, a reversed range
    // and an unknown fault name are refused.
    const Case cases[] = {
        {"busy", "", true, 1, INT_MAX, ""},
        {"bad-crc", "4", true, 4, 4, ""},
        {"split", "3-7", true, 3, 7, ""},
        {"silence", "9-", true, 9, INT_MAX, ""},
        {"hangup", "ARCHR 0 P 1", true, 1, INT_MAX, "ARCHR 0 P 1"},
        {"header-for-point", "ARCHR 2 P 0", true, 1, INT_MAX, "ARCHR 2 P 0"},
        {"delay", "12", true, 12, 12, ""},
        {"twice", "", true, 1, INT_MAX, ""},
        {"twice-later", "29", true, 29, 29, ""},
        {"stall", "ARCHR 0 P 3", true, 1, INT_MAX, "ARCHR 0 P 3"},
        {"foreign-point", "28-", true, 28, INT_MAX, ""},
        {"other-header", "27", true, 27, 27, ""},
        {"bad-crc", "0", false, 0, 0, ""},
        {"bad-crc", "7-3", false, 0, 0, ""},
        {"garbled", "", false, 0, 0, ""},
    };
    for (const Case& c : cases) {
        TSimFaultRule rule;
        QString error;
        const bool ok = TSimFaultRule::Parse(QString::fromLatin1(c.name), QString::fromLatin1(c.selector), rule, error);
        EXPECT_EQ(ok, c.ok) << c.name << ' ' << c.selector;
        if (!ok || !c.ok) {
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        EXPECT_EQ(rule.First, c.first);
        EXPECT_EQ(rule.Last, c.last);
        EXPECT_EQ(rule.Command, QByteArray(c.command));
    }
    TSimFaultRule range;
    QString error;
    ASSERT_TRUE(TSimFaultRule::Parse(QStringLiteral("busy"), QStringLiteral("2-3"), range, error));
    // A rule for 2-3 matches request 3 but neither 1 nor 4.
    EXPECT_FALSE(range.Matches(1, "REMOTE"));
    EXPECT_TRUE(range.Matches(3, "REMOTE"));
    EXPECT_FALSE(range.Matches(4, "REMOTE"));
}
