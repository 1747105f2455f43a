// Storing and loading one process of 32 channels × 20 points × 10 readings on an embedded
// database: with the stores' statements and commit groups, and, as the floor, the same
// rows inserted in one transaction.

#include "db/data_module.h"
#include "db/database_file.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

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
    TDataModuleForm Db;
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

// The whole save as the new-process flow does it: process row and settings, generation
// channel, then every channel with its parameters and measurements, then the points.
bool SaveProcess(TDataModuleForm& db, TCalibrator& process)
{
    if (!db.InsertPartyWithSettings(process) || !db.InsertGenChannel(process.GenChannel, process.DeviceType) ||
        !db.UpdatePartyColumn(process, PartyColumnGenChannel, process.PartyId))
        return false;
    for (TMeasureChannel& channel : process.Channels) {
        if (!db.InsertChannel(channel, process))
            return false;
    }
    for (TTemperPointSettings& point : process.Points) {
        point.PartyId = int16_t(process.PartyId);
        if (!db.InsertPoint(point))
            return false;
    }
    return true;
}

void BM_SaveWholeProcess(benchmark::State& state)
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
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveWholeProcess)->Unit(benchmark::kMillisecond)->Iterations(3);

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
            if (!group.Exec(QStringLiteral("INSERT INTO Party_Table (Device_Type, Party_Number, Deleted) VALUES (1, 1, 0)"), {}))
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

void BM_LoadWholeProcess(benchmark::State& state)
{
    TBenchDatabase database;
    TCalibrator stored;
    FillProcess(stored);
    if (!database.Ready || !SaveProcess(database.Db, stored)) {
        state.SkipWithError("no stored process");
        return;
    }
    for (auto _ : state) {
        TCalibrator loaded;
        if (!database.Db.LoadWholeProcess(loaded, stored.PartyId) || loaded.Channels.size() != size_t(kChannels))
            state.SkipWithError(("load failed: " + database.Db.LastError() + " channels " + QString::number(loaded.Channels.size())).toStdString().c_str());
    }
}
BENCHMARK(BM_LoadWholeProcess)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
