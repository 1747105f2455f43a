#include "db/program_rights.h"

#include "db/database_login.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace {

// What the program does on most tables: reads, adds and changes rows. A process, a channel of
// the directories or a reference instrument that the operator deletes is only marked deleted.
const QString kDefaultTableRights = QStringLiteral("SELECT, INSERT, UPDATE");

// The tables whose rights differ from the default (names as the engine keeps them).
struct TTableRights {
    QString Table;
    QString Rights;
};
const TTableRights kTableRights[] = {
    // A channel stored again replaces its row, its parameters and its readings, and the
    // points of a process are written anew: these rows really go.
    {QStringLiteral("CHANNEL_TABLE"), QStringLiteral("SELECT, INSERT, UPDATE, DELETE")},
    {QStringLiteral("CHAN_PARAM_TABLE"), QStringLiteral("SELECT, INSERT, UPDATE, DELETE")},
    {QStringLiteral("MEASURE_TABLE"), QStringLiteral("SELECT, INSERT, UPDATE, DELETE")},
    {QStringLiteral("POINT_PARAM_TABLE"), QStringLiteral("SELECT, INSERT, UPDATE, DELETE")},
    // The history is only ever added to (its triggers refuse changes from anybody); its head
    // row, which holds the end of the chain, is only moved on.
    {QStringLiteral("HISTORY_TABLE"), QStringLiteral("SELECT, INSERT")},
    {QStringLiteral("HISTORY_HEAD_TABLE"), QStringLiteral("SELECT, UPDATE")},
    // An issued protocol is added and later marked replaced, never deleted.
    {QStringLiteral("ISSUED_PROTOCOL_TABLE"), QStringLiteral("SELECT, INSERT, UPDATE")},
    // The version of the tables is written by pelicor-initdb alone.
    {QStringLiteral("SCHEMA_VERSION"), QStringLiteral("SELECT")},
};

QString RightsOf(const QString& table)
{
    for (const TTableRights& rights : kTableRights) {
        if (rights.Table == table)
            return rights.Rights;
    }
    return kDefaultTableRights;
}

// A name as a quoted identifier: it can only ever name one object.
QString Quoted(const QString& name)
{
    QString text = name;
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Runs `body` in a transaction of its own and commits it; rolls back when it fails.
bool InTransaction(QSqlDatabase& db, const std::function<bool(QSqlQuery&)>& body, QString* error)
{
    if (!db.transaction()) {
        SetError(error, db.lastError().text());
        return false;
    }
    bool ok = false;
    {
        QSqlQuery query(db);
        ok = body(query);
    }
    if (ok && !db.commit()) {
        SetError(error, db.lastError().text());
        ok = false;
    }
    if (!ok)
        db.rollback();
    return ok;
}

// The first column of every row of `sql`, trimmed.
bool Names(QSqlQuery& query, const QString& sql, const QVariantList& values, QStringList& names, QString* error)
{
    if (!query.prepare(sql)) {
        SetError(error, query.lastError().text());
        return false;
    }
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        SetError(error, query.lastError().text());
        return false;
    }
    while (query.next())
        names << query.value(0).toString().trimmed();
    return true;
}

// Runs `statements` one after the other; the failing one is named (they hold no secret).
bool RunAll(QSqlQuery& query, const QStringList& statements, QString* error)
{
    for (const QString& statement : statements) {
        if (!query.exec(statement)) {
            SetError(error, query.lastError().text() + QStringLiteral(" in: ") + statement);
            return false;
        }
    }
    return true;
}

} // namespace

bool GrantProgramRights(QSqlDatabase& db, QString* error)
{
    QStringList roles;
    if (!InTransaction(db, [&](QSqlQuery& query) {
            return Names(query, QStringLiteral("SELECT RDB$ROLE_NAME FROM RDB$ROLES WHERE RDB$ROLE_NAME = ?"),
                         {kProgramRole}, roles, error);
        }, error))
        return false;
    // A role must be committed before anything is granted to it.
    if (roles.isEmpty() && !InTransaction(db, [&](QSqlQuery& query) {
            return RunAll(query, {QStringLiteral("CREATE ROLE ") + Quoted(kProgramRole)}, error);
        }, error))
        return false;

    return InTransaction(db, [&](QSqlQuery& query) {
        QStringList tables, sequences, exceptions;
        if (!Names(query, QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) "
                                         "= 0 ORDER BY RDB$RELATION_NAME"),
                   {}, tables, error) ||
            !Names(query, QStringLiteral("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, "
                                         "0) = 0 ORDER BY RDB$GENERATOR_NAME"),
                   {}, sequences, error) ||
            !Names(query, QStringLiteral("SELECT RDB$EXCEPTION_NAME FROM RDB$EXCEPTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, "
                                         "0) = 0 ORDER BY RDB$EXCEPTION_NAME"),
                   {}, exceptions, error))
            return false;
        const QString role = Quoted(kProgramRole);
        QStringList statements;
        // Exactly the rights of the table: any the role held before are taken back first.
        for (const QString& table : tables) {
            statements << QStringLiteral("REVOKE ALL ON %1 FROM %2").arg(Quoted(table), role)
                       << QStringLiteral("GRANT %1 ON %2 TO %3").arg(RightsOf(table), Quoted(table), role);
        }
        for (const QString& sequence : sequences)
            statements << QStringLiteral("GRANT USAGE ON SEQUENCE %1 TO %2").arg(Quoted(sequence), role);
        // The triggers' refusals raise these.
        for (const QString& exception : exceptions)
            statements << QStringLiteral("GRANT USAGE ON EXCEPTION %1 TO %2").arg(Quoted(exception), role);
        return RunAll(query, statements, error);
    }, error);
}

QString ProgramUserNameProblem(const QString& name)
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,30}$"));
    if (form.match(name).hasMatch() && name.compare(kAdministratorUser, Qt::CaseInsensitive) != 0 &&
        name.compare(kProgramRole, Qt::CaseInsensitive) != 0)
        return QString();
    return QStringLiteral("%1 cannot be the name of a program user: a letter, then letters, digits or _, at most 31 "
                          "in all, and neither %2 nor %3")
        .arg(name, kAdministratorUser, kProgramRole);
}

TProgramUserKind AddProgramUser(QSqlDatabase& db, const QString& name,
                                const std::function<std::optional<QString>()>& askPassword, QString* error)
{
    if (const QString problem = ProgramUserNameProblem(name); !problem.isEmpty()) {
        SetError(error, problem);
        return TProgramUserKind::Failed;
    }
    const QString user = name.toUpper();
    if (!GrantProgramRights(db, error))
        return TProgramUserKind::Failed;
    QStringList found;
    if (!InTransaction(db, [&](QSqlQuery& query) {
            return Names(query, QStringLiteral("SELECT SEC$USER_NAME FROM SEC$USERS WHERE SEC$USER_NAME = ?"), {user},
                         found, error);
        }, error))
        return TProgramUserKind::Failed;
    const TProgramUserKind kind = found.isEmpty() ? TProgramUserKind::Created : TProgramUserKind::Existed;
    if (kind == TProgramUserKind::Created) {
        const std::optional<QString> password = askPassword();
        if (!password || password->isEmpty()) {
            SetError(error, QStringLiteral("no password given for the new user %1; no user was made").arg(user));
            return TProgramUserKind::Failed;
        }
        // A user is made by a statement that takes no parameters: the password goes in as a
        // string literal, its quotes doubled. The statement is never put into a message.
        QString literal = *password;
        literal.replace(QLatin1Char('\''), QStringLiteral("''"));
        const bool created = InTransaction(db, [&](QSqlQuery& query) {
            if (query.exec(QStringLiteral("CREATE USER %1 PASSWORD '%2'").arg(Quoted(user), literal)))
                return true;
            SetError(error, QStringLiteral("the server did not create the user %1: %2").arg(user, query.lastError().text()));
            return false;
        }, error);
        literal.fill(QLatin1Char(' '));
        if (!created)
            return TProgramUserKind::Failed;
    }
    if (!InTransaction(db, [&](QSqlQuery& query) {
            return RunAll(query, {QStringLiteral("GRANT %1 TO %2").arg(Quoted(kProgramRole), Quoted(user))}, error);
        }, error))
        return TProgramUserKind::Failed;
    return kind;
}
