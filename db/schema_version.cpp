#include "db/schema_version.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Holds one row, the version; made when a database of version 1 is first upgraded.
const QString kVersionTable = QStringLiteral("SCHEMA_VERSION");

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
          QStringLiteral("INSERT INTO Party_Number_Table (Device_Type, Last_Number) SELECT Device_Type, "
                         "COALESCE(MAX(Party_Number), 0) FROM Party_Table WHERE Device_Type IS NOT NULL "
                         "GROUP BY Device_Type")}},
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
    };
    return steps;
}

int CurrentSchemaVersion()
{
    return SchemaSteps().back().Version;
}

namespace {

bool RunCommitted(QSqlDatabase& db, const QString& sql, const QVariantList& values, QString* error)
{
    if (!db.transaction()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    bool ok = true;
    {
        QSqlQuery query(db);
        ok = query.prepare(sql);
        for (const QVariant& value : values)
            query.addBindValue(value);
        ok = ok && query.exec();
        if (!ok && error)
            *error = query.lastError().text() + QStringLiteral(" in: ") + sql;
    }
    if (ok && !db.commit()) {
        ok = false;
        if (error)
            *error = db.lastError().text();
    }
    if (!ok)
        db.rollback();
    return ok;
}

bool HasVersionTable(QSqlDatabase& db, bool* has, QString* error)
{
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"))) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    query.addBindValue(kVersionTable);
    if (!query.exec() || !query.next()) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    *has = query.value(0).toInt() > 0;
    return true;
}

} // namespace

int StoredSchemaVersion(QSqlDatabase& db, QString* error)
{
    // A read of its own, so that no transaction of the caller's is left open by it.
    const bool started = db.transaction();
    int version = 0;
    bool has = false;
    if (HasVersionTable(db, &has, error)) {
        if (!has) {
            version = 1;
        } else {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT MAX(Version) FROM Schema_Version")) && query.next())
                version = query.value(0).toInt();
            else if (error)
                *error = query.lastError().text();
        }
    }
    if (started)
        db.commit();
    return version;
}

bool ApplySchemaSteps(QSqlDatabase& db, QString* error, int upTo)
{
    int version = StoredSchemaVersion(db, error);
    if (version == 0)
        return false;
    if (version == 1) {
        bool has = false;
        db.transaction();
        const bool known = HasVersionTable(db, &has, error);
        db.commit();
        if (!known)
            return false;
        if (!has && !RunCommitted(db, QStringLiteral("CREATE TABLE Schema_Version (Version INTEGER NOT NULL)"), {}, error))
            return false;
        if (!RunCommitted(db, QStringLiteral("DELETE FROM Schema_Version"), {}, error) ||
            !RunCommitted(db, QStringLiteral("INSERT INTO Schema_Version (Version) VALUES (1)"), {}, error))
            return false;
    }
    for (const TSchemaStep& step : SchemaSteps()) {
        if (step.Version <= version || (upTo > 0 && step.Version > upTo))
            continue;
        for (const QString& statement : step.Statements) {
            if (!RunCommitted(db, statement, {}, error))
                return false;
        }
        if (!RunCommitted(db, QStringLiteral("UPDATE Schema_Version SET Version = ?"), {step.Version}, error))
            return false;
        version = step.Version;
    }
    return true;
}

QString SchemaVersionMismatchText(const QString& path, int found)
{
    if (found > CurrentSchemaVersion())
        return QStringLiteral("База данных %1 создана более новой версией программы (версия таблиц %2, "
                              "эта программа работает с версией %3). Установите новую версию программы.")
            .arg(path)
            .arg(found)
            .arg(CurrentSchemaVersion());
    return QStringLiteral("База данных %1 старой версии (версия таблиц %2, нужна %3). Закройте программу, "
                          "обновите базу командой\n  pelicor-initdb --upgrade %1\nи запустите программу снова.")
        .arg(path)
        .arg(found)
        .arg(CurrentSchemaVersion());
}
