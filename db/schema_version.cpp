#include "db/schema_version.h"

#include "db/database_login.h"
#include "db/program_rights.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QVariant>

#include <algorithm>

namespace {

// Holds one row, the version; made when a database of version 1 is first upgraded.
const QString kVersionTable = QStringLiteral("SCHEMA_VERSION");
const QString kCreateVersionTable = QStringLiteral("CREATE TABLE Schema_Version (Version INTEGER NOT NULL)");

// Copies the register numbers of Reference_Registry_Table into the certificates of the
// reference instruments (thermometer, thermocouple, generation channel, calibrator unit) that
// have none; nothing once the column is gone.
QString RegisterNumbersToCertificates()
{
    const struct {
        int Kind;
        const char* Table;
        const char* Id;
    } references[] = {{1, "ETR_Type_Table", "ETR_Type_ID"},
                      {2, "ETC_Type_Table", "ETC_ID"},
                      {3, "Gen_Chan_Table", "Chan_ID"},
                      {4, "Device_Type_Table", "ID"}};
    QString copies;
    for (const auto& r : references)
        copies += QStringLiteral("EXECUTE STATEMENT 'UPDATE %1 t SET Register_Number = (SELECT r.Register_Number FROM "
                                 "Reference_Registry_Table r WHERE r.Reference_Kind = %2 AND r.Reference_ID = t.%3) "
                                 "WHERE (t.Register_Number IS NULL OR CHAR_LENGTH(TRIM(t.Register_Number)) = 0) AND "
                                 "EXISTS (SELECT 1 FROM Reference_Registry_Table r WHERE r.Reference_Kind = %2 AND "
                                 "r.Reference_ID = t.%3 AND CHAR_LENGTH(TRIM(r.Register_Number)) > 0)'; ")
                      .arg(QLatin1String(r.Table))
                      .arg(r.Kind)
                      .arg(QLatin1String(r.Id));
    return QStringLiteral("EXECUTE BLOCK AS BEGIN IF (EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS WHERE "
                          "RDB$RELATION_NAME = 'REFERENCE_REGISTRY_TABLE' AND RDB$FIELD_NAME = 'REGISTER_NUMBER')) "
                          "THEN BEGIN %1END END")
        .arg(copies);
}

} // namespace

const std::vector<TSchemaStep>& SchemaSteps()
{
    static const std::vector<TSchemaStep> steps = {
        // Process numbers: unique per device type, counted in a row of their own so that a
        // number is never given twice, not even after its process was deleted. Numbers given
        // twice before keep their value (protocols were printed with them) and differ in
        // Number_Slot; new processes always take slot 0.
        {2,
         {QStringLiteral("ALTER TABLE Party_Table ADD Number_Slot SMALLINT DEFAULT 0 NOT NULL"),
          QStringLiteral("UPDATE Party_Table p SET Number_Slot = (SELECT COUNT(*) FROM Party_Table q WHERE "
                         "q.Device_Type = p.Device_Type AND q.Party_Number = p.Party_Number AND q.ID < p.ID)"),
          QStringLiteral("ALTER TABLE Party_Table ADD CONSTRAINT Party_Number_Unique UNIQUE (Device_Type, "
                         "Party_Number, Number_Slot)"),
          QStringLiteral("CREATE TABLE Party_Number_Table (Device_Type SMALLINT NOT NULL PRIMARY KEY, "
                         "Last_Number INTEGER NOT NULL)"),
          QStringLiteral("MERGE INTO Party_Number_Table n USING (SELECT Device_Type, COALESCE(MAX(Party_Number), 0) "
                         "AS Last_Number FROM Party_Table WHERE Device_Type IS NOT NULL GROUP BY Device_Type) p "
                         "ON n.Device_Type = p.Device_Type WHEN NOT MATCHED THEN INSERT (Device_Type, Last_Number) "
                         "VALUES (p.Device_Type, p.Last_Number)")}},
        // The protocol of a process: its number, given on the first print from one running
        // counter of the database and never twice (the running number and the written number
        // are each unique; processes without a number hold nulls), the owner of the
        // instruments and the procedure followed. The certificates of the reference
        // instruments: number and the last day of validity.
        {3,
         {QStringLiteral("ALTER TABLE Party_Table ADD Protocol_Number VARCHAR(40)"),
          QStringLiteral("ALTER TABLE Party_Table ADD Protocol_Serial INTEGER"),
          QStringLiteral("ALTER TABLE Party_Table ADD Instrument_Owner VARCHAR(255)"),
          QStringLiteral("ALTER TABLE Party_Table ADD Verification_Procedure VARCHAR(255)"),
          QStringLiteral("ALTER TABLE Party_Table ADD CONSTRAINT Protocol_Number_Unique UNIQUE (Protocol_Number)"),
          QStringLiteral("ALTER TABLE Party_Table ADD CONSTRAINT Protocol_Serial_Unique UNIQUE (Protocol_Serial)"),
          QStringLiteral("CREATE TABLE Protocol_Number_Table (Counter_ID SMALLINT NOT NULL PRIMARY KEY, "
                         "Last_Number INTEGER NOT NULL)"),
          QStringLiteral("ALTER TABLE ETR_Type_Table ADD Certificate_Number VARCHAR(50)"),
          QStringLiteral("ALTER TABLE ETR_Type_Table ADD Valid_Until DATE"),
          QStringLiteral("ALTER TABLE ETC_Type_Table ADD Certificate_Number VARCHAR(50)"),
          QStringLiteral("ALTER TABLE ETC_Type_Table ADD Valid_Until DATE")}},
        // The owners of channels, points, parameters and readings are as wide as the
        // identifiers they name (64 bits): past 2^31 - 1 a narrower column would refuse the
        // row or, worse, hold it under another owner. Widening keeps every value.
        {4,
         {QStringLiteral("ALTER TABLE Channel_Table ALTER COLUMN Party_ID TYPE BIGINT"),
          QStringLiteral("ALTER TABLE Chan_Param_Table ALTER COLUMN Chan_ID TYPE BIGINT"),
          QStringLiteral("ALTER TABLE Measure_Table ALTER COLUMN Chan_ID TYPE BIGINT"),
          QStringLiteral("ALTER TABLE Point_Param_Table ALTER COLUMN Party_ID TYPE BIGINT")}},
        // Every reference standard a protocol may name carries its traceability: the
        // certificate (number, last day valid) and the registration number in the national
        // register. The calibrator units and their generation channels gain all three, the
        // reference thermometers and thermocouples the registration number. A protocol
        // keeps the day its number was given: its date of issue.
        {5,
         {QStringLiteral("ALTER TABLE Party_Table ADD Protocol_Date DATE"),
          QStringLiteral("ALTER TABLE Gen_Chan_Table ADD Certificate_Number VARCHAR(50)"),
          QStringLiteral("ALTER TABLE Gen_Chan_Table ADD Valid_Until DATE"),
          QStringLiteral("ALTER TABLE Gen_Chan_Table ADD Register_Number VARCHAR(50)"),
          QStringLiteral("ALTER TABLE Device_Type_Table ADD Certificate_Number VARCHAR(50)"),
          QStringLiteral("ALTER TABLE Device_Type_Table ADD Valid_Until DATE"),
          QStringLiteral("ALTER TABLE Device_Type_Table ADD Register_Number VARCHAR(50)"),
          QStringLiteral("ALTER TABLE ETR_Type_Table ADD Register_Number VARCHAR(50)"),
          QStringLiteral("ALTER TABLE ETC_Type_Table ADD Register_Number VARCHAR(50)")}},
        // The history of every stored change and the protocols as they were issued. A history
        // row is written once and never changed: the triggers refuse every UPDATE and DELETE,
        // whoever runs it. Each row carries the SHA-256 of the row before it and of itself,
        // so that a row changed outside the program breaks the chain. The one row of
        // History_Head_Table holds the last identifier and hash: writers of the history take
        // turns on it (a conflict there runs the unit again). An issued protocol keeps its PDF
        // as issued; only its replacement is ever written to it later. A process annulled
        // with a reason stays in the database, out of the default list.
        {6,
         {QStringLiteral("CREATE TABLE History_Table (ID BIGINT NOT NULL PRIMARY KEY, Changed_At TIMESTAMP NOT NULL, "
                         "Operator_Name VARCHAR(255), Workstation_User VARCHAR(100), Action_Code VARCHAR(40) NOT NULL, "
                         "Party_ID BIGINT, Record_Name VARCHAR(255), Field_Name VARCHAR(255), Old_Value VARCHAR(1000), "
                         "New_Value VARCHAR(1000), Reason VARCHAR(1000), Previous_Hash CHAR(64) NOT NULL, "
                         "Row_Hash CHAR(64) NOT NULL)"),
          QStringLiteral("CREATE INDEX History_By_Party ON History_Table (Party_ID)"),
          QStringLiteral("CREATE TABLE History_Head_Table (Head_ID SMALLINT NOT NULL PRIMARY KEY, Last_ID BIGINT NOT NULL, "
                         "Last_Hash CHAR(64) NOT NULL)"),
          QStringLiteral("MERGE INTO History_Head_Table h USING RDB$DATABASE ON h.Head_ID = 1 WHEN NOT MATCHED THEN "
                         "INSERT (Head_ID, Last_ID, Last_Hash) VALUES (1, 0, '%1')")
              .arg(QString(64, QLatin1Char('0'))),
          QStringLiteral("CREATE EXCEPTION History_Is_Frozen 'History rows and issued protocols are never "
                         "changed or deleted'"),
          QStringLiteral("CREATE TRIGGER History_No_Change FOR History_Table ACTIVE BEFORE UPDATE OR DELETE "
                         "POSITION 0 AS BEGIN EXCEPTION History_Is_Frozen; END"),
          QStringLiteral("CREATE TABLE Issued_Protocol_Table (ID BIGINT GENERATED BY DEFAULT AS IDENTITY NOT NULL "
                         "PRIMARY KEY, Party_ID BIGINT NOT NULL, Protocol_Number VARCHAR(40) NOT NULL, Issued_At "
                         "TIMESTAMP NOT NULL, Issued_By VARCHAR(255), Workstation_User VARCHAR(100), Pdf BLOB SUB_TYPE 0 "
                         "NOT NULL, Pdf_Hash CHAR(64) NOT NULL, Replaces_ID BIGINT, Replaced SMALLINT DEFAULT 0 NOT "
                         "NULL, Replace_Reason VARCHAR(1000))"),
          QStringLiteral("CREATE INDEX Issued_Protocol_By_Party ON Issued_Protocol_Table (Party_ID)"),
          // Only the mark of replacement (and its reason) is ever written to an issued protocol.
          QStringLiteral("CREATE TRIGGER Issued_Protocol_Kept FOR Issued_Protocol_Table ACTIVE BEFORE UPDATE "
                         "OR DELETE POSITION 0 AS BEGIN IF (DELETING OR NEW.ID IS DISTINCT FROM OLD.ID OR NEW.Party_ID "
                         "IS DISTINCT FROM OLD.Party_ID OR NEW.Protocol_Number IS DISTINCT FROM OLD.Protocol_Number OR "
                         "NEW.Issued_At IS DISTINCT FROM OLD.Issued_At OR NEW.Issued_By IS DISTINCT FROM OLD.Issued_By "
                         "OR NEW.Workstation_User IS DISTINCT FROM OLD.Workstation_User OR NEW.Pdf_Hash IS DISTINCT FROM "
                         "OLD.Pdf_Hash OR NEW.Replaces_ID IS DISTINCT FROM OLD.Replaces_ID OR OLD.Replaced <> 0) THEN "
                         "EXCEPTION History_Is_Frozen; END"),
          QStringLiteral("ALTER TABLE Party_Table ADD Annulled SMALLINT DEFAULT 0 NOT NULL"),
          QStringLiteral("ALTER TABLE Party_Table ADD Annul_Reason VARCHAR(1000)")}},
        // What the national registry of verifications needs: the approved types of
        // instruments, the type and modification of each verified channel and where its
        // result was exported, the kind and marks of a verification, and the register
        // numbers of the reference instruments (Reference_Kind: 1 thermometer, 2
        // thermocouple, 3 generation channel, 4 calibrator unit). Tables of their own, keyed
        // by the rows they describe.
        {7,
         {QStringLiteral("CREATE TABLE Instrument_Type_Table (ID INTEGER GENERATED BY DEFAULT AS IDENTITY NOT NULL "
                         "PRIMARY KEY, Type_Name VARCHAR(255), Register_Number VARCHAR(32), Modifications "
                         "VARCHAR(4000), Interval_Months SMALLINT, Deleted SMALLINT DEFAULT 0)"),
          QStringLiteral("CREATE TABLE Channel_Registry_Table (Chan_ID BIGINT NOT NULL PRIMARY KEY, "
                         "Instrument_Type_ID INTEGER, Modification VARCHAR(128), Exported_On DATE, "
                         "Export_File VARCHAR(255))"),
          QStringLiteral("CREATE TABLE Party_Registry_Table (Party_ID BIGINT NOT NULL PRIMARY KEY, "
                         "Verification_Kind SMALLINT, Mark_Passport SMALLINT, Mark_Instrument SMALLINT, "
                         "Sticker_Number VARCHAR(128))"),
          QStringLiteral("CREATE TABLE Reference_Registry_Table (Reference_Kind SMALLINT NOT NULL, Reference_ID "
                         "INTEGER NOT NULL, Register_Number VARCHAR(32), Type_Number VARCHAR(32), "
                         "PRIMARY KEY (Reference_Kind, Reference_ID))")}},
        // A reference standard's register number is kept once, with its certificate: a
        // number only the registry's table held moves to the certificate, then that column
        // goes. The copy runs only while the column is there, so a rerun passes it.
        {8,
         {RegisterNumbersToCertificates(),
          QStringLiteral("ALTER TABLE Reference_Registry_Table DROP Register_Number")}},
    };
    return steps;
}

int CurrentSchemaVersion()
{
    return SchemaSteps().back().Version;
}

namespace {

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

struct TBoundStatement {
    QString Sql;
    QVariantList Values;
};

// Runs `statements` in one transaction of their own and commits them.
bool RunCommitted(QSqlDatabase& db, const std::vector<TBoundStatement>& statements, QString* error)
{
    if (!db.transaction()) {
        SetError(error, db.lastError().text());
        return false;
    }
    bool ok = true;
    for (const auto& [sql, values] : statements) {
        QSqlQuery query(db);
        ok = query.prepare(sql);
        for (const QVariant& value : values)
            query.addBindValue(value);
        ok = ok && query.exec();
        if (!ok) {
            SetError(error, query.lastError().text() + QStringLiteral(" in: ") + sql);
            break;
        }
    }
    if (ok && !db.commit()) {
        ok = false;
        SetError(error, db.lastError().text());
    }
    if (!ok)
        db.rollback();
    return ok;
}

// Whether `object` is in the database; nothing when the system tables cannot be read.
std::optional<bool> SchemaObjectExists(QSqlDatabase& db, const TSchemaObject& object, QString* error)
{
    QString sql;
    QVariantList values;
    switch (object.Kind) {
    case TSchemaObject::TKind::Table:
        sql = QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?");
        values = {object.Name};
        break;
    case TSchemaObject::TKind::Column:
    case TSchemaObject::TKind::DroppedColumn:
        sql = QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ? AND RDB$FIELD_NAME = ?");
        values = {object.Table, object.Name};
        break;
    case TSchemaObject::TKind::Constraint:
        sql = QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME = ? AND "
                             "RDB$CONSTRAINT_NAME = ?");
        values = {object.Table, object.Name};
        break;
    case TSchemaObject::TKind::Index:
        sql = QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = ?");
        values = {object.Name};
        break;
    case TSchemaObject::TKind::Sequence:
        sql = QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = ?");
        values = {object.Name};
        break;
    case TSchemaObject::TKind::Trigger:
        sql = QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = ?");
        values = {object.Name};
        break;
    case TSchemaObject::TKind::Exception:
        sql = QStringLiteral("SELECT COUNT(*) FROM RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = ?");
        values = {object.Name};
        break;
    case TSchemaObject::TKind::BigIntColumn:
        // Field type 16 with no scale and no subtype: BIGINT.
        sql = QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS r JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = "
                             "r.RDB$FIELD_SOURCE WHERE r.RDB$RELATION_NAME = ? AND r.RDB$FIELD_NAME = ? AND "
                             "f.RDB$FIELD_TYPE = 16 AND COALESCE(f.RDB$FIELD_SCALE, 0) = 0 AND "
                             "COALESCE(f.RDB$FIELD_SUB_TYPE, 0) = 0");
        values = {object.Table, object.Name};
        break;
    }
    // A read of its own, so that no transaction is left open by it.
    const bool started = db.transaction();
    std::optional<bool> exists;
    {
        QSqlQuery query(db);
        bool ok = query.prepare(sql);
        for (const QVariant& value : values)
            query.addBindValue(value);
        if (ok && query.exec() && query.next())
            exists = query.value(0).toInt() > 0;
        else
            SetError(error, query.lastError().text());
    }
    if (started)
        db.commit();
    return exists;
}

// Runs `statement` committed, unless it makes an object that is there already.
bool RunStatementOnce(QSqlDatabase& db, const QString& statement, QString* error)
{
    if (const auto object = SchemaObjectOf(statement)) {
        const auto exists = SchemaObjectExists(db, *object, error);
        if (!exists)
            return false;
        // A dropped column is done once it is gone; anything else once it is there.
        if (*exists != (object->Kind == TSchemaObject::TKind::DroppedColumn))
            return true;
    }
    return RunCommitted(db, {{statement, {}}}, error);
}

} // namespace

std::optional<TSchemaObject> SchemaObjectOf(const QString& statement)
{
    using TKind = TSchemaObject::TKind;
    // An unnamed constraint cannot be found again by its name: no form for it, so that the
    // check of the steps refuses it.
    static const QRegularExpression constraint(
        QStringLiteral(R"(^\s*ALTER\s+TABLE\s+(\w+)\s+ADD\s+CONSTRAINT\s+(\w+)\s)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression column(QStringLiteral(
                                               R"(^\s*ALTER\s+TABLE\s+(\w+)\s+ADD\s+(?!(?:UNIQUE|PRIMARY|FOREIGN|CHECK)\b)(\w+)\s)"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression table(QStringLiteral(R"(^\s*CREATE\s+TABLE\s+(\w+)[\s(])"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression index(
        QStringLiteral(R"(^\s*CREATE\s+(?:UNIQUE\s+)?(?:(?:ASC|ASCENDING|DESC|DESCENDING)\s+)?INDEX\s+(\w+)\s)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression sequence(QStringLiteral(R"(^\s*CREATE\s+(?:SEQUENCE|GENERATOR)\s+(\w+)\s*$)"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bigint(
        QStringLiteral(R"(^\s*ALTER\s+TABLE\s+(\w+)\s+ALTER\s+(?:COLUMN\s+)?(\w+)\s+TYPE\s+BIGINT\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression dropped(
        QStringLiteral(R"(^\s*ALTER\s+TABLE\s+(\w+)\s+DROP\s+(?!(?:CONSTRAINT)\b)(\w+)\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression trigger(QStringLiteral(R"(^\s*CREATE\s+TRIGGER\s+(\w+)\s)"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression exception(QStringLiteral(R"(^\s*CREATE\s+EXCEPTION\s+(\w+)\s)"),
                                              QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch match;
    if ((match = trigger.match(statement)).hasMatch())
        return TSchemaObject{TKind::Trigger, QString(), match.captured(1).toUpper()};
    if ((match = exception.match(statement)).hasMatch())
        return TSchemaObject{TKind::Exception, QString(), match.captured(1).toUpper()};
    if ((match = dropped.match(statement)).hasMatch())
        return TSchemaObject{TKind::DroppedColumn, match.captured(1).toUpper(), match.captured(2).toUpper()};
    if ((match = bigint.match(statement)).hasMatch())
        return TSchemaObject{TKind::BigIntColumn, match.captured(1).toUpper(), match.captured(2).toUpper()};
    if ((match = constraint.match(statement)).hasMatch())
        return TSchemaObject{TKind::Constraint, match.captured(1).toUpper(), match.captured(2).toUpper()};
    if ((match = column.match(statement)).hasMatch())
        return TSchemaObject{TKind::Column, match.captured(1).toUpper(), match.captured(2).toUpper()};
    if ((match = table.match(statement)).hasMatch())
        return TSchemaObject{TKind::Table, QString(), match.captured(1).toUpper()};
    if ((match = index.match(statement)).hasMatch())
        return TSchemaObject{TKind::Index, QString(), match.captured(1).toUpper()};
    if ((match = sequence.match(statement)).hasMatch())
        return TSchemaObject{TKind::Sequence, QString(), match.captured(1).toUpper()};
    return std::nullopt;
}

int StoredSchemaVersion(QSqlDatabase& db, QString* error)
{
    const auto has = SchemaObjectExists(db, {TSchemaObject::TKind::Table, QString(), kVersionTable}, error);
    if (!has)
        return 0;
    if (!*has)
        return 1;
    const bool started = db.transaction();
    int version = 0;
    {
        QSqlQuery query(db);
        if (query.exec(QStringLiteral("SELECT MAX(Version) FROM Schema_Version")) && query.next())
            version = query.value(0).isNull() ? 1 : query.value(0).toInt();   // made, then stopped before the row
        else
            SetError(error, query.lastError().text());
    }
    if (started)
        db.commit();
    return version;
}

bool ApplySchemaSteps(QSqlDatabase& db, const std::vector<TSchemaStep>& steps, QString* error, int upTo)
{
    const int from = StoredSchemaVersion(db, error);
    if (from == 0)
        return false;
    int target = from;
    for (const TSchemaStep& step : steps) {
        if (step.Version > from && (upTo <= 0 || step.Version <= upTo))
            target = std::max(target, step.Version);
    }
    if (target == from)
        return GrantProgramRights(db, error);
    if (!RunStatementOnce(db, kCreateVersionTable, error))
        return false;
    for (const TSchemaStep& step : steps) {
        if (step.Version <= from || step.Version > target)
            continue;
        for (const QString& statement : step.Statements) {
            if (!RunStatementOnce(db, statement, error))
                return false;
        }
    }
    return RunCommitted(db,
                        {{QStringLiteral("DELETE FROM Schema_Version"), {}},
                         {QStringLiteral("INSERT INTO Schema_Version (Version) VALUES (?)"), {target}}},
                        error) &&
           GrantProgramRights(db, error);
}

bool ApplySchemaSteps(QSqlDatabase& db, QString* error, int upTo)
{
    return ApplySchemaSteps(db, SchemaSteps(), error, upTo);
}

namespace {

// The path as one word of a command line: quoted when a shell would split or expand it.
QString CommandWord(const QString& path)
{
    static const QRegularExpression plain(QStringLiteral(R"(^[\w./:@%+,=-]+$)"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    if (plain.match(path).hasMatch())
        return path;
    QString quoted = path;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

QString SchemaVersionMismatchText(const QString& path, int found)
{
    if (found > CurrentSchemaVersion())
        return QStringLiteral("База данных %1 создана более новой версией программы (версия таблиц %2, "
                              "эта программа работает с версией %3). Установите новую версию программы.")
            .arg(path, QString::number(found), QString::number(CurrentSchemaVersion()));
    const QString command = QStringLiteral("pelicor-initdb --upgrade ") + CommandWord(path);
    if (IsServerPath(path))
        return QStringLiteral("База данных %1 старой версии (версия таблиц %2, нужна %3). Закройте программу на всех "
                              "рабочих местах, обновите базу командой\n  %4\n(сервер сохранит резервную копию "
                              "рядом с базой) и запустите программу снова.")
            .arg(path, QString::number(found), QString::number(CurrentSchemaVersion()), command);
    return QStringLiteral("База данных %1 старой версии (версия таблиц %2, нужна %3). Закройте программу, "
                          "обновите базу командой\n  %4\nи запустите программу снова.")
        .arg(path, QString::number(found), QString::number(CurrentSchemaVersion()), command);
}
