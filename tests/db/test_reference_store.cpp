// Reference thermometers and thermocouples, generation channels, operators, calibrator units.

#include "db/browse_query.h"
#include "db/directory_store.h"
#include "db/reference_store.h"
#include "support/test_database.h"

// The fixture adds nothing; each test works on the database that DatabaseTest provides.
class ReferenceStoreTest : public DatabaseTest {};

TEST_F(ReferenceStoreTest, AReferenceThermometerKeepsItsSevenCoefficients)
{
    TEtalon record;
    EXPECT_EQ(TReferenceStore(Db()).LastEtrId(record), 0);
    // Fields are set on purpose, to show that the lookup on an empty table clears them.
    record.EtrId = 5;
    record.Thermistor.Name = QStringLiteral("x");
    EXPECT_EQ(TReferenceStore(Db()).LastEtrId(record), 0);
    EXPECT_EQ(record.EtrId, 0);   // an empty table resets the thermometer part
    EXPECT_TRUE(record.Thermistor.Name.isEmpty());

    record.Thermistor.Name = QStringLiteral("ЭТС №17");
    // All seven coefficients are set, so the round trip shows each one is kept.
    record.Thermistor.Coeffs = {25.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5};
    ASSERT_TRUE(TReferenceStore(Db()).InsertEtr(record));
    // With one row, the last id is the one InsertEtr just filled in.
    EXPECT_EQ(TReferenceStore(Db()).LastEtrId(record), int(record.EtrId));
    TCalibrator process;
    // 65537 needs more than 16 bits, so a shortened process identifier would read back
    // differently.
    process.PartyId = 65537;
    process.General.Stage = 4;
    TEtalon loaded;
    // LoadEtr takes the process identifier and stage from the process passed in.
    ASSERT_TRUE(TReferenceStore(Db()).LoadEtr(loaded, record.EtrId, process));
    EXPECT_EQ(loaded.Thermistor.Name, QStringLiteral("ЭТС №17"));
    EXPECT_EQ(loaded.Thermistor.Coeffs, record.Thermistor.Coeffs);
    EXPECT_EQ(loaded.PartyId, 65537);   // the whole process identifier
    EXPECT_EQ(loaded.Stage, 4);

    // Only the last coefficient and the name change. The pick list must then show the new name.
    record.Thermistor.Coeffs[6] = 0.25;
    record.Thermistor.Name = QStringLiteral("ЭТС №18");
    ASSERT_TRUE(TReferenceStore(Db()).UpdateEtr(record));
    ASSERT_TRUE(TReferenceStore(Db()).LoadEtr(loaded, record.EtrId, process));
    EXPECT_EQ(loaded.Thermistor.Coeffs[6], 0.25);
    EXPECT_EQ(TReferenceStore(Db()).EtrPickList().Texts, QStringList{QStringLiteral("ЭТС №18")});

    // A delete marks the rows rather than removing them: all seven coefficient rows end up with
    // Deleted=1, and the pick list is empty.
    ASSERT_TRUE(TReferenceStore(Db()).DeleteEtr(record.EtrId));
    EXPECT_TRUE(TReferenceStore(Db()).EtrPickList().Ids.empty());
    EXPECT_EQ(CountRows(QStringLiteral("ETR_Param_Table"), QStringLiteral("Deleted=1")), 7);
    TEtalon last;
    last.Thermistor.Name = QStringLiteral("x");
    // The last id still finds the deleted thermometer, but its fields come back cleared.
    EXPECT_EQ(TReferenceStore(Db()).LastEtrId(last), int(record.EtrId));
    EXPECT_TRUE(last.Thermistor.Name.isEmpty());   // the last one is deleted: reset
}

TEST_F(ReferenceStoreTest, AThermocoupleCertificateGrowsWithItsPointCount)
{
    TEtalon record;
    record.Thermocouple.Type = 1;
    record.Thermocouple.Serial = QStringLiteral("ЭТП-5");
    record.Thermocouple.PointCount = 3;
    // The whole table is filled as {k + 0.5, 100k}, so only the point count limits what is stored.
    for (size_t k = 0; k < kRefTcMaxPoints; ++k)
        record.Thermocouple.Table[k] = {float(k) + 0.5f, 100.0f * float(k)};
    ASSERT_TRUE(TReferenceStore(Db()).InsertEtc(record));
    std::vector<std::pair<int, double>> rows;
    Db().Select(QStringLiteral("SELECT ETC_Param_Number, ETC_Param_Value FROM ETC_Param_Table WHERE ETC_Type=:T ORDER BY ETC_Param_Number"),
                {{QStringLiteral("T"), record.EtcId}},
                [&](const QSqlQuery& q) { rows.push_back({q.value(0).toInt(), q.value(1).toDouble()}); });
    // Each point gives two rows: number 2k holds Table[k][0] and number 2k+1 holds Table[k][1].
    // With three points that is six rows; k=2 gives (4, 2.5) and (5, 200).
    EXPECT_EQ(rows, (std::vector<std::pair<int, double>>{{0, 0.5}, {1, 0.0}, {2, 1.5}, {3, 100.0}, {4, 2.5}, {5, 200.0}}));

    TCalibrator process;
    record.Thermocouple.PointCount = 5;
    // Raising the count to five makes the update write all five points from the table kept in
    // memory.
    ASSERT_TRUE(TReferenceStore(Db()).UpdateEtc(record));
    TEtalon loaded;
    ASSERT_TRUE(TReferenceStore(Db()).LoadEtc(loaded, record.EtcId, process));
    EXPECT_EQ(loaded.Thermocouple.PointCount, 5);
    EXPECT_EQ(loaded.Thermocouple.Serial, QStringLiteral("ЭТП-5"));
    EXPECT_EQ(loaded.Thermocouple.Type, 1);
    EXPECT_FLOAT_EQ(loaded.Thermocouple.Table[4][0], 4.5f);
    EXPECT_FLOAT_EQ(loaded.Thermocouple.Table[4][1], 400.0f);
    // Only five points are read back, so the sixth stays zero.
    EXPECT_FLOAT_EQ(loaded.Thermocouple.Table[5][0], 0.0f);   // beyond the point count
    // After the update the table holds ten rows, two per point, not the earlier six plus ten.
    EXPECT_EQ(CountRows(QStringLiteral("ETC_Param_Table")), 10);

    TEtalon last;
    EXPECT_EQ(TReferenceStore(Db()).LastEtcId(last), record.EtcId);
    TBrowseQuery etcs;
    ASSERT_TRUE(TReferenceStore(Db()).ListEtcs(etcs));
    // The browse query stands on the only thermocouple.
    EXPECT_EQ(int(etcs.CurrentId()), record.EtcId);
    ASSERT_TRUE(TReferenceStore(Db()).DeleteEtc(record.EtcId));
    EXPECT_TRUE(TReferenceStore(Db()).EtcPickList().Ids.empty());
    ASSERT_TRUE(TReferenceStore(Db()).ListEtcs(etcs));
    // After the delete the browse query finds no row and its current id is 0.
    EXPECT_EQ(int(etcs.CurrentId()), 0);
    // The delete marks all ten parameter rows.
    EXPECT_EQ(CountRows(QStringLiteral("ETC_Param_Table"), QStringLiteral("Deleted=1")), 10);
}

// The certificate of either instrument: stored with it, changed with it, and an unknown
// validity stays unknown.
// Every directory of reference standards keeps a certificate's number, validity and
// register number: thermometers, thermocouples, generation channels and calibrator units.
TEST_F(ReferenceStoreTest, ReferenceCertificatesKeepTheirNumberAndValidity)
{
    TCalibrator process;
    process.DeviceType = 1;
    // The three cases are a full certificate, a number with an unknown validity and no register
    // number, and an empty number with a validity.
    const TReferenceCertificate certificates[] = {
        {QStringLiteral("С-12/345"), QDate(2026, 3, 31), QStringLiteral("3.1.ZZZ.0001.2020")},
        {QStringLiteral("Св-7"), QDate()},
        {QString(), QDate(2024, 1, 1)},
    };
    for (const TReferenceCertificate& certificate : certificates) {
        SCOPED_TRACE(certificate.Number.toStdString());
        TEtalon thermometer;
        thermometer.Thermistor.Name = QStringLiteral("ЭТС");
        thermometer.Thermistor.Certificate = certificate;
        ASSERT_TRUE(TReferenceStore(Db()).InsertEtr(thermometer));
        TEtalon thermocouple;
        thermocouple.Thermocouple.Serial = QStringLiteral("ЭТП");
        thermocouple.Thermocouple.PointCount = 2;
        thermocouple.Thermocouple.Certificate = certificate;
        ASSERT_TRUE(TReferenceStore(Db()).InsertEtc(thermocouple));
        TEtalon loaded;
        ASSERT_TRUE(TReferenceStore(Db()).LoadEtr(loaded, thermometer.EtrId, process));
        // The same record receives both loads, so one record carries both certificates for the
        // checks.
        ASSERT_TRUE(TReferenceStore(Db()).LoadEtc(loaded, thermocouple.EtcId, process));
        EXPECT_EQ(loaded.Thermistor.Certificate, certificate);
        EXPECT_EQ(loaded.Thermocouple.Certificate, certificate);

        thermometer.Thermistor.Certificate = {QStringLiteral("новое"), QDate(2027, 1, 31)};
        // A default certificate stored over a filled one must read back as default.
        thermocouple.Thermocouple.Certificate = TReferenceCertificate();
        ASSERT_TRUE(TReferenceStore(Db()).UpdateEtr(thermometer));
        ASSERT_TRUE(TReferenceStore(Db()).UpdateEtc(thermocouple));
        ASSERT_TRUE(TReferenceStore(Db()).LoadEtr(loaded, thermometer.EtrId, process));
        ASSERT_TRUE(TReferenceStore(Db()).LoadEtc(loaded, thermocouple.EtcId, process));
        EXPECT_EQ(loaded.Thermistor.Certificate, thermometer.Thermistor.Certificate);
        EXPECT_EQ(loaded.Thermocouple.Certificate, TReferenceCertificate());

        TChannelGenerate generation;
        generation.Certificate = certificate;
        // The second argument is the device type, as in the per-device-type test below.
        ASSERT_TRUE(TDirectoryStore(Db()).InsertGenChannel(generation, 1));
        TChannelGenerate loadedGeneration;
        ASSERT_TRUE(TDirectoryStore(Db()).LoadGenChannel(loadedGeneration, generation.GenChanId));
        EXPECT_EQ(loadedGeneration.Certificate, certificate);
        generation.Certificate = {QStringLiteral("Г-1"), QDate(2027, 5, 1), QStringLiteral("3.1.ZZZ.0009.2024")};
        ASSERT_TRUE(TDirectoryStore(Db()).UpdateGenChannel(generation, 1, generation.GenChanId));
        ASSERT_TRUE(TDirectoryStore(Db()).LoadGenChannel(loadedGeneration, generation.GenChanId));
        EXPECT_EQ(loadedGeneration.Certificate, generation.Certificate);

        int unitId = 0;
        // The unit texts are serial, commentary and certificate; the new unit's id comes back
        // through the pointer.
        ASSERT_TRUE(TDirectoryStore(Db()).InsertDevice(process, {QStringLiteral("1"), QString(), certificate}, &unitId));
        TDeviceTexts unit;
        ASSERT_TRUE(TDirectoryStore(Db()).LoadDevice(unitId, unit));
        EXPECT_EQ(unit.Certificate, certificate);
        unit.Certificate = TReferenceCertificate();
        ASSERT_TRUE(TDirectoryStore(Db()).UpdateDevice(unit, unitId));
        ASSERT_TRUE(TDirectoryStore(Db()).LoadDevice(unitId, unit));
        EXPECT_EQ(unit.Certificate, TReferenceCertificate());
    }
}

TEST_F(ReferenceStoreTest, GenerationChannelsPerDeviceType)
{
    TChannelGenerate gen;
    gen.Signal = 5;
    gen.Serial = QStringLiteral("калибратор");
    // Nothing is stored for device type 1, so the result is 0 and the channel is reset.
    EXPECT_EQ(TDirectoryStore(Db()).LastGenChanIdOfDevice(gen, 1), 0);
    EXPECT_EQ(gen.Signal, 2);   // none stored for the device type: back to the defaults
    EXPECT_TRUE(gen.Serial.isEmpty());

    gen.Serial = QStringLiteral("первый");
    gen.TcType = 7;
    gen.GenValue = 12.5f;
    ASSERT_TRUE(TDirectoryStore(Db()).InsertGenChannel(gen, 1));
    const int first = gen.GenChanId;
    TChannelGenerate other;
    // A channel of device type 3 is now the latest overall, while type 1 still has only the first
    // one.
    ASSERT_TRUE(TDirectoryStore(Db()).InsertGenChannel(other, 3));
    EXPECT_EQ(TDirectoryStore(Db()).LastGenChanId(), other.GenChanId);
    EXPECT_EQ(TDirectoryStore(Db()).LastGenChanIdOfDevice(gen, 1), first);
    EXPECT_EQ(TDirectoryStore(Db()).CountGenChannels(1), 1);

    gen.GenValue = 99.25f;
    gen.RtdNominal = 4;
    // The update keeps the serial and sensor type and writes the new value and nominal.
    ASSERT_TRUE(TDirectoryStore(Db()).UpdateGenChannel(gen, 1, first));
    TChannelGenerate loaded;
    ASSERT_TRUE(TDirectoryStore(Db()).LoadGenChannel(loaded, first));
    EXPECT_EQ(loaded.GenChanId, first);
    EXPECT_EQ(loaded.Serial, QStringLiteral("первый"));
    EXPECT_EQ(loaded.TcType, 7);
    EXPECT_EQ(loaded.RtdNominal, 4);
    EXPECT_FLOAT_EQ(loaded.GenValue, 99.25f);
    // The pick list for device type 1 shows serials.
    EXPECT_EQ(TDirectoryStore(Db()).GenChannelPickList(1).Texts, QStringList{QStringLiteral("первый")});
    TBrowseQuery genChannels;
    // The browse query for device type 3 stands on that type's channel.
    ASSERT_TRUE(TDirectoryStore(Db()).ListGenChannels(genChannels, 3));
    EXPECT_EQ(int(genChannels.CurrentId()), other.GenChanId);

    ASSERT_TRUE(TDirectoryStore(Db()).DeleteGenChannel(first));
    EXPECT_EQ(TDirectoryStore(Db()).CountGenChannels(1), 0);
    // After the delete, device type 1 has no channels in either the count or the pick list.
    EXPECT_TRUE(TDirectoryStore(Db()).GenChannelPickList(1).Ids.empty());
}

TEST_F(ReferenceStoreTest, DeletedOperatorsAndUnitsLeaveThePickListsButStillLoad)
{
    ASSERT_TRUE(TDirectoryStore(Db()).InsertManager({QStringLiteral("Петров"), QStringLiteral("Иван"), QStringLiteral("Ильич")}));
    ASSERT_TRUE(TDirectoryStore(Db()).InsertManager({QStringLiteral("Сидорова"), QStringLiteral("Анна"), QString()}));
    TPickList managers = TDirectoryStore(Db()).ManagerPickList();
    ASSERT_EQ(managers.Ids.size(), 2u);
    EXPECT_EQ(managers.Texts[0], QStringLiteral("Петров Иван Ильич"));
    // The pick text joins the three names with spaces, so an empty patronymic leaves a trailing
    // blank.
    EXPECT_EQ(managers.Texts[1], QStringLiteral("Сидорова Анна "));
    ASSERT_TRUE(TDirectoryStore(Db()).UpdateManager({QStringLiteral("Петрова"), QStringLiteral("Ирина"), QStringLiteral("Ильинична")}, managers.Ids[0]));
    ASSERT_TRUE(TDirectoryStore(Db()).DeleteManager(managers.Ids[0]));
    // The deleted operator leaves the pick list and the browse query, but can still be loaded with
    // the names it last had.
    EXPECT_EQ(TDirectoryStore(Db()).ManagerPickList().Ids, std::vector<int>{managers.Ids[1]});
    TBrowseQuery managerRows;
    ASSERT_TRUE(TDirectoryStore(Db()).ListManagers(managerRows));
    EXPECT_EQ(int(managerRows.CurrentId()), managers.Ids[1]);
    TManagerNames names;
    ASSERT_TRUE(TDirectoryStore(Db()).LoadManager(managers.Ids[0], names));
    EXPECT_EQ(names.Family, QStringLiteral("Петрова"));
    EXPECT_EQ(names.Patronymic, QStringLiteral("Ильинична"));
    // A family name of 36 characters is refused.
    EXPECT_FALSE(TDirectoryStore(Db()).InsertManager({QString(36, QLatin1Char('a')), QString(), QString()}));

    TCalibrator process;
    process.DeviceType = 1;
    ASSERT_TRUE(TDirectoryStore(Db()).InsertDevice(process, {QStringLiteral("123"), QStringLiteral("поверочная")}));
    process.DeviceType = 3;
    ASSERT_TRUE(TDirectoryStore(Db()).InsertDevice(process, {QStringLiteral("456"), QString()}));
    process.DeviceType = 1;
    const TPickList devices = TDirectoryStore(Db()).DevicePickList(process);
    // Only units of the process's device type are listed, shown as "№ serial, commentary".
    ASSERT_EQ(devices.Texts, QStringList{QStringLiteral("№ 123, поверочная")});
    ASSERT_TRUE(TDirectoryStore(Db()).UpdateDevice({QStringLiteral("124"), QStringLiteral("цех")}, devices.Ids[0]));
    TBrowseQuery deviceRows;
    ASSERT_TRUE(TDirectoryStore(Db()).ListDevices(deviceRows, 1));
    EXPECT_EQ(int(deviceRows.CurrentId()), devices.Ids[0]);
    ASSERT_TRUE(TDirectoryStore(Db()).DeleteDevice(devices.Ids[0]));
    // The deleted unit leaves the pick list but still loads with the texts of its last update.
    EXPECT_TRUE(TDirectoryStore(Db()).DevicePickList(process).Ids.empty());
    TDeviceTexts texts;
    ASSERT_TRUE(TDirectoryStore(Db()).LoadDevice(devices.Ids[0], texts));
    EXPECT_EQ(texts.Serial, QStringLiteral("124"));
    EXPECT_EQ(texts.Commentary, QStringLiteral("цех"));
    // A serial of 16 digits is refused, and the stored serial stays as it was.
    EXPECT_FALSE(TDirectoryStore(Db()).UpdateDevice({QString(16, QLatin1Char('9')), QString()}, devices.Ids[0]));
    ASSERT_TRUE(TDirectoryStore(Db()).LoadDevice(devices.Ids[0], texts));
    EXPECT_EQ(texts.Serial, QStringLiteral("124"));
}
