/*
 * Makes new database files and gives short-lived connections for setup work. CreateDatabaseFile
 * prepares the engine's lock folder and creates the file through the client API with a hand-built
 * parameter block. It runs the compiled-in statements from SchemaStatements in one transaction,
 * then, unless version 1 is asked for, reconnects through WithConnection to apply the upgrade
 * steps; a failure at any stage drops or removes the file. WithConnection gives each call a
 * uniquely named Qt connection and removes it afterwards. PrepareFirebirdEnvironment and
 * KeepEngineRunningOnTerminationSignals set process-wide engine state before connections are made.
 */
#include "db/database_file.h"

#include "db/firebird_status.h"

#include "db/schema_version.h"
#include "model/settings_file.h"

#include <QAtomicInt>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtGlobal>

#include <ibase.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kSchemaText[] =
#include "resources/schema_data.inc"
    ;

// A folder of the current user's own, created with owner-only rights. A folder that exists
// but belongs to someone else is not used.
bool MakeOwnFolder(const QString& path)
{
    // mkpath also succeeds when the folder already exists, so ownership has to be checked next.
    if (!QDir().mkpath(path))
        return false;
    // The owner check rejects a folder that another user made first; chmod then narrows an
    // existing folder of ours to owner-only as well.
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || info.st_uid != ::getuid())
        return false;
    ::chmod(QFile::encodeName(path).constData(), 0700);
    return true;
}

// A database parameter block: tag, length, bytes.
class TParameterBlock
{
public:
    // Each block starts with the version byte; tags follow in the order they are added.
    TParameterBlock() { Bytes.push_back(static_cast<char>(isc_dpb_version1)); }
    void AddText(char tag, const QByteArray& text)
    {
        Bytes.push_back(tag);
        // The length takes one byte, so a text must be at most 255 bytes.
        Bytes.push_back(static_cast<char>(text.size()));
        Bytes.append(text.constData(), static_cast<size_t>(text.size()));
    }
    void AddInteger(char tag, quint32 value)
    {
        Bytes.push_back(tag);
        // Integers always take four bytes, least significant first: 8192 becomes 00 20 00 00.
        Bytes.push_back(4);
        for (int i = 0; i < 4; ++i)
            Bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));   // little-endian
    }
    const char* Data() const { return Bytes.data(); }
    // The engine's API takes the block length as a short.
    short Size() const { return static_cast<short>(Bytes.size()); }

private:
    std::string Bytes;
};

} // namespace

// Only the user differs from the general overload; on a local path the login is replaced by the
// default one anyway.
bool WithConnection(const QString& path, const QString& password, const std::function<bool(QSqlDatabase&)>& work,
                    QString* error)
{
    return WithConnection(path, TDatabaseLogin{kAdministratorUser, password}, work, error);
}

bool WithConnection(const QString& path, const TDatabaseLogin& login, const std::function<bool(QSqlDatabase&)>& work,
                    QString* error)
{
    // A process-wide counter gives each call its own connection name (pelicor-file-0,
    // pelicor-file-1, …), so concurrent or nested calls never share a QSqlDatabase.
    static QAtomicInt nextNumber;
    const QString name = QStringLiteral("pelicor-file-%1").arg(nextNumber.fetchAndAddRelaxed(1));
    // A local file ignores the given login and opens with the default login: the administrator
    // with an empty password.
    const TDatabaseLogin used = IsServerPath(path) ? login : TDatabaseLogin{};
    bool ok = false;
    {
        // The QSqlDatabase lives in this inner block, so no copy of it remains when removeDatabase
        // runs below.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
        db.setDatabaseName(path);
        db.setUserName(used.User);
        db.setPassword(used.Password);
        // The role is requested only for a non-administrator user, the only case where Role() is
        // non-empty.
        if (!used.Role().isEmpty())
            db.setConnectOptions(QStringLiteral("ISC_DPB_SQL_ROLE_NAME=") + used.Role());
        if (!db.open()) {
            if (error)
                *error = db.lastError().text();
        } else {
            // The result of `work` becomes the call's result; the connection is closed whatever it
            // returns.
            ok = work(db);
            db.close();
        }
    }
    // Runs on an open failure too, so the name is released either way.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

void PrepareFirebirdEnvironment()
{
    // A lock folder already set by the user or by an earlier call is left as it is, which makes
    // repeated calls cheap.
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        return;
    QStringList candidates;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        candidates << runtime + QStringLiteral("/pelicor-firebird");
    // The runtime folder is tried first; the cache folder is the fallback when XDG_RUNTIME_DIR is
    // unset or its subfolder cannot be made ours.
    candidates << QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Pelicor/firebird-lock");
    for (const QString& folder : candidates) {
        if (MakeOwnFolder(folder)) {
            // The first folder that passes MakeOwnFolder is handed to the engine through the
            // environment; if none passes, FIREBIRD_LOCK stays unset.
            qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
            return;
        }
    }
}

namespace {

// Asked by the client library before any stop of the engine; a non-zero answer refuses it.
int RefuseSignalShutdown(const int reason, const int, void*)
{
    // Only a stop caused by a signal is refused; a shutdown for any other reason goes ahead.
    return reason == fb_shutrsn_signal ? 1 : 0;
}

} // namespace

void KeepEngineRunningOnTerminationSignals()
{
    // The static local runs the registration on the first call only; later calls do nothing.
    static const bool registered = [] {
        ISC_STATUS_ARRAY status {};
        return fb_shutdown_callback(status, RefuseSignalShutdown, fb_shut_confirmation, nullptr) == 0;
    }();
    (void)registered;
}

QStringList SchemaStatements()
{
    QStringList statements;
    QString current;
    // Each line loses everything from its first "--" on and its surrounding spaces; lines left
    // blank are dropped.
    for (QString line : QString::fromUtf8(kSchemaText).split(QLatin1Char('\n'))) {
        const int comment = line.indexOf(QStringLiteral("--"));
        if (comment >= 0)
            line.truncate(comment);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        // Lines of one statement are joined with newlines, so an error can quote just the
        // statement's first line.
        if (!current.isEmpty())
            current += QLatin1Char('\n');
        // A line ending in a semicolon closes the statement, and the semicolon is dropped: "CREATE
        // TABLE T (" then "ID INTEGER);" give "CREATE TABLE T (\nID INTEGER)".
        if (line.endsWith(QLatin1Char(';'))) {
            current += line.chopped(1);
            statements << current;
            current.clear();
        } else {
            current += line;
        }
    }
    // A last statement without a closing semicolon is kept too.
    if (!current.trimmed().isEmpty())
        statements << current;
    return statements;
}

bool CreateDatabaseFile(const QString& path, const QString& password, QString* error, int version)
{
    PrepareFirebirdEnvironment();
    // Fills `error` when one is given and returns false, so each early exit fits in one line.
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("no database path given"));
    // Existence is checked only for a local path; a server path goes straight to the engine.
    if (!IsServerPath(path) && QFileInfo::exists(path))
        return fail(QStringLiteral("%1 exists already").arg(path));

    // The creating connection is always the administrator.
    TParameterBlock dpb;
    dpb.AddText(isc_dpb_user_name, kAdministratorUser.toUtf8());
    // An empty password is left out of the block entirely.
    if (!password.isEmpty())
        dpb.AddText(isc_dpb_password, password.toUtf8());
    dpb.AddInteger(isc_dpb_page_size, 8192);
    dpb.AddInteger(isc_dpb_sql_dialect, 3);
    dpb.AddText(isc_dpb_set_db_charset, QByteArrayLiteral("WIN1251"));
    // UTF8 as the client character set matches the statement texts, which are sent below as UTF-8,
    // while WIN1251 is the stored default.
    dpb.AddText(isc_dpb_lc_ctype, QByteArrayLiteral("UTF8"));

    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    const QByteArray name = QFile::encodeName(path);
    // A non-zero return means the create failed; nothing exists yet that would need dropping.
    if (isc_create_database(status, static_cast<short>(name.size()), name.constData(), &db, dpb.Size(), dpb.Data(), 0))
        return fail(FirebirdStatusText(status));

    // Every table in one transaction: either the whole schema is there or the file goes.
    QString failure;
    isc_tr_handle transaction = 0;
    if (isc_start_transaction(status, &transaction, 1, &db, 0, nullptr)) {
        failure = FirebirdStatusText(status);
    } else {
        for (const QString& statement : SchemaStatements()) {
            const QByteArray text = statement.toUtf8();
            // Dialect 3 is passed with each statement; the first failure stops the loop, and its
            // message names the statement's first line.
            if (isc_dsql_execute_immediate(status, &db, &transaction, 0, text.constData(), 3, nullptr)) {
                failure = FirebirdStatusText(status) + QStringLiteral(" in: ") + statement.section(QLatin1Char('\n'), 0, 0);
                break;
            }
        }
        if (failure.isEmpty() && isc_commit_transaction(status, &transaction))
            failure = FirebirdStatusText(status);
        // After a failed commit the handle may still be set, so the transaction is rolled back
        // before the drop.
        if (!failure.isEmpty() && transaction)
            isc_rollback_transaction(status, &transaction);
    }
    if (!failure.isEmpty()) {
        // The drop uses the attachment that is still open, which also ends it.
        isc_drop_database(status, &db);
        return fail(failure);
    }
    // The creating attachment is closed before WithConnection opens one of its own below.
    isc_detach_database(status, &db);

    // The tables of version 1 are there; the steps bring them to the current version.
    if (version != 1 &&
        !WithConnection(path, password,
                        [&](QSqlDatabase& connection) { return ApplySchemaSteps(connection, &failure, version); },
                        &failure)) {
        // The upgrade failed after the detach, so the file is attached again just to be dropped;
        // if that attach fails, a local file is deleted from disk instead.
        db = 0;
        if (!isc_attach_database(status, static_cast<short>(name.size()), name.constData(), &db, dpb.Size(), dpb.Data()))
            isc_drop_database(status, &db);
        else if (!IsServerPath(path))
            QFile::remove(path);
        // `failure` holds either WithConnection's open error or the message set by
        // ApplySchemaSteps.
        return fail(failure);
    }
    // The laboratory's records are for the user who made the file.
    if (!IsServerPath(path))
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}
