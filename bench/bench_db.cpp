// Storing and loading one process of 32 channels × 20 points × 10 readings on an embedded
// database: the import and the wizard's save as the program runs them, against the floor
// (the same rows in one transaction with prepared statements); a re-save of one changed
// value with its history; the load of a whole process
// with 1 and with 1,000 such processes stored; the process list with 10,000 processes.
// The large databases are built once and kept in the build folder.

#include "db/browse_query.h"
#include "db/channel_store.h"
#include "db/database_file.h"
#include "db/process_store.h"
#include "process/process_actions.h"

#include <QDir>
#include <QFile>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr int kChannels = 32;
constexpr int kPoints = 20;
constexpr int kReadings = 10;

QCoreApplication& App()
{
    static int argc = 1;
    static char name[] = "bench_db";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// A fresh database in a temporary folder, opened.
struct TBenchDatabase {
    TBenchDatabase()
    {
        App();
        Ready = CreateDatabaseFile(Folder.filePath(QStringLiteral("bench.fdb")), QString()) &&
                Db.OpenDatabase(Folder.filePath(QStringLiteral("bench.fdb")));
    }
    QTemporaryDir Folder;
    TDatabase Db;
    bool Ready = false;
};

void FillProcess(TCalibrator& process)
{
    process.DeviceType = 1;
    process.ArchiveSource = 1;   // read from the calibrator's archive: stage 6
    process.General.Stage = 6;
    process.Channels.clear();
    for (int c = 0; c < kChannels; ++c) {
        TMeasureChannel channel;
        channel.Stage = 6;
        channel.ChannelNumber = uint8_t(c + 1);
        channel.Serial = QStringLiteral("S%1").arg(c);
        for (int p = 0; p < kPoints; ++p) {
            TMIRTMeasure measure;
            for (int r = 0; r < kReadings; ++r)
                measure.Samples.push_back({100.0f + float(p) + 0.01f * float(r), 0});
            measure.ColdJunction = 20.0f;
            channel.Measures.push_back(measure);
        }
        process.Channels.push_back(channel);
    }
    process.Points.clear();
    for (int p = 0; p < kPoints; ++p) {
        TTemperPointSettings point;
        point.PointNumber = int16_t(p + 1);
        process.Points.push_back(point);
    }
}

bool SaveProcess(TDatabase& db, TCalibrator& process)
{
    return bool(StoreNewProcess(db, process));
}

void BM_ImportProcess(benchmark::State& state)
{
    TBenchDatabase database;
    if (!database.Ready) {
        state.SkipWithError("no database");
        return;
    }
    TCalibrator process;
    FillProcess(process);
    for (auto _ : state) {
        if (!SaveProcess(database.Db, process))
            state.SkipWithError("import failed");
    }
}
BENCHMARK(BM_ImportProcess)->Unit(benchmark::kMillisecond)->Iterations(3);

// The wizard's save right after the import: every row is there, nothing has changed.
void BM_WizardSave(benchmark::State& state)
{
    TBenchDatabase database;
    TCalibrator process;
    FillProcess(process);
    if (!database.Ready || !SaveProcess(database.Db, process)) {
        state.SkipWithError("no stored process");
        return;
    }
    for (auto _ : state) {
        if (!SaveWholeProcess(database.Db, process, process.ArchiveSource))
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_WizardSave)->Unit(benchmark::kMillisecond)->Iterations(3);

// A re-save that changes one reading: the save reads the stored process to tell what changed
// and writes one history row (and the head of the history) besides the point's readings.
void BM_ResaveOneValueWithHistory(benchmark::State& state)
{
    TBenchDatabase database;
    TCalibrator process;
    FillProcess(process);
    if (!database.Ready || !SaveProcess(database.Db, process) ||
        !SaveWholeProcess(database.Db, process, process.ArchiveSource)) {
        state.SkipWithError("no stored process");
        return;
    }
    float value = 50.0f;
    for (auto _ : state) {
        process.Channels[3].Measures[7].Samples[2].Value = (value += 1.0f);
        const long long before = database.Db.StatementCount();
        if (!SaveWholeProcess(database.Db, process, process.ArchiveSource))
            state.SkipWithError("save failed");
        state.counters["statements"] = double(database.Db.StatementCount() - before);
    }
}
BENCHMARK(BM_ResaveOneValueWithHistory)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same rows in one transaction: the floor the save is measured against.
void BM_SaveSameRowsInOneTransaction(benchmark::State& state)
{
    TBenchDatabase database;
    if (!database.Ready) {
        state.SkipWithError("no database");
        return;
    }
    TCalibrator process;
    FillProcess(process);
    const QString measureSql = QStringLiteral("INSERT INTO Measure_Table (Chan_ID, Point_Number, Value_Type, FValue, FEmpty) "
                                              "VALUES (:Chan_ID, :Point_Number, :Value_Type, :FValue, :FEmpty)");
    const QString paramSql = QStringLiteral("INSERT INTO Chan_Param_Table (Chan_ID, Param_Number, Param_Value, Deleted) "
                                            "VALUES (:Chan_ID, :Param_Number, :Param_Value, :Deleted)");
    for (auto _ : state) {
        const bool ok = database.Db.RunGroup([&](TStatementGroup& group) {
            static int number = 1000000;
            if (!group.Exec(QStringLiteral("INSERT INTO Party_Table (Device_Type, Party_Number, Deleted) VALUES (1, :N, 0)"),
                            {{QStringLiteral("N"), ++number}}))
                return false;
            for (int n = 0; n < kGeneralSettingCount; ++n) {
                if (!group.Exec(QStringLiteral("INSERT INTO General_Sett_Table (PartyID, Param_Number, Param_Value, Deleted) "
                                               "VALUES (1, :N, 0, 0)"),
                                {{QStringLiteral("N"), n}}))
                    return false;
            }
            for (int c = 0; c < kChannels; ++c) {
                std::optional<int> id;
                if (!group.Select(QStringLiteral("INSERT INTO Channel_Table (Party_ID, Stage_ID, Channel_Number, Serial, Deleted) "
                                                 "VALUES (1, 6, :N, :S, 0) RETURNING Chan_ID"),
                                  {{QStringLiteral("N"), c + 1}, {QStringLiteral("S"), process.Channels[size_t(c)].Serial}},
                                  [&](const QSqlQuery& row) { id = row.value(0).toInt(); }) ||
                    !id)
                    return false;
                for (int n = 0; n < kChannelParamCount; ++n) {
                    if (!group.Exec(paramSql, {{QStringLiteral("Chan_ID"), *id}, {QStringLiteral("Param_Number"), n},
                                               {QStringLiteral("Param_Value"), 1.0}, {QStringLiteral("Deleted"), 0}}))
                        return false;
                }
                for (int p = 0; p < kPoints; ++p) {
                    const TMIRTMeasure& m = process.Channels[size_t(c)].Measures[size_t(p)];
                    auto row = [&](int type, double value) {
                        return group.Exec(measureSql, {{QStringLiteral("Chan_ID"), *id}, {QStringLiteral("Point_Number"), p},
                                                       {QStringLiteral("Value_Type"), type}, {QStringLiteral("FValue"), value},
                                                       {QStringLiteral("FEmpty"), 0}});
                    };
                    for (const TMIRTMeasureRec& sample : m.Samples) {
                        if (!row(0, sample.Value))
                            return false;
                    }
                    if (!row(1, m.ColdJunction) || !row(2, m.MaxDeviation))
                        return false;
                }
            }
            for (int p = 0; p < kPoints; ++p) {
                if (!group.Exec(QStringLiteral("INSERT INTO Point_Param_Table (Party_ID, Stage_ID, Point_Number, Deleted) "
                                               "VALUES (1, 6, :P, 0)"),
                                {{QStringLiteral("P"), p + 1}}))
                    return false;
            }
            return true;
        });
        if (!ok)
            state.SkipWithError("insert failed");
    }
}
BENCHMARK(BM_SaveSameRowsInOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(3);

// A database of `count` processes of 32×20×10 kept in the build folder; made on first use.
QString StoredDatabase(int count)
{
    App();
    const QString path = QString::fromUtf8(PELICOR_BENCH_DATA_DIR "/bench_db_%1.fdb").arg(count);
    if (QFile::exists(path)) {
        // A database kept from a build of an older schema is made anew; any other failure
        // to open is the caller's to report.
        TDatabase kept;
        if (kept.OpenDatabase(path) || kept.LastOpenResult().Kind != TDatabaseOpenKind::OtherVersion)
            return path;
        kept.CloseDatabase();
        QFile::remove(path);
    }
    const QString building = path + QStringLiteral(".building");
    QFile::remove(building);
    if (!CreateDatabaseFile(building, QString()))
        return QString();
    {
        TDatabase db;
        if (!db.OpenDatabase(building))
            return QString();
        // Fifty processes a commit: the database is only scenery for the load measured.
        for (int first = 0; first < count; first += 50) {
            TTransactionScope unit(db);
            for (int i = first; i < std::min(count, first + 50); ++i) {
                TCalibrator process;
                FillProcess(process);
                if (!SaveProcess(db, process))
                    return QString();
            }
            if (!unit.Commit())
                return QString();
        }
    }
    return QFile::rename(building, path) ? path : QString();
}

void BM_LoadWholeProcess(benchmark::State& state)
{
    const QString path = StoredDatabase(int(state.range(0)));
    TDatabase db;
    if (path.isEmpty() || !db.OpenDatabase(path)) {
        state.SkipWithError("no stored database");
        return;
    }
    const int partyId = int(state.range(0) / 2 + 1);   // one in the middle
    for (auto _ : state) {
        TCalibrator loaded;
        if (!TProcessStore(db).LoadWholeProcess(loaded, partyId) || loaded.Channels.size() != size_t(kChannels))
            state.SkipWithError("load failed");
    }
}
BENCHMARK(BM_LoadWholeProcess)->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);

// Opening the process list of the main window with 10,000 processes of one device type.
void BM_OpenProcessList(benchmark::State& state)
{
    App();
    const QString path = QString::fromUtf8(PELICOR_BENCH_DATA_DIR "/bench_db_list.fdb");
    if (!QFile::exists(path)) {
        const QString building = path + QStringLiteral(".building");
        QFile::remove(building);
        TDatabase db;
        if (!CreateDatabaseFile(building, QString()) || !db.OpenDatabase(building)) {
            state.SkipWithError("no database");
            return;
        }
        TTransactionScope unit(db);
        for (int i = 0; i < 10000; ++i) {
            TCalibrator process;
            process.DeviceType = 1;
            process.Commentary = QStringLiteral("процесс %1").arg(i);
            TProcessStore(db).InsertPartyWithSettings(process);
        }
        if (!unit.Commit())
            return state.SkipWithError("list not built");
        db.CloseDatabase();
        QFile::rename(building, path);
    }
    TDatabase db;
    if (!db.OpenDatabase(path)) {
        state.SkipWithError("no database");
        return;
    }
    TBrowseQuery parties;   // the main window's list
    for (auto _ : state) {
        if (!TProcessStore(db).ListParties(parties, 1) || parties.RowCount() != 10000)
            state.SkipWithError("list failed");
    }
}
BENCHMARK(BM_OpenProcessList)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
