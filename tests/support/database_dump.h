#pragma once
// Every row of every table of a test database, to see that an action left it as it was.

#include "db/database.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

// Every row of every table, sorted: two equal dumps are two equal databases.
inline QStringList DatabaseDump(TDatabase& db)
{
    QStringList tables;
    db.Select(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG=0"), {},
              [&](const QSqlQuery& row) { tables << row.value(0).toString(); });
    QStringList dump;
    for (const QString& table : tables) {
        QStringList rows;
        db.Select(QStringLiteral("SELECT * FROM %1").arg(table), {}, [&](const QSqlQuery& row) {
            QStringList values;
            for (int i = 0; i < row.record().count(); ++i)
                values << row.value(i).toString();
            rows << table + QLatin1Char(':') + values.join(QLatin1Char('|'));
        });
        rows.sort();
        dump << rows;
    }
    return dump;
}
