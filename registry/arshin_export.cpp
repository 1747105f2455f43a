/*
 * Turns verification processes into an upload document for the registry. It picks the stored
 * verification processes in a date range, then loads and evaluates each one. For every verified
 * channel it either builds a result or records refusals saying why the process or channel cannot
 * go. Process-wide problems are collected once and block every channel of that process, while each
 * channel's own problems are still listed. Accepted results are written as XML and checked against
 * the embedded schema. Only after the file is saved are their channels marked as exported with the
 * file's name, and if marking fails the file is removed.
 */
#include "registry/arshin_export.h"

#include "db/process_store.h"
#include "db/registry_store.h"
#include "process/process_actions.h"
#include "evaluation/channel_evaluation.h"
#include "evaluation/result_keys.h"
#include "metrology/number_format.h"
#include "model/codes.h"
#include "model/device_profile.h"
#include "model/string_ids.h"
#include "model/string_table.h"
#include "reports/reference_standards.h"
#include "reports/report_preparation.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlQuery>
#include <QXmlStreamWriter>

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace {

// Texts of the export (resources/strings.txt).
constexpr int kRefusalOfChannel = 1541;      // "Процесс № %u, канал %u: %s"
constexpr int kRefusalOfProcess = 1542;      // "Процесс № %u: %s"
constexpr int kUndetermined = 1543;
constexpr int kNoType = 1544;
constexpr int kTypeWithoutNumber = 1545;
constexpr int kNoModification = 1546;
constexpr int kNoInterval = 1547;
constexpr int kNoSerial = 1548;
constexpr int kNoOwner = 1549;
constexpr int kNoCipher = 1550;
constexpr int kNoProcedure = 1552;
constexpr int kNoConditions = 1553;
constexpr int kExpiredReference = 1554;
constexpr int kUnknownReference = 1555;
constexpr int kTooLong = 1556;
constexpr int kExportedBefore = 1557;
constexpr int kFailedPoint = 1558;
constexpr int kMoreFailedPoints = 1559;
constexpr int kWritten = 1560;
constexpr int kSchemaRefused = 1562;
constexpr int kConditionTemperature = 1564;
constexpr int kConditionPressure = 1565;
constexpr int kConditionHumidity = 1566;
constexpr int kFieldOwner = 1572;
constexpr int kFieldProcedure = 1573;
constexpr int kFieldMetrologist = 1574;
constexpr int kFieldModification = 1575;
constexpr int kFieldSticker = 1576;
constexpr int kFieldSerial = 1577;
constexpr int kFieldTypeNumber = 1578;
constexpr int kFieldStandardNumber = 1579;
constexpr int kNoReferences = 1581;
constexpr int kNotIssued = 1870;
constexpr int kReplacedNotIssued = 1871;
constexpr int kIssuedNotRead = 1872;
constexpr int kWithUncertainty = 1594;

// The lengths the registry's schema allows.
constexpr int kShortText = 32;
constexpr int kText = 128;
constexpr int kLongText = 512;
constexpr int kReasonsText = 1024;

// The registry's schema built in as text; ArshinSchemaProblem passes its size minus one so the
// terminating zero is not parsed.
const char kRegistrySchema[] =
#include "resources/registry_schema.inc"
    ;

// Refusal text for a value over the schema's length: the field's name from the string table and
// the number of characters allowed.
QString TooLong(int field, int length)
{
    return StringFormat(kTooLong, {StringText(field), length});
}

// A reference standard as the registry is told of it.
struct TMean {
    QString Name;
    QString RegisterNumber;     // as a standard, from its certificate
    // Checked by Known together with RegisterNumber; its TypeNumber is sent when the standard has
    // no register number.
    TReferenceRegistry Registry;
    // Sent with the type number when the standard has no register number.
    QString Serial;
};

// The standards the protocol names: those the points were measured against, each once.
std::vector<TMean> MeansOf(const TCalibrator& process)
{
    std::vector<TMean> means;
    for (const TUsedStandard& s : UsedReferenceStandards(process)) {
        QString name = s.Role;
        // The type is added unless the serial already begins with it: role "R", type "A1" and
        // serial "A1-07" give "R A1-07", not "R A1 A1-07".
        if (!s.Type.isEmpty() && !s.Serial.startsWith(s.Type))
            name += QLatin1Char(' ') + s.Type;
        if (!s.Serial.isEmpty())
            name += QLatin1Char(' ') + s.Serial;
        // The register number is trimmed here, so an all-blank number counts as empty in the
        // checks of CollectProcessResults.
        means.push_back({name, s.Certificate.RegisterNumber.trimmed(), s.Registry, s.Serial});
    }
    return means;
}

QString TextOf(const TResultMap& map, int id)
{
    // Id 0 means no key and gives an empty text, as do an absent or empty value; callers then
    // format a fallback of their own.
    if (id == 0)
        return QString();
    const TResultValue* value = map.Find(StringText(id));
    return value && !value->IsEmpty() ? value->ToText() : QString();
}

// Why an unfit channel is unfit, point by point in the protocol's words, within what the
// registry takes: the points that do not fit there are counted at the end.
QString ReasonsOf(const TCalibrator& process, const TMeasureChannel& channel, const TChannelDataRec& record)
{
    const TPointKeys keys = PointKeysOf(process.General.ProcessKind);
    QStringList lines;
    int left = 0;
    int length = 0;
    // Only the first kMaxResultPoints points have stored results, so points beyond them are never
    // listed.
    const size_t count = std::min(process.Points.size(), size_t(kMaxResultPoints));
    for (size_t k = 0; k < count; ++k) {
        const TResultMap& map = record.Points[k];
        const TResultValue* conclusion = map.Find(StringText(ResultKey::Conclusion));
        // Only a point whose conclusion is a Boolean false counts as failed; a missing or
        // non-Boolean conclusion is skipped and not counted.
        if (!conclusion || conclusion->Kind() != TResultKind::Boolean || conclusion->ToBoolean())
            continue;
        QString target = TextOf(map, ResultKey::TargetValue + ResultKey::TextUnit);
        // Without a stored target text, the point's TargetValue is formatted with the Celsius
        // unit.
        if (target.isEmpty())
            target = FormatPlainUnit(1, StringText(ResultText::Celsius), process.Points[k].TargetValue);
        QString tolerance = TextOf(map, keys.Tolerance ? keys.Tolerance + ResultKey::TextUnit : 0);
        // The tolerance key may be 0 for the process kind; the fallback is then the channel's
        // MaxError at its Precision, with a percent sign when ToleranceMode is 1.
        if (tolerance.isEmpty())
            tolerance = FormatValue(channel.Precision, channel.MaxError) +
                        (process.ToleranceMode == 1 ? QStringLiteral(" %") : QString());
        QString line = StringFormat(
            kFailedPoint, {int(k + 1), target, TextOf(map, keys.Deviation + ResultKey::TextUnit), tolerance});
        // A point judged with its expanded uncertainty says so: the deviation alone may be within.
        if (const QString u = TextOf(map, ResultKey::BudgetDeltaTUp); !u.isEmpty())
            line = StringFormat(kWithUncertainty, {line, u, StringText(ResultText::Celsius)});
        // Room is kept for the count of the points left out.
        const int room = kReasonsText - 2 - int(StringFormat(kMoreFailedPoints, {9999}).size());
        // Because of left == 0, the listed points stay a prefix: once one line does not fit, every
        // later line is counted even if it is short. Example: with room 900 and lines of 100
        // characters, each takes 102, so eight fit (816), and the ninth would reach 918, so it and
        // all after it go into the count.
        if (left == 0 && length + int(line.size()) + 2 <= room) {
            lines << line;
            length += int(line.size()) + 2;
        } else {
            ++left;
        }
    }
    if (left > 0)
        lines << StringFormat(kMoreFailedPoints, {left});
    // When no point was listed, the channel's stored reason is used, or the general failure text
    // when that is empty.
    if (lines.isEmpty()) {
        const QString reason = TextOf(record.Channel, ResultKey::Reason);
        lines << (reason.isEmpty() ? StringText(ResultText::Failed) : reason);
    }
    QString text = lines.join(QStringLiteral("; "));
    // The joined text begins with a capital letter whatever its first part was.
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    // The cut also bounds a long stored reason taken by the fallback above.
    return text.left(kReasonsText);
}

QString FullName(const TGeneralSettings& g)
{
    QStringList parts;
    // Family name, given name and patronymic, each trimmed. Blank parts are skipped, so no double
    // spaces appear. All blank gives an empty name, which ArshinDocument then omits.
    for (const QString& part : {g.ManagerFamily, g.ManagerName, g.ManagerPatronymic})
        if (!part.trimmed().isEmpty())
            parts << part.trimmed();
    return parts.join(QLatin1Char(' '));
}

bool IsVerifiedChannel(const TCalibrator& process, const TMeasureChannel& channel)
{
    const TSignalKind kind = process.KindOf(channel);
    // A channel not kept, of kind None, or of kind RefRtd or RefTc is never verified.
    return channel.Keep && kind != TSignalKind::None && kind != TSignalKind::RefRtd && kind != TSignalKind::RefTc;
}

} // namespace

QString TArshinRefusal::Text() const
{
    // ChannelNumber 0 marks a refusal of the whole process and uses the process wording.
    return ChannelNumber > 0 ? StringFormat(kRefusalOfChannel, {PartyNumber, ChannelNumber, Reason})
                             : StringFormat(kRefusalOfProcess, {PartyNumber, Reason});
}

std::optional<std::vector<TRowId>> VerificationsBetween(TDatabase& db, const QDate& from, const QDate& to)
{
    std::vector<TRowId> ids;
    std::vector<int> families;
    // Device types whose profile has results; rows of other types are filtered after the query,
    // not in SQL.
    for (const int type : DeviceTypesWith(&TDeviceProfile::HasResults))
        families.push_back(type);
    // Both dates are inclusive. Deleted processes and every process type other than verification
    // are excluded. Rows come in date, time, then id order.
    const bool ok = db.Select(
        QStringLiteral("SELECT ID, Device_Type FROM Party_Table WHERE Deleted = :Deleted AND Process_Type = :Process_Type AND "
                       "PartyDate >= :From_Date AND PartyDate <= :To_Date ORDER BY PartyDate, PartyTime, ID"),
        {{QStringLiteral("Deleted"), 0},
         {QStringLiteral("Process_Type"), int(Codes::Verification)},
         {QStringLiteral("From_Date"), from},
         {QStringLiteral("To_Date"), to}},
        [&](const QSqlQuery& row) {
            if (std::find(families.begin(), families.end(), row.value(1).toInt()) != families.end())
                ids.push_back(row.value(0).toLongLong());
        });
    // nullopt tells a failed query apart from an empty range, which gives an empty vector.
    if (!ok)
        return std::nullopt;
    return ids;
}

TArshinBatch CollectArshinResults(TDatabase& db, const std::vector<TRowId>& partyIds, const TArshinOptions& options)
{
    TArshinBatch batch;
    for (const TRowId id : partyIds) {
        TCalibrator process;
        // The first process that fails to load stops the collection; results and refusals of
        // earlier processes stay in the batch.
        if (!LoadProcess(db, process, id, TLoadFor::Report) || !TRegistryStore(db).LoadProcessRegistry(process)) {
            // Falls back to the process id when the database gives no message, so DatabaseError is
            // never empty here.
            batch.DatabaseError = db.LastError().isEmpty() ? QString::number(id) : db.LastError();
            return batch;
        }
        // Results and refusals get this id through common.PartyId.
        process.PartyId = id;
        CollectProcessResults(db, process, options, batch);
    }
    return batch;
}

void CollectProcessResults(TDatabase& db, TCalibrator& process, const TArshinOptions& options, TArshinBatch& batch)
{
    // Processes of devices without results, and processes that are not verifications, yield
    // nothing, not even refusals.
    if (!DeviceProfileOf(process.DeviceType).HasResults || process.General.ProcessType != Codes::Verification)
        return;
    auto store = std::make_unique<TChannelDataStore>();
    // Evaluation fills the store with each channel's record, read later for undetermined reasons
    // and failed-point texts; evaluation.Results is indexed like process.Channels.
    const TProcessEvaluation evaluation = EvaluateProcess(process, *store);

    // What holds for the whole process is said once, before its channels.
    QStringList processReasons;
    const TLaboratoryIdentity& lab = options.Laboratory;
    const QString cipher = lab.SignCipher.trimmed();
    if (cipher.isEmpty())
        processReasons << StringText(kNoCipher);
    else if (!IsSignCipher(cipher))
        processReasons << StringFormat(StringId::kFmtBadSignCipher, {cipher});
    const QString owner = process.Protocol.Owner.trimmed();
    if (owner.isEmpty())
        processReasons << StringText(kNoOwner);
    else if (owner.size() > kLongText)
        processReasons << TooLong(kFieldOwner, kLongText);
    // The process's own procedure wins; the laboratory's is used only when the process has none.
    const QString procedure =
        process.Protocol.Procedure.trimmed().isEmpty() ? lab.Procedure.trimmed() : process.Protocol.Procedure.trimmed();
    if (procedure.isEmpty())
        processReasons << StringText(kNoProcedure);
    else if (procedure.size() > kText)
        processReasons << TooLong(kFieldProcedure, kText);
    const QString metrologist = FullName(process.General);
    if (metrologist.size() > kText)
        processReasons << TooLong(kFieldMetrologist, kText);
    QStringList missing;
    // Air temperature counts as missing only at exactly 0, so a negative one passes, while
    // pressure and humidity must be above 0.
    if (process.General.AirTemperature == 0.0f)
        missing << StringText(kConditionTemperature);
    if (process.General.Pressure <= 0.0f)
        missing << StringText(kConditionPressure);
    if (process.General.Humidity <= 0.0f)
        missing << StringText(kConditionHumidity);
    if (!missing.isEmpty())
        processReasons << StringFormat(kNoConditions, {missing.join(QStringLiteral(", "))});
    // The first and last lines of the expired-reference question are dropped, and the lines
    // between are joined with "; ".
    if (const QString expired = ExpiredReferenceQuestion(process); !expired.isEmpty())
        processReasons << StringFormat(kExpiredReference, {expired.section(QLatin1Char('\n'), 1, -2)
                                                               .split(QLatin1Char('\n'))
                                                               .join(QStringLiteral("; "))});
    TArshinResult common;
    common.PartyId = process.PartyId;
    common.PartyNumber = process.PartyNumber;
    common.Cipher = cipher;
    common.Owner = owner;
    common.Verified = FromDayCount(process.PartyDateTime).date();
    // Without stored registry data, the verification is taken as periodic, with the laboratory's
    // default marks and an empty sticker.
    const TProcessRegistry registry = process.Registry.Stored
                                          ? process.Registry
                                          : TProcessRegistry{TVerificationKind::Periodic, lab.MarkPassport,
                                                             lab.MarkInstrument, QString(), false};
    common.Primary = registry.Kind == TVerificationKind::Primary;
    common.MarkPassport = registry.MarkPassport;
    common.MarkInstrument = registry.MarkInstrument;
    common.Sticker = registry.Sticker.trimmed();
    if (common.Sticker.size() > kText)
        processReasons << TooLong(kFieldSticker, kText);
    common.Procedure = procedure;
    common.Metrologist = metrologist;
    const std::vector<TMean> means = MeansOf(process);
    if (means.empty())
        processReasons << StringText(kNoReferences);
    // A standard goes into StandardNumbers when it has a register number, or into Instruments as
    // type number and serial when it has none. An unknown standard, or one with an over-long
    // value, becomes a process refusal instead.
    for (const TMean& mean : means) {
        const QString number = mean.RegisterNumber;
        const QString type = mean.Registry.TypeNumber.trimmed();
        if (!mean.Registry.Known(number))
            processReasons << StringFormat(kUnknownReference, {mean.Name});
        else if (!number.isEmpty() && number.size() > kShortText)
            processReasons << TooLong(kFieldStandardNumber, kShortText);
        else if (number.isEmpty() && type.size() > kShortText)
            processReasons << TooLong(kFieldTypeNumber, kShortText);
        else if (number.isEmpty() && mean.Serial.size() > kText)
            processReasons << TooLong(kFieldSerial, kText);
        else if (!number.isEmpty())
            common.StandardNumbers << number;
        else
            common.Instruments.push_back({type, mean.Serial});
    }
    common.Temperature = FormatPlainUnit(1, StringText(ResultText::Celsius), process.General.AirTemperature);
    common.Pressure = FormatPlainUnit(1, QStringLiteral("мм рт. ст."), process.General.Pressure);
    common.Humidity = FormatPlainUnit(1, QStringLiteral("%"), process.General.Humidity);

    // Process refusals carry channel number 0 and the before flag false.
    for (const QString& reason : processReasons)
        batch.Refusals.push_back({process.PartyNumber, 0, reason, false});

    bool protocolMade = false;
    for (size_t i = 0; i < evaluation.Results.size(); ++i) {
        const TMeasureChannel& channel = process.Channels[i];
        const int result = evaluation.Results[i];
        // Channels evaluated as plain readings are skipped without a refusal.
        if (!IsVerifiedChannel(process, channel) || result == ChannelReadings)
            continue;
        const auto refuse = [&](const QString& reason, bool before = false) {
            batch.Refusals.push_back({process.PartyNumber, int(channel.ChannelNumber), reason, before});
        };
        // Comparing the refusal count before and after tells whether this channel's checks added
        // any.
        const size_t refusalsBefore = batch.Refusals.size();
        // An undetermined channel is refused with its stored reason and gets no further checks.
        if (result == ChannelUndetermined) {
            refuse(StringFormat(kUndetermined, {TextOf((*store)[i].Channel, ResultKey::Reason)}));
            continue;
        }
        const TChannelRegistry& r = channel.Registry;
        const QString typeNumber = r.Type.RegisterNumber.trimmed();
        if (r.Type.Id == 0 && r.Type.Name.trimmed().isEmpty())
            refuse(StringText(kNoType));
        else if (typeNumber.isEmpty())
            refuse(StringFormat(kTypeWithoutNumber, {r.Type.Name.trimmed()}));
        else if (typeNumber.size() > kShortText)
            refuse(TooLong(kFieldTypeNumber, kShortText));
        if (r.Modification.trimmed().isEmpty())
            refuse(StringText(kNoModification));
        else if (r.Modification.trimmed().size() > kText)
            refuse(TooLong(kFieldModification, kText));
        const bool fit = result == ChannelPassed;
        // A validity interval is required only of a fit channel, and not when no type is set at
        // all, which kNoType already reports.
        if (fit && r.Type.IntervalMonths <= 0 && !(r.Type.Id == 0 && r.Type.Name.trimmed().isEmpty()))
            refuse(StringFormat(kNoInterval, {r.Type.Name.trimmed()}));
        const QString serial = channel.Serial.trimmed();
        if (serial.isEmpty())
            refuse(StringText(kNoSerial));
        else if (serial.size() > kText)
            refuse(TooLong(kFieldSerial, kText));
        // Every channel check runs even when the process was refused, so all problems are listed
        // at once. Any refusal, of the channel or the process, keeps the channel out of the
        // results.
        if (batch.Refusals.size() != refusalsBefore || !processReasons.isEmpty())
            continue;
        // A channel already exported is refused unless options.Again is set; this is the only
        // refusal passed with before true.
        if (r.ExportedOn.isValid() && !options.Again) {
            refuse(StringFormat(kExportedBefore, {r.ExportedOn.toString(QStringLiteral("dd.MM.yyyy")), r.ExportFile}), true);
            continue;
        }
        TArshinResult entry = common;
        entry.ChanId = channel.ChanId;
        entry.ChannelNumber = channel.ChannelNumber;
        entry.TypeNumber = typeNumber;
        entry.Serial = serial;
        entry.Modification = r.Modification.trimmed();
        entry.Fit = fit;
        if (fit)
            entry.ValidUntil = ValidUntil(entry.Verified, r.Type.IntervalMonths);
        else
            entry.Reasons = ReasonsOf(process, channel, (*store)[i]);
        if (options.WithProtocol) {
            // One protocol per process, made for its first result and shared by the rest.
            if (!protocolMade) {
                protocolMade = true;
                QString error;
                common.ProtocolPdf = IssuedProtocolPdf(db, process, &error);
                common.ProtocolFileName = ProtocolFileBaseName(process, process.Protocol.Number) + QStringLiteral(".pdf");
                if (common.ProtocolPdf.isEmpty())
                    batch.Refusals.push_back({process.PartyNumber, 0, error, false});
            }
            // When a protocol was asked for and is missing, every channel of this process is left
            // out.
            if (common.ProtocolPdf.isEmpty())
                continue;
            entry.ProtocolPdf = common.ProtocolPdf;
            entry.ProtocolFileName = common.ProtocolFileName;
        }
        batch.Results.push_back(entry);
    }
}

// Returns the stored PDF only for a protocol issued with the process's current number. Otherwise
// it returns an empty array and puts the message in error.
QByteArray IssuedProtocolPdf(TDatabase& db, const TCalibrator& process, QString* error)
{
    std::optional<TIssuedProtocol> issued;
    if (!IssuedProtocolOf(db, process.PartyId, issued)) {
        *error = StringFormat(kIssuedNotRead, {db.LastError()});
        return QByteArray();
    }
    // A protocol is issued by printing it (numbered, stored, with the questions on its
    // standards answered); the registry gets that document and no other.
    if (!issued) {
        *error = StringText(kNotIssued);
        return QByteArray();
    }
    // A protocol number changed after issue means the stored PDF is another document, so nothing
    // is returned.
    if (issued->Number != process.Protocol.Number) {
        *error = StringFormat(kReplacedNotIssued, {issued->Number});
        return QByteArray();
    }
    return issued->Pdf;
}

// Builds the upload XML in the registry's namespace with the prefix gost, one result element per
// entry in the order given. WriteArshinFile checks the bytes against the embedded schema, so any
// change to the elements must keep the document valid there.
QByteArray ArshinDocument(const std::vector<TArshinResult>& results)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeNamespace(kArshinNamespace, QStringLiteral("gost"));
    const auto start = [&](const char* name) { xml.writeStartElement(kArshinNamespace, QLatin1String(name)); };
    const auto text = [&](const char* name, const QString& value) {
        xml.writeTextElement(kArshinNamespace, QLatin1String(name), value);
    };
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    const auto date = [](const QDate& d) { return d.toString(Qt::ISODate); };
    start("application");
    for (const TArshinResult& r : results) {
        start("result");
        start("miInfo");
        start("singleMI");
        text("mitypeNumber", r.TypeNumber);
        text("manufactureNum", r.Serial);
        text("modification", r.Modification);
        xml.writeEndElement();   // singleMI
        xml.writeEndElement();   // miInfo
        text("signCipher", r.Cipher);
        text("miOwner", r.Owner);
        text("vrfDate", date(r.Verified));
        if (r.Fit && r.ValidUntil.isValid())
            text("validDate", date(r.ValidUntil));
        // Kind code 1 for primary and 2 for any other verification; calibration is always written
        // false.
        text("type", r.Primary ? QStringLiteral("1") : QStringLiteral("2"));
        text("calibration", flag(false));
        // A fit result carries its sticker and mark flags, an unfit one only its reasons.
        if (r.Fit) {
            start("applicable");
            if (!r.Sticker.isEmpty())
                text("stickerNum", r.Sticker);
            text("signPass", flag(r.MarkPassport));
            text("signMi", flag(r.MarkInstrument));
            xml.writeEndElement();
        } else {
            start("inapplicable");
            text("reasons", r.Reasons);
            xml.writeEndElement();
        }
        text("docTitle", r.Procedure);
        if (!r.Metrologist.isEmpty())
            text("metrologist", r.Metrologist);
        // Standards go as register numbers under mieta, and those without one go as type number
        // and optional serial under mis.
        start("means");
        if (!r.StandardNumbers.isEmpty()) {
            start("mieta");
            for (const QString& number : r.StandardNumbers)
                text("number", number);
            xml.writeEndElement();
        }
        if (!r.Instruments.empty()) {
            start("mis");
            for (const auto& [type, serial] : r.Instruments) {
                start("mi");
                text("typeNum", type);
                if (!serial.isEmpty())
                    text("manufactureNum", serial);
                xml.writeEndElement();
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();   // means
        start("conditions");
        text("temperature", r.Temperature);
        text("pressure", r.Pressure);
        text("hymidity", r.Humidity);
        xml.writeEndElement();
        // The issued protocol is embedded as Base64 text, with its MIME type and file name as
        // attributes.
        if (!r.ProtocolPdf.isEmpty()) {
            start("protocol");
            xml.writeAttribute(QStringLiteral("mimetype"), QStringLiteral("application/pdf"));
            xml.writeAttribute(QStringLiteral("filename"), r.ProtocolFileName);
            text("content", QString::fromLatin1(r.ProtocolPdf.toBase64()));
            xml.writeEndElement();
        }
        xml.writeEndElement();   // result
    }
    xml.writeEndElement();       // application
    xml.writeEndDocument();
    return bytes;
}

namespace {

void CollectSchemaError(void* context, xmlErrorPtr error)
{
    auto* errors = static_cast<QStringList*>(context);
    // Keeps at most five messages, each with its line number; later errors and null error pointers
    // are ignored.
    if (error && errors->size() < 5)
        errors->append(QStringLiteral("строка %1: %2").arg(error->line).arg(QString::fromUtf8(error->message).trimmed()));
}

// One deleter for each libxml2 object kind, picked by overload from the unique_ptr's pointer type.
struct TSchemaDeleter {
    void operator()(xmlSchemaParserCtxtPtr p) const { xmlSchemaFreeParserCtxt(p); }
    void operator()(xmlSchemaPtr p) const { xmlSchemaFree(p); }
    void operator()(xmlSchemaValidCtxtPtr p) const { xmlSchemaFreeValidCtxt(p); }
    void operator()(xmlDocPtr p) const { xmlFreeDoc(p); }
};

} // namespace

// Returns an empty string when the document is valid. Otherwise it returns up to five messages,
// "schema" or "XML" when the schema parser or the document could not be made, or the validation
// code when no message came.
QString ArshinSchemaProblem(const QByteArray& document)
{
    // The schema is read once and kept; validation contexts are made per document.
    static std::mutex guard;
    static xmlSchemaPtr schema = nullptr;
    // The mutex guards the cached schema and is held through validation, so validations run one at
    // a time.
    std::lock_guard lock(guard);
    QStringList errors;
    if (!schema) {
        std::unique_ptr<xmlSchemaParserCtxt, TSchemaDeleter> parser(
            xmlSchemaNewMemParserCtxt(kRegistrySchema, int(sizeof(kRegistrySchema) - 1)));
        if (!parser)
            return QStringLiteral("schema");
        // Errors go to the local list only during this parse; a failed parse leaves schema null,
        // and the next call tries again.
        xmlSchemaSetParserStructuredErrors(parser.get(), CollectSchemaError, &errors);
        schema = xmlSchemaParse(parser.get());
        if (!schema)
            return errors.join(QLatin1Char('\n'));
    }
    std::unique_ptr<xmlDoc, TSchemaDeleter> doc(
        xmlReadMemory(document.constData(), int(document.size()), "upload.xml", nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc)
        return QStringLiteral("XML");
    // A fresh validation context on each call, freed by TSchemaDeleter; the shared schema itself
    // is never freed.
    std::unique_ptr<xmlSchemaValidCtxt, TSchemaDeleter> validation(xmlSchemaNewValidCtxt(schema));
    xmlSchemaSetValidStructuredErrors(validation.get(), CollectSchemaError, &errors);
    const int outcome = xmlSchemaValidateDoc(validation.get(), doc.get());
    if (outcome == 0)
        return QString();
    return errors.isEmpty() ? QString::number(outcome) : errors.join(QLatin1Char('\n'));
}

TArshinWriteOutcome WriteArshinFile(TDatabase& db, const std::vector<TArshinResult>& results, const QString& path,
                                    const QDate& date)
{
    // Validates, writes, then marks, in that order: an invalid document writes no file, and a
    // failed write marks no channel.
    const QByteArray document = ArshinDocument(results);
    if (const QString problem = ArshinSchemaProblem(document); !problem.isEmpty())
        return {false, StringFormat(kSchemaRefused, {problem})};
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier file at path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size() || !file.commit())
        return {false, QStringLiteral("%1: %2").arg(path, file.errorString())};
    std::vector<TExportedChannel> channels;
    for (const TArshinResult& r : results)
        channels.push_back({r.PartyId, r.ChanId, r.ChannelNumber});
    // Channels are marked with the date and the bare file name, which a later refusal of an
    // exported channel quotes.
    if (const TStoreOutcome marked = MarkChannelsExported(db, channels, date, QFileInfo(path).fileName()); !marked) {
        // A file whose channels are not marked would be sent twice: it goes.
        QFile::remove(path);
        return {false, marked.Text()};
    }
    return {true, StringFormat(kWritten, {path, int(results.size())})};
}
