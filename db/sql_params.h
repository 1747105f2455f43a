#pragma once
// Named parameters of a statement: ":Name" in the text, {"Name", value} here. Every value
// reaches the database bound, never spliced into the statement text.

#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

using TSqlParam = std::pair<QString, QVariant>;
using TSqlParams = std::vector<TSqlParam>;

class QSqlQuery;

// Binds every parameter of `params` to the prepared query.
void BindParams(QSqlQuery& query, const TSqlParams& params);
