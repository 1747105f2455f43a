// Two workstations storing whole processes on one Firebird server at the same time: every
// child row must end under its own header. scripts/test starts a server on 127.0.0.1 and
// says where through PELICOR_TEST_FB_*; without it the test is skipped.

#include "db/process_store.h"
#include "process/process_actions.h"
#include "sample_process.h"
#include "support/test_database.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <algorithm>
#include <numeric>
#include <thread>

namespace {

struct TServer {
    QString Host;       // "127.0.0.1/3050"
    QString Folder;     // a folder the server may write to
    QString Password;
};

std::optional<TServer> ServerFromEnvironment()
{
    TServer server{qEnvironmentVariable("PELICOR_TEST_FB_HOST"), qEnvironmentVariable("PELICOR_TEST_FB_DIR"), {}};
    QFile secret(qEnvironmentVariable("PELICOR_TEST_FB_PASSWORD_FILE"));
    if (server.Host.isEmpty() || server.Folder.isEmpty() || !secret.open(QIODevice::ReadOnly))
        return std::nullopt;
    server.Password = QString::fromUtf8(secret.readAll()).trimmed();
    return server;
}

struct TStoredProcess {
    int PartyId = 0;
    QString Tag;
};

// One workstation: its own connection, storing `count` processes tagged with its name.
void Workstation(const QString& path, const QString& password, const QString& name, int count,
                 std::vector<TStoredProcess>& stored, QString& failure)
{
    TDatabase db;
    db.SetPassword(password);
    if (!db.OpenDatabase(path)) {
        failure = db.LastError();
        return;
    }
    for (int i = 0; i < count; ++i) {
        TCalibrator process;
        const QString tag = name + QString::number(i);
        // Both take a process number from the same counter: the one that loses the race
        // stores again, as the operator actions do.
        int id = 0;
        for (int attempt = 0; attempt < 50 && id == 0; ++attempt) {
            id = StoreSampleProcess(db, process, tag, 3, 4, 3);
            if (id == 0 && !db.LastFailureWasConflict())
                break;
        }
        if (id == 0) {
            failure = tag + QStringLiteral(": ") + db.LastError();
            return;
        }
        stored.push_back({id, tag});
    }
}

} // namespace

TEST(SharedServer, TwoWorkstationsStoringAtOnceKeepEveryChildUnderItsOwnHeader)
{
    EnsureApplicationObject();
    const auto server = ServerFromEnvironment();
    if (!server)
        GTEST_SKIP() << "no Firebird server for the test (scripts/test starts one)";
    const QString path = QStringLiteral("%1:%2/shared-%3.fdb")
                             .arg(server->Host, server->Folder)
                             .arg(QCoreApplication::applicationPid());
    QString error;
    ASSERT_TRUE(CreateDatabaseFile(path, server->Password, &error)) << error.toStdString();

    constexpr int kProcessesEach = 6;
    std::vector<TStoredProcess> storedA, storedB;
    QString failureA, failureB;
    std::thread a(Workstation, path, server->Password, QStringLiteral("A"), kProcessesEach, std::ref(storedA), std::ref(failureA));
    std::thread b(Workstation, path, server->Password, QStringLiteral("B"), kProcessesEach, std::ref(storedB), std::ref(failureB));
    a.join();
    b.join();
    ASSERT_TRUE(failureA.isEmpty()) << failureA.toStdString();
    ASSERT_TRUE(failureB.isEmpty()) << failureB.toStdString();

    TDatabase db;
    db.SetPassword(server->Password);
    ASSERT_TRUE(db.OpenDatabase(path)) << db.LastError().toStdString();
    std::vector<TStoredProcess> all = storedA;
    all.insert(all.end(), storedB.begin(), storedB.end());
    for (const TStoredProcess& expected : all) {
        SCOPED_TRACE(expected.Tag.toStdString());
        TCalibrator process;
        ASSERT_TRUE(TProcessStore(db).LoadWholeProcess(process, expected.PartyId)) << db.LastError().toStdString();
        EXPECT_EQ(process.Commentary, QStringLiteral("партия ") + expected.Tag);
        EXPECT_EQ(process.General.ManagerFamily, QStringLiteral("Иванов") + expected.Tag);
        EXPECT_EQ(process.General.DeviceSerial, QStringLiteral("SN") + expected.Tag);
        EXPECT_EQ(process.GenChannel.Serial, QStringLiteral("генератор ") + expected.Tag);
        ASSERT_EQ(process.Etalons.size(), 1u);
        EXPECT_EQ(process.Etalons[0].Thermistor.Name, QStringLiteral("ЭТС ") + expected.Tag);
        EXPECT_EQ(process.Etalons[0].Thermistor.Coeffs[0], 25.5);
        // The thirteen settings rows of this process, and only those.
        const auto settings = db.SelectValue(QStringLiteral("SELECT COUNT(*) FROM General_Sett_Table WHERE PartyID=:P"),
                                             {{QStringLiteral("P"), expected.PartyId}});
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->toInt(), 13);
        ASSERT_EQ(process.Channels.size(), 3u);
        for (size_t n = 0; n < process.Channels.size(); ++n) {
            const TMeasureChannel& channel = process.Channels[n];
            const TMeasureChannel sample = SampleChannel(int(n) + 1, 4, 3, float((n + 1) * 1000 + size_t(expected.PartyId)));
            EXPECT_EQ(channel.Serial, sample.Serial);
            EXPECT_DOUBLE_EQ(channel.MaxError, sample.MaxError);
            ASSERT_EQ(channel.Measures.size(), 4u);
            for (size_t p = 0; p < 4; ++p) {
                ASSERT_EQ(channel.Measures[p].Samples.size(), 3u);
                EXPECT_FLOAT_EQ(channel.Measures[p].Samples[2].Value, sample.Measures[p].Samples[2].Value);
            }
            const auto params = db.SelectValue(QStringLiteral("SELECT COUNT(*) FROM Chan_Param_Table WHERE Chan_ID=:C"),
                                               {{QStringLiteral("C"), channel.ChanId}});
            ASSERT_TRUE(params);
            EXPECT_EQ(params->toInt(), 24);
        }
        EXPECT_EQ(process.Points.size(), 4u);
    }
}

// Two workstations importing and printing at once: every process gets a process number and
// a protocol number of its own, both run without a gap, and each process holds its own channels.
TEST(SharedServer, TwoWorkstationsImportingAtOnceNeverShareANumber)
{
    EnsureApplicationObject();
    const auto server = ServerFromEnvironment();
    if (!server)
        GTEST_SKIP() << "no Firebird server for the test (scripts/test starts one)";
    const QString path = QStringLiteral("%1:%2/numbers-%3.fdb")
                             .arg(server->Host, server->Folder)
                             .arg(QCoreApplication::applicationPid());
    QString error;
    ASSERT_TRUE(CreateDatabaseFile(path, server->Password, &error)) << error.toStdString();

    constexpr int kEach = 8;
    auto importer = [&](const QString& name, QString& failure) {
        TDatabase db;
        db.SetPassword(server->Password);
        if (!db.OpenDatabase(path)) {
            failure = db.LastError();
            return;
        }
        for (int i = 0; i < kEach; ++i) {
            TCalibrator process;
            process.StartNewProcess();
            process.DeviceType = 1;
            process.ArchiveSource = 1;
            process.General.Stage = 6;
            process.Commentary = name + QString::number(i);
            for (int n = 1; n <= 4; ++n) {
                process.Channels.push_back(SampleChannel(n, 3, 3, float(n)));
                process.Channels.back().Serial = process.Commentary;
            }
            const TStoreOutcome stored = StoreNewProcess(db, process);
            if (!stored) {
                failure = stored.Text();
                return;
            }
            // Its protocol printed at once: the protocol numbers come from one counter too.
            const TStoreOutcome numbered = AssignProtocolNumber(db, process, QStringLiteral("{N}"));
            if (!numbered) {
                failure = numbered.Text();
                return;
            }
        }
    };
    QString failureA, failureB;
    std::thread a(importer, QStringLiteral("A"), std::ref(failureA));
    std::thread b(importer, QStringLiteral("B"), std::ref(failureB));
    a.join();
    b.join();
    ASSERT_TRUE(failureA.isEmpty()) << failureA.toStdString();
    ASSERT_TRUE(failureB.isEmpty()) << failureB.toStdString();

    TDatabase db;
    db.SetPassword(server->Password);
    ASSERT_TRUE(db.OpenDatabase(path)) << db.LastError().toStdString();
    struct TRow {
        int Number, Id;
        QString Commentary;
        int Protocol;
    };
    std::vector<TRow> rows;
    ASSERT_TRUE(db.Select(QStringLiteral("SELECT Party_Number, ID, Commentary, Protocol_Number FROM Party_Table ORDER BY "
                                         "Party_Number"),
                          {}, [&](const QSqlQuery& row) {
                              rows.push_back({row.value(0).toInt(), row.value(1).toInt(), row.value(2).toString(),
                                              row.value(3).toInt()});
                          }));
    std::vector<int> numbers, protocols;
    for (const TRow& row : rows) {
        numbers.push_back(row.Number);
        protocols.push_back(row.Protocol);
        TCalibrator process;
        ASSERT_TRUE(TProcessStore(db).LoadWholeProcess(process, row.Id));
        ASSERT_EQ(process.Channels.size(), 4u);
        for (const TMeasureChannel& channel : process.Channels)
            EXPECT_EQ(channel.Serial, row.Commentary);
    }
    std::vector<int> expected(2 * kEach);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(numbers, expected);
    std::sort(protocols.begin(), protocols.end());
    EXPECT_EQ(protocols, expected);
}

TEST(SharedServer, AWrongPasswordIsToldApart)
{
    EnsureApplicationObject();
    const auto server = ServerFromEnvironment();
    if (!server)
        GTEST_SKIP() << "no Firebird server for the test (scripts/test starts one)";
    TDatabase db;
    db.SetPassword(server->Password + QStringLiteral("-wrong"));
    EXPECT_FALSE(db.OpenDatabase(QStringLiteral("%1:%2/none.fdb").arg(server->Host, server->Folder)));
    EXPECT_EQ(db.LastOpenResult().Kind, TDatabaseOpenKind::WrongPassword) << db.LastOpenResult().EngineReason.toStdString();
    EXPECT_FALSE(db.LastOpenResult().EngineReason.contains(server->Password));
}
