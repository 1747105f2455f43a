/*
 * Binds named parameters to a prepared query, adding each name's colon.
 */
#include "db/sql_params.h"

#include <QSqlQuery>

void BindParams(QSqlQuery& query, const TSqlParams& params)
{
    for (const auto& [name, value] : params)
        query.bindValue(QLatin1Char(':') + name, value);
}
