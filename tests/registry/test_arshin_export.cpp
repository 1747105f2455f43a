// The upload to the national registry: the document of complete results validates against
// the registry's schema (the file in the source tree, read by libxml2 here), every gap is
// refused by process and channel, and the embedded protocol is the protocol's PDF.

#include "db/directory_store.h"
#include "db/history_store.h"
#include "db/reference_store.h"
#include "db/registry_store.h"
#include "metrology/number_format.h"
#include "model/codes.h"
#include "model/string_table.h"
#include "process/process_actions.h"
#include "registry/arshin_export.h"
#include "support/gui_app.h"
#include "support/qstring_printer.h"
#include "support/test_database.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <functional>

namespace {

// Tests the registry export: per-channel results are collected from verification processes, gaps
// become refusals, an XML document is built and a file is written. Processes are either built in
// memory and collected without a database, or stored through the fixture and collected by row id.
// Collection fills a batch of results and refusals; only the results go on to the document, which
// is checked against the schema file through libxml2. Writing a file records each exported channel
// in the process history, and later collections refuse those channels unless asked again.
const QString kSchemaFile = QStringLiteral(PELICOR_SOURCE_DIR "/resources/registry/verification-import-2020-06-19.xsd");

// Whether `document` is valid by the schema file, read apart from the program's own copy.
bool ValidBySchemaFile(const QByteArray& document)
{
    // libxml2 takes a file path in the local 8-bit encoding, so the path is converted rather than
    // passed as UTF-8.
    const QByteArray path = kSchemaFile.toLocal8Bit();
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(path.constData());
    xmlSchemaPtr schema = xmlSchemaParse(parser);
    // The parser context is only needed to build the schema, so it is freed at once; a failed
    // parse leaves `schema` null and the document counts as invalid.
    xmlSchemaFreeParserCtxt(parser);
    if (!schema)
        return false;
    // XML_PARSE_NONET keeps the parser from fetching anything over the network while reading the
    // document.
    xmlDocPtr doc = xmlReadMemory(document.constData(), int(document.size()), "upload.xml", nullptr, XML_PARSE_NONET);
    xmlSchemaValidCtxtPtr context = xmlSchemaNewValidCtxt(schema);
    // xmlSchemaValidateDoc returns 0 only for a valid document; positive error counts and negative
    // internal failures both count as invalid, and a document that failed to parse is invalid
    // without validation.
    const bool valid = doc && xmlSchemaValidateDoc(context, doc) == 0;
    xmlSchemaFreeValidCtxt(context);
    // The validation context is freed whether or not the document parsed, and the schema is freed
    // last because the context was built from it.
    if (doc)
        xmlFreeDoc(doc);
    xmlSchemaFree(schema);
    return valid;
}

// The texts of every element `name` of the document, in order.
QStringList ElementTexts(const QByteArray& document, const QString& name)
{
    // Only elements in the registry namespace count, so an element of the same local name in
    // another namespace is skipped.
    QStringList texts;
    QXmlStreamReader xml(document);
    while (!xml.atEnd()) {
        // readElementText with IncludeChildElements joins the text of nested elements too, so a
        // compound element yields one string; tests use value(0) so that a missing element gives
        // an empty string rather than an out-of-range access.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == name && xml.namespaceUri() == kArshinNamespace)
            texts << xml.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    return texts;
}

// Id stays 0 until a channel or the store gives it one; the last field is the interval in months
// that the validity date is counted from and that the "no interval" case sets to 0.
const TInstrumentType kType{0, QStringLiteral("Термопреобразователи сопротивления платиновые"), QStringLiteral("12345-06"),
                            {QStringLiteral("ТСП-100"), QStringLiteral("ТСП-100/2")}, 24};

// A verification of two Pt100 thermometers (2009, class A) against the calibrator's generation
// channel: channel 1 fits, channel 2 deviates 0.14 °C at 0 °C, within 0.15 °C but not with its
// uncertainty. The process also holds a reference thermometer that no point used.
TCalibrator Verification(int number, const QDate& date, TVerificationKind kind)
{
    // Channel 2's 100.0547 Ω at 0 °C, at about 0.39 Ω per °C for a Pt100, is the 0.14 °C deviation
    // the reason text reports; 138.5055 Ω is the nominal value at 100 °C, so both channels fit
    // there.
    TCalibrator p;
    p.DeviceType = Codes::DeviceFerida;
    p.PartyNumber = number;
    p.PartyDateTime = ToDayCount(QDateTime(date, QTime(10, 0)));
    p.General.ProcessType = Codes::Verification;
    p.General.ProcessKind = Codes::Rtd2009;
    p.CommonEtalon = Codes::EtalonGeneration;
    p.General.Uncertainty = {0.02, 0.0, 0.0, 0.0, 0.0};
    p.General.AirTemperature = 21.4f;
    p.General.Pressure = 756.5f;
    p.General.Humidity = 30.7f;
    p.General.ManagerFamily = QStringLiteral("Иванов");
    p.General.ManagerName = QStringLiteral("Иван");
    p.General.ManagerPatronymic = QStringLiteral("Иванович");
    p.Protocol.Owner = QStringLiteral("ООО «Завод»");
    p.Protocol.Procedure = QStringLiteral("ГОСТ 8.461-2009");
    p.Registry = {kind, true, true, QStringLiteral("Н-17"), true};
    for (const float t : {0.0f, 100.0f}) {
        TTemperPointSettings point;
        point.Stage = p.General.Stage;
        // Point numbers are 1-based and follow the push order, so 0 °C is point 1 and 100 °C is
        // point 2.
        point.PointNumber = int16_t(p.Points.size() + 1);
        point.TargetValue = t;
        point.ReferenceValue = t;
        point.EtalonType = Codes::EtalonGeneration;
        point.SluchEffRtd = 0.0;
        point.SluchEffThermo = 0.0;
        p.Points.push_back(point);
    }
    for (const float r0 : {100.0f, 100.0547f}) {
        TMeasureChannel c;
        c.ChannelNumber = uint8_t(p.Channels.size() + 1);
        // The serial joins "10", the process number and the channel number: process 12, channel 1
        // gives "10121", the first manufactureNum checked below.
        c.Serial = QStringLiteral("10%1%2").arg(number).arg(c.ChannelNumber);
        c.SignalCode = Codes::Sig1Rtd;
        c.RtdType = 6;
        c.RtdClass = 1;
        c.NominalCode = 2;
        // One measurement per point, in point order: the channel's own value at 0 °C, then the
        // shared value at 100 °C.
        for (const float r : {r0, 138.5055f})
            c.Measures.push_back(TMIRTMeasure{{{r, 0}}, 0.0f, 0, 0.0f});
        // Each channel gets its own copy of the type, so breaking one channel's type in a test
        // leaves the other channel complete.
        c.Registry.Type = kType;
        c.Registry.Type.Id = 1;
        c.Registry.Modification = QStringLiteral("ТСП-100");
        p.Channels.push_back(c);
    }
    // The reference thermometer is held but no point uses it, since every point's EtalonType is
    // generation; it must not appear among the standards of the upload.
    TEtalon reference;
    reference.EtrId = 5;
    reference.Thermistor.Name = QStringLiteral("ЭТС-100 № 517");
    reference.Thermistor.Certificate = {QStringLiteral("С-1"), QDate(2030, 1, 1), QStringLiteral("3.1.ZZZ.0001.2020")};
    p.Etalons = {reference};
    p.General.DeviceId = 3;
    p.General.DeviceSerial = QStringLiteral("7045");
    p.General.DeviceCertificate = {QStringLiteral("К-7045"), QDate(2030, 1, 1)};
    // The calibrator is identified here by its type number only; the certificate above has no
    // register number.
    p.General.DeviceRegistry.TypeNumber = QStringLiteral("54321-13");
    return p;
}

// Only the sign cipher is set, three capital Cyrillic letters, which is the one laboratory field
// the refusal cases break.
TArshinOptions Options()
{
    TArshinOptions options;
    options.Laboratory.SignCipher = QStringLiteral("АБВ");
    return options;
}

} // namespace

TEST(ArshinExport, ResultsOfBothKindsWithFitAndUnfitChannelsMakeAValidDocument)
{
    // Number conventions decide the decimal comma seen in every expected text, such as "21,4 °C"
    // and "0,140 °C".
    UseProgramNumberConventions();
    TArshinBatch batch;
    TCalibrator periodic = Verification(12, QDate(2026, 12, 10), TVerificationKind::Periodic);
    TCalibrator primary = Verification(13, QDate(2026, 12, 11), TVerificationKind::Primary);
    // The calibrator of the second one is known as a standard, by its certificate's number.
    primary.General.DeviceCertificate.RegisterNumber = QStringLiteral("3.2.ZZZ.0002.2021");
    // With the type cleared, the calibrator can only be named by its certificate's register
    // number; the "unknown reference" case clears the type without adding a number and is refused.
    primary.General.DeviceRegistry = {};
    // An empty database is passed because everything collected here is already held in the process
    // objects.
    TDatabase none;
    CollectProcessResults(none, periodic, Options(), batch);
    CollectProcessResults(none, primary, Options(), batch);
    // Any refusal fails the test, since every field the export needs is filled in both processes.
    for (const TArshinRefusal& r : batch.Refusals)
        ADD_FAILURE() << r.Text().toStdString();
    // Two processes times two channels give four results, in process order and channel order
    // within each process.
    ASSERT_EQ(batch.Results.size(), 4u);

    const QByteArray document = ArshinDocument(batch.Results);
    EXPECT_TRUE(ValidBySchemaFile(document)) << document.toStdString();
    EXPECT_EQ(ArshinSchemaProblem(document), QString());
    // The expected types list the periodic process first and the primary one second, so kind maps
    // to "2" for periodic and "1" for primary.
    EXPECT_EQ(ElementTexts(document, QStringLiteral("type")),
              (QStringList{QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("1")}));
    // Fit: valid for the interval less a day; unfit: no validity, the reasons instead.
    EXPECT_EQ(ElementTexts(document, QStringLiteral("validDate")),
              (QStringList{QStringLiteral("2028-12-09"), QStringLiteral("2028-12-10")}));
    // Only the two unfit channels, channel 2 of each process, carry reasons; the first is the 0 °C
    // point where 0.14 °C is within 0.15 °C but not once the expanded uncertainty is counted.
    const QStringList reasons = ElementTexts(document, QStringLiteral("reasons"));
    ASSERT_EQ(reasons.size(), 2);
    EXPECT_EQ(reasons[0], QStringLiteral("Точка 1 (0,000 °C): отклонение 0,140 °C при допускаемом 0,150 °C (с учетом расширенной неопределенности — до 0,163 °C)")) << reasons[0].toStdString();
    EXPECT_EQ(ElementTexts(document, QStringLiteral("stickerNum")).size(), 2);
    EXPECT_EQ(ElementTexts(document, QStringLiteral("signMi")), (QStringList{QStringLiteral("true"), QStringLiteral("true")}));
    // The standard the points used and no other: the calibrator, by its type in the first
    // process and by its register number in the second; the thermometer no point used is
    // not named.
    EXPECT_EQ(ElementTexts(document, QStringLiteral("typeNum")), (QStringList{QStringLiteral("54321-13"), QStringLiteral("54321-13")}));
    EXPECT_EQ(ElementTexts(document, QStringLiteral("number")),
              (QStringList{QStringLiteral("3.2.ZZZ.0002.2021"), QStringLiteral("3.2.ZZZ.0002.2021")}));
    EXPECT_EQ(ElementTexts(document, QStringLiteral("temperature")).value(0), QStringLiteral("21,4 °C"));
    EXPECT_EQ(ElementTexts(document, QStringLiteral("pressure")).value(0), QStringLiteral("756,5 мм рт. ст."));
    EXPECT_EQ(ElementTexts(document, QStringLiteral("hymidity")).value(0), QStringLiteral("30,7 %"));
    EXPECT_EQ(ElementTexts(document, QStringLiteral("metrologist")).value(0), QStringLiteral("Иванов Иван Иванович"));
    EXPECT_EQ(ElementTexts(document, QStringLiteral("manufactureNum")).value(0), QStringLiteral("10121"));
}

TEST(ArshinExport, EachGapIsRefusedByProcessAndChannel)
{
    UseProgramNumberConventions();
    struct TCase {
        const char* What;
        std::function<void(TCalibrator&, TArshinOptions&)> Break;
        QString Refusal;     // the start of the one refusal
        size_t Results;      // results still complete
    };
    // One character over the 512 the refusal names, so the length check is hit at its edge.
    const QString longOwner(513, QLatin1Char('О'));
    // Process-level gaps refuse the whole process with no results; channel-level gaps refuse only
    // that channel, so the other channel's result is still collected and one result remains.
    const TCase cases[] = {
        {"no cipher", [](TCalibrator&, TArshinOptions& o) { o.Laboratory.SignCipher.clear(); },
         QStringLiteral("Процесс № 12: не задан шифр поверительного клейма"), 0},
        {"latin cipher", [](TCalibrator&, TArshinOptions& o) { o.Laboratory.SignCipher = QStringLiteral("ABC"); },
         QStringLiteral("Процесс № 12: шифр поверительного клейма «ABC»"), 0},
        {"no owner", [](TCalibrator& p, TArshinOptions&) { p.Protocol.Owner.clear(); },
         QStringLiteral("Процесс № 12: не указан владелец СИ"), 0},
        {"long owner", [&](TCalibrator& p, TArshinOptions&) { p.Protocol.Owner = longOwner; },
         QStringLiteral("Процесс № 12: Владелец СИ длиннее 512 символов"), 0},
        {"no procedure", [](TCalibrator& p, TArshinOptions&) { p.Protocol.Procedure.clear(); },
         QStringLiteral("Процесс № 12: не указана методика поверки"), 0},
        {"no pressure", [](TCalibrator& p, TArshinOptions&) { p.General.Pressure = 0.0f; },
         QStringLiteral("Процесс № 12: не заданы условия поверки: давление"), 0},
        {"expired reference", [](TCalibrator& p, TArshinOptions&) {
             // The reference thermometer of the points, with a certificate past the day of verification.
             p.Etalons[0].Thermistor.Certificate.ValidUntil = QDate(2026, 12, 1);
             // The reference is turned into a real measuring channel: a copy of the last channel,
             // renumbered, with the reference signal and linked to the etalon, so that the points
             // now use it and its certificate is checked.
             p.Etalons[0].Thermistor.Coeffs[CoeffRttw] = 100.0;
             p.Channels.push_back(p.Channels.back());
             p.Channels.back().ChannelNumber = uint8_t(p.Channels.size());
             p.Channels.back().SignalCode = uint8_t(SignalCodeOf(p.DeviceType, TSignalKind::RefRtd));
             p.Channels.back().EtalonRef = p.Etalons[0].EtrId;
             p.CommonEtalon = Codes::EtalonMeasuring;
             // size() - 1 is the index of the channel just added, used both as the common etalon
             // channel and as every point's etalon channel.
             p.CommonEtalonChannel = uint8_t(p.Channels.size() - 1);
             for (TTemperPointSettings& point : p.Points) {
                 point.EtalonType = Codes::EtalonMeasuring;
                 point.EtalonChannel = uint8_t(p.Channels.size() - 1);
             }
         },
         QStringLiteral("Процесс № 12: истёк срок действия свидетельства эталона: Эталонный термометр ЭТС-100 № 517"), 0},
        {"unknown reference", [](TCalibrator& p, TArshinOptions&) { p.General.DeviceRegistry = {}; },
         QStringLiteral("Процесс № 12: у эталона «Калибратор"), 0},
        {"virtual reference", [](TCalibrator& p, TArshinOptions&) {
             // With only virtual etalons no point has a real standard, so the process is refused
             // for having none.
             p.CommonEtalon = Codes::EtalonVirtual;
             for (TTemperPointSettings& point : p.Points)
                 point.EtalonType = Codes::EtalonVirtual;
         },
         QStringLiteral("Процесс № 12: не указаны эталоны"), 0},
        {"no type", [](TCalibrator& p, TArshinOptions&) { p.Channels[0].Registry.Type = {}; },
         QStringLiteral("Процесс № 12, канал 1: не выбран тип СИ"), 1},
        {"type without number", [](TCalibrator& p, TArshinOptions&) { p.Channels[1].Registry.Type.RegisterNumber.clear(); },
         QStringLiteral("Процесс № 12, канал 2: у типа СИ «Термопреобразователи"), 1},
        {"no modification", [](TCalibrator& p, TArshinOptions&) { p.Channels[1].Registry.Modification.clear(); },
         QStringLiteral("Процесс № 12, канал 2: не выбрана модификация"), 1},
        {"no interval for a fit one", [](TCalibrator& p, TArshinOptions&) { p.Channels[0].Registry.Type.IntervalMonths = 0; },
         QStringLiteral("Процесс № 12, канал 1: у типа СИ «Термопреобразователи сопротивления платиновые» не задан"), 1},
        {"no serial", [](TCalibrator& p, TArshinOptions&) { p.Channels[0].Serial.clear(); },
         QStringLiteral("Процесс № 12, канал 1: не задан номер датчика"), 1},
        {"undetermined", [](TCalibrator& p, TArshinOptions&) { p.Channels[0].RtdClass = 255; },
         QStringLiteral("Процесс № 12, канал 1: результат «не определено»: не задан класс допуска"), 1},
        {"exported before", [](TCalibrator& p, TArshinOptions&) {
             // A channel with an export date and file is refused with both in the message unless
             // the options ask again.
             p.Channels[0].Registry.ExportedOn = QDate(2026, 12, 12);
             p.Channels[0].Registry.ExportFile = QStringLiteral("декабрь.xml");
         },
         QStringLiteral("Процесс № 12, канал 1: канал уже выгружен 12.12.2026 в файл декабрь.xml"), 1},
    };
    // Each case starts from a fresh, complete process and options, so exactly one gap is present
    // per run.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TCalibrator process = Verification(12, QDate(2026, 12, 10), TVerificationKind::Periodic);
        TArshinOptions options = Options();
        c.Break(process, options);
        TArshinBatch batch;
        TDatabase none;
        CollectProcessResults(none, process, options, batch);
        QStringList refusals;
        for (const TArshinRefusal& r : batch.Refusals)
            refusals << r.Text();
        // Exactly one refusal is required, so a single gap must not also trip other checks.
        ASSERT_EQ(batch.Refusals.size(), 1u) << refusals.join(QLatin1Char('\n')).toStdString();
        // Only the start is compared, since the rest of several messages names the type or the
        // standard in full.
        EXPECT_TRUE(batch.Refusals[0].Text().startsWith(c.Refusal)) << batch.Refusals[0].Text().toStdString();
        EXPECT_EQ(batch.Results.size(), c.Results);
    }
    // Exported before goes again when asked to.
    TCalibrator again = Verification(12, QDate(2026, 12, 10), TVerificationKind::Periodic);
    again.Channels[0].Registry.ExportedOn = QDate(2026, 12, 12);
    TArshinOptions options = Options();
    // With Again the already exported channel is collected like any other, giving both results and
    // no refusal.
    options.Again = true;
    TArshinBatch batch;
    TDatabase none;
    CollectProcessResults(none, again, options, batch);
    EXPECT_TRUE(batch.Refusals.empty());
    EXPECT_EQ(batch.Results.size(), 2u);
}

TEST(ArshinExport, ACipherIsOneToThreeCapitalCyrillicLetters)
{
    // A cipher is one to three capital Cyrillic letters; empty, four letters, lowercase, Latin, a
    // digit, a leading space and "Ё" are all rejected.
    for (const char* good : {"А", "АБ", "ЯЯЯ"})
        EXPECT_TRUE(IsSignCipher(QString::fromUtf8(good))) << good;
    for (const char* bad : {"", "АБВГ", "аб", "AB", "А1", "Ё", " АБ"})
        EXPECT_FALSE(IsSignCipher(QString::fromUtf8(bad))) << bad;
    // The validity end is the start plus the interval less a day, with month ends clamped first:
    // the 31st of January plus one month is the end of February, less a day the 27th; a zero
    // interval gives an invalid date.
    EXPECT_EQ(ValidUntil(QDate(2026, 1, 31), 1), QDate(2026, 2, 27));
    EXPECT_EQ(ValidUntil(QDate(2026, 12, 10), 24), QDate(2028, 12, 9));
    EXPECT_FALSE(ValidUntil(QDate(2026, 12, 10), 0).isValid());
}

// A new channel is offered the type of the previous process's channel with its signal.
TEST(ArshinExport, AChannelIsProposedTheTypeOfThePreviousChannelWithItsSignal)
{
    TCalibrator previous = Verification(12, QDate(2026, 12, 10), TVerificationKind::Periodic);
    // The first channel has no registry data, so the proposal must come from the second channel
    // with the same signal.
    previous.Channels[0].Registry = {};                               // the first has none
    previous.Channels[1].Registry.Modification = QStringLiteral("ТСП-100/2");
    previous.Channels[1].Registry.ExportedOn = QDate(2026, 12, 12);
    const TChannelRegistry proposed = ProposedChannelRegistry(previous, Codes::Sig1Rtd);
    EXPECT_EQ(proposed.Type.RegisterNumber, QStringLiteral("12345-06"));
    EXPECT_EQ(proposed.Modification, QStringLiteral("ТСП-100/2"));
    // The export mark is not carried over, so a proposed registry never starts out as already
    // exported.
    EXPECT_FALSE(proposed.ExportedOn.isValid());
    // No channel of the previous process has a thermocouple signal, so nothing is proposed for
    // one.
    EXPECT_EQ(ProposedChannelRegistry(previous, Codes::Sig1Tc), TChannelRegistry());
}

// Through the database: the parts stored with the process come back, a date range picks the
// processes of those days, the written file is valid and its channels are marked.
class ArshinStore : public DatabaseTest
{
protected:
    // Stores the directory entries the process points to (type, manager, calibrator with its
    // registry type number, reference thermometer), links the process to them, saves the process
    // and returns its new row id.
    TRowId Store(TCalibrator process)
    {
        TInstrumentType type = kType;
        EXPECT_TRUE(TRegistryStore(Db()).FindOrAddInstrumentType(type));
        int manager = 0;
        EXPECT_TRUE(TDirectoryStore(Db()).InsertManager({QStringLiteral("Иванов"), QStringLiteral("Иван"),
                                                         QStringLiteral("Иванович")}, &manager));
        int device = 0;
        EXPECT_TRUE(TDirectoryStore(Db()).InsertDevice(
            process, {QStringLiteral("7045"), QString(), process.General.DeviceCertificate}, &device));
        EXPECT_TRUE(TRegistryStore(Db()).SaveReferenceRegistry(TRegistryReferenceKind::CalibratorUnit, device,
                                                               {QStringLiteral("54321-13")}));
        process.ManagerId = manager;
        process.General.DeviceId = device;
        // The stored type, with its database id, replaces each channel's in-memory copy.
        for (TMeasureChannel& c : process.Channels)
            c.Registry.Type = type;
        TEtalon& reference = process.Etalons.front();
        EXPECT_TRUE(TReferenceStore(Db()).InsertEtr(reference));
        process.General.EtrId = reference.EtrId;
        // The new process is created first and then saved whole, and the thermometer's registry is
        // saved against the reference id set just before.
        EXPECT_TRUE(StoreNewProcess(Db(), process).Stored);
        EXPECT_TRUE(SaveWholeProcess(Db(), process, true).Stored);
        EXPECT_TRUE(TRegistryStore(Db()).SaveReferenceRegistry(TRegistryReferenceKind::Thermometer, process.General.EtrId,
                                                               reference.Thermistor.Registry));
        return process.PartyId;
    }
};

TEST_F(ArshinStore, ADateRangeIsWrittenValidAndItsChannelsMarked)
{
    UseProgramNumberConventions();
    // Three processes on three consecutive days; the range below covers the last two, so the first
    // checks that a day outside the range is left out.
    Store(Verification(1, QDate(2026, 12, 9), TVerificationKind::Periodic));
    const TRowId first = Store(Verification(2, QDate(2026, 12, 10), TVerificationKind::Periodic));
    const TRowId second = Store(Verification(3, QDate(2026, 12, 11), TVerificationKind::Primary));
    // Both ends of the range are included, and the ids come back in date order.
    const auto ids = VerificationsBetween(Db(), QDate(2026, 12, 10), QDate(2026, 12, 11));
    ASSERT_TRUE(ids);
    EXPECT_EQ(*ids, (std::vector<TRowId>{first, second}));

    const TArshinBatch batch = CollectArshinResults(Db(), *ids, Options());
    ASSERT_TRUE(batch.DatabaseError.isEmpty()) << batch.DatabaseError.toStdString();
    for (const TArshinRefusal& r : batch.Refusals)
        ADD_FAILURE() << r.Text().toStdString();
    ASSERT_EQ(batch.Results.size(), 4u);
    // Results run two per process, so index 2 is the first channel of the primary process.
    EXPECT_TRUE(batch.Results[2].Primary);
    ASSERT_EQ(batch.Results[0].Instruments.size(), 1u);
    // Each instrument is a pair of the registry type number and the serial of the calibrator, the
    // only standard the points used.
    EXPECT_EQ(batch.Results[0].Instruments[0].first, QStringLiteral("54321-13"));
    EXPECT_EQ(batch.Results[0].Instruments[0].second, QStringLiteral("7045"));

    TTestFolder folder;
    const QString path = folder.File(QStringLiteral("декабрь.xml"));
    // The export date given here, not the verification date, is what the history rows and later
    // refusals carry.
    const TArshinWriteOutcome written = WriteArshinFile(Db(), batch.Results, path, QDate(2026, 12, 13));
    ASSERT_TRUE(written.Written) << written.Text.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ValidBySchemaFile(file.readAll()));
    // Each process's history tells which of its channels went where.
    std::vector<THistoryRow> rows;
    ASSERT_TRUE(THistoryStore(Db()).Rows(first, rows));
    QStringList exported;
    // Only export actions are kept, each joined as record, field and new value so one string shows
    // channel, date and file.
    for (const THistoryRow& row : rows)
        if (row.Action == QLatin1String(HistoryAction::Export))
            exported << row.Record + QLatin1Char(' ') + row.Field + QLatin1Char(' ') + row.New;
    EXPECT_EQ(exported, (QStringList{QStringLiteral("канал 1 Exported 13.12.2026 декабрь.xml"),
                                     QStringLiteral("канал 2 Exported 13.12.2026 декабрь.xml")}));

    // A second export names each channel as exported, and goes with Again.
    const TArshinBatch twice = CollectArshinResults(Db(), *ids, Options());
    // Every channel of both processes is now refused, each flagged as exported before and naming
    // the date and file it went to.
    ASSERT_EQ(twice.Refusals.size(), 4u);
    EXPECT_TRUE(twice.Refusals[0].ExportedBefore);
    EXPECT_TRUE(twice.Refusals[0].Text().contains(QStringLiteral("13.12.2026 в файл декабрь.xml"))) << twice.Refusals[0].Text().toStdString();
    TArshinOptions again = Options();
    again.Again = true;
    // Again lets all four go once more despite the marks.
    EXPECT_EQ(CollectArshinResults(Db(), *ids, again).Results.size(), 4u);
}

// The protocol embedded is the one issued, byte for byte as stored; a process whose protocol
// was never issued is refused with the reason and the way out.
TEST_F(ArshinStore, TheEmbeddedProtocolDecodesToTheIssuedPdf)
{
    UseProgramNumberConventions();
    const TRowId issuedId = Store(Verification(2, QDate(2026, 12, 10), TVerificationKind::Periodic));
    const TRowId notIssuedId = Store(Verification(3, QDate(2026, 12, 10), TVerificationKind::Periodic));
    TCalibrator issued;
    ASSERT_TRUE(LoadProcess(Db(), issued, issuedId, TLoadFor::Report).Stored);
    // The issued process needs a protocol number before its protocol can be stored as issued; the
    // other process gets neither.
    ASSERT_TRUE(AssignProtocolNumber(Db(), issued, QStringLiteral("{N}")).Stored);
    // Not what a print of today would make: what was issued then.
    const QByteArray pdf = QByteArray("%PDF-1.4\n% issued\n") + QByteArray(3000, '\xA7') + QByteArray("\n%%EOF\n");
    ASSERT_TRUE(StoreIssuedProtocol(Db(), issued, pdf).Stored);

    TArshinOptions options = Options();
    options.WithProtocol = true;
    // With WithProtocol, a process without an issued protocol is refused as a whole and adds no
    // results, leaving only the issued process's two channels.
    const TArshinBatch batch = CollectArshinResults(Db(), {issuedId, notIssuedId}, options);
    ASSERT_TRUE(batch.DatabaseError.isEmpty()) << batch.DatabaseError.toStdString();
    ASSERT_EQ(batch.Results.size(), 2u);
    ASSERT_EQ(batch.Refusals.size(), 1u);
    EXPECT_EQ(batch.Refusals[0].ChannelNumber, 0);   // the whole process
    EXPECT_EQ(batch.Refusals[0].Reason,
              QStringLiteral("протокол не выдан: напечатайте его — при печати он получает номер и сохраняется как выданный"));

    const QByteArray document = ArshinDocument(batch.Results);
    EXPECT_TRUE(ValidBySchemaFile(document));
    const QStringList contents = ElementTexts(document, QStringLiteral("content"));
    ASSERT_EQ(contents.size(), 2);
    // The content is base64 of the stored PDF; both channels of the issued process embed the same
    // protocol, so the two texts are equal.
    EXPECT_EQ(QByteArray::fromBase64(contents[0].toLatin1()), pdf);
    EXPECT_EQ(contents[1], contents[0]);
}
