#pragma once
// The setup dialogs on a fresh embedded database: the widget application, an isolated
// user, the scripted message facade, and a few stored records to work on.

#include "db/channel_store.h"
#include "db/directory_store.h"
#include "db/process_store.h"
#include "db/reference_store.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/string_table.h"
#include "support/gui_env.h"
#include "support/qstring_printer.h"
#include "support/scripted_messages.h"
#include "support/test_database.h"

#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QtTest/QTest>

class SetupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The operators' locale: a comma separates the decimals.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        ASSERT_TRUE(Database.Ready());
        Process.DeviceType = Codes::DeviceFerida;
        Process.General.ProcessType = Codes::Verification;
        Process.General.ProcessKind = Codes::Rtd2009;
        Process.General.Stage = 6;
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // Stores the process row with its general settings.
    void StoreProcess()
    {
        ASSERT_TRUE(TProcessStore(Db).InsertPartyWithSettings(Process));
        Process.PartyId = TProcessStore(Db).LastPartyId(Process);
    }
    int AddManager(const QString& family)
    {
        EXPECT_TRUE(TDirectoryStore(Db).InsertManager({family, QStringLiteral("Иван"), QStringLiteral("Петрович")}));
        return TDirectoryStore(Db).ManagerPickList().Ids.back();
    }
    int AddDevice(const QString& serial)
    {
        EXPECT_TRUE(TDirectoryStore(Db).InsertDevice(Process, {serial, QStringLiteral("лаборатория")}));
        return TDirectoryStore(Db).DevicePickList(Process).Ids.back();
    }
    int AddGenChannel(const QString& name, uint8_t type = 0)
    {
        TChannelGenerate gen;
        gen.ChannelType = type;
        gen.Serial = name;
        EXPECT_TRUE(TDirectoryStore(Db).InsertGenChannel(gen, Process.DeviceType));
        return gen.GenChanId;
    }
    int AddEtr(const QString& name)
    {
        TEtalon record;
        record.ResetThermistor();
        record.Thermistor.Name = name;
        record.Thermistor.Coeffs = {25.5, -1.5e-4, 2.5e-5, 0, 0, 0.002, 0.003};
        EXPECT_TRUE(TReferenceStore(Db).InsertEtr(record));
        return record.EtrId;
    }
    int AddEtc(const QString& name)
    {
        TEtalon record;
        record.ResetThermocouple();
        record.Thermocouple.Serial = name;
        record.Thermocouple.PointCount = 2;
        record.Thermocouple.Table[0] = {0.0f, 0.0f};
        record.Thermocouple.Table[1] = {10.5f, 1000.0f};
        EXPECT_TRUE(TReferenceStore(Db).InsertEtc(record));
        return record.EtcId;
    }
    // A channel of the process's stage, stored and held by the process.
    TMeasureChannel& AddChannel(int number, uint8_t signal, const QString& serial)
    {
        TMeasureChannel channel;
        channel.Stage = Process.General.Stage;
        channel.ChannelNumber = uint8_t(number);
        channel.Serial = serial;
        channel.SetSignalType(Process.DeviceType, signal);
        channel.RtdType = 6;
        EXPECT_TRUE(TChannelStore(Db).InsertChannel(channel, Process));
        Process.Channels.push_back(channel);
        return Process.Channels.back();
    }
    // Points 1..count of the stage with targets 10, 20, …
    void AddPoints(int count)
    {
        for (int n = 1; n <= count; ++n) {
            TTemperPointSettings point;
            point.PartyId = int16_t(Process.PartyId);
            point.Stage = Process.General.Stage;
            point.PointNumber = int16_t(n);
            point.TargetValue = float(10 * n);
            point.EtalonType = Codes::EtalonVirtual;
            EXPECT_TRUE(TChannelStore(Db).InsertPoint(point));
            Process.Points.push_back(point);
        }
    }
    int CountRows(const QString& table, const QString& condition, const TSqlParams& params = {})
    {
        const auto count = Db.SelectValue(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, condition), params);
        return count ? count->toInt() : -1;
    }
    QVariant Column(const QString& sql, const TSqlParams& params)
    {
        const auto value = Db.SelectValue(sql, params);
        return value ? *value : QVariant();
    }

    // The messages shown, in order.
    QStringList Shown() const { return Messages.Texts(); }

    TIsolatedUser User;         // first: the widget application before the database
    TScriptedMessages Messages;
    TTestDatabase Database;
    TDatabase& Db = Database.Db();
    TCalibrator Process;
};

// Types a text into a field key by key, as the operator would.
inline void Type(QWidget* field, const QString& text)
{
    QTest::keyClicks(field, text);
}

// Replaces a field's text (pasting).
inline void Put(QLineEdit* field, const QString& text)
{
    field->setText(text);
}

inline void Choose(QComboBox* list, int index)
{
    list->setCurrentIndex(index);
    Q_EMIT list->activated(index);
}
