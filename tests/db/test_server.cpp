// Two workstations storing whole processes on one Firebird server at the same time: every
// child row must end under its own header. scripts/test starts a server on 127.0.0.1 and
// says where through PELICOR_TEST_FB_*; without it the test is skipped.

#include "db/browse_query.h"
#include "db/database_upgrade.h"
#include "db/firebird_services.h"
#include "db/process_store.h"
#include "db/program_rights.h"
#include "db/reference_store.h"
#include "db/schema_version.h"
#include "process/process_actions.h"
#include "support/sample_process.h"
#include "schema_fingerprint.h"
#include "support/test_database.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <numeric>
#include <thread>

namespace {

// The version before the current one: that of the step before the last (versions need not
// follow each other by one).
int PreviousSchemaVersion()
{
    // With fewer than two steps there is no step before the last, so the function falls back to
    // version 1. For steps with versions 1, 3 and 4 it returns 3, the version of the
    // second-to-last step, not the current version minus one.
    const auto& steps = SchemaSteps();
    return steps.size() < 2 ? 1 : steps[steps.size() - 2].Version;
}

} // namespace

namespace {

// Where the test server is and how to log in to it as the administrator. Host and Folder are later
// joined as "Host:Folder/name.fdb" into a database path on that server.
struct TServer {
    QString Host;       // "127.0.0.1/3050"
    QString Folder;     // a folder the server may write to
    QString Password;
};

// Yields nothing when the host or the folder variable is empty or the password file cannot be
// opened. Every test treats that as "no server" and skips.
std::optional<TServer> ServerFromEnvironment()
{
    // The password starts empty and is filled only after the file has been opened.
    TServer server{qEnvironmentVariable("PELICOR_TEST_FB_HOST"), qEnvironmentVariable("PELICOR_TEST_FB_DIR"), {}};
    QFile secret(qEnvironmentVariable("PELICOR_TEST_FB_PASSWORD_FILE"));
    if (server.Host.isEmpty() || server.Folder.isEmpty() || !secret.open(QIODevice::ReadOnly))
        return std::nullopt;
    // trimmed() drops surrounding whitespace, such as a final newline in the password file, so it
    // is not taken as part of the password.
    server.Password = QString::fromUtf8(secret.readAll()).trimmed();
    return server;
}

// Pairs the header id a workstation got back with the tag it used to fill that process. The check
// afterwards then knows which tag-derived texts must be found under that id.
struct TStoredProcess {
    int PartyId = 0;
    QString Tag;
};

// One workstation: its own connection, storing `count` processes tagged with its name.
void Workstation(const QString& path, const QString& password, const QString& name, int count,
                 std::vector<TStoredProcess>& stored, QString& failure)
{
    // Each thread builds its own TDatabase, so no connection object is shared between the two
    // threads.
    TDatabase db;
    db.SetPassword(password);
    // When the open fails, nothing is stored and the reason goes to `failure`. The test asserts
    // that string is empty after the join.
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
        // An id of 0 means the store failed. Up to 50 attempts are made, but a failure that is not
        // a conflict ends the loop at once, so only a lost race is retried.
        for (int attempt = 0; attempt < 50 && id == 0; ++attempt) {
            id = StoreSampleProcess(db, process, tag, 3, 4, 3);
            if (id == 0 && !db.LastFailureWasConflict())
                break;
        }
        // Reached after 50 lost races or one other failure. The message starts with the tag, for
        // example "A3: ", to show which process failed.
        if (id == 0) {
            failure = tag + QStringLiteral(": ") + db.LastError();
            return;
        }
        // `stored` is this thread's own vector, handed in by reference, so the two threads never
        // push into one vector.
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
    // The path is "host:folder/shared-<pid>.fdb". The process id keeps databases made by different
    // test processes on one server apart.
    const QString path = QStringLiteral("%1:%2/shared-%3.fdb")
                             .arg(server->Host, server->Folder)
                             .arg(QCoreApplication::applicationPid());
    QString error;
    ASSERT_TRUE(CreateDatabaseFile(path, server->Password, &error)) << error.toStdString();

    // Six processes each, twelve in all, so each workstation repeatedly takes process numbers from
    // the shared counter while the other does too.
    constexpr int kProcessesEach = 6;
    std::vector<TStoredProcess> storedA, storedB;
    QString failureA, failureB;
    // std::thread copies its arguments, so std::ref is what lets each thread fill the test's own
    // vector and failure string. Each thread gets a different pair.
    std::thread a(Workstation, path, server->Password, QStringLiteral("A"), kProcessesEach, std::ref(storedA), std::ref(failureA));
    std::thread b(Workstation, path, server->Password, QStringLiteral("B"), kProcessesEach, std::ref(storedB), std::ref(failureB));
    // Both joins come before any read of storedA, storedB or the failure strings, so the results
    // are complete and no longer written to.
    a.join();
    b.join();
    ASSERT_TRUE(failureA.isEmpty()) << failureA.toStdString();
    ASSERT_TRUE(failureB.isEmpty()) << failureB.toStdString();

    // The check uses a connection of its own, opened after both workstations have closed theirs.
    TDatabase db;
    db.SetPassword(server->Password);
    ASSERT_TRUE(db.OpenDatabase(path)) << db.LastError().toStdString();
    std::vector<TStoredProcess> all = storedA;
    all.insert(all.end(), storedB.begin(), storedB.end());
    for (const TStoredProcess& expected : all) {
        SCOPED_TRACE(expected.Tag.toStdString());
        TCalibrator process;
        // Every expected text below is built from the process's own tag. A child row under the
        // wrong header would therefore show the other workstation's tag or index and fail the
        // comparison.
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
        // The settings are counted straight from the table by PartyID. A surplus row from the
        // other workstation under this header would raise the count above 13.
        EXPECT_EQ(settings->toInt(), 13);
        // The 3 channels, 4 measures and 3 samples checked here match the counts 3, 4 and 3 passed
        // to StoreSampleProcess.
        ASSERT_EQ(process.Channels.size(), 3u);
        for (size_t n = 0; n < process.Channels.size(); ++n) {
            const TMeasureChannel& channel = process.Channels[n];
            // The expected channel is rebuilt with a value tied to the party id: (n + 1) * 1000 +
            // PartyId. For party 5, the first channel gives 1005 and the third 3005, so values
            // copied from another process differ.
            const TMeasureChannel sample = SampleChannel(int(n) + 1, 4, 3, float((n + 1) * 1000 + size_t(expected.PartyId)));
            EXPECT_EQ(channel.Serial, sample.Serial);
            EXPECT_DOUBLE_EQ(channel.MaxError, sample.MaxError);
            ASSERT_EQ(channel.Measures.size(), 4u);
            for (size_t p = 0; p < 4; ++p) {
                ASSERT_EQ(channel.Measures[p].Samples.size(), 3u);
                // Only the last of the three samples of each measure is compared against the
                // rebuilt channel.
                EXPECT_FLOAT_EQ(channel.Measures[p].Samples[2].Value, sample.Measures[p].Samples[2].Value);
            }
            // Counted per channel id, so parameter rows hung under another process's channel would
            // change the count of 24.
            const auto params = db.SelectValue(QStringLiteral("SELECT COUNT(*) FROM Chan_Param_Table WHERE Chan_ID=:C"),
                                               {{QStringLiteral("C"), channel.ChanId}});
            ASSERT_TRUE(params);
            EXPECT_EQ(params->toInt(), 24);
        }
        // Points are only counted here; their values are not compared.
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
    // A separate database, "numbers-<pid>.fdb", so the counters start fresh and the expected
    // numbers can begin at 1.
    const QString path = QStringLiteral("%1:%2/numbers-%3.fdb")
                             .arg(server->Host, server->Folder)
                             .arg(QCoreApplication::applicationPid());
    QString error;
    ASSERT_TRUE(CreateDatabaseFile(path, server->Password, &error)) << error.toStdString();

    // Eight imports per workstation, sixteen in all. The process numbers and the protocol numbers
    // must both come out as exactly 1 to 16.
    constexpr int kEach = 8;
    // The lambda captures the server, path and kEach by reference, and both threads only read
    // them. Each call opens its own TDatabase.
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
            // All four channels get the process's commentary as their serial. After loading, every
            // channel can then be matched to the header it was stored under.
            for (int n = 1; n <= 4; ++n) {
                process.Channels.push_back(SampleChannel(n, 3, 3, float(n)));
                process.Channels.back().Serial = process.Commentary;
            }
            // A failed store or numbering ends this workstation's run and leaves the reason in
            // `failure`, which the test asserts empty after the join.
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
    // The lambda and the name are copied into each thread. Only `failure` is passed by reference
    // so the test can read it after the join.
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
    // ORDER BY Party_Number makes `numbers` come out sorted. It can then be compared with 1..16
    // directly, which proves each number was given once and none was skipped.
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
        // Each row's id is loaded in full, and every channel of it must carry that row's own
        // commentary as its serial.
        ASSERT_TRUE(TProcessStore(db).LoadWholeProcess(process, row.Id));
        ASSERT_EQ(process.Channels.size(), 4u);
        for (const TMeasureChannel& channel : process.Channels)
            EXPECT_EQ(channel.Serial, row.Commentary);
    }
    // std::iota fills `expected` with 1, 2, … 16, that is 2 * kEach consecutive numbers.
    std::vector<int> expected(2 * kEach);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(numbers, expected);
    // Protocol numbers are assigned in whatever order the two threads interleave, so they are
    // sorted before the same 1..16 comparison.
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
    // The test never creates none.fdb. The open is still expected to report WrongPassword, so the
    // login refusal must be what decides the kind.
    EXPECT_FALSE(db.OpenDatabase(QStringLiteral("%1:%2/none.fdb").arg(server->Host, server->Folder)));
    EXPECT_EQ(db.LastOpenResult().Kind, TDatabaseOpenKind::WrongPassword) << db.LastOpenResult().EngineReason.toStdString();
    // The engine's reason is checked for the real password, so the text shown to the user cannot
    // echo it.
    EXPECT_FALSE(db.LastOpenResult().EngineReason.contains(server->Password));
}

namespace {

// A database of an older version on the server with a process, a reference thermometer and
// a reference thermocouple in it.
struct TOldServerDatabase {
    // The full server path, as passed to CreateDatabaseFile and WithConnection.
    QString Path;
    // The ids come from the RETURNING clauses of the inserts, so later checks can load exactly
    // those rows.
    int PartyId = 0;
    int EtrId = 0;
};

// Rows are written with plain SQL over WithConnection rather than through TDatabase, because
// TDatabase refuses a database of another version. Any failure yields nothing, with the reason in
// `error`.
std::optional<TOldServerDatabase> MakeOldServerDatabase(const TServer& server, const QString& name, int version,
                                                        QString* error)
{
    TOldServerDatabase made{QStringLiteral("%1:%2/%3-%4.fdb")
                                .arg(server.Host, server.Folder, name)
                                .arg(QCoreApplication::applicationPid()),
                            0, 0};
    // `version` chooses the schema version the new file is created at, so the tests can start from
    // version 1 or from the previous version.
    if (!CreateDatabaseFile(made.Path, server.Password, error, version))
        return std::nullopt;
    const bool filled = WithConnection(made.Path, server.Password, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        // Party_Number 7 and the commentary 'старый' are the values the upgrade test reads back,
        // and the value the failing-step tests filter on.
        if (!q.exec(QStringLiteral("INSERT INTO Party_Table (Device_Type, Party_Number, Commentary, Deleted) VALUES "
                                   "(1, 7, 'старый', 0) RETURNING ID")) || !q.next())
            return false;
        made.PartyId = q.value(0).toInt();
        if (!q.exec(QStringLiteral("INSERT INTO ETR_Type_Table (ETR_Type_Name, Deleted) VALUES ('ЭТС 9', 0) RETURNING "
                                   "ETR_Type_ID")) || !q.next())
            return false;
        made.EtrId = q.value(0).toInt();
        // The thermocouple's id is not kept. It is later found by its name, 'ЭТП 3', through the
        // pick list.
        return q.exec(QStringLiteral("INSERT INTO ETC_Type_Table (ETC_Type, ETC_Name, ETC_Point_Count, Deleted) VALUES "
                                     "(1, 'ЭТП 3', 2, 0)"));
    }, error);
    if (!filled)
        return std::nullopt;
    return made;
}

// The tables and the rows kept through an upgrade, read on a connection of its own.
QStringList ServerState(const QString& path, const QString& password)
{
    QStringList state;
    QString error;
    // When the connection fails, the state holds a "cannot connect" line, so two failed reads
    // still differ from a real state captured earlier.
    if (!WithConnection(path, password, [&](QSqlDatabase& db) {
            state = SchemaFingerprint(db)
                    + RowsOf(db, QStringLiteral("SELECT ID, Device_Type, Party_Number, Commentary FROM Party_Table"))
                    + RowsOf(db, QStringLiteral("SELECT ETR_Type_ID, ETR_Type_Name FROM ETR_Type_Table"))
                    + RowsOf(db, QStringLiteral("SELECT ETC_Name, ETC_Point_Count FROM ETC_Type_Table"));
            return true;
        }, &error))
        state << QStringLiteral("cannot connect: ") + error;
    return state;
}

int ServerVersion(const QString& path, const QString& password)
{
    // The version stays 0 unless the lambda runs, so a connection that could not be made shows up
    // as version 0.
    int version = 0;
    WithConnection(path, password, [&](QSqlDatabase& db) {
        version = StoredSchemaVersion(db);
        return true;
    });
    return version;
}

} // namespace

// A database of the previous version on a running server is upgraded in place: the program
// refused it naming the command, the server keeps a backup that restores to the old
// database, the rows are kept and work with the new columns, and a second run changes nothing.
TEST(SharedServer, AnOlderDatabaseIsUpgradedInPlaceAfterABackupThatRestores)
{
    EnsureApplicationObject();
    const auto server = ServerFromEnvironment();
    if (!server)
        GTEST_SKIP() << "no Firebird server for the test (scripts/test starts one)";
    // The database is created at the version of the step before the last, so one upgrade run has
    // exactly the last step to apply.
    const int previous = PreviousSchemaVersion();
    QString error;
    const auto old = MakeOldServerDatabase(*server, QStringLiteral("upgrade"), previous, &error);
    ASSERT_TRUE(old) << error.toStdString();
    {
        TDatabase program;
        program.SetPassword(server->Password);
        EXPECT_FALSE(program.OpenDatabase(old->Path));
        EXPECT_EQ(program.LastOpenResult().Kind, TDatabaseOpenKind::OtherVersion);
        // The refusal text must name the exact command, with this database's path, that the
        // operator is to run.
        EXPECT_TRUE(DatabaseOpenText(program.LastOpenResult(), old->Path)
                        .contains(QStringLiteral("pelicor-initdb --upgrade ") + old->Path));
    }
    // Captured before the upgrade, so the restored backup can be compared with the database as it
    // was.
    const QStringList before = ServerState(old->Path, server->Password);

    const TUpgradeResult upgraded = UpgradeDatabase(old->Path, server->Password);
    ASSERT_TRUE(upgraded.Ok) << upgraded.Error.toStdString();
    EXPECT_EQ(upgraded.FromVersion, previous);
    EXPECT_EQ(upgraded.ToVersion, CurrentSchemaVersion());
    EXPECT_EQ(upgraded.BackupHost, server->Host);
    // The backup sits on the server, in the database's folder. Its name starts with the database
    // name and includes ".fdb.v<previous version>-" before the ".fbk" ending.
    EXPECT_TRUE(upgraded.BackupPath.startsWith(server->Folder + QStringLiteral("/upgrade-")));
    EXPECT_TRUE(upgraded.BackupPath.contains(QStringLiteral(".fdb.v%1-").arg(previous)));
    EXPECT_TRUE(upgraded.BackupPath.endsWith(QStringLiteral(".fbk")));

    // The backup is the database as it was.
    const QString restored = QStringLiteral("%1:%2/restored-%3.fdb")
                                 .arg(server->Host, server->Folder)
                                 .arg(QCoreApplication::applicationPid());
    // The host is passed on its own, so only the database part of the restore target, as given by
    // SplitServerPath, goes to RestoreOnServer.
    ASSERT_TRUE(RestoreOnServer(server->Host, server->Password, upgraded.BackupPath, SplitServerPath(restored).Database,
                                &error))
        << error.toStdString();
    // Equal states mean the backup holds the old schema and the old rows, not the upgraded ones.
    EXPECT_EQ(ServerState(restored, server->Password), before);

    TDatabase db;
    db.SetPassword(server->Password);
    ASSERT_TRUE(db.OpenDatabase(old->Path)) << db.LastError().toStdString();
    TCalibrator process;
    ASSERT_TRUE(TProcessStore(db).LoadParty(process, old->PartyId));
    EXPECT_EQ(process.PartyNumber, 7);
    EXPECT_EQ(process.Commentary, QStringLiteral("старый"));
    TEtalon thermometer;
    ASSERT_TRUE(TReferenceStore(db).LoadEtr(thermometer, old->EtrId, process));
    EXPECT_EQ(thermometer.Thermistor.Name, QStringLiteral("ЭТС 9"));
    // Writing a certificate back through UpdateEtr shows that a row made at the old version takes
    // an update from the current program.
    thermometer.Thermistor.Certificate = {QStringLiteral("С-1"), QDate(2026, 3, 1)};
    ASSERT_TRUE(TReferenceStore(db).UpdateEtr(thermometer)) << db.LastError().toStdString();
    // The thermocouple inserted at the old version must show up in the current pick list.
    EXPECT_EQ(TReferenceStore(db).EtcPickList().Texts, QStringList{QStringLiteral("ЭТП 3")});
    // Closed before the second run, since an attached connection would make the upgrade refuse.
    db.CloseDatabase();

    // The state after the first upgrade, including the certificate just written, which the second
    // run must leave as it is.
    const QStringList upgradedState = ServerState(old->Path, server->Password);
    const TUpgradeResult again = UpgradeDatabase(old->Path, server->Password);
    EXPECT_TRUE(again.Ok) << again.Error.toStdString();
    EXPECT_EQ(again.FromVersion, CurrentSchemaVersion());
    // With nothing to do, no backup is made and the run still reports success, with FromVersion
    // already current.
    EXPECT_TRUE(again.BackupPath.isEmpty());
    EXPECT_EQ(ServerState(old->Path, server->Password), upgradedState);
}

// While any other connection is attached (a workstation running the program), the upgrade
// refuses, says how many, and makes neither a backup nor a change.
TEST(SharedServer, AnUpgradeIsRefusedWhileOtherConnectionsAreAttached)
{
    EnsureApplicationObject();
    const auto server = ServerFromEnvironment();
    if (!server)
        GTEST_SKIP() << "no Firebird server for the test (scripts/test starts one)";
    QString error;
    const auto old = MakeOldServerDatabase(*server, QStringLiteral("attached"), PreviousSchemaVersion(), &error);
    ASSERT_TRUE(old) << error.toStdString();
    const QStringList before = ServerState(old->Path, server->Password);
    // The refusal must count the connections right for one and for two of them.
    for (const int others : {1, 2}) {
        SCOPED_TRACE(others);
        TUpgradeResult refused;
        // `others` connections stay open while the upgrade runs.
        std::function<bool(QSqlDatabase&)> attach = [&](QSqlDatabase&) {
            refused = UpgradeDatabase(old->Path, server->Password);
            return true;
        };
        // Each pass wraps the previous function in one more WithConnection. `inner` holds a copy
        // of it, so reassigning `attach` does not make the lambda call itself. With others = 2,
        // the outer call opens one connection, the wrapper a second, and then the upgrade runs.
        for (int i = 1; i < others; ++i)
            attach = [&, inner = attach](QSqlDatabase&) {
                return WithConnection(old->Path, server->Password, inner, &error);
            };
        // `error` here only reports a connection the test itself could not open; the refusal is
        // read from `refused`.
        ASSERT_TRUE(WithConnection(old->Path, server->Password, attach, &error)) << error.toStdString();
        EXPECT_FALSE(refused.Ok);
        EXPECT_TRUE(refused.Error.contains(QStringLiteral("%1 other connection").arg(others))) << refused.Error.toStdString();
        EXPECT_TRUE(refused.Error.contains(QStringLiteral("Close the program"))) << refused.Error.toStdString();
        EXPECT_TRUE(refused.BackupPath.isEmpty());
        // Unchanged state, checked on each pass, shows the refused upgrade neither altered the
        // schema nor touched the rows.
        EXPECT_EQ(ServerState(old->Path, server->Password), before);
    }
}

// A step that fails on the server leaves the old version (the program keeps refusing the
// database) and the rows; the backup is made and named; a run with the mended steps finishes
// the job and gives the tables of a new database.
TEST(SharedServer, AFailingStepOnTheServerLeavesTheOldVersionAndARerunFinishes)
{
    EnsureApplicationObject();
    const auto server = ServerFromEnvironment();
    if (!server)
        GTEST_SKIP() << "no Firebird server for the test (scripts/test starts one)";
    QString error;
    // Created at version 1, so every step after version 1 runs, and the broken one is the last of
    // them.
    const auto old = MakeOldServerDatabase(*server, QStringLiteral("failing"), 1, &error);
    ASSERT_TRUE(old) << error.toStdString();
    // The one line holding the party row's commentary, used to show the row survives both the
    // failed run and the rerun.
    const QStringList rowsBefore = ServerState(old->Path, server->Password).filter(QStringLiteral("старый"));
    ASSERT_EQ(rowsBefore.size(), 1);

    // A copy of the steps, so the broken statement never reaches the real list used by the rerun.
    std::vector<TSchemaStep> broken = SchemaSteps();
    QStringList& last = broken.back().Statements;
    // The bad statement goes into the middle of the last step, so some of that step's statements
    // have run before it fails.
    last.insert(last.size() / 2, QStringLiteral("UPDATE No_Such_Table SET Nothing = 1"));
    const TUpgradeResult failed = UpgradeDatabase(old->Path, server->Password, broken);
    EXPECT_FALSE(failed.Ok);
    EXPECT_TRUE(failed.Error.contains(QStringLiteral("No_Such_Table"), Qt::CaseInsensitive)) << failed.Error.toStdString();
    // Steps before the broken one succeeded, yet the version must stay 1. The failed run must not
    // leave the work of earlier steps recorded as a new version.
    EXPECT_TRUE(failed.Error.contains(QStringLiteral("stays at version 1"))) << failed.Error.toStdString();
    // The backup is made before the steps run, so it exists even though the run failed.
    EXPECT_FALSE(failed.BackupPath.isEmpty());
    EXPECT_EQ(ServerVersion(old->Path, server->Password), 1);
    EXPECT_EQ(ServerState(old->Path, server->Password).filter(QStringLiteral("старый")), rowsBefore);
    {
        TDatabase program;
        program.SetPassword(server->Password);
        // The program keeps refusing the database and reports the version it found, still 1.
        EXPECT_FALSE(program.OpenDatabase(old->Path));
        EXPECT_EQ(program.LastOpenResult().FoundVersion, 1);
    }

    const TUpgradeResult finished = UpgradeDatabase(old->Path, server->Password);
    ASSERT_TRUE(finished.Ok) << finished.Error.toStdString();
    EXPECT_EQ(finished.FromVersion, 1);
    // Each run makes its own backup file, so the rerun does not overwrite the backup taken by the
    // failed run.
    EXPECT_NE(finished.BackupPath, failed.BackupPath);
    EXPECT_EQ(ServerVersion(old->Path, server->Password), CurrentSchemaVersion());
    EXPECT_EQ(ServerState(old->Path, server->Password).filter(QStringLiteral("старый")), rowsBefore);

    // A new database at the current version gives the tables the upgraded one must match.
    const QString fresh = QStringLiteral("%1:%2/fresh-%3.fdb")
                              .arg(server->Host, server->Folder)
                              .arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(CreateDatabaseFile(fresh, server->Password, &error)) << error.toStdString();
    QStringList freshTables, upgradedTables;
    ASSERT_TRUE(WithConnection(fresh, server->Password, [&](QSqlDatabase& db) {
        freshTables = SchemaFingerprint(db);
        return true;
    }));
    ASSERT_TRUE(WithConnection(old->Path, server->Password, [&](QSqlDatabase& db) {
        upgradedTables = SchemaFingerprint(db);
        return true;
    }));
    // Equal fingerprints show that upgrading from version 1 leads to the same tables as a fresh
    // database.
    EXPECT_EQ(upgradedTables, freshTables);
}

// A backup or restore the server cannot do is a failure with the server's own words, never a
// success: the upgrade would otherwise change a database with no backup behind it.
TEST(SharedServer, ABackupOrRestoreTheServerCannotDoIsAFailureWithItsReason)
{
    EnsureApplicationObject();
    const auto server = ServerFromEnvironment();
    if (!server)
        GTEST_SKIP() << "no Firebird server for the test (scripts/test starts one)";
    QString error;
    // Made at the current version: no upgrade is involved, only a database to back up and restore.
    const auto old = MakeOldServerDatabase(*server, QStringLiteral("unwritable"), CurrentSchemaVersion(), &error);
    ASSERT_TRUE(old) << error.toStdString();
    // The backup and restore calls take the host separately from the path of the database on it.
    const QString database = SplitServerPath(old->Path).Database;

    // A target in a folder that does not exist must fail, and the error must name that target.
    EXPECT_FALSE(BackupOnServer(server->Host, server->Password, database, QStringLiteral("/no-such-folder/x.fbk"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("/no-such-folder/x.fbk"))) << error.toStdString();
    // With a wrong password, the call must fail with a non-empty reason that does not contain the
    // real password.
    EXPECT_FALSE(BackupOnServer(server->Host, server->Password + QStringLiteral("-wrong"), database,
                                database + QStringLiteral(".fbk"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(error.contains(server->Password)) << "the password is never in a message";

    // Written next to the database in the folder the server may write to, so this backup succeeds.
    const QString backup = database + QStringLiteral(".fbk");
    ASSERT_TRUE(BackupOnServer(server->Host, server->Password, database, backup, &error)) << error.toStdString();
    // A restore never replaces a database that exists.
    EXPECT_FALSE(RestoreOnServer(server->Host, server->Password, backup, database, &error));
    EXPECT_FALSE(error.isEmpty());
    // The party row is still there after the refused restore.
    EXPECT_EQ(ServerState(old->Path, server->Password).filter(QStringLiteral("старый")).size(), 1);
}

namespace {

// A program user of the test server, made by the administrator and dropped again at the end:
// users belong to the whole server, not to one database.
class TProgramUser
{
public:
    // The user name carries the process id. Users belong to the whole server, so concurrent test
    // processes do not collide.
    TProgramUser(const TServer& server, const QString& path)
        : Server(server), Path(path)
    {
        Login.User = QStringLiteral("PELICOR_T%1").arg(QCoreApplication::applicationPid());
        // The password holds an apostrophe, a space and double quotes, so AddProgramUser must pass
        // them through without breaking its statement.
        Login.Password = QStringLiteral("pw'%1 \"x\"").arg(QCoreApplication::applicationPid());
        // `Kind` stays Failed when the administrator's connection cannot be made, and `Error` then
        // holds that reason.
        WithConnection(Path, Server.Password, [&](QSqlDatabase& db) {
            Kind = AddProgramUser(db, Login.User, [&] { return std::optional<QString>(Login.Password); }, &Error);
            return true;
        }, &Error);
    }
    // Drops the user over an administrator connection. The outcome is not checked, so a failed
    // drop does not fail the test.
    ~TProgramUser()
    {
        WithConnection(Path, Server.Password, [&](QSqlDatabase& db) {
            return QSqlQuery(db).exec(QStringLiteral("DROP USER %1").arg(Login.User));
        });
    }
    // Copying is deleted: two objects with one login would both drop the same server-wide user.
    TProgramUser(const TProgramUser&) = delete;
    TProgramUser& operator=(const TProgramUser&) = delete;

    TDatabaseLogin Login;
    TProgramUserKind Kind = TProgramUserKind::Failed;
    QString Error;

private:
    // A reference: the TServer passed in must outlive this object. In the tests it is the `server`
    // declared earlier in the same test.
    const TServer& Server;
    QString Path;
};

// Runs `sql` as `login` on a connection of its own; the engine's reason when it was refused,
// empty when it ran and was committed.
QString RunAs(const QString& path, const TDatabaseLogin& login, const QString& sql)
{
    QString refusal;
    QString error;
    const bool connected = WithConnection(path, login, [&](QSqlDatabase& db) {
        // One explicit transaction per statement, so a statement is either committed or rolled
        // back before the connection closes.
        db.transaction();
        QSqlQuery query(db);
        if (!query.exec(sql)) {
            refusal = query.lastError().text();
            db.rollback();
            // Returning true after a refused statement keeps the connection counted as made. The
            // caller then gets the engine's refusal rather than a connection error.
            return true;
        }
        // The query is finished before the commit, which can also be refused and then supplies the
        // reason.
        query.finish();
        if (!db.commit())
            refusal = db.lastError().text();
        return true;
    }, &error);
    // Empty means the statement ran and was committed. A failed connection gives a non-empty
    // "cannot connect" text instead.
    return connected ? refusal : QStringLiteral("cannot connect: ") + error;
}

} // namespace

// The operator's command: pelicor-initdb asks the administrator's password (here on its
// standard input; never from the command line or the settings, which it leaves without it),
// prints where the backup is and never the password, refuses while the program is
// connected, and says so when there is nothing to do.
TEST(SharedServer, TheDeploymentToolUpgradesAServerDatabaseWithTheAdministratorsPasswordAsked)
{
    EnsureApplicationObject();
    const auto server = ServerFromEnvironment();
    if (!server)
        GTEST_SKIP() << "no Firebird server for the test (scripts/test starts one)";
    QString error;
    const auto old = MakeOldServerDatabase(*server, QStringLiteral("tool"), PreviousSchemaVersion(), &error);
    ASSERT_TRUE(old) << error.toStdString();
    TTestFolder folder;
    // The settings file the tool would write under the temporary config folder, checked at the end
    // for the password.
    const QString settingsFile = folder.File(QStringLiteral("config/Pelicor/Settings.conf"));
    auto runTool = [&](const QString& password) {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // XDG_CONFIG_HOME points at the temporary folder, so settings written by the tool land
        // there and not in the user's own config.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.File(QStringLiteral("config")));
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral(PELICOR_INITDB), {QStringLiteral("--upgrade"), old->Path});
        // The password is sent as one line on standard input, and closing the write channel ends
        // that input.
        tool.write((password + QLatin1Char('\n')).toUtf8());
        tool.closeWriteChannel();
        // Waits up to 300000 ms, five minutes. A timeout or a crash gives code -1 instead of an
        // exit code.
        const bool finished = tool.waitForFinished(300000);
        const int code = finished && tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
        // Standard output and standard error are read together, so the password check covers both
        // streams.
        const QString output = QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
        EXPECT_FALSE(output.contains(server->Password)) << "the password is never printed";
        return std::pair{code, output};
    };

    const auto [wrongCode, wrongOutput] = runTool(server->Password + QStringLiteral("-wrong"));
    EXPECT_EQ(wrongCode, 1);
    EXPECT_TRUE(wrongOutput.contains(QStringLiteral("did not accept the password of SYSDBA"))) << wrongOutput.toStdString();

    // The tool runs inside this connection, so it sees exactly one other connection and must
    // refuse with exit code 1.
    ASSERT_TRUE(WithConnection(old->Path, server->Password, [&](QSqlDatabase&) {
        const auto [busyCode, busyOutput] = runTool(server->Password);
        EXPECT_EQ(busyCode, 1);
        EXPECT_TRUE(busyOutput.contains(QStringLiteral("1 other connection"))) << busyOutput.toStdString();
        return true;
    }, &error)) << error.toStdString();
    // Neither the wrong password nor the busy database may have changed the version.
    EXPECT_EQ(ServerVersion(old->Path, server->Password), PreviousSchemaVersion());

    const auto [code, output] = runTool(server->Password);
    EXPECT_EQ(code, 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("upgraded %1 from version %2 to %3")
                                    .arg(old->Path)
                                    .arg(PreviousSchemaVersion())
                                    .arg(CurrentSchemaVersion())))
        << output.toStdString();
    // The backup is reported with its path in the server's folder and the server it is on, plus a
    // warning about who may read it and the chmod command to restrict it.
    EXPECT_TRUE(output.contains(QStringLiteral("backup: %1/tool-").arg(server->Folder))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral(".fbk (on the server %1)").arg(server->Host))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("may be readable by every user of %1").arg(server->Host))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("chmod 600 '%1/tool-").arg(server->Folder))) << output.toStdString();
    EXPECT_EQ(ServerVersion(old->Path, server->Password), CurrentSchemaVersion());

    // A third run on an up-to-date database succeeds and makes no backup.
    const auto [againCode, againOutput] = runTool(server->Password);
    EXPECT_EQ(againCode, 0);
    EXPECT_TRUE(againOutput.contains(QStringLiteral("nothing to do"))) << againOutput.toStdString();
    EXPECT_FALSE(againOutput.contains(QStringLiteral("backup")));
    QFile settings(settingsFile);
    // The settings file may never have been written; it is checked only when it exists.
    if (settings.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(QString::fromUtf8(settings.readAll()).contains(server->Password)) << "the password is never stored";
    }
}

// The administrator makes a database and a program user with the deployment tool, the
// passwords on its standard input; a workstation whose settings name that user opens it.
// A second run for the same user gives the rights and keeps its password.
TEST(SharedServer, TheDeploymentToolMakesAProgramUserAWorkstationConnectsAs)
{
    EnsureApplicationObject();
    const auto server = ServerFromEnvironment();
    if (!server)
        GTEST_SKIP() << "no Firebird server for the test (scripts/test starts one)";
    const QString path = QStringLiteral("%1:%2/tool-user-%3.fdb")
                             .arg(server->Host, server->Folder)
                             .arg(QCoreApplication::applicationPid());
    // The expected name is upper case. The tool is given the lower-case form and must print
    // "DBUser=" with the upper-case name.
    const QString user = QStringLiteral("PELICOR_U%1").arg(QCoreApplication::applicationPid());
    const QString userPassword = QStringLiteral("сменить-%1").arg(QCoreApplication::applicationPid());
    TTestFolder folder;
    auto runTool = [&](const QStringList& args, const QStringList& input) {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.File(QStringLiteral("config")));
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral(PELICOR_INITDB), args);
        for (const QString& line : input)
            tool.write((line + QLatin1Char('\n')).toUtf8());
        tool.closeWriteChannel();
        const bool finished = tool.waitForFinished(300000);
        const int code = finished && tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
        const QString output = QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
        EXPECT_FALSE(output.contains(server->Password)) << "the password is never printed";
        EXPECT_FALSE(output.contains(userPassword)) << "the password is never printed";
        return std::pair{code, output};
    };

    // Creating the database takes only the administrator's password. The output must suggest the
    // --add-user command for this path.
    const auto [createCode, createOutput] = runTool({path}, {server->Password});
    ASSERT_EQ(createCode, 0) << createOutput.toStdString();
    EXPECT_TRUE(createOutput.contains(QStringLiteral("--add-user NAME ") + path)) << createOutput.toStdString();

    // "1st" is rejected before anything is read from input, with exit code 2.
    const auto [badCode, badOutput] = runTool({QStringLiteral("--add-user"), QStringLiteral("1st"), path}, {});
    EXPECT_EQ(badCode, 2);
    EXPECT_TRUE(badOutput.contains(QStringLiteral("cannot be the name"))) << badOutput.toStdString();

    // Two input lines: first the administrator's password, then the new user's password.
    const auto [addCode, addOutput] =
        runTool({QStringLiteral("--add-user"), user.toLower(), path}, {server->Password, userPassword});
    EXPECT_EQ(addCode, 0) << addOutput.toStdString();
    EXPECT_TRUE(addOutput.contains(QStringLiteral("DBUser=") + user)) << addOutput.toStdString();
    // The scope guard drops the server-wide user when the test ends, also when a later ASSERT
    // returns early.
    const auto dropUser = qScopeGuard([&] {
        WithConnection(path, server->Password, [&](QSqlDatabase& db) {
            return QSqlQuery(db).exec(QStringLiteral("DROP USER %1").arg(user));
        });
    });
    // Only the administrator's password is given. For a user that exists, the tool grants the
    // rights and leaves the password as it was.
    const auto [againCode, againOutput] = runTool({QStringLiteral("--add-user"), user, path}, {server->Password});
    EXPECT_EQ(againCode, 0) << againOutput.toStdString();
    EXPECT_TRUE(againOutput.contains(QStringLiteral("password is unchanged"))) << againOutput.toStdString();

    // The workstation: its settings name the database, the user and its password; without
    // DBUser it connects as the administrator, as before the setting existed.
    const struct {
        QString User, Password;
        bool Opens;
    } workstations[] = {
        {user, userPassword, true},
        {QString(), server->Password, true},
        {user, server->Password, false},
    };
    for (const auto& workstation : workstations) {
        SCOPED_TRACE(workstation.User.toStdString());
        QSettings settings(folder.File(QStringLiteral("config/Pelicor/Settings.conf")), QSettings::IniFormat);
        // clear() drops keys from the previous case, so a DBUser left over cannot carry into the
        // case without one.
        settings.clear();
        settings.setValue(QStringLiteral("DBPath"), path);
        if (!workstation.User.isEmpty())
            settings.setValue(QStringLiteral("DBUser"), workstation.User);
        settings.setValue(QStringLiteral("DBPassword"), workstation.Password);
        // Synced before the CLI starts, because the CLI reads the file from disk on its own.
        settings.sync();
        QProcess cli;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.File(QStringLiteral("config")));
        cli.setProcessEnvironment(env);
        cli.start(QStringLiteral(PELICOR_CLI), {QStringLiteral("list"), QStringLiteral("--json")});
        ASSERT_TRUE(cli.waitForFinished(300000));
        const QString errors = QString::fromUtf8(cli.readAllStandardError());
        EXPECT_EQ(cli.exitCode() == 0, workstation.Opens) << errors.toStdString();
        // A successful "list --json" prints a JSON array, so its output starts with '['; a failed
        // open must not.
        EXPECT_EQ(cli.readAllStandardOutput().trimmed().startsWith('['), workstation.Opens);
        EXPECT_FALSE(errors.contains(workstation.Password)) << "the password is never shown";
    }
    // A non-empty reason means the program user's statement was refused.
    EXPECT_FALSE(RunAs(path, TDatabaseLogin{user, userPassword}, QStringLiteral("DROP TABLE Measure_Table")).isEmpty());
}

// A workstation connected as a program user does the program's work: stores a process, saves
// it again, numbers its protocol, lists, loads and deletes it. It cannot change the tables,
// drop a table or a trigger, create anything, or give itself or anyone more rights.
TEST(SharedServer, TheProgramUserDoesTheProgramsWorkAndCannotChangeTheDatabase)
{
    EnsureApplicationObject();
    const auto server = ServerFromEnvironment();
    if (!server)
        GTEST_SKIP() << "no Firebird server for the test (scripts/test starts one)";
    const QString path = QStringLiteral("%1:%2/rights-%3.fdb")
                             .arg(server->Host, server->Folder)
                             .arg(QCoreApplication::applicationPid());
    QString error;
    ASSERT_TRUE(CreateDatabaseFile(path, server->Password, &error)) << error.toStdString();
    // A trigger of the administrator's, which the program user must leave alone.
    ASSERT_EQ(RunAs(path, TDatabaseLogin{kAdministratorUser, server->Password},
                    QStringLiteral("CREATE TRIGGER Party_Guard FOR Party_Table BEFORE INSERT AS BEGIN END")),
              QString());
    TProgramUser user(*server, path);
    ASSERT_EQ(user.Kind, TProgramUserKind::Created) << user.Error.toStdString();

    {
        TDatabase db;
        // The workstation logs in as the program user, not as the administrator.
        db.SetLogin(user.Login);
        ASSERT_TRUE(db.OpenDatabase(path)) << db.LastError().toStdString();
        TCalibrator process;
        process.StartNewProcess();
        process.DeviceType = 1;
        process.ArchiveSource = 1;
        process.General.Stage = 6;
        process.Commentary = QStringLiteral("от оператора");
        for (int n = 1; n <= 3; ++n)
            process.Channels.push_back(SampleChannel(n, 3, 3, float(n)));
        const TStoreOutcome stored = StoreNewProcess(db, process);
        ASSERT_TRUE(stored) << stored.Text().toStdString();
        process.Channels[1].Serial = QStringLiteral("второй");
        // Saving the whole process again after changing a channel's serial is part of the work the
        // user's rights must allow.
        const TStoreOutcome saved = SaveWholeProcess(db, process, true);
        ASSERT_TRUE(saved) << saved.Text().toStdString();
        // "{N}" is replaced by the protocol number; the first protocol of this new database comes
        // out as "П-1".
        const TStoreOutcome numbered = AssignProtocolNumber(db, process, QStringLiteral("П-{N}"));
        ASSERT_TRUE(numbered) << numbered.Text().toStdString();

        TBrowseQuery list;
        ASSERT_TRUE(TProcessStore(db).ListParties(list, 1)) << db.LastError().toStdString();
        EXPECT_EQ(list.RowCount(), 1);
        TCalibrator loaded;
        ASSERT_TRUE(LoadProcess(db, loaded, process.PartyId));
        EXPECT_EQ(loaded.Commentary, QStringLiteral("от оператора"));
        ASSERT_EQ(loaded.Channels.size(), 3u);
        EXPECT_EQ(loaded.Channels[1].Serial, QStringLiteral("второй"));
        EXPECT_EQ(loaded.Protocol.Number, QStringLiteral("П-1"));
        const TStoreOutcome deleted = DeleteStoredProcess(db, process.PartyId);
        EXPECT_TRUE(deleted) << deleted.Text().toStdString();
    }

    // The schema fingerprint, each non-system trigger with its inactive flag, the number of
    // parties and every history row's id and hash. Any forbidden statement that took effect would
    // change one of these lines.
    auto state = [&] {
        QStringList lines;
        WithConnection(path, server->Password, [&](QSqlDatabase& db) {
            lines = SchemaFingerprint(db) + RowsOf(db, QStringLiteral("SELECT RDB$TRIGGER_NAME, RDB$TRIGGER_INACTIVE "
                                                                      "FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"))
                    + RowsOf(db, QStringLiteral("SELECT COUNT(*) FROM Party_Table"))
                    + RowsOf(db, QStringLiteral("SELECT ID, Row_Hash FROM History_Table ORDER BY ID"));
            return true;
        });
        return lines;
    };
    const QStringList before = state();
    // RowsOf joins columns with '|'. Trigger names appear in upper case because Firebird stores
    // unquoted identifiers that way.
    ASSERT_TRUE(before.contains(QStringLiteral("PARTY_GUARD|0")));
    ASSERT_TRUE(before.contains(QStringLiteral("HISTORY_NO_CHANGE|0")));
    // The regex matches "id|" followed by 64 lowercase hex digits. More than three such rows show
    // the work above was recorded in the history.
    ASSERT_GT(before.filter(QRegularExpression(QStringLiteral("^\\d+\\|[0-9a-f]{64}$"))).size(), 3) << "the work was kept in the history";
    const QString forbidden[] = {
        QStringLiteral("ALTER TABLE Party_Table ADD Extra INTEGER"),
        QStringLiteral("ALTER TABLE Measure_Table DROP Value_Type"),
        QStringLiteral("DROP TABLE Measure_Table"),
        QStringLiteral("DROP TRIGGER Party_Guard"),
        QStringLiteral("ALTER TRIGGER Party_Guard INACTIVE"),
        QStringLiteral("DROP INDEX Party_By_Device"),
        QStringLiteral("CREATE TABLE Mine (A INTEGER)"),
        QStringLiteral("CREATE SEQUENCE Mine"),
        QStringLiteral("CREATE PROCEDURE Mine AS BEGIN END"),
        QStringLiteral("CREATE ROLE Mine"),
        QStringLiteral("GRANT DELETE ON Party_Table TO %1").arg(user.Login.User),
        QStringLiteral("GRANT %1 TO PUBLIC").arg(kProgramRole),
        QStringLiteral("GRANT RDB$ADMIN TO %1").arg(user.Login.User),
        QStringLiteral("DROP ROLE %1").arg(kProgramRole),
        QStringLiteral("DELETE FROM Party_Table"),
        QStringLiteral("UPDATE Schema_Version SET Version = 99"),
        QStringLiteral("CREATE USER Another PASSWORD 'x'"),
        // The history of changes: only ever added to.
        QStringLiteral("UPDATE History_Table SET New_Value = 'x'"),
        QStringLiteral("DELETE FROM History_Table"),
        QStringLiteral("DROP TRIGGER History_No_Change"),
        QStringLiteral("ALTER TRIGGER History_No_Change INACTIVE"),
        QStringLiteral("ALTER TABLE History_Table DROP Reason"),
        QStringLiteral("DROP TABLE History_Table"),
        QStringLiteral("DELETE FROM Issued_Protocol_Table"),
        QStringLiteral("DROP EXCEPTION History_Is_Frozen"),
    };
    // Each statement runs in its own transaction, and each must come back refused.
    for (const QString& sql : forbidden) {
        SCOPED_TRACE(sql.toStdString());
        EXPECT_FALSE(RunAs(path, user.Login, sql).isEmpty());
    }
    // An unchanged state shows that no refused statement left a partial change behind.
    EXPECT_EQ(state(), before);
}

// The rights come from the tables a database has after each upgrade: a version-1 database had
// no program role; upgraded, its program user works on the tables the steps added, and on a
// table a later step adds as well.
TEST(SharedServer, EveryUpgradeGivesTheProgramRoleItsRightsOnTheTablesItAdds)
{
    EnsureApplicationObject();
    const auto server = ServerFromEnvironment();
    if (!server)
        GTEST_SKIP() << "no Firebird server for the test (scripts/test starts one)";
    QString error;
    // Version 1 has no program role. The role and its rights must come from the upgrade steps.
    const auto old = MakeOldServerDatabase(*server, QStringLiteral("granted"), 1, &error);
    ASSERT_TRUE(old) << error.toStdString();
    std::vector<TSchemaStep> steps = SchemaSteps();
    // An extra step one version past the current one adds a table no real step knows, to check
    // that grants follow whatever tables the steps created.
    steps.push_back({CurrentSchemaVersion() + 1, {QStringLiteral("CREATE TABLE Later_Table (A INTEGER)")}});
    const TUpgradeResult upgraded = UpgradeDatabase(old->Path, server->Password, steps);
    ASSERT_TRUE(upgraded.Ok) << upgraded.Error.toStdString();
    // The user is made after the upgrade, on the database as the extended steps left it.
    TProgramUser user(*server, old->Path);
    ASSERT_EQ(user.Kind, TProgramUserKind::Created) << user.Error.toStdString();

    // Each of these must run and commit, including the insert and update on the table added by the
    // extra step.
    const QString allowed[] = {
        QStringLiteral("SELECT Commentary FROM Party_Table"),
        QStringLiteral("UPDATE OR INSERT INTO Party_Number_Table (Device_Type, Last_Number) VALUES (1, 8) MATCHING "
                       "(Device_Type)"),
        QStringLiteral("INSERT INTO Protocol_Number_Table (Counter_ID, Last_Number) VALUES (1, 1)"),
        QStringLiteral("INSERT INTO Later_Table (A) VALUES (1)"),
        QStringLiteral("UPDATE Later_Table SET A = 2"),
    };
    for (const QString& sql : allowed) {
        SCOPED_TRACE(sql.toStdString());
        EXPECT_EQ(RunAs(old->Path, user.Login, sql), QString());
    }
    // Even on the newly added table, deleting rows and dropping the table must be refused.
    for (const QString& sql : {QStringLiteral("DELETE FROM Later_Table"), QStringLiteral("DROP TABLE Later_Table")}) {
        SCOPED_TRACE(sql.toStdString());
        EXPECT_FALSE(RunAs(old->Path, user.Login, sql).isEmpty());
    }
}
