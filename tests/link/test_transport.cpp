// The serial transport, the receive worker and the commands against the simulator.
#include "sim_fixture.h"
#include "support/scripted_messages.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace SimTest;

namespace {

class Transport : public TSimulatorTest
{
protected:
    void SetUp() override { StartSimulator(MakeArchive(3, 3, 1, 2)); }

    // Sends "REMOTE" and returns the connection text the event received.
    QString RemoteText()
    {
        QString text = QStringLiteral("<no event>");
        Link().Remote([&text](const QString& t) { text = t; });
        EXPECT_TRUE(WaitForAnswer());
        return text;
    }
    uint8_t ArchiveResult(int record, int part, int point)
    {
        Link().ReadArchive(record, part, point);
        EXPECT_TRUE(WaitForAnswer());
        return Link().ParseResult;
    }
};

} // namespace

TEST_F(Transport, OpenFailuresAreShownLoggedAndLeaveThePortClosed)
{
    TTestFolder folder;
    QFile plain(folder.File(QStringLiteral("not-a-port")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();

    TRDLCommunicator holder;        // another program holding the simulator's port
    ASSERT_TRUE(holder.Open(Sim->DevicePath(), 3, 0, 0));

    struct Case { QString path; QString reason; };
    const Case cases[] = {
        {folder.File(QStringLiteral("missing")), QStringLiteral("No such file or directory")},
        {plain.fileName(), QStringLiteral("Inappropriate ioctl for device")},
        {Sim->DevicePath(), QStringLiteral("Device or resource busy")},
    };
    for (const Case& c : cases) {
        TScriptedMessages messages;
        DiagnosticLog::Clear();
        EXPECT_FALSE(Link().Open(c.path, 3, 0, 0));
        EXPECT_FALSE(Link().IsOpen());
        const QString text = QStringLiteral("Ошибка инициализации порта. ") + c.reason;
        ASSERT_EQ(messages.Log.size(), 1u);
        EXPECT_EQ(messages.Log[0].Caption, QStringLiteral("Error"));
        EXPECT_EQ(messages.Log[0].Text, text);
        EXPECT_EQ(messages.Log[0].Icon, TMessageIcon::Error);
        EXPECT_EQ(messages.Log[0].Buttons, TMessageButtons::Ok);
        EXPECT_EQ(messages.Beeps, 1);
        EXPECT_EQ(DiagnosticLog::Lines(), QStringList{QStringLiteral("IOCOM, ошибка создания handle, ") + text});
    }
    holder.Close();
    EXPECT_TRUE(Link().Open());
    EXPECT_EQ(RemoteText(), QStringLiteral("Связь с прибором установлена"));
}

TEST_F(Transport, ClosingGivesUpTheExclusiveModeOfTheTerminal)
{
    // The simulator keeps its end of the terminal open, so the exclusive mode would outlive
    // the link's descriptor; an unprivileged user could then never open the port again.
    auto exclusive = [this] {
        const int fd = ::open(Sim->DevicePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        int flag = -1;
        if (fd >= 0) {
            ::ioctl(fd, TIOCGEXCL, &flag);
            ::close(fd);
        }
        return flag;
    };
    if (::geteuid() != 0)
        GTEST_SKIP() << "only a privileged user can look at a terminal held exclusively";
    ASSERT_TRUE(Link().Open());
    EXPECT_EQ(exclusive(), 1);
    Link().Close();
    EXPECT_EQ(exclusive(), 0);
}

TEST_F(Transport, LineSettingsFollowTheIndexesAndAnOpenPortIsLeftAlone)
{
    struct Case { uint8_t baud, parity, stop; TLineSettings expected; };
    // Each case opens afresh; indexes outside their tables keep the previous setting.
    const Case cases[] = {
        {0, 1, 1, {2400, TParity::Odd, 2}},
        {2, 2, 0, {7200, TParity::Even, 1}},
        {4, 0, 0, {14400, TParity::None, 1}},
        {6, 0, 0, {28800, TParity::None, 1}},
        {10, 3, 2, {28800, TParity::None, 1}},
        {9, 1, 0, {115200, TParity::Odd, 1}},
        {255, 0, 1, {115200, TParity::None, 2}},
    };
    for (const Case& c : cases) {
        Link().Close();
        ASSERT_TRUE(Link().Open(Sim->DevicePath(), c.baud, c.parity, c.stop));
        // A pseudo-terminal keeps the bit rate and stop bits it is given but drops parity,
        // so parity is checked in what the link applied.
        TLineSettings actual;
        ASSERT_TRUE(Link().QueryPortSettings(actual));
        EXPECT_EQ(actual.BaudRate, c.expected.BaudRate) << int(c.baud);
        EXPECT_EQ(actual.StopBits, c.expected.StopBits) << int(c.stop);
        EXPECT_EQ(Link().LineSettings(), c.expected) << int(c.baud) << '/' << int(c.parity) << '/' << int(c.stop);
    }
    // Open on an open port: true, nothing reconfigured.
    EXPECT_TRUE(Link().Open(Sim->DevicePath(), 3, 2, 0));
    TLineSettings actual;
    ASSERT_TRUE(Link().QueryPortSettings(actual));
    EXPECT_EQ(actual.BaudRate, 115200);
    EXPECT_EQ(actual.StopBits, 2);
    EXPECT_EQ(Link().LineSettings(), (TLineSettings{115200, TParity::None, 2}));
}

TEST_F(Transport, CommandLinesAsWritten)
{
    ASSERT_TRUE(Link().Open());
    struct Case { std::function<bool()> send; const char* line; };
    const Case cases[] = {
        {[&] { return Link().ReadArchive(3, 0, 7); }, "ARCHR 3 I"},
        {[&] { return Link().ReadArchive(3, 1, 0); }, "ARCHR 3 P 0"},
        {[&] { return Link().ReadArchive(24, 1, 12); }, "ARCHR 24 P 12"},
        {[&] { return Link().ReadSeries(0, 12); }, "SERIESR 0 12"},
        {[&] { return Link().Remote(); }, "REMOTE"},
    };
    int expectedRequests = 0;
    for (const Case& c : cases) {
        EXPECT_TRUE(c.send());
        EXPECT_EQ(Link().SendBuffer(), QByteArray(c.line) + "\r\n");
        EXPECT_EQ(TRDLCommunicator::LastCommandText(), QString::fromLatin1(c.line));
        ASSERT_TRUE(Sim->WaitForRequests(++expectedRequests, kWaitMs));
        EXPECT_EQ(Sim->Requests().last(), QByteArray(c.line));
        ASSERT_TRUE(WaitForAnswer());
    }
    // Another part writes nothing, but the command type is taken all the same.
    Link().CommandType = CommandRemote;
    Link().Answered = false;
    EXPECT_FALSE(Link().ReadArchive(3, 2, 0));
    EXPECT_EQ(Link().CommandType, CommandArchive);
    EXPECT_EQ(Sim->RequestCount(), expectedRequests);
    EXPECT_FALSE(Link().ReplyWaiting());
}

TEST_F(Transport, RemoteRepliesAndTheirLogLines)
{
    ASSERT_TRUE(Link().Open());
    Link().Verbose = true;
    const QString up = QStringLiteral("Связь с прибором установлена");
    const QString down = QStringLiteral("Ошибка связи с прибором");
    struct Case {
        std::vector<TSimFault> faults;
        QString connection;
        QString judgementLine;
        QString notReceivedLine;     // written whatever the verbose flag
    };
    const Case cases[] = {
        {{}, up, QStringLiteral("Разбор ответа успешен. Команды генерации. Тип команды 8"), {}},
        {{TSimFault::Split}, up, QStringLiteral("Разбор ответа успешен. Команды генерации. Тип команды 8"), {}},
        {{TSimFault::Busy}, down, QStringLiteral("Ошибка после разбора ответа. Команды генерации. Тип команды 8,BUSY"), {}},
        {{TSimFault::Silence}, down,
         QStringLiteral("Ошибка разбора ответа. Массив ответа пуст. Команды генерации. Тип команды 8,"),
         QStringLiteral("Ответ не принят. Нет данных в приемном буфере. REMOTE")},
        {{TSimFault::NoLineEnd}, down,
         QStringLiteral("Ошибка после разбора ответа, символы конца не найдены. Команды генерации. Тип команды 8,"),
         QStringLiteral("Ответ не принят. Нет данных в приемном буфере. REMOTE")},
        {{TSimFault::Overflow}, down,
         QStringLiteral("Ошибка после разбора ответа, символы конца не найдены. Команды генерации. Тип команды 8,"),
         QStringLiteral("Ответ не принят. Приемный буфер переполнен. REMOTE")},
    };
    for (const Case& c : cases) {
        Sim->ClearFaults();
        for (TSimFault f : c.faults)
            Sim->AddFault(Fault(f));
        DiagnosticLog::Clear();
        EXPECT_EQ(RemoteText(), c.connection);
        // The not-received line follows the handler; wait for it rather than guess.
        if (!c.notReceivedLine.isEmpty()) {
            EXPECT_TRUE(WaitUntil([&] { return DiagnosticLog::Lines().contains(c.notReceivedLine); }));
        }
        const QStringList lines = DiagnosticLog::Lines();
        EXPECT_EQ(lines.value(0), QStringLiteral("Команда записана в буфер. REMOTE"));
        EXPECT_EQ(lines.value(1), QStringLiteral("PurgeComm TXCLEAR в SendCommand ok. Буфер очищен REMOTE"));
        EXPECT_EQ(lines.value(2), QStringLiteral("Начало разбора ответа. 8"));
        EXPECT_EQ(lines.value(3), c.judgementLine);
        EXPECT_EQ(lines.size(), c.notReceivedLine.isEmpty() ? 4 : 5) << lines.join(QLatin1Char('|')).toStdString();
    }
    // The overflow reply ended at 100 bytes.
    EXPECT_EQ(Link().ReceiveBuffer(), QByteArray(100, 'X'));
}

TEST_F(Transport, ArchiveRepliesThroughTheLine)
{
    ASSERT_TRUE(Link().Open());
    struct Case { std::vector<TSimFault> faults; int record, part, point; TParseResult result; int receivedBytes; };
    const Case cases[] = {
        {{}, 1, 0, 0, ParseAccepted, 37},
        {{}, 7, 0, 0, ParseEmpty, 7},
        {{}, 1, 1, 2, ParseAccepted, 12},
        {{}, 1, 1, 3, ParseEmpty, 7},
        {{TSimFault::BadCrc}, 1, 0, 0, ParseCrcError, 37},
        {{TSimFault::BadCrc}, 1, 1, 0, ParseCrcError, 12},
        {{TSimFault::NoLineEnd}, 1, 1, 0, ParseAccepted, 10},       // ended by the read timeouts
        {{TSimFault::NoLineEnd}, 1, 0, 0, ParseTransferError, 35},
        {{TSimFault::LineEndInData}, 1, 0, 0, ParseTransferError, 2},   // cut where CR LF stands
        {{TSimFault::Split}, 2, 0, 0, ParseAccepted, 37},
        {{TSimFault::Busy}, 2, 0, 0, ParseTransferError, 6},
        {{TSimFault::Overflow}, 2, 0, 0, ParseTransferError, 100},
    };
    for (const Case& c : cases) {
        Sim->ClearFaults();
        for (TSimFault f : c.faults)
            Sim->AddFault(Fault(f));
        EXPECT_EQ(ArchiveResult(c.record, c.part, c.point), c.result) << c.record << ' ' << c.part << ' ' << c.point;
        EXPECT_EQ(Link().ReceiveBuffer().size(), c.receivedBytes);
    }
    EXPECT_EQ(Link().Archive.Points.size(), 2u);   // the two accepted points only
    EXPECT_EQ(Link().Archive.CurrentHeader.SensorNumber, 1002);

    Sim->ClearFaults();
    Link().ReadSeries(0, 1);
    ASSERT_TRUE(WaitForAnswer());
    EXPECT_EQ(Link().ParseResult, ParseAccepted);
    EXPECT_EQ(Link().Archive.CurrentSeriesItem.SensorNumber, 501);
    EXPECT_TRUE(Link().SeriesItems.empty());        // the browser appends, not the handler
}

// At the slowest line rate a reply trickles in a character every 4 ms; the worker reads it
// whole, as it does a reply that comes in one piece.
class SlowLine : public TSimulatorTest
{
};

TEST_F(SlowLine, RepliesAtTheSlowestRateArriveWhole)
{
    StartSimulator(MakeArchive(3, 3, 1, 2), {}, 2400);
    ASSERT_TRUE(Link().Open());
    Link().ReadArchive(1, 0, 0);
    ASSERT_TRUE(WaitForAnswer());
    EXPECT_EQ(Link().ParseResult, ParseAccepted);
    EXPECT_EQ(Link().Archive.CurrentHeader.SensorNumber, 1001);
    Link().ReadArchive(1, 1, 2);
    ASSERT_TRUE(WaitForAnswer());
    EXPECT_EQ(Link().ParseResult, ParseAccepted);
    EXPECT_EQ(Link().ReceiveBuffer().size(), 12);
    Link().ReadArchive(7, 0, 0);
    ASSERT_TRUE(WaitForAnswer());
    EXPECT_EQ(Link().ParseResult, ParseEmpty);
}

TEST_F(Transport, VerboseLinesOfAnArchiveReadAndTheQuietDefault)
{
    ASSERT_TRUE(Link().Open());
    Link().Verbose = true;
    EXPECT_EQ(ArchiveResult(0, 0, 0), ParseAccepted);
    EXPECT_EQ(DiagnosticLog::Lines(), (QStringList{
        QStringLiteral("Команда записана в буфер. ARCHR 0 I"),
        QStringLiteral("PurgeComm TXCLEAR в SendCommand ok. Буфер очищен ARCHR 0 I"),
        QStringLiteral("Начало разбора ответа. 11"),
        QStringLiteral("Разбор архива. Тип команды 11"),
        QStringLiteral("Разбор архива, POVER_ARCH_BYTE_COUNT получен. Тип команды 11"),
        QStringLiteral("Разбор архива, архив распознан. Тип команды 11"),
    }));
    DiagnosticLog::Clear();
    Link().Verbose = false;
    EXPECT_EQ(ArchiveResult(0, 1, 0), ParseAccepted);
    Link().ReadSeries(0, 0);
    ASSERT_TRUE(WaitForAnswer());
    EXPECT_TRUE(DiagnosticLog::Lines().isEmpty());
}

TEST_F(Transport, BytesAfterALineEndAreDroppedByTheNextCommand)
{
    ASSERT_TRUE(Link().Open());
    // The second reply is 120 bytes without a line end: the read stops at 100, and the 20
    // left in the driver's queue are dropped before the next command, whose reply is clean.
    Sim->AddFault(Fault(TSimFault::Overflow, {}, 2, 2));
    Link().Remote();
    ASSERT_TRUE(WaitForAnswer());
    EXPECT_EQ(Link().ReceiveBuffer(), QByteArray("OK\r\n"));
    Link().Remote();
    ASSERT_TRUE(WaitForAnswer());
    EXPECT_EQ(Link().ReceiveBuffer().size(), 100);
    EXPECT_EQ(ArchiveResult(0, 0, 0), ParseAccepted);
    EXPECT_EQ(Link().ReceiveBuffer().size(), 37);
}

TEST_F(Transport, CloseWithAReplyWaitingForTheMainThreadDoesNotHang)
{
    ASSERT_TRUE(Link().Open());
    Link().Remote();
    // The worker has the reply and waits for the main thread, which is busy here.
    QDeadlineTimer deadline(kWaitMs);
    while (!Link().ReplyWaiting() && !deadline.hasExpired())
        QThread::msleep(5);
    ASSERT_TRUE(Link().ReplyWaiting());
    Link().Close();
    EXPECT_FALSE(Link().IsOpen());
    QCoreApplication::processEvents();
    EXPECT_FALSE(Link().Answered);      // the withdrawn reply is never handled

    // Open after Close works again: a worker runs for the reopened port.
    ASSERT_TRUE(Link().Open());
    EXPECT_EQ(RemoteText(), QStringLiteral("Связь с прибором установлена"));
}

TEST_F(Transport, RestartClosesTheOpenPortAndLeavesAClosedOneAlone)
{
    Link().Restart();
    EXPECT_FALSE(Link().IsOpen());
    ASSERT_TRUE(Link().Open());
    Link().Remote();
    Link().Restart();       // with the command outstanding
    EXPECT_FALSE(Link().IsOpen());
    ASSERT_TRUE(Link().Open());
    EXPECT_EQ(RemoteText(), QStringLiteral("Связь с прибором установлена"));
}

TEST_F(Transport, PulledCableEndsEveryReplyQuicklyWithoutData)
{
    ASSERT_TRUE(Link().Open());
    EXPECT_EQ(ArchiveResult(0, 0, 0), ParseAccepted);
    Sim->Unplug();
    EXPECT_EQ(ArchiveResult(0, 1, 0), ParseTransferError);
    EXPECT_TRUE(Link().ReceiveBuffer().isEmpty());
    EXPECT_EQ(RemoteText(), QStringLiteral("Ошибка связи с прибором"));
    Link().Close();
    EXPECT_FALSE(Link().IsOpen());
}
