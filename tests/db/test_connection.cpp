// The connection, the statement-group rule, the schema and the identifiers.

#include "db/browse_query.h"
#include "db/channel_store.h"
#include "db/database_file.h"
#include "db/database_upgrade.h"
#include "db/directory_store.h"
#include "db/process_store.h"
#include "db/reference_store.h"
#include "db/registry_store.h"
#include "db/schema_version.h"
#include "model/laboratory.h"
#include "schema_fingerprint.h"
#include "support/test_database.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <set>

#include <ibase.h>

TEST(DatabaseConnection, OpenReportsFailureQuietlyAndStoresFailAfterwards)
{
    EnsureApplicationObject();
    TTestFolder folder;
    TDatabase db;
    for (const QString& path : {QString(), folder.File(QStringLiteral("missing.fdb")), folder.Path()}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(db.OpenDatabase(path));
        EXPECT_FALSE(db.IsConnected());
    }
    // Not a database at all.
    QFile junk(folder.File(QStringLiteral("junk.fdb")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(8192, 'x'));
    junk.close();
    EXPECT_FALSE(db.OpenDatabase(junk.fileName()));

    TCalibrator process;
    process.DeviceType = 1;
    EXPECT_FALSE(TProcessStore(db).InsertPartyWithSettings(process));
    EXPECT_EQ(process.PartyId, 0);
    EXPECT_EQ(TProcessStore(db).LastPartyId(process), 0);
    EXPECT_TRUE(TChannelStore(db).ChannelIds(1, 6).empty());
    EXPECT_TRUE(TDirectoryStore(db).ManagerPickList().Ids.empty());
    TBrowseQuery parties;
    EXPECT_FALSE(TProcessStore(db).ListParties(parties, 1));
    EXPECT_EQ(parties.CurrentId(), 0);
}

TEST(DatabaseConnection, DatabaseNameCanChangeOnlyWhileClosed)
{
    TTestDatabase database;
    ASSERT_TRUE(database.Ready());
    EXPECT_FALSE(database.Db().SetDatabaseName(QStringLiteral("/elsewhere.fdb")));
    EXPECT_EQ(database.Db().DatabaseName(), database.Path());
    database.Db().CloseDatabase();
    EXPECT_TRUE(database.Db().SetDatabaseName(QStringLiteral("/elsewhere.fdb")));
    EXPECT_EQ(database.Db().DatabaseName(), QStringLiteral("/elsewhere.fdb"));
}

// On SIGINT or SIGTERM the client library stops the engine from its own thread, which is
// this very call; the program must keep its connection until it closes it itself.
TEST(DatabaseConnection, TheEngineRefusesToStopOnATerminationSignal)
{
    TTestDatabase database;
    ASSERT_TRUE(database.Ready());
    KeepEngineRunningOnTerminationSignals();
    KeepEngineRunningOnTerminationSignals();
    EXPECT_NE(fb_shutdown(0, fb_shutrsn_signal), 0);
    const auto answer = database.Db().SelectValue(QStringLiteral("SELECT 1 FROM RDB$DATABASE"), {});
    ASSERT_TRUE(answer.has_value()) << database.Db().LastError().toStdString();
    EXPECT_EQ(answer->toInt(), 1);
}

TEST(DatabaseFile, CreationRefusesAnExistingFileAndABadFolder)
{
    EnsureApplicationObject();
    TTestFolder folder;
    const QString path = folder.File(QStringLiteral("one.fdb"));
    QString error;
    ASSERT_TRUE(CreateDatabaseFile(path, QString(), &error)) << error.toStdString();
    const qint64 size = QFileInfo(path).size();
    EXPECT_FALSE(CreateDatabaseFile(path, QString(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(QFileInfo(path).size(), size);
    EXPECT_FALSE(CreateDatabaseFile(folder.File(QStringLiteral("no/such/folder/x.fdb")), QString(), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(DatabaseFile, ServerPathsAreToldFromFilePaths)
{
    const struct {
        const char* Path;
        bool Server;
    } cases[] = {
        {"/home/lab/pelicor.fdb", false},   {"pelicor.fdb", false},
        {"relative/dir/x.fdb", false},      {"127.0.0.1:/var/lib/x.fdb", true},
        {"server/3051:alias", true},        {"localhost:pelicor", true},
        {"/odd:name/x.fdb", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsServerPath(QString::fromLatin1(c.Path)), c.Server) << c.Path;
}

class SchemaTest : public DatabaseTest {};

TEST_F(SchemaTest, HasTheTablesOfTheCurrentVersionWithWin1251TextsAndGrowingIdentifiers)
{
    QStringList tables;
    ASSERT_TRUE(Db().Select(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG=0 "
                                           "ORDER BY RDB$RELATION_NAME"),
                            {}, [&](const QSqlQuery& row) { tables << row.value(0).toString(); }));
    EXPECT_EQ(tables, (QStringList{"CHANNEL_REGISTRY_TABLE", "CHANNEL_TABLE", "CHAN_PARAM_TABLE",
                                   "DEVICE_TYPE_TABLE", "ETC_PARAM_TABLE", "ETC_TYPE_TABLE", "ETR_PARAM_TABLE",
                                   "ETR_TYPE_TABLE", "GENERAL_SETT_TABLE", "GEN_CHAN_PARAM_TABLE", "GEN_CHAN_TABLE",
                                   "HISTORY_HEAD_TABLE", "HISTORY_TABLE", "INSTRUMENT_TYPE_TABLE",
                                   "ISSUED_PROTOCOL_TABLE", "MANAGER_TABLE", "MEASURE_TABLE", "PARTY_NUMBER_TABLE",
                                   "PARTY_REGISTRY_TABLE", "PARTY_TABLE", "POINT_PARAM_TABLE",
                                   "PROTOCOL_NUMBER_TABLE", "REFERENCE_REGISTRY_TABLE", "SCHEMA_VERSION"}));
    const auto version = Db().SelectValue(QStringLiteral("SELECT Version FROM Schema_Version"), {});
    ASSERT_TRUE(version);
    EXPECT_EQ(version->toInt(), CurrentSchemaVersion());
    const auto charset = Db().SelectValue(
        QStringLiteral("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE"), {});
    ASSERT_TRUE(charset);
    EXPECT_EQ(charset->toString(), QStringLiteral("WIN1251"));
    const auto identities = Db().SelectValue(
        QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$IDENTITY_TYPE IS NOT NULL"), {});
    ASSERT_TRUE(identities);
    // Four parameter tables and the registry tables keyed by the rows they describe have no
    // identifier of their own; the history numbers its rows itself, consecutively, and so
    // does the head of the history.
    EXPECT_EQ(identities->toInt(), 12);
}

TEST_F(SchemaTest, TextLengthsCountCharactersAndOneTooManyIsRefused)
{
    // Cyrillic is one character each, as in the laboratory's code page.
    const struct {
        const char* Table;
        const char* Column;
        int Length;
    } columns[] = {
        {"Party_Table", "Commentary", 50},        {"Channel_Table", "Serial", 10},
        {"Gen_Chan_Table", "Serial", 50},         {"ETR_Type_Table", "ETR_Type_Name", 255},
        {"ETC_Type_Table", "ETC_Name", 255},      {"Manager_Table", "Family", 35},
        {"Device_Type_Table", "Device_Serial", 15}, {"Device_Type_Table", "Commentary", 50},
        {"Party_Table", "Protocol_Number", kProtocolNumberLength}, {"Party_Table", "Instrument_Owner", kProtocolOwnerLength},
        {"Party_Table", "Verification_Procedure", kProtocolProcedureLength},
        {"ETR_Type_Table", "Certificate_Number", kCertificateNumberLength},
        {"ETC_Type_Table", "Certificate_Number", kCertificateNumberLength},
    };
    for (const auto& c : columns) {
        SCOPED_TRACE(std::string(c.Table) + "." + c.Column);
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (:Text)").arg(QLatin1String(c.Table), QLatin1String(c.Column));
        // Process rows without a number would clash in the unique process numbers.
        ASSERT_TRUE(Db().Execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(c.Table)), {}));
        const int before = CountRows(QLatin1String(c.Table));
        EXPECT_TRUE(Db().Execute(sql, {{QStringLiteral("Text"), QString(c.Length, QChar(0x0416))}})) << Db().LastError().toStdString();
        EXPECT_FALSE(Db().Execute(sql, {{QStringLiteral("Text"), QString(c.Length + 1, QChar(0x0416))}}));
        EXPECT_EQ(CountRows(QLatin1String(c.Table)), before + 1);
    }
}

class StatementGroupTest : public DatabaseTest {};

TEST_F(StatementGroupTest, AFailedGroupRollsBackOnlyItself)
{
    const QString insert = QStringLiteral("INSERT INTO Manager_Table (Family, Deleted) VALUES (:Family, 0)");
    ASSERT_TRUE(Db().Execute(insert, {{QStringLiteral("Family"), QStringLiteral("Первый")}}));
    // The second statement of this group fails: its first statement must not stay.
    EXPECT_FALSE(Db().RunGroup([&](TStatementGroup& group) {
        return group.Exec(insert, {{QStringLiteral("Family"), QStringLiteral("Второй")}}) &&
               group.Exec(insert, {{QStringLiteral("Family"), QString(36, QLatin1Char('x'))}});
    }));
    EXPECT_FALSE(Db().Execute(QStringLiteral("INSERT INTO No_Such_Table (X) VALUES (:X)"), {{QStringLiteral("X"), 1}}));
    ASSERT_TRUE(Db().Execute(insert, {{QStringLiteral("Family"), QStringLiteral("Третий")}}));
    QStringList names;
    Db().Select(QStringLiteral("SELECT Family FROM Manager_Table ORDER BY ID"), {},
                [&](const QSqlQuery& row) { names << row.value(0).toString(); });
    EXPECT_EQ(names, (QStringList{QStringLiteral("Первый"), QStringLiteral("Третий")}));
}

// A list on the screen holds nothing open in the database: its rows are read whole in a
// short transaction of their own (an open one would hold back the server's garbage collection).
TEST_F(StatementGroupTest, ListsOnTheScreenHoldNoTransactionOpen)
{
    TCalibrator process;
    process.DeviceType = 1;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(TProcessStore(Db()).InsertPartyWithSettings(process));
    TBrowseQuery parties, managers;
    ASSERT_TRUE(TProcessStore(Db()).ListParties(parties, 1));
    ASSERT_TRUE(TDirectoryStore(Db()).ListManagers(managers));
    EXPECT_EQ(parties.RowCount(), 3);
    const auto others = Db().SelectValue(
        QStringLiteral("SELECT COUNT(*) FROM MON$TRANSACTIONS t JOIN MON$ATTACHMENTS a ON a.MON$ATTACHMENT_ID = "
                       "t.MON$ATTACHMENT_ID WHERE a.MON$SYSTEM_FLAG = 0 AND a.MON$ATTACHMENT_ID <> CURRENT_CONNECTION"),
        {});
    ASSERT_TRUE(others.has_value()) << Db().LastError().toStdString();
    EXPECT_EQ(others->toInt(), 0);
    // The rows stay readable and the cursor still moves over them.
    EXPECT_TRUE(parties.SetCurrentRow(2));
    EXPECT_GT(parties.CurrentId(), 0);
}

// The lists belong to the windows, which may go before the connection does; closing the
// connection empties the lists still there, and a list is read again only once it reopens.
TEST_F(StatementGroupTest, ClosingTheConnectionEmptiesTheListsStillShown)
{
    TCalibrator process;
    process.DeviceType = 1;
    ASSERT_TRUE(TProcessStore(Db()).InsertPartyWithSettings(process));
    TBrowseQuery shown;
    {
        TBrowseQuery closedWindow;
        ASSERT_TRUE(TProcessStore(Db()).ListParties(closedWindow, 1));
    }
    ASSERT_TRUE(TProcessStore(Db()).ListParties(shown, 1));
    ASSERT_TRUE(TProcessStore(Db()).ListParties(shown, 1));   // listed twice, closed once
    EXPECT_EQ(int(shown.CurrentId()), process.PartyId);

    Db().CloseDatabase();
    EXPECT_FALSE(shown.IsOpen());
    EXPECT_EQ(shown.RowCount(), 0);
    EXPECT_EQ(shown.CurrentId(), 0);
    EXPECT_FALSE(TProcessStore(Db()).ListParties(shown, 1));

    ASSERT_TRUE(Db().OpenDatabase(Database.Path()));
    ASSERT_TRUE(TProcessStore(Db()).ListParties(shown, 1));
    EXPECT_EQ(int(shown.CurrentId()), process.PartyId);
}

// A unit of work: the groups inside commit together, or none of them stays; a unit
// nested in another commits only with the outer one.
TEST_F(StatementGroupTest, AUnitOfWorkCommitsAllItsGroupsOrNone)
{
    const QString insert = QStringLiteral("INSERT INTO Manager_Table (Family, Deleted) VALUES (:Family, 0)");
    auto names = [&] {
        QStringList list;
        Db().Select(QStringLiteral("SELECT Family FROM Manager_Table ORDER BY ID"), {},
                    [&](const QSqlQuery& row) { list << row.value(0).toString(); });
        return list;
    };
    {
        TTransactionScope unit(Db());
        ASSERT_TRUE(Db().Execute(insert, {{QStringLiteral("Family"), QStringLiteral("Первый")}}));
        // A failed group fails the unit: later groups do not run and nothing is committed.
        EXPECT_FALSE(Db().Execute(insert, {{QStringLiteral("Family"), QString(36, QLatin1Char('x'))}}));
        EXPECT_FALSE(Db().Execute(insert, {{QStringLiteral("Family"), QStringLiteral("Второй")}}));
        EXPECT_FALSE(unit.Commit());
    }
    EXPECT_TRUE(names().isEmpty());
    {
        TTransactionScope unit(Db());
        ASSERT_TRUE(Db().Execute(insert, {{QStringLiteral("Family"), QStringLiteral("Третий")}}));
        // Ended without a commit: rolled back.
    }
    EXPECT_TRUE(names().isEmpty());
    {
        TTransactionScope outer(Db());
        ASSERT_TRUE(Db().Execute(insert, {{QStringLiteral("Family"), QStringLiteral("Четвертый")}}));
        {
            TTransactionScope inner(Db());
            ASSERT_TRUE(Db().Execute(insert, {{QStringLiteral("Family"), QStringLiteral("Пятый")}}));
            EXPECT_TRUE(inner.Commit());
        }
        // Reads inside the unit see its own rows; another connection does not yet.
        EXPECT_EQ(names().size(), 2);
        TDatabase other;
        ASSERT_TRUE(other.OpenDatabase(Database.Path()));
        EXPECT_EQ(other.SelectValue(QStringLiteral("SELECT COUNT(*) FROM Manager_Table"), {})->toInt(), 0);
        other.CloseDatabase();
        EXPECT_TRUE(outer.Commit());
    }
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Четвертый"), QStringLiteral("Пятый")}));
}

TEST_F(StatementGroupTest, ValuesAreBoundNeverSpliced)
{
    const QString hostile = QStringLiteral("x'); DELETE FROM Manager_Table; --");
    TManagerNames names{hostile, QStringLiteral("Имя"), QStringLiteral("O'Brien")};
    ASSERT_TRUE(TDirectoryStore(Db()).InsertManager(names));
    ASSERT_TRUE(TDirectoryStore(Db()).InsertManager(names));
    EXPECT_EQ(CountRows(QStringLiteral("Manager_Table")), 2);
    TManagerNames loaded;
    ASSERT_TRUE(TDirectoryStore(Db()).LoadManager(TDirectoryStore(Db()).ManagerPickList().Ids.front(), loaded));
    EXPECT_EQ(loaded.Family, hostile);
    EXPECT_EQ(loaded.Patronymic, QStringLiteral("O'Brien"));
}

TEST_F(StatementGroupTest, IdentifiersOnlyGrowPastDeletedAndFailedRows)
{
    TCalibrator process;
    process.DeviceType = 1;
    ASSERT_TRUE(TProcessStore(Db()).InsertPartyWithSettings(process));
    const int first = process.PartyId;
    ASSERT_TRUE(TProcessStore(Db()).DeleteProcess(first));
    // A failed insert burns an identifier; the next process still gets a greater one.
    process.Commentary = QString(51, QLatin1Char('c'));
    EXPECT_FALSE(TProcessStore(Db()).InsertParty(process));
    EXPECT_EQ(process.PartyId, 0);
    process.Commentary = QStringLiteral("третий");
    ASSERT_TRUE(TProcessStore(Db()).InsertParty(process));
    EXPECT_GT(process.PartyId, first);
    EXPECT_EQ(TProcessStore(Db()).LastPartyId(process), process.PartyId);

    // The last-identifier rule finds the new row although the highest one before was deleted.
    TEtalon etalon;
    etalon.Thermistor.Name = QStringLiteral("ЭТС-1");
    ASSERT_TRUE(TReferenceStore(Db()).InsertEtr(etalon));
    const int etr = etalon.EtrId;
    ASSERT_TRUE(TReferenceStore(Db()).DeleteEtr(etr));
    etalon.Thermistor.Name = QStringLiteral("ЭТС-2");
    ASSERT_TRUE(TReferenceStore(Db()).InsertEtr(etalon));
    EXPECT_GT(int(etalon.EtrId), etr);
    TEtalon probe;
    EXPECT_EQ(TReferenceStore(Db()).LastEtrId(probe), int(etalon.EtrId));
}

namespace {

// Rows of a version-1 database for the upgrade tests: numbers of device type 1 given as
// 1, 2, 2 (twice, by two workstations) and 5 (deleted), and a channel of the second process.
bool FillVersionOneRows(QSqlDatabase& db)
{
    QSqlQuery q(db);
    for (const auto& [number, deleted] : {std::pair{1, 0}, {2, 0}, {2, 0}, {5, 1}}) {
        q.prepare(QStringLiteral("INSERT INTO Party_Table (Device_Type, Party_Number, Deleted) VALUES (1, ?, ?)"));
        q.addBindValue(number);
        q.addBindValue(deleted);
        if (!q.exec())
            return false;
    }
    return q.exec(QStringLiteral("INSERT INTO Channel_Table (Party_ID, Stage_ID, Channel_Number, Deleted) VALUES (2, 6, 1, 0)"));
}

} // namespace

// A database of the version before versions were kept: the program refuses it naming the
// command, the upgrade keeps a copy, keeps every stored row and process number (numbers
// given twice before stay, told apart), and a second upgrade changes nothing.
TEST(DatabaseUpgrade, AnOlderDatabaseIsRefusedThenUpgradedOnceWithABackup)
{
    EnsureApplicationObject();
    TTestFolder folder;
    const QString path = folder.File(QStringLiteral("old.fdb"));
    QString error;
    ASSERT_TRUE(CreateDatabaseFile(path, QString(), &error, 1)) << error.toStdString();
    ASSERT_TRUE(WithConnection(path, QString(), FillVersionOneRows, &error)) << error.toStdString();

    {
        TDatabase db;
        EXPECT_FALSE(db.OpenDatabase(path));
        EXPECT_EQ(db.LastOpenResult().Kind, TDatabaseOpenKind::OtherVersion);
        EXPECT_EQ(db.LastOpenResult().FoundVersion, 1);
        EXPECT_TRUE(DatabaseOpenText(db.LastOpenResult(), path).contains(QStringLiteral("pelicor-initdb --upgrade ") + path));
    }

    const TUpgradeResult upgraded = UpgradeDatabase(path);
    ASSERT_TRUE(upgraded.Ok) << upgraded.Error.toStdString();
    EXPECT_EQ(upgraded.FromVersion, 1);
    EXPECT_EQ(upgraded.ToVersion, CurrentSchemaVersion());
    ASSERT_TRUE(QFile::exists(upgraded.BackupPath));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".upgrading")));
    {
        TDatabase old;   // the backup is the database as it was
        EXPECT_FALSE(old.OpenDatabase(upgraded.BackupPath));
        EXPECT_EQ(old.LastOpenResult().FoundVersion, 1);
    }

    TDatabase db;
    ASSERT_TRUE(db.OpenDatabase(path)) << db.LastError().toStdString();
    EXPECT_EQ(db.SelectValue(QStringLiteral("SELECT COUNT(*) FROM Party_Table WHERE Party_Number = 2"), {})->toInt(), 2);
    EXPECT_EQ(TChannelStore(db).ChannelIds(2, 6).size(), 1u);
    TCalibrator process;
    process.DeviceType = 1;
    ASSERT_TRUE(TProcessStore(db).InsertPartyWithSettings(process)) << db.LastError().toStdString();
    EXPECT_EQ(process.PartyNumber, 6);   // after the deleted 5, never a number given before
    db.CloseDatabase();

    const TUpgradeResult again = UpgradeDatabase(path);
    EXPECT_TRUE(again.Ok) << again.Error.toStdString();
    EXPECT_TRUE(again.BackupPath.isEmpty());
    ASSERT_TRUE(db.OpenDatabase(path));
    EXPECT_EQ(db.SelectValue(QStringLiteral("SELECT COUNT(*) FROM Party_Table"), {})->toInt(), 5);
}

// A backup the server wrote has the server's file rights: the upgrade says so and gives the
// command that restricts it on that host; a backup on this computer is restricted already.
TEST(DatabaseUpgrade, AServerBackupIsToldWithTheCommandThatRestrictsIt)
{
    TUpgradeResult server;
    server.Ok = true;
    server.BackupHost = QStringLiteral("labserver");
    server.BackupPath = QStringLiteral("/var/lib/firebird/data/lab's.fdb.v3-20261213-101010-000.fbk");
    const QString notice = ServerBackupNotice(server);
    EXPECT_TRUE(notice.contains(QStringLiteral("may be readable by every user of labserver"))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("chmod 600 '/var/lib/firebird/data/lab'\\''s.fdb.v3-20261213-101010-000.fbk'")))
        << notice.toStdString();

    TUpgradeResult file;
    file.Ok = true;
    file.BackupPath = QStringLiteral("/home/lab/pelicor.fdb.v3.bak");
    EXPECT_TRUE(ServerBackupNotice(file).isEmpty());
}

// A database of version 2 (before protocols and certificates were kept) upgrades with its
// processes and reference instruments whole; the new columns start empty and work.
TEST(DatabaseUpgrade, AVersionTwoDatabaseKeepsItsDataAndGainsProtocolsAndCertificates)
{
    EnsureApplicationObject();
    TTestFolder folder;
    const QString path = folder.File(QStringLiteral("v2.fdb"));
    QString error;
    ASSERT_TRUE(CreateDatabaseFile(path, QString(), &error, 2)) << error.toStdString();
    int partyId = 0;
    int etrId = 0;
    {
        TDatabase old;
        EXPECT_FALSE(old.OpenDatabase(path));
        EXPECT_EQ(old.LastOpenResult().FoundVersion, 2);
    }
    ASSERT_TRUE(WithConnection(path, QString(), [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("INSERT INTO Party_Table (Device_Type, Party_Number, Commentary, Deleted) VALUES "
                                   "(1, 7, 'старый', 0) RETURNING ID")) || !q.next())
            return false;
        partyId = q.value(0).toInt();
        if (!q.exec(QStringLiteral("INSERT INTO ETR_Type_Table (ETR_Type_Name, Deleted) VALUES ('ЭТС 9', 0) RETURNING "
                                   "ETR_Type_ID")) || !q.next())
            return false;
        etrId = q.value(0).toInt();
        return q.exec(QStringLiteral("INSERT INTO ETC_Type_Table (ETC_Type, ETC_Name, ETC_Point_Count, Deleted) VALUES "
                                     "(1, 'ЭТП 3', 2, 0)"));
    }, &error)) << error.toStdString();

    const TUpgradeResult upgraded = UpgradeDatabase(path);
    ASSERT_TRUE(upgraded.Ok) << upgraded.Error.toStdString();
    EXPECT_EQ(upgraded.FromVersion, 2);
    EXPECT_EQ(upgraded.ToVersion, CurrentSchemaVersion());

    TDatabase db;
    ASSERT_TRUE(db.OpenDatabase(path)) << db.LastError().toStdString();
    TCalibrator process;
    ASSERT_TRUE(TProcessStore(db).LoadParty(process, partyId));
    EXPECT_EQ(process.PartyNumber, 7);
    EXPECT_EQ(process.Commentary, QStringLiteral("старый"));
    EXPECT_TRUE(process.Protocol.Number.isEmpty());
    EXPECT_TRUE(process.Protocol.Owner.isEmpty());
    TEtalon thermometer;
    ASSERT_TRUE(TReferenceStore(db).LoadEtr(thermometer, etrId, process));
    EXPECT_EQ(thermometer.Thermistor.Name, QStringLiteral("ЭТС 9"));
    EXPECT_EQ(thermometer.Thermistor.Certificate, TReferenceCertificate());
    EXPECT_EQ(TReferenceStore(db).EtcPickList().Texts, QStringList{QStringLiteral("ЭТП 3")});

    // The old process is numbered like any other; the certificate is kept.
    int rows = 0;
    const auto serial = TProcessStore(db).TakeProtocolSerial();
    ASSERT_TRUE(serial);
    EXPECT_EQ(*serial, 1);
    ASSERT_TRUE(TProcessStore(db).SetProtocolNumber(partyId, *serial, QStringLiteral("1/2026"), QDate(2026, 1, 5), &rows));
    EXPECT_EQ(rows, 1);
    thermometer.Thermistor.Certificate = {QStringLiteral("С-1"), QDate(2026, 3, 1)};
    ASSERT_TRUE(TReferenceStore(db).UpdateEtr(thermometer));
    TEtalon again;
    ASSERT_TRUE(TReferenceStore(db).LoadEtr(again, etrId, process));
    EXPECT_EQ(again.Thermistor.Certificate, thermometer.Thermistor.Certificate);
}

// A standard's register number is kept once, with its certificate: one that only the
// registry's table held moves there, one the certificate had stays, the type number stays.
TEST(DatabaseUpgrade, AVersionSevenRegisterNumberMovesToTheCertificate)
{
    EnsureApplicationObject();
    TTestFolder folder;
    const QString path = folder.File(QStringLiteral("v7.fdb"));
    QString error;
    ASSERT_TRUE(CreateDatabaseFile(path, QString(), &error, 7)) << error.toStdString();
    int moved = 0;
    int kept = 0;
    ASSERT_TRUE(WithConnection(path, QString(), [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        const auto insert = [&](const QString& registerNumber, int& id) {
            if (!q.prepare(QStringLiteral("INSERT INTO ETR_Type_Table (ETR_Type_Name, Register_Number, Deleted) VALUES "
                                          "('ЭТС', ?, 0) RETURNING ETR_Type_ID")))
                return false;
            q.addBindValue(registerNumber);
            if (!q.exec() || !q.next())
                return false;
            id = q.value(0).toInt();
            return true;
        };
        const auto registry = [&](int id, const QString& registerNumber, const QString& typeNumber) {
            return q.prepare(QStringLiteral("INSERT INTO Reference_Registry_Table (Reference_Kind, Reference_ID, "
                                            "Register_Number, Type_Number) VALUES (1, ?, ?, ?)")) &&
                   (q.addBindValue(id), q.addBindValue(registerNumber), q.addBindValue(typeNumber), q.exec());
        };
        return insert(QString(), moved) && insert(QStringLiteral("3.1.AAA.0002.2019"), kept) &&
               registry(moved, QStringLiteral("3.1.ZZZ.0001.2020"), QStringLiteral("11111-01")) &&
               registry(kept, QStringLiteral("3.1.BBB.0003.2018"), QString());
    }, &error)) << error.toStdString();

    const TUpgradeResult upgraded = UpgradeDatabase(path);
    ASSERT_TRUE(upgraded.Ok) << upgraded.Error.toStdString();
    EXPECT_EQ(upgraded.FromVersion, 7);

    TDatabase db;
    ASSERT_TRUE(db.OpenDatabase(path)) << db.LastError().toStdString();
    TCalibrator process;
    TEtalon thermometer;
    ASSERT_TRUE(TReferenceStore(db).LoadEtr(thermometer, moved, process));
    EXPECT_EQ(thermometer.Thermistor.Certificate.RegisterNumber, QStringLiteral("3.1.ZZZ.0001.2020"));
    ASSERT_TRUE(TReferenceStore(db).LoadEtr(thermometer, kept, process));
    EXPECT_EQ(thermometer.Thermistor.Certificate.RegisterNumber, QStringLiteral("3.1.AAA.0002.2019"));
    const auto registry = TRegistryStore(db).ReferenceRegistry(TRegistryReferenceKind::Thermometer, moved);
    ASSERT_TRUE(registry);
    EXPECT_EQ(registry->TypeNumber, QStringLiteral("11111-01"));
    const auto column = db.SelectValue(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = "
                                                      "'REFERENCE_REGISTRY_TABLE' AND RDB$FIELD_NAME = 'REGISTER_NUMBER'"), {});
    ASSERT_TRUE(column);
    EXPECT_EQ(column->toInt(), 0);
}

namespace {

// The tables and what the upgrade computes from the rows.
QStringList UpgradedState(QSqlDatabase& db)
{
    return SchemaFingerprint(db)
           + RowsOf(db, QStringLiteral("SELECT ID, Device_Type, Party_Number, Number_Slot, Deleted FROM Party_Table"))
           + RowsOf(db, QStringLiteral("SELECT Device_Type, Last_Number FROM Party_Number_Table"))
           + RowsOf(db, QStringLiteral("SELECT Party_ID, Channel_Number FROM Channel_Table"));
}

} // namespace

// The upgrade commits statement by statement, so it can stop between any two. Wherever it
// stops (here: at a statement that fails), the database keeps its old version, which the
// program refuses, and its rows; running the steps again finishes the job and gives the same
// database as an upgrade in one go, whose tables are those of a new database.
TEST(DatabaseUpgrade, AnUpgradeStoppedBetweenStatementsKeepsTheOldVersionAndARerunFinishesIt)
{
    EnsureApplicationObject();
    TTestFolder folder;
    const QString old = folder.File(QStringLiteral("v1.fdb"));
    QString error;
    ASSERT_TRUE(CreateDatabaseFile(old, QString(), &error, 1)) << error.toStdString();
    ASSERT_TRUE(WithConnection(old, QString(), FillVersionOneRows, &error)) << error.toStdString();
    QStringList oldRows;
    ASSERT_TRUE(WithConnection(old, QString(), [&](QSqlDatabase& db) {
        oldRows = RowsOf(db, QStringLiteral("SELECT ID, Device_Type, Party_Number, Deleted FROM Party_Table"));
        return true;
    }));

    const QString reference = folder.File(QStringLiteral("reference.fdb"));
    ASSERT_TRUE(QFile::copy(old, reference));
    QStringList expected;
    ASSERT_TRUE(WithConnection(reference, QString(), [&](QSqlDatabase& db) {
        if (!ApplySchemaSteps(db, &error))
            return false;
        expected = UpgradedState(db);
        return true;
    }, &error)) << error.toStdString();
    EXPECT_EQ(expected.filter(QStringLiteral("3|1|2|1|0")).size(), 1) << "the second № 2 is told apart";
    const QString fresh = folder.File(QStringLiteral("fresh.fdb"));
    ASSERT_TRUE(CreateDatabaseFile(fresh, QString(), &error)) << error.toStdString();
    ASSERT_TRUE(WithConnection(fresh, QString(), [&](QSqlDatabase& db) {
        QStringList upgradedTables;
        WithConnection(reference, QString(), [&](QSqlDatabase& upgraded) {
            upgradedTables = SchemaFingerprint(upgraded);
            return true;
        });
        EXPECT_EQ(SchemaFingerprint(db), upgradedTables);
        return true;
    }));

    // Stops at the start, after the first statement and in the middle of every step, and
    // after the last statement (everything done but the version row: each statement runs again).
    std::set<int> stops;
    int statements = 0;
    for (const TSchemaStep& step : SchemaSteps()) {
        if (step.Version <= 1)
            continue;
        const int count = int(step.Statements.size());
        stops.insert({statements, statements + std::min(1, count), statements + count / 2});
        statements += count;
    }
    stops.insert(statements);
    ASSERT_GT(statements, 0);
    const QString failing = QStringLiteral("UPDATE No_Such_Table SET Nothing = 1");
    for (const int stop : stops) {
        SCOPED_TRACE("stopped before statement " + std::to_string(stop));
        // The steps with a failing statement before the stop-th one (after the last: at the end).
        std::vector<TSchemaStep> broken = SchemaSteps();
        int before = stop;
        for (TSchemaStep& step : broken) {
            if (step.Version <= 1)
                continue;
            if (before <= step.Statements.size() && (before < step.Statements.size() || &step == &broken.back())) {
                step.Statements.insert(before, failing);
                break;
            }
            before -= int(step.Statements.size());
        }
        const QString path = folder.File(QStringLiteral("stopped-%1.fdb").arg(stop));
        ASSERT_TRUE(QFile::copy(old, path));
        ASSERT_TRUE(WithConnection(path, QString(), [&](QSqlDatabase& db) {
            QString reason;
            EXPECT_FALSE(ApplySchemaSteps(db, broken, &reason));
            EXPECT_TRUE(reason.contains(QStringLiteral("No_Such_Table"), Qt::CaseInsensitive)) << reason.toStdString();
            EXPECT_EQ(StoredSchemaVersion(db), 1);
            EXPECT_EQ(RowsOf(db, QStringLiteral("SELECT ID, Device_Type, Party_Number, Deleted FROM Party_Table")), oldRows);
            return true;
        }, &error)) << error.toStdString();
        {
            TDatabase program;
            EXPECT_FALSE(program.OpenDatabase(path));
            EXPECT_EQ(program.LastOpenResult().FoundVersion, 1);
        }
        ASSERT_TRUE(WithConnection(path, QString(), [&](QSqlDatabase& db) {
            QString reason;
            EXPECT_TRUE(ApplySchemaSteps(db, &reason)) << reason.toStdString();
            EXPECT_EQ(UpgradedState(db), expected);
            return true;
        }, &error)) << error.toStdString();
    }
}

// A statement of a step that makes a table, column, constraint, index or sequence is skipped
// when its object exists, so that a rerun passes it; every such statement of the program's
// steps must be of a form that is recognised (a rerun would fail on it otherwise).
TEST(DatabaseUpgrade, StatementsThatMakeAnObjectAreRecognisedForARerun)
{
    using TKind = TSchemaObject::TKind;
    const struct {
        const char* Statement;
        std::optional<TSchemaObject> Object;
    } cases[] = {
        {"ALTER TABLE Party_Table ADD Number_Slot SMALLINT DEFAULT 0 NOT NULL",
         TSchemaObject{TKind::Column, "PARTY_TABLE", "NUMBER_SLOT"}},
        {"alter table  etr_type_table\n add Valid_Until DATE", TSchemaObject{TKind::Column, "ETR_TYPE_TABLE", "VALID_UNTIL"}},
        {"ALTER TABLE Party_Table ADD CONSTRAINT Party_Number_Unique UNIQUE (Device_Type)",
         TSchemaObject{TKind::Constraint, "PARTY_TABLE", "PARTY_NUMBER_UNIQUE"}},
        {"CREATE TABLE Party_Number_Table (Device_Type SMALLINT)", TSchemaObject{TKind::Table, "", "PARTY_NUMBER_TABLE"}},
        {"CREATE TABLE Counter(Id INTEGER)", TSchemaObject{TKind::Table, "", "COUNTER"}},
        {"CREATE UNIQUE DESCENDING INDEX Measure_By_Point ON Measure_Table (Point_ID)",
         TSchemaObject{TKind::Index, "", "MEASURE_BY_POINT"}},
        {"CREATE INDEX Chan_By_Party ON Channel_Table (Party_ID)", TSchemaObject{TKind::Index, "", "CHAN_BY_PARTY"}},
        {"CREATE SEQUENCE Protocol_Serial_Seq", TSchemaObject{TKind::Sequence, "", "PROTOCOL_SERIAL_SEQ"}},
        {"UPDATE Party_Table SET Number_Slot = 0", std::nullopt},
        {"MERGE INTO Party_Number_Table n USING Party_Table p ON 1 = 0 WHEN NOT MATCHED THEN INSERT VALUES (1, 1)",
         std::nullopt},
        {"ALTER TABLE Party_Table DROP Number_Slot", TSchemaObject{TKind::DroppedColumn, "PARTY_TABLE", "NUMBER_SLOT"}},
        {"ALTER TABLE Party_Table DROP CONSTRAINT Party_Number_Unique", std::nullopt},
        {"ALTER TABLE Party_Table ADD UNIQUE (Protocol_Number)", std::nullopt},
        {"ALTER TABLE Party_Table ADD primary key (ID)", std::nullopt},
        {"ALTER TABLE Party_Table ALTER Commentary TYPE VARCHAR(80)", std::nullopt},
        {"ALTER TABLE Channel_Table ALTER COLUMN Party_ID TYPE BIGINT",
         TSchemaObject{TKind::BigIntColumn, "CHANNEL_TABLE", "PARTY_ID"}},
        {"alter table measure_table alter chan_id type bigint", TSchemaObject{TKind::BigIntColumn, "MEASURE_TABLE", "CHAN_ID"}},
        {"CREATE TRIGGER History_No_Change FOR History_Table ACTIVE BEFORE UPDATE",
         TSchemaObject{TKind::Trigger, "", "HISTORY_NO_CHANGE"}},
        {"create exception history_is_frozen 'never'", TSchemaObject{TKind::Exception, "", "HISTORY_IS_FROZEN"}},
        {"CREATE OR ALTER TRIGGER T FOR History_Table BEFORE DELETE AS BEGIN END", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Statement);
        const auto object = SchemaObjectOf(QString::fromUtf8(c.Statement));
        ASSERT_EQ(object.has_value(), c.Object.has_value());
        if (object) {
            EXPECT_EQ(object->Kind, c.Object->Kind);
            EXPECT_EQ(object->Table, c.Object->Table);
            EXPECT_EQ(object->Name, c.Object->Name);
        }
    }
    static const QRegularExpression ddl(QStringLiteral(R"(^\s*(CREATE|ALTER|DROP|RECREATE)\s)"),
                                        QRegularExpression::CaseInsensitiveOption);
    for (const TSchemaStep& step : SchemaSteps()) {
        for (const QString& statement : step.Statements) {
            if (ddl.match(statement).hasMatch()) {
                EXPECT_TRUE(SchemaObjectOf(statement)) << "a rerun could not pass: " << statement.toStdString();
            }
        }
    }
}

// The program's refusal of an older database names the command that upgrades it, as one word
// a shell passes unchanged; for a server it asks to close the program on every workstation.
TEST(DatabaseUpgrade, TheRefusalOfAnOlderDatabaseNamesTheCommandForFilesAndServers)
{
    const struct {
        const char* Path;
        const char* Command;
        bool EveryWorkstation;
    } cases[] = {
        {"/srv/lab/pelicor.fdb", "pelicor-initdb --upgrade /srv/lab/pelicor.fdb\n", false},
        {"/srv/lab/поверка 2026.fdb", "pelicor-initdb --upgrade '/srv/lab/поверка 2026.fdb'\n", false},
        {"/srv/it's.fdb", "pelicor-initdb --upgrade '/srv/it'\\''s.fdb'\n", false},
        {"labserver:/var/lib/firebird/data/pelicor.fdb",
         "pelicor-initdb --upgrade labserver:/var/lib/firebird/data/pelicor.fdb\n", true},
        {"10.0.0.5/3051:pelicor", "pelicor-initdb --upgrade 10.0.0.5/3051:pelicor\n", true},
        {"labserver:/data/%1 $HOME.fdb", "pelicor-initdb --upgrade 'labserver:/data/%1 $HOME.fdb'\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        const QString text = SchemaVersionMismatchText(QString::fromUtf8(c.Path), 1);
        EXPECT_TRUE(text.contains(QStringLiteral("\n  ") + QString::fromUtf8(c.Command))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("версия таблиц 1, нужна %1").arg(CurrentSchemaVersion())));
        EXPECT_EQ(text.contains(QStringLiteral("на всех рабочих местах")), c.EveryWorkstation);
    }
    // A newer database asks for a newer program, not for an upgrade.
    const QString newer = SchemaVersionMismatchText(QStringLiteral("host:/db.fdb"), CurrentSchemaVersion() + 1);
    EXPECT_FALSE(newer.contains(QStringLiteral("--upgrade")));
    EXPECT_TRUE(newer.contains(QStringLiteral("новой версией")));
}

TEST(DatabaseOpening, TheReasonsAreToldApart)
{
    EnsureApplicationObject();
    TTestFolder folder;
    TDatabase db;
    EXPECT_FALSE(db.OpenDatabase(folder.File(QStringLiteral("missing.fdb"))));
    EXPECT_EQ(db.LastOpenResult().Kind, TDatabaseOpenKind::FileMissing);

    QFile text(folder.File(QStringLiteral("notes.fdb")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QByteArray(16384, 'x'));
    text.close();
    EXPECT_FALSE(db.OpenDatabase(text.fileName()));
    EXPECT_EQ(db.LastOpenResult().Kind, TDatabaseOpenKind::NotADatabase) << db.LastOpenResult().EngineReason.toStdString();

    EXPECT_FALSE(db.OpenDatabase(QStringLiteral("127.0.0.1/1:/nowhere/pelicor.fdb")));
    EXPECT_EQ(db.LastOpenResult().Kind, TDatabaseOpenKind::ServerUnreachable) << db.LastOpenResult().EngineReason.toStdString();
    EXPECT_FALSE(DatabaseOpenText(db.LastOpenResult(), QStringLiteral("x")).isEmpty());
}
