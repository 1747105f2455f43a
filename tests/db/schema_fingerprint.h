#pragma once
// What a database's tables look like and what a few of them hold, as sorted text lines, to
// tell whether two databases (an upgraded one and a new one, or one before and after a run)
// are the same.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

// Every row of `sql` as one line of its values; an empty list with a marker when it fails.
inline QStringList RowsOf(QSqlDatabase& db, const QString& sql)
{
    QStringList rows;
    QSqlQuery query(db);
    if (!query.exec(sql))
        return {QStringLiteral("failed: ") + sql};
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < query.record().count(); ++i)
            values << (query.value(i).isNull() ? QStringLiteral("<null>") : query.value(i).toString().trimmed());
        rows << values.join(QLatin1Char('|'));
    }
    rows.sort();
    return rows;
}

// The user tables' columns with their types, the constraints (unnamed ones by kind only:
// the engine numbers them) and the index columns, and the schema version.
inline QStringList SchemaFingerprint(QSqlDatabase& db)
{
    QStringList lines;
    lines << RowsOf(db, QStringLiteral(
                            "SELECT rf.RDB$RELATION_NAME, rf.RDB$FIELD_NAME, f.RDB$FIELD_TYPE, f.RDB$FIELD_LENGTH, "
                            "COALESCE(rf.RDB$NULL_FLAG, 0), CAST(rf.RDB$DEFAULT_SOURCE AS VARCHAR(200)) "
                            "FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                            "JOIN RDB$RELATIONS r ON r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME "
                            "WHERE COALESCE(r.RDB$SYSTEM_FLAG, 0) = 0"));
    lines << RowsOf(db, QStringLiteral("SELECT RDB$RELATION_NAME, RDB$CONSTRAINT_TYPE, CASE WHEN RDB$CONSTRAINT_NAME "
                                       "STARTING WITH 'INTEG_' THEN '' ELSE RDB$CONSTRAINT_NAME END "
                                       "FROM RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME NOT STARTING WITH 'RDB$' "
                                       "AND RDB$RELATION_NAME NOT STARTING WITH 'MON$'"));
    lines << RowsOf(db, QStringLiteral("SELECT i.RDB$RELATION_NAME, COALESCE(i.RDB$UNIQUE_FLAG, 0), s.RDB$FIELD_NAME, "
                                       "s.RDB$FIELD_POSITION FROM RDB$INDICES i JOIN RDB$INDEX_SEGMENTS s ON "
                                       "s.RDB$INDEX_NAME = i.RDB$INDEX_NAME WHERE COALESCE(i.RDB$SYSTEM_FLAG, 0) = 0"));
    lines << RowsOf(db, QStringLiteral("SELECT 'version', Version FROM Schema_Version"));
    return lines;
}
