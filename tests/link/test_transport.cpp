// The serial transport, the receive worker and the commands against the simulator.
#include "fake_line.h"
#include "support/sim_fixture.h"
#include "support/scripted_messages.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QThread>
#include <cerrno>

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
        return Reply().Result;
    }
    // The lines of the log that contain `text`.
    QStringList LogLinesWith(const QString& text)
    {
        return Log.Lines().filter(text);
    }
};

} // namespace

TEST_F(Transport, OpenFailuresAreToldByTheirCauseAndLeaveThePortClosed)
{
    TTestFolder folder;
    QFile plain(folder.File(QStringLiteral("not-a-port")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();

    TRDLCommunicator holder(Log);   // another program holding the simulator's port
    ASSERT_TRUE(holder.Open(Sim->DevicePath(), 3, 0, 0));

    struct Case { QString path; TPortOpenError error; QString text; QString reason; };
    const QString missing = folder.File(QStringLiteral("missing"));
    const Case cases[] = {
        {missing, TPortOpenError::Absent,
         QStringLiteral("Порт прибора %1 не найден\nПроверьте, подключён ли прибор, или выберите другой порт в настройках")
             .arg(missing),
         QStringLiteral("нет такого файла или устройства")},
        {plain.fileName(), TPortOpenError::NotAPort,
         plain.fileName() + QStringLiteral(" не является последовательным портом\nВыберите порт прибора в настройках"),
         QStringLiteral("устройство не является терминалом")},
        {folder.Path(), TPortOpenError::NotAPort,
         folder.Path() + QStringLiteral(" не является последовательным портом\nВыберите порт прибора в настройках"),
         QStringLiteral("это каталог")},
        {Sim->DevicePath(), TPortOpenError::InUse,
         QStringLiteral("Порт прибора %1 занят другой программой\nЗакройте её и повторите").arg(Sim->PortName()),
         QStringLiteral("устройство занято")},
    };
    for (const Case& c : cases) {
        TScriptedMessages messages;
        Log.Clear();
        EXPECT_FALSE(Link().Open(c.path, 3, 0, 0));
        EXPECT_FALSE(Link().IsOpen());
        EXPECT_EQ(Link().LastOpenError, c.error) << c.path.toStdString();
        EXPECT_EQ(Link().LastOpenErrorText, c.text);
        // The link shows nothing itself, not even a sound: the window that opens it tells
        // the operator.
        EXPECT_TRUE(messages.Log.empty());
        EXPECT_EQ(messages.Beeps, 0);
        EXPECT_EQ(Log.Lines(), QStringList{QStringLiteral("IOCOM, ошибка создания handle, Ошибка инициализации порта. ")
                                                      + c.reason + QStringLiteral(" (") + c.path + QLatin1Char(')')});
    }
    // No port chosen at all.
    Link().DevicePath.clear();
    EXPECT_FALSE(Link().Open());
    EXPECT_EQ(Link().LastOpenError, TPortOpenError::NotConfigured);
    EXPECT_EQ(Link().LastOpenErrorText, QStringLiteral("Не задан порт прибора\nЗадайте порт в настройках"));
    // A denied port names the group whose members may open it, and the new login.
    const QString denied = TRDLCommunicator::OpenErrorText(TPortOpenError::PermissionDenied, QStringLiteral("/dev/pelicor-none"));
    EXPECT_TRUE(denied.startsWith(QStringLiteral("Нет доступа к порту прибора pelicor-none\n"))) << denied.toStdString();
    EXPECT_TRUE(denied.contains(QStringLiteral("группу dialout"))) << denied.toStdString();
    EXPECT_TRUE(denied.contains(QStringLiteral("выйти из системы и войти снова")));

    holder.Close();
    Link().DevicePath = Sim->DevicePath();
    EXPECT_TRUE(Link().Open());
    EXPECT_EQ(Link().LastOpenError, TPortOpenError::None);
    EXPECT_EQ(Link().OpenPath(), Sim->DevicePath());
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
        EXPECT_EQ(Link().LastCommandText(), QString::fromLatin1(c.line));
        ASSERT_TRUE(Sim->WaitForRequests(++expectedRequests, kWaitMs));
        EXPECT_EQ(Sim->Requests().last(), QByteArray(c.line));
        ASSERT_TRUE(WaitForAnswer());
    }
    // Another part writes nothing.
    EXPECT_FALSE(Link().ReadArchive(3, 2, 0));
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
        Log.Clear();
        EXPECT_EQ(RemoteText(), c.connection);
        // The not-received line follows the handler; wait for it rather than guess.
        if (!c.notReceivedLine.isEmpty()) {
            EXPECT_TRUE(WaitUntil([&] { return Log.Lines().contains(c.notReceivedLine); }));
        }
        const QStringList lines = Log.Lines();
        EXPECT_EQ(lines.value(0), QStringLiteral("Команда записана в буфер. REMOTE"));
        EXPECT_EQ(lines.value(1), QStringLiteral("PurgeComm TXCLEAR в SendCommand ok. Буфер очищен REMOTE"));
        EXPECT_EQ(lines.value(2), QStringLiteral("Начало разбора ответа. 8"));
        EXPECT_EQ(lines.value(3), c.judgementLine);
        EXPECT_EQ(lines.size(), c.notReceivedLine.isEmpty() ? 4 : 5) << lines.join(QLatin1Char('|')).toStdString();
    }
    // The overflow reply ended at 100 bytes.
    EXPECT_EQ(Reply().Bytes, QByteArray(100, 'X'));
}

TEST_F(Transport, ArchiveRepliesAreReadByTheLengthTheirRequestExpects)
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
        {{TSimFault::LineEndInData}, 1, 0, 0, ParseAccepted, 37},   // CR LF inside the data does not end it
        {{TSimFault::LineEndInData}, 1, 1, 1, ParseAccepted, 12},
        {{TSimFault::HeaderForPoint}, 1, 1, 1, ParseTransferError, 12},   // the header is no point
        {{TSimFault::Split}, 2, 0, 0, ParseAccepted, 37},
        {{TSimFault::Busy}, 2, 0, 0, ParseTransferError, 6},
        {{TSimFault::Overflow}, 2, 0, 0, ParseTransferError, 37},
        {{}, 2, 1, 1, ParseAccepted, 12},
    };
    for (const Case& c : cases) {
        Sim->ClearFaults();
        for (TSimFault f : c.faults)
            Sim->AddFault(Fault(f));
        EXPECT_EQ(ArchiveResult(c.record, c.part, c.point), c.result) << c.record << ' ' << c.part << ' ' << c.point;
        EXPECT_EQ(Reply().Bytes.size(), c.receivedBytes) << c.record << ' ' << c.part << ' ' << c.point;
    }
    // The last point is record 2's own, whatever was left on the line before it.
    EXPECT_FLOAT_EQ(Reply().Point.Measured, 10.02f);
    // The header's 25 bytes after the point's 12 and the 83 after the cut overflow were read
    // off before the next command, and logged with it.
    EXPECT_EQ(LogLinesWith(QStringLiteral("Перед командой ARCHR 2 I: 25 байт")).size(), 1);
    EXPECT_EQ(LogLinesWith(QStringLiteral("Перед командой ARCHR 2 P 1: 83 байт")).size(), 1);
    EXPECT_EQ(LogLinesWith(QStringLiteral("Ответ не принят. Кадр ответа не той длины. ARCHR 1 P 1")).size(), 1);

    Sim->ClearFaults();
    Link().ReadSeries(0, 1);
    ASSERT_TRUE(WaitForAnswer());
    EXPECT_EQ(Reply().Result, ParseAccepted);
    EXPECT_EQ(Reply().SeriesItem.SensorNumber, 501);
    EXPECT_EQ(Reply().Command, QStringLiteral("SERIESR 0 1"));
}

TEST_F(Transport, ALateReplyIsReadOffBeforeTheRetryAndNeverTakenForTheNextRequest)
{
    // The calibrator stalls on the first request: its answer comes after the read has
    // given up. The retry waits until the line has been quiet, and the point after it
    // gets its own values.
    Sim->AddFault(Fault(TSimFault::Delay, {}, 1, 1));
    ASSERT_TRUE(Link().Open());
    EXPECT_EQ(ArchiveResult(1, 1, 1), ParseTransferError);
    EXPECT_EQ(Reply().End, TReplyEnd::NoData);
    EXPECT_TRUE(WaitUntil([this] { return !Log.Lines().filter(QStringLiteral("Нет данных")).isEmpty(); }));
    EXPECT_EQ(LogLinesWith(QStringLiteral("Ответ не принят. Нет данных в приемном буфере. ARCHR 1 P 1")).size(), 1);
    EXPECT_EQ(ArchiveResult(1, 1, 1), ParseAccepted);
    EXPECT_FLOAT_EQ(Reply().Point.Generated, 10.0f);
    EXPECT_EQ(ArchiveResult(1, 1, 2), ParseAccepted);
    EXPECT_FLOAT_EQ(Reply().Point.Generated, 20.0f);
    EXPECT_EQ(Sim->Requests().size(), 3);
    // One of the two answers to point 1 came when nobody asked for it: read off and logged,
    // before the retry or before the next point, as the stall allowed.
    EXPECT_EQ(LogLinesWith(QStringLiteral(": 12 байт")).size(), 1) << Log.Lines().join('|').toStdString();
}

TEST_F(Transport, AReplySentTwiceIsTakenOnce)
{
    Sim->AddFault(Fault(TSimFault::Twice, "ARCHR 0 P 0"));
    ASSERT_TRUE(Link().Open());
    EXPECT_EQ(ArchiveResult(0, 1, 0), ParseAccepted);
    EXPECT_FLOAT_EQ(Reply().Point.Generated, 0.0f);
    EXPECT_EQ(ArchiveResult(0, 1, 1), ParseAccepted);
    EXPECT_FLOAT_EQ(Reply().Point.Generated, 10.0f);
    EXPECT_EQ(LogLinesWith(QStringLiteral("Перед командой ARCHR 0 P 1: 12 байт")).size(), 1);
}

TEST(InProcessLine, BytesLeftOnTheLineAreLoggedAndTheReplyIsTheCommandsOwn)
{
    EnsureApplication();
    TDiagnosticLog log;
    TArchiveHeader header = Header(2573, 3);    // 0D 0A 00 00: a line end inside the data
    TFakeLine* line = nullptr;
    auto fake = std::make_unique<TFakeLine>([&header](const QByteArray& command, TFakeLine& self) {
        if (command == "ARCHR 4 I") {
            const TByteVector frame = EncodeHeader(header);
            // In two pieces, the first ending right after the CR LF of the sensor number.
            self.Put(QByteArray(reinterpret_cast<const char*>(frame.data()), 2));
            self.Put(QByteArray(reinterpret_cast<const char*>(frame.data()) + 2, qsizetype(frame.size()) - 2));
        }
    });
    line = fake.get();
    TRDLCommunicator link(log);
    link.OpenLine(std::move(fake));
    ASSERT_TRUE(link.IsOpen());
    EXPECT_TRUE(link.OpenPath().isEmpty());
    std::vector<TLinkReply> replies;
    link.SetReplyHandler([&replies](const TLinkReply& reply) { replies.push_back(reply); });

    // A point of an earlier request arrives before the header is asked for.
    const TByteVector stale = EncodePoint({1.0f, 2.0f});
    line->Put(QByteArray(reinterpret_cast<const char*>(stale.data()), qsizetype(stale.size())));
    link.ReadArchive(4, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return replies.size() == 1; }));
    EXPECT_EQ(replies[0].Command, QStringLiteral("ARCHR 4 I"));
    EXPECT_EQ(replies[0].Result, ParseAccepted);
    EXPECT_EQ(replies[0].Header.SensorNumber, 2573);
    EXPECT_EQ(replies[0].Header.PointCount, 3);
    EXPECT_EQ(line->Lines(), QList<QByteArray>{"ARCHR 4 I"});
    EXPECT_EQ(log.Lines().filter(QStringLiteral("Перед командой ARCHR 4 I: 12 байт")).size(), 1);
    link.Close();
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
    EXPECT_EQ(Reply().Result, ParseAccepted);
    EXPECT_EQ(Reply().Header.SensorNumber, 1001);
    Link().ReadArchive(1, 1, 2);
    ASSERT_TRUE(WaitForAnswer());
    EXPECT_EQ(Reply().Result, ParseAccepted);
    EXPECT_EQ(Reply().Bytes.size(), 12);
    Link().ReadArchive(7, 0, 0);
    ASSERT_TRUE(WaitForAnswer());
    EXPECT_EQ(Reply().Result, ParseEmpty);
}

TEST_F(Transport, VerboseLinesOfAnArchiveReadAndTheQuietDefault)
{
    ASSERT_TRUE(Link().Open());
    Link().Verbose = true;
    EXPECT_EQ(ArchiveResult(0, 0, 0), ParseAccepted);
    EXPECT_EQ(Log.Lines(), (QStringList{
        QStringLiteral("Команда записана в буфер. ARCHR 0 I"),
        QStringLiteral("PurgeComm TXCLEAR в SendCommand ok. Буфер очищен ARCHR 0 I"),
        QStringLiteral("Начало разбора ответа. 11"),
        QStringLiteral("Разбор архива. Тип команды 11"),
        QStringLiteral("Разбор архива, POVER_ARCH_BYTE_COUNT получен. Тип команды 11"),
        QStringLiteral("Разбор архива, архив распознан. Тип команды 11"),
    }));
    Log.Clear();
    Link().Verbose = false;
    EXPECT_EQ(ArchiveResult(0, 1, 0), ParseAccepted);
    Link().ReadSeries(0, 0);
    ASSERT_TRUE(WaitForAnswer());
    EXPECT_TRUE(Log.Lines().isEmpty());
}

TEST_F(Transport, BytesAfterALineEndAreReadOffAndLoggedBeforeTheNextCommand)
{
    ASSERT_TRUE(Link().Open());
    // The second reply is 120 bytes without a line end: the read stops at 100, and the 20
    // left on the line are read off and logged before the next command, whose reply is clean.
    Sim->AddFault(Fault(TSimFault::Overflow, {}, 2, 2));
    Link().Remote();
    ASSERT_TRUE(WaitForAnswer());
    EXPECT_EQ(Reply().Bytes, QByteArray("OK\r\n"));
    Link().Remote();
    ASSERT_TRUE(WaitForAnswer());
    EXPECT_EQ(Reply().Bytes.size(), 100);
    EXPECT_EQ(ArchiveResult(0, 0, 0), ParseAccepted);
    EXPECT_EQ(Reply().Bytes.size(), 37);
    EXPECT_EQ(LogLinesWith(QStringLiteral("Перед командой ARCHR 0 I: 20 байт: 58 58")).size(), 1);
    // The overflow line names the command that overflowed, not the one after it.
    EXPECT_EQ(LogLinesWith(QStringLiteral("Ответ не принят. Приемный буфер переполнен. REMOTE")).size(), 1);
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
    EXPECT_EQ(Link().ReplyCount(), 0);      // the withdrawn reply is never handled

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
    EXPECT_TRUE(Reply().Bytes.isEmpty());
    EXPECT_EQ(RemoteText(), QStringLiteral("Ошибка связи с прибором"));
    Link().Close();
    EXPECT_FALSE(Link().IsOpen());
}

TEST(SystemErrorText, CommonReasonsInRussianOthersByName)
{
    const std::pair<int, const char*> cases[] = {
        {ENOENT, "нет такого файла или устройства"}, {EISDIR, "это каталог"},      {EACCES, "доступ запрещен"},
        {EPERM, "доступ запрещен"},                  {EBUSY, "устройство занято"}, {EIO, "ошибка ввода-вывода"},
        {ENOSPC, "ошибка системы (ENOSPC)"},
    };
    for (const auto& [error, text] : cases)
        EXPECT_EQ(SystemErrorText(error), QString::fromUtf8(text)) << error;
}
