// The archive browser's read logic, tick by tick, against the simulator.
#include "archive/archive_browser.h"
#include "support/sim_fixture.h"
#include "support/scripted_messages.h"

#include <QEventLoop>
#include <cstdio>
#include <QTimer>

using namespace SimTest;

namespace {

const QString kCannotRead = QStringLiteral("Архив считать невозможно");

// The browser tells and asks the operator through the dialog; here, as in the dialog,
// through the message facade the test scripts.
void ShowNoticesAsTheDialogDoes(TArchiveBrowser& browser)
{
    browser.Tell = [](const TArchiveBrowser::TNotice& notice) {
        if (notice.PortFailed)
            Messages().Beep();
        Messages().Show(ApplicationTitle(), notice.Text, notice.Icon, TMessageButtons::Ok);
    };
    browser.TakeIncomplete = [](const QString& question) { return AskQuestion(question) == TMessageAnswer::Yes; };
}

class Browser : public TSimulatorTest
{
protected:
    void Begin(const TSimArchive& archive, const std::vector<TSimFaultRule>& faults = {}, int bitsPerSecond = 0)
    {
        StartSimulator(archive, faults, bitsPerSecond);
        Logic = std::make_unique<TArchiveBrowser>(*Process, Link(), Log);
        ShowNoticesAsTheDialogDoes(*Logic);
    }
    void TearDown() override
    {
        if (Logic)
            Logic->Close();
        Logic.reset();
        TSimulatorTest::TearDown();
    }

    // Ticks whenever a reply has been handled, until the timer stops; returns the
    // progress after each tick.
    std::vector<int> Drive()
    {
        std::vector<int> progress;
        QDeadlineTimer deadline(60000);
        while (Logic->TimerActive && !deadline.hasExpired()) {
            if (!WaitUntil([this] { return Logic->ReplyWaiting(); }))
                break;
            Logic->Tick();
            progress.push_back(Logic->Progress);
        }
        EXPECT_FALSE(Logic->TimerActive) << "the read did not end";
        return progress;
    }
    // Shows the dialog, lets "REMOTE" finish and lists the chosen archive.
    void ShowAndList(int archiveType = TArchiveBrowser::VerificationArchive)
    {
        Logic->Show();
        Drive();
        Logic->SetArchiveType(archiveType);
        Logic->Refresh();
        Drive();
        ASSERT_EQ(Logic->Rows.size(), 25u);
        Sim->ClearRequests();
    }
    QList<QByteArray> Lines(std::initializer_list<const char*> lines)
    {
        QList<QByteArray> list;
        for (const char* l : lines)
            list << QByteArray(l);
        return list;
    }
    // Reads the record at `place` and expects every one of its points with its own values
    // (MakeArchive: point k generated 10·k, measured 10·k + place/100).
    void ExpectRecordReadRight(int place, int points)
    {
        EXPECT_TRUE(Logic->Accepted);
        const TArchiveRead& read = Logic->LastRead();
        EXPECT_EQ(read.Header.SensorNumber, 1000 + place);
        ASSERT_EQ(Process->Points.size(), size_t(points));
        ASSERT_EQ(Process->Channels.at(0).Measures.size(), size_t(points));
        EXPECT_EQ(Process->Channels[0].Serial, QString::number(1000 + place));
        for (int k = 0; k < points; ++k) {
            EXPECT_EQ(Process->Points[size_t(k)].PointNumber, k + 1);
            EXPECT_FLOAT_EQ(Process->Points[size_t(k)].TargetValue, 10.0f * float(k)) << k;
            EXPECT_FLOAT_EQ(Process->Channels[0].Measures[size_t(k)].Samples[0].Value,
                            10.0f * float(k) + float(place) / 100.0f) << k;
        }
    }

    std::unique_ptr<TArchiveBrowser> Logic;
};

} // namespace

// A thermometer is listed with its standard, in the words of the process kinds; other
// signals by their name.
TEST_F(Browser, ListsEachThermometerWithItsStandard)
{
    struct TCase {
        uint8_t Signal;
        uint8_t ArchiveRtdCode;
        QString Listed;
    };
    const QString y1994 = QStringLiteral("ТС (ГОСТ 6651-94)");
    const QString y2009 = QStringLiteral("ТС (ГОСТ 6651-2009)");
    const std::vector<TCase> cases = {
        {Codes::Sig1Rtd, 0, y1994},  {Codes::Sig1Rtd, 1, y2009}, {Codes::Sig1Rtd, 2, y1994},
        {Codes::Sig1Rtd, 4, y2009},  {Codes::Sig1Rtd, 6, y2009}, {Codes::Sig1Rtd, 99, QStringLiteral("ТС")},
        {Codes::Sig1Tc, 1, QStringLiteral("ТП")},
    };
    TSimArchive archive;
    for (size_t r = 0; r < cases.size(); ++r) {
        TSimArchive::TRecord record;
        record.Header = Header(int32_t(1000 + r), 1, cases[r].Signal, Codes::Sig1Current);
        record.Header.OutputDetail1 = cases[r].ArchiveRtdCode;
        record.Points.push_back({4.0f, 0.0f});
        archive.Records[int(r)] = record;
    }
    Begin(archive);
    TScriptedMessages messages;
    ASSERT_NO_FATAL_FAILURE(ShowAndList());
    for (size_t r = 0; r < cases.size(); ++r) {
        EXPECT_EQ(Logic->Rows[r].value(3), cases[r].Listed) << r;
        EXPECT_EQ(Logic->Rows[r].value(4), QStringLiteral("ток")) << r;
    }
}

TEST_F(Browser, ListsThreeRecordsAndTwentyTwoEmptyPlaces)
{
    Begin(MakeArchive(3, 3));
    TScriptedMessages messages;
    Link().Diagnostics = true;
    Logic->Show();
    EXPECT_FALSE(Logic->ControlsEnabled);       // until "REMOTE" is answered
    Drive();
    EXPECT_TRUE(Logic->ControlsEnabled);
    EXPECT_EQ(Logic->Label, QStringLiteral("Связь с прибором установлена"));

    Logic->Refresh();
    EXPECT_FALSE(Logic->ControlsEnabled);
    EXPECT_EQ(Logic->Progress, 0);
    const std::vector<int> progress = Drive();

    std::vector<int> expected;
    for (int c = 1; c <= 24; ++c)
        expected.push_back(c * 28 / 100);
    expected.push_back(7);
    EXPECT_EQ(progress, expected);
    EXPECT_EQ((std::vector<int>(progress.begin(), progress.begin() + 8)), (std::vector<int>{0, 0, 0, 1, 1, 1, 1, 2}));

    ASSERT_EQ(Logic->Rows.size(), 25u);
    EXPECT_EQ(Logic->Rows[1], (QStringList{"2", "1001", "05.03.2014", "ТС (ГОСТ 6651-94)", "ТС (ГОСТ 6651-94)", "3"}));
    for (size_t r = 3; r < 25; ++r)
        EXPECT_EQ(Logic->Rows[r], (QStringList{QString::number(r + 1), "Пусто", "", "", "", ""}));
    EXPECT_EQ(Logic->Label, QStringLiteral("Готово"));
    EXPECT_TRUE(Logic->ControlsEnabled);
    EXPECT_EQ(Logic->RowToSelect, 0);
    EXPECT_EQ(Logic->Position, 0);
    EXPECT_TRUE(messages.Log.empty());
    EXPECT_TRUE(Log.Lines().contains(QStringLiteral("Открытие коммуникатора. ОК")));

    const QList<QByteArray> requests = Sim->Requests();
    ASSERT_EQ(requests.size(), 26);
    EXPECT_EQ(requests[0], QByteArray("REMOTE"));
    for (int c = 0; c < 25; ++c)
        EXPECT_EQ(requests[c + 1], QByteArray("ARCHR ") + QByteArray::number(c) + " I");
}

TEST_F(Browser, ReadsAThreePointRecordInOrderAndConvertsIt)
{
    Begin(MakeArchive(3, 3));
    ShowAndList();
    TScriptedMessages messages;
    Logic->Read(1);
    EXPECT_FALSE(Logic->ControlsEnabled);
    Drive();
    EXPECT_EQ(Sim->Requests(), Lines({"ARCHR 1 I", "ARCHR 1 P 0", "ARCHR 1 P 1", "ARCHR 1 P 2"}));
    EXPECT_TRUE(Logic->Accepted);
    EXPECT_EQ(Logic->Label, QStringLiteral("Готово"));
    EXPECT_EQ(Logic->Progress, 7);
    EXPECT_TRUE(messages.Log.empty());

    EXPECT_EQ(Process->General.ArchiveKind, 0);
    EXPECT_EQ(Logic->LastRead().Place, 1);
    ASSERT_EQ(Process->Channels.size(), 1u);
    EXPECT_EQ(Process->Channels[0].Serial, QStringLiteral("1001"));
    ASSERT_EQ(Process->Channels[0].Measures.size(), 3u);
    EXPECT_FLOAT_EQ(Process->Channels[0].Measures[2].Samples[0].Value, 20.01f);
    ASSERT_EQ(Process->Points.size(), 3u);
    EXPECT_FLOAT_EQ(Process->Points[2].TargetValue, 20.0f);
    EXPECT_EQ(Process->ArchiveSource, 1);
}

TEST_F(Browser, ListsAndReadsAFiveItemSeries)
{
    Begin(MakeArchive(0, 0, 2, 5));
    Logic->Show();
    Drive();
    Logic->SetArchiveType(TArchiveBrowser::SeriesArchive);
    Logic->Refresh();
    Drive();
    ASSERT_EQ(Logic->Rows.size(), 25u);
    EXPECT_EQ(Logic->Rows[0], (QStringList{"1", "500", "05.03.2014", "ток"}));
    EXPECT_EQ(Logic->Rows[2], (QStringList{"3", "Пусто", "", ""}));
    EXPECT_EQ(Sim->Requests().value(25), QByteArray("SERIESR 24 0"));

    Sim->ClearRequests();
    Logic->Read(1);
    Drive();
    EXPECT_EQ(Sim->Requests(), Lines({"SERIESR 1 0", "SERIESR 1 1", "SERIESR 1 2", "SERIESR 1 3", "SERIESR 1 4",
                                      "SERIESR 1 5"}));
    EXPECT_TRUE(Logic->Accepted);
    EXPECT_EQ(Process->General.ArchiveKind, 1);
    ASSERT_EQ(Process->Channels.size(), 5u);
    EXPECT_EQ(Process->Channels[4].ChannelNumber, 5);
    EXPECT_EQ(Process->Channels[4].Serial, QStringLiteral("504"));
    EXPECT_TRUE(Process->Points.empty());
}

TEST_F(Browser, AFailingPointIsAskedSevenTimesWithOneRemoteThenGivenUp)
{
    Begin(MakeArchive(3, 3), {Fault(TSimFault::BadCrc, "ARCHR 1 P 1")});
    ShowAndList();
    TScriptedMessages messages;
    Logic->Read(1);
    const std::vector<int> progress = Drive();
    EXPECT_EQ(Sim->Requests(), Lines({"ARCHR 1 I", "ARCHR 1 P 0", "ARCHR 1 P 1", "ARCHR 1 P 1", "ARCHR 1 P 1",
                                      "ARCHR 1 P 1", "ARCHR 1 P 1", "REMOTE", "ARCHR 1 P 1", "ARCHR 1 P 1"}));
    // Header and point 0 (the progress stays at the listing's 7), five failures, the "REMOTE"
    // tick, two more failures, the end.
    EXPECT_EQ(progress, (std::vector<int>{7, 7, 1, 2, 3, 4, 5, 5, 6, 7, 0}));
    ASSERT_EQ(messages.Log.size(), 1u);
    EXPECT_EQ(messages.Log[0].Text, kCannotRead);
    EXPECT_EQ(messages.Log[0].Caption, ApplicationTitle());
    EXPECT_EQ(messages.Log[0].Icon, TMessageIcon::Error);
    EXPECT_EQ(Logic->Label, QStringLiteral("Ошибка связи"));
    EXPECT_FALSE(Logic->Accepted);
    EXPECT_TRUE(Logic->ControlsEnabled);
    EXPECT_EQ(Logic->RetryBudget, 7);
    EXPECT_FALSE(Logic->ReRemote);
}

TEST_F(Browser, ARetryThatSucceedsGoesOn)
{
    // Requests: 1 REMOTE, 2..26 the listing, 27 header, 28 point 0, 29 and 30 point 1 fail.
    Begin(MakeArchive(3, 3), {Fault(TSimFault::BadCrc, {}, 29, 30)});
    ShowAndList();
    TScriptedMessages messages;
    Logic->Read(2);
    const std::vector<int> progress = Drive();
    // The point read on a retry is not taken on its word: it is read again until two
    // readings in a row on a quiet line agree.
    EXPECT_EQ(Sim->Requests(), Lines({"ARCHR 2 I", "ARCHR 2 P 0", "ARCHR 2 P 1", "ARCHR 2 P 1", "ARCHR 2 P 1",
                                      "ARCHR 2 P 2", "ARCHR 2 P 1", "ARCHR 2 P 1"}));
    EXPECT_EQ(progress, (std::vector<int>{7, 7, 1, 2, 2, 2, 2, 7}));
    EXPECT_TRUE(Logic->Accepted);
    EXPECT_TRUE(messages.Log.empty());
    EXPECT_EQ(Process->Channels.at(0).Measures.size(), 3u);
}

TEST_F(Browser, GivingUpWhileListingIsLoggedWithDiagnostics)
{
    Begin(MakeArchive(3, 3), {Fault(TSimFault::BadCrc, "ARCHR 2 I")});
    TScriptedMessages messages;
    Link().Diagnostics = true;
    Logic->Show();
    Drive();
    Logic->Refresh();
    Drive();
    EXPECT_EQ(Logic->Rows.size(), 2u);
    EXPECT_EQ(messages.Texts(), QStringList{kCannotRead});
    EXPECT_TRUE(Log.Lines().contains(QStringLiteral("Ошибка связи с прибором. Отсутствие ответа 7 раз")));
    EXPECT_EQ(Logic->RowToSelect, 0);
}

TEST_F(Browser, APulledCableIsToldAsSuchWithoutRetries)
{
    Begin(MakeArchive(3, 3), {Fault(TSimFault::Hangup, "ARCHR 0 P 1")});
    ShowAndList();
    TScriptedMessages messages;
    Logic->Read(0);
    Drive();
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Прибор отключен от порта %1\nПодключите прибор и "
                                                           "прочитайте архив снова").arg(Sim->PortName())});
    EXPECT_EQ(Logic->End, TArchiveBrowser::TReadEnd::PortLost);
    EXPECT_EQ(Sim->Requests().count("ARCHR 0 P 1"), 1);
    EXPECT_FALSE(Logic->Accepted);
    EXPECT_TRUE(Link().IsOpen());
    Logic->Close();
    EXPECT_FALSE(Link().IsOpen());
}

TEST_F(Browser, ClosingInTheMiddleOfAReadLeavesNothingBehind)
{
    Begin(MakeArchive(3, 3));
    ShowAndList();
    Logic->Read(1);
    Drive();        // a first, complete read
    Logic = std::make_unique<TArchiveBrowser>(*Process, Link(), Log);
    ShowNoticesAsTheDialogDoes(*Logic);
    Logic->Show();
    Drive();
    Logic->Refresh();
    Drive();
    Logic->Read(2);
    // The header's reply has been handled but no tick took it when the dialog closes.
    ASSERT_TRUE(WaitUntil([this] { return Logic->ReplyWaiting(); }));
    Logic->Close();
    EXPECT_FALSE(Link().IsOpen());

    Sim->ClearRequests();
    Logic = std::make_unique<TArchiveBrowser>(*Process, Link(), Log);
    EXPECT_EQ(Logic->Phase, 0);
    EXPECT_EQ(Logic->Position, 0);
    EXPECT_EQ(Logic->PointCounter, 0);
    EXPECT_EQ(Logic->RetryBudget, 7);
    Logic->Show();
    Drive();
    // The answer left over from before does not pass for the reply to this "REMOTE".
    EXPECT_EQ(Logic->Label, QStringLiteral("Связь с прибором установлена"));
    Logic->Refresh();
    Drive();
    EXPECT_EQ(Logic->Rows.size(), 25u);
    EXPECT_EQ(Sim->Requests().size(), 26);
}

TEST_F(Browser, APortThatCannotBeOpenedIsToldOnceWithItsCause)
{
    Begin(MakeArchive(1, 1));
    struct Case { QString devicePath; QString text; TMessageIcon icon; };
    const Case cases[] = {
        {QStringLiteral("/dev/pelicor-no-such-port"),
         QStringLiteral("Порт прибора pelicor-no-such-port не найден\nПроверьте, подключён ли прибор, или выберите другой "
                        "порт в настройках"),
         TMessageIcon::Error},
        {QString(), QStringLiteral("Не задан порт прибора\nЗадайте порт в настройках"), TMessageIcon::Information},
    };
    for (const Case& c : cases) {
        Link().DevicePath = c.devicePath;
        TScriptedMessages messages;
        TArchiveBrowser logic(*Process, Link(), Log);
        ShowNoticesAsTheDialogDoes(logic);
        logic.Show();
        ASSERT_EQ(messages.Log.size(), 1u);
        // A port that would not open draws attention with a sound; no port chosen is no failure.
        EXPECT_EQ(messages.Beeps, c.icon == TMessageIcon::Error ? 1 : 0);
        EXPECT_EQ(messages.Log[0].Caption, ApplicationTitle());
        EXPECT_EQ(messages.Log[0].Text, c.text);
        EXPECT_EQ(messages.Log[0].Icon, c.icon);
        // The window keeps the reason beside its disabled controls.
        EXPECT_FALSE(logic.ControlsEnabled);
        EXPECT_EQ(logic.Label, QString(c.text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        EXPECT_FALSE(logic.TimerActive);
        logic.Close();
    }
    EXPECT_EQ(Sim->RequestCount(), 0);
}

TEST_F(Browser, ReadIsRefusedWithoutAUsableRow)
{
    Begin(MakeArchive(1, 1));
    TScriptedMessages messages;
    Logic->Read(0);                       // nothing listed yet
    ShowAndList();
    Logic->Read(-1);                      // no row selected
    Logic->Read(5);                       // an empty place
    Logic->Read(25);                      // past the list
    // Each says what to do; none blames the link.
    EXPECT_EQ(messages.Texts(),
              (QStringList{QStringLiteral("Список архивов не загружен: нажмите «Обновить», чтобы прочитать его из прибора."),
                           QStringLiteral("Запись не выбрана: выберите в списке запись, которую нужно прочитать."),
                           QStringLiteral("Это место архива пусто: выберите в списке запись."),
                           QStringLiteral("Запись не выбрана: выберите в списке запись, которую нужно прочитать.")}));
    EXPECT_EQ(Sim->RequestCount(), 0);
    EXPECT_TRUE(Logic->ControlsEnabled);
}

TEST_F(Browser, ARecordGoneSinceTheListingIsNotConverted)
{
    Begin(MakeArchive(3, 3));
    ShowAndList();
    TSimArchive changed = MakeArchive(3, 3);
    changed.Records.erase(1);
    Sim->ReplaceArchive(changed);
    TScriptedMessages messages;
    const size_t channelsBefore = Process->Channels.size();
    Logic->Read(1);
    Drive();
    // Asked once more, as the first answer may have been a stray one; then refused with both.
    EXPECT_EQ(Sim->Requests(), Lines({"ARCHR 1 I", "ARCHR 1 I"}));
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral(
        "Запись 2 архива прибора не совпадает со строкой списка.\nВ списке: датчик 1001, 05.03.2014, ТС (ГОСТ 6651-94)/ТС (ГОСТ 6651-94), точек: 3.\n"
        "Прибор выдает: Пусто.\nЗапись не перенесена: обновите список и прочитайте ее снова.")});
    EXPECT_EQ(Logic->End, TArchiveBrowser::TReadEnd::ListingChanged);
    EXPECT_FALSE(Logic->Accepted);
    EXPECT_EQ(Process->Channels.size(), channelsBefore);
    EXPECT_TRUE(Logic->ControlsEnabled);
}

TEST_F(Browser, ConversionNoticesAreShownBeforeTheDialogCloses)
{
    TSimArchive archive = MakeArchive(1, 2);
    archive.Records[0].Header.OutputDetail1 = 11;       // an RTD code the program does not know
    TPackedDateTime date = TPackedDateTime::Unpack(archive.Records[0].Header.PackedDateTime);
    date.Day = 31;
    date.Month = 4;
    archive.Records[0].Header.PackedDateTime = date.Pack();
    Begin(archive);
    ShowAndList();
    EXPECT_EQ(Logic->Rows[0].value(2), QStringLiteral("31.04.2014"));
    TScriptedMessages messages;
    Logic->Read(0);
    Drive();
    EXPECT_TRUE(Logic->Accepted);
    ASSERT_EQ(messages.Log.size(), 2u);
    EXPECT_EQ(messages.Log[0].Icon, TMessageIcon::Warning);
    EXPECT_TRUE(messages.Log[0].Text.contains(QStringLiteral("31.04.2014")));
    EXPECT_TRUE(messages.Log[1].Text.contains(QStringLiteral("кодом 11")));
    // The notices shown are the ones kept in the diagnostic log.
    for (const auto& shown : messages.Log)
        EXPECT_TRUE(Log.Lines().contains(shown.Text)) << shown.Text.toStdString();
}

TEST_F(Browser, OtherDeviceTypesReadNothing)
{
    Begin(MakeArchive(3, 3));
    struct Case { uint8_t deviceType; QStringList types; };
    const Case cases[] = {
        {Codes::DeviceTornek, {QStringLiteral("Архив поверок")}},
        {Codes::DeviceRanta02, {}},
    };
    for (const Case& c : cases) {
        Process->DeviceType = c.deviceType;
        TArchiveBrowser logic(*Process, Link(), Log);
        ShowNoticesAsTheDialogDoes(logic);
        EXPECT_EQ(logic.ArchiveTypes(), c.types);
        logic.Show();
        logic.Refresh();
        logic.Tick();
        EXPECT_TRUE(logic.ControlsEnabled);
        EXPECT_FALSE(logic.TimerActive);
        logic.Close();
    }
    EXPECT_EQ(Sim->RequestCount(), 0);
    EXPECT_FALSE(Link().IsOpen());
}

// Faults of a slow or noisy line: each record is read right or refused with a message,
// never stored wrong. Requests are counted from 1: "REMOTE", the 25 headers of the
// listing, then the read (27 the header, 28 point 0, 29 point 1, ...).
TEST_F(Browser, AStalledPointAndItsLateRetryStillGiveEveryPointItsOwnValues)
{
    TSimFaultRule stall = Fault(TSimFault::Delay, {}, 31, 31);     // point 3 after 2.5 s
    TSimFaultRule slowRetry = Fault(TSimFault::Delay, {}, 32, 32); // its retry after 0.4 s
    slowRetry.DelayMs = 400;
    Begin(MakeArchive(1, 10), {stall, slowRetry});
    ShowAndList();
    TScriptedMessages messages;
    Logic->Read(0);
    Drive();
    ExpectRecordReadRight(0, 10);
    EXPECT_TRUE(messages.Log.empty());
    // The retry's answer was read again on a quiet line before it was taken.
    EXPECT_GE(Sim->Requests().count("ARCHR 0 P 3"), 4);
}

TEST_F(Browser, ADelayedHeaderWhileListingIsNotShownForTheNextPlace)
{
    TSimFaultRule stall = Fault(TSimFault::Delay, {}, 4, 4);        // "ARCHR 2 I"; place 3 is empty
    Begin(MakeArchive(3, 3), {stall});
    TScriptedMessages messages;
    Logic->Show();
    Drive();
    Logic->Refresh();
    Drive();
    ASSERT_EQ(Logic->Rows.size(), 25u);
    EXPECT_EQ(Logic->Rows[2].value(1), QStringLiteral("1002"));
    for (size_t r = 3; r < 25; ++r)
        EXPECT_EQ(Logic->Rows[r].value(1), QStringLiteral("Пусто")) << r;
    EXPECT_TRUE(messages.Log.empty());
}

TEST_F(Browser, APointAnsweredTwiceIsTakenOnce)
{
    // Requests: 1 "REMOTE", 2..26 the listing, 27 the header, 28 point 0, 29 point 1.
    Begin(MakeArchive(1, 5), {Fault(TSimFault::Twice, {}, 29, 29)});
    ShowAndList();
    Logic->Read(0);
    Drive();
    ExpectRecordReadRight(0, 5);
    EXPECT_EQ(Log.Lines().filter(QStringLiteral("Перед командой ARCHR 0 P 2: 12 байт")).size(), 1);
    EXPECT_EQ(Sim->Requests().count("ARCHR 0 P 1"), 3);
}

TEST_F(Browser, APointThatIsAlwaysAnsweredTwiceIsRefusedNamingIt)
{
    Begin(MakeArchive(1, 5), {Fault(TSimFault::Twice, "ARCHR 0 P 1")});
    ShowAndList();
    TScriptedMessages messages;
    Logic->Read(0);
    Drive();
    EXPECT_FALSE(Logic->Accepted);
    EXPECT_EQ(Logic->End, TArchiveBrowser::TReadEnd::Unproven);
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral(
        "Запись 1 архива прибора: точка 2 — не удалось получить одно и то же значение два раза подряд при "
        "спокойной линии (попыток: 6). Запись не перенесена.")});
    EXPECT_TRUE(Process->Channels.empty());
}

TEST_F(Browser, AHeaderInReplyToAPointNeverReplacesTheRecordsHeader)
{
    // Once whole and once with a bad check sum: either is a failed point, asked for again.
    Begin(MakeArchive(2, 3), {Fault(TSimFault::HeaderForPoint, {}, 29, 30), Fault(TSimFault::BadCrc, {}, 30, 30)});
    ShowAndList();
    TScriptedMessages messages;
    Logic->Read(1);
    Drive();
    ExpectRecordReadRight(1, 3);
    // Two failures, the retry's answer and the two readings that prove it.
    EXPECT_EQ(Sim->Requests().count("ARCHR 1 P 1"), 5);
    EXPECT_TRUE(messages.Log.empty());
}

TEST_F(Browser, AHeaderWhoseDataHoldALineEndIsListedAndRead)
{
    TSimArchive archive = MakeArchive(3, 3);
    archive.Records[1].Header.SensorNumber = 2573;      // 0D 0A 00 00
    Begin(archive);
    ShowAndList();
    EXPECT_EQ(Logic->Rows[1].value(1), QStringLiteral("2573"));
    EXPECT_EQ(Logic->Rows[2].value(1), QStringLiteral("1002"));
    Logic->Read(1);
    Drive();
    EXPECT_TRUE(Logic->Accepted);
    EXPECT_EQ(Process->Channels.at(0).Serial, QStringLiteral("2573"));
    EXPECT_EQ(Process->Points.size(), 3u);
}

TEST_F(Browser, AnEmptyPointIsNamedAndTheRestAreNumberedInOrder)
{
    Begin(MakeArchive(3, 4), {Fault(TSimFault::Empty, "ARCHR 1 P 1")});
    ShowAndList();
    const QString question = QStringLiteral(
        "В записи 2 архива прибора (датчик 1001) нет точки 2: прибор ответил EMPTY.\n"
        "Остальные точки будут пронумерованы подряд. Перенести запись без неё?");
    {
        // Declined: nothing is converted.
        TScriptedMessages messages;
        messages.Answer(TMessageAnswer::No);
        Logic->Read(1);
        Drive();
        EXPECT_EQ(messages.Texts(), QStringList{question});
        EXPECT_EQ(messages.Log[0].Buttons, TMessageButtons::YesNo);
        EXPECT_FALSE(Logic->Accepted);
        EXPECT_TRUE(Process->Channels.empty());
        EXPECT_EQ(Logic->Label, QStringLiteral("Запись не перенесена"));
        EXPECT_TRUE(Logic->ControlsEnabled);
    }
    {
        // Nobody to ask (no dialog listens): an incomplete record is not taken.
        TScriptedMessages messages;
        messages.Answer(TMessageAnswer::Yes);
        Logic->Tell = nullptr;
        Logic->TakeIncomplete = nullptr;
        Logic->Read(1);
        Drive();
        EXPECT_TRUE(messages.Texts().isEmpty());
        EXPECT_FALSE(Logic->Accepted);
        EXPECT_TRUE(Process->Channels.empty());
        ShowNoticesAsTheDialogDoes(*Logic);
    }
    TScriptedMessages messages;
    messages.Answer(TMessageAnswer::Yes);
    Logic->Read(1);
    Drive();
    EXPECT_EQ(messages.Texts(), QStringList{question});
    ASSERT_TRUE(Logic->Accepted);
    EXPECT_EQ(Logic->LastRead().MissingPoints, std::vector<int>{2});
    ASSERT_EQ(Process->Points.size(), 3u);
    EXPECT_EQ(Process->Points[0].PointNumber, 1);
    EXPECT_EQ(Process->Points[1].PointNumber, 2);
    EXPECT_EQ(Process->Points[2].PointNumber, 3);
    EXPECT_FLOAT_EQ(Process->Points[1].TargetValue, 20.0f);
    EXPECT_FLOAT_EQ(Process->Channels.at(0).Measures.at(1).Samples[0].Value, 20.01f);
}

TEST(BrowserColumns, CaptionsAndWidths)
{
    EXPECT_EQ(TArchiveBrowser::Columns(0), (QStringList{"№ страницы", "№ датчика", "Дата/Время", "Вых. сигнал ИП",
                                                        "Вх. сигнал ИП", "Кол-во точек"}));
    EXPECT_EQ(TArchiveBrowser::Columns(1), (QStringList{"№ страницы", "№ датчика", "Дата/Время", "Изм. сигнал "}));
    EXPECT_EQ(TArchiveBrowser::ColumnWidth(QStringLiteral("№ датчика")), 2 * 9 + 50);
}

// ---------------------------------------------------------------------------------------
// Stray and late answers. A reply carries no request number, so what the line does around
// each reply decides whether a value is taken: these faults, at the timings a laboratory's
// line shows them and with the dialog's 150 ms tick, must end in the right record or in a
// refusal with a message, never in a wrong value stored.

namespace {

enum class TTarget { Listing, Record, Series };

struct TSweepCase {
    TSimFault Fault;
    TTarget Target;
    int Request;        // the request the fault hits; 1 "REMOTE", 2..26 the listing, 27.. the read
    int First;          // gap, stall, late or other place, by the fault
    int Second;         // the repeat's delay of a stall
};

TSimFaultRule SweepRule(const TSweepCase& c)
{
    TSimFaultRule rule = Fault(c.Fault, {}, c.Request, c.Request);
    rule.GapMs = c.First;
    rule.StallMs = c.First;
    rule.LateMs = c.First;
    rule.OtherPlace = c.First;
    rule.RepeatMs = c.Second;
    return rule;
}

std::string CaseName(const TSweepCase& c)
{
    static const char* const faults[] = {"twice-later", "stall", "foreign-point", "other-header"};
    static const char* const targets[] = {"listing", "record", "series"};
    const int fault = int(c.Fault) - int(TSimFault::TwiceLater);
    return std::string(faults[fault]) + " " + targets[int(c.Target)] + " request " + std::to_string(c.Request) + " "
        + std::to_string(c.First) + "/" + std::to_string(c.Second);
}

// Representative timings: duplicates from back to back to 800 ms, stalls under and over the
// read's time-out with quick and slow repeats, stray frames 100-400 ms late, on a header, a
// point, a series item and a listing row. PELICOR_FULL_SWEEP=1 runs the whole grid.
std::vector<TSweepCase> SweepCases()
{
    using F = TSimFault;
    std::vector<TSweepCase> cases = {
        {F::TwiceLater, TTarget::Record, 29, 160, 0},     {F::TwiceLater, TTarget::Record, 27, 150, 0},
        {F::Stall, TTarget::Record, 29, 2500, 700},       {F::ForeignPoint, TTarget::Record, 28, 120, 0},
        {F::OtherHeader, TTarget::Record, 27, 0, 0},      {F::TwiceLater, TTarget::Listing, 4, 150, 0},
        {F::Stall, TTarget::Series, 28, 2800, 700},       {F::ForeignPoint, TTarget::Series, 27, 300, 0},
    };
    if (qEnvironmentVariableIsEmpty("PELICOR_FULL_SWEEP"))
        return cases;
    cases.clear();
    for (const TTarget target : {TTarget::Listing, TTarget::Record, TTarget::Series}) {
        // A header and a point of the record read, or two listing rows, or two series items.
        const std::vector<int> requests = target == TTarget::Listing ? std::vector<int>{3, 4}
                                        : target == TTarget::Record ? std::vector<int>{27, 29}
                                                                    : std::vector<int>{27, 28};
        for (const int request : requests) {
            for (int gap = 0; gap <= 800; gap += 100)
                cases.push_back({F::TwiceLater, target, request, gap, 0});
            for (const int stall : {300, 700, 1800, 2300, 3000})
                for (const int repeat : {300, 1000, 2000})
                    cases.push_back({F::Stall, target, request, stall, repeat});
            for (int late = 100; late <= 400; late += 50)
                cases.push_back({F::ForeignPoint, target, request, late, 0});
        }
    }
    cases.push_back({F::OtherHeader, TTarget::Record, 27, 0, 0});
    return cases;
}

} // namespace

class StrayAnswers : public Browser
{
protected:
    // Runs the browser's timer as the dialog does, until the read ends.
    void DriveWithTimer()
    {
        QEventLoop loop;
        QTimer tick;
        tick.setInterval(TArchiveBrowser::kTickMs);
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            Logic->Tick();
            if (!Logic->TimerActive)
                loop.quit();
        });
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        tick.start();
        if (Logic->TimerActive)
            loop.exec();
        EXPECT_FALSE(Logic->TimerActive) << "the read did not end";
    }
    void ExpectSeriesReadRight(int items)
    {
        ASSERT_EQ(Process->Channels.size(), size_t(items));
        for (int k = 0; k < items; ++k) {
            EXPECT_EQ(Process->Channels[size_t(k)].Serial, QString::number(500 + k)) << k;
            EXPECT_FLOAT_EQ(Process->Channels[size_t(k)].Measures.at(0).Samples[0].Value, 4.0f + float(k)) << k;
        }
    }
};

TEST_F(StrayAnswers, EndInTheRightValuesOrARefusalWithItsCause)
{
    constexpr int kRecords = 3;
    constexpr int kPoints = 6;
    constexpr int kItems = 5;
    int stored = 0;
    const bool full = !qEnvironmentVariableIsEmpty("PELICOR_FULL_SWEEP");
    const std::vector<TSweepCase> cases = SweepCases();
    for (const TSweepCase& c : cases) {
        SCOPED_TRACE(CaseName(c));
        const bool series = c.Target == TTarget::Series;
        // The listing runs at full speed unless it is what the case is about; the read goes at
        // the pace of a 9600 bit/s line.
        Begin(MakeArchive(kRecords, kPoints, series ? 2 : 0, kItems), {SweepRule(c)},
              c.Target == TTarget::Listing ? 9600 : 0);
        const int archiveType = series ? TArchiveBrowser::SeriesArchive : TArchiveBrowser::VerificationArchive;
        TScriptedMessages messages;
        Logic->Show();
        Drive();
        Logic->SetArchiveType(archiveType);
        Logic->Refresh();
        if (c.Target == TTarget::Listing) {
            DriveWithTimer();
            if (Logic->End == TArchiveBrowser::TReadEnd::Done) {
                ++stored;
                ASSERT_EQ(Logic->Rows.size(), 25u);
                for (size_t r = 0; r < 25; ++r)
                    EXPECT_EQ(Logic->Rows[r].value(1), r < kRecords ? QString::number(1000 + r) : QStringLiteral("Пусто")) << r;
            } else {
                EXPECT_FALSE(messages.Texts().isEmpty());
            }
        } else {
            Drive();
            ASSERT_EQ(Logic->End, TArchiveBrowser::TReadEnd::Done);
            Sim->SetBitRate(9600);
            Logic->Read(1);
            DriveWithTimer();
            if (Logic->Accepted) {
                ++stored;
                if (series)
                    ExpectSeriesReadRight(kItems);
                else
                    ExpectRecordReadRight(1, kPoints);
            } else {
                EXPECT_NE(Logic->End, TArchiveBrowser::TReadEnd::Done);
                EXPECT_FALSE(messages.Texts().isEmpty());
                EXPECT_TRUE(Process->Channels.empty());
            }
        }
        if (full)
            std::fprintf(stderr, "%s: %s\n", CaseName(c).c_str(), Logic->Accepted || Logic->End == TArchiveBrowser::TReadEnd::Done
                                                                        ? "stored right" : qPrintable(messages.Texts().join(" | ")));
        Logic->Close();
        Logic.reset();
        TSimulatorTest::TearDown();
    }
    // A fault that strikes once is ridden out.
    EXPECT_EQ(stored, int(cases.size()));
}

// A header of another place that comes in a listing looks like any clean reply, and the list
// shows it; the read of that place then finds a header other than the one listed, asks once
// more, and refuses the record naming both.
TEST_F(Browser, AnotherPlacesHeaderInTheListingMakesTheReadOfThatPlaceRefuse)
{
    TSimFaultRule other = Fault(TSimFault::OtherHeader, {}, 4, 4);      // "ARCHR 2 I" in the listing
    other.OtherPlace = 0;
    Begin(MakeArchive(3, 3), {other});
    ShowAndList();
    EXPECT_EQ(Logic->Rows[2].value(1), QStringLiteral("1000"));
    TScriptedMessages messages;
    Logic->Read(2);
    Drive();
    EXPECT_EQ(Sim->Requests(), Lines({"ARCHR 2 I", "ARCHR 2 I"}));
    EXPECT_FALSE(Logic->Accepted);
    EXPECT_EQ(Logic->End, TArchiveBrowser::TReadEnd::ListingChanged);
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral(
        "Запись 3 архива прибора не совпадает со строкой списка.\nВ списке: датчик 1000, 05.03.2014, ТС (ГОСТ 6651-94)/ТС (ГОСТ 6651-94), точек: 3.\n"
        "Прибор выдает: датчик 1002, 05.03.2014, ТС (ГОСТ 6651-94)/ТС (ГОСТ 6651-94), точек: 3.\nЗапись не перенесена: обновите список и прочитайте ее "
        "снова.")});
    EXPECT_TRUE(Process->Channels.empty());
}
