/*
 * Works out why a database does or does not open. ProbeDatabase checks the path first, then
 * attaches through the client API with a parameter block built from the login. On failure it sorts
 * the engine's status vector and message into a TDatabaseOpenKind through KindOf, and refines a
 * general failure by looking at the file's first byte or at the message. DatabaseOpenText turns
 * that kind into the operator's message, and IsDamagedFileError and DamagedFileText keep the
 * damaged-file test and wording in one place.
 */
#include "db/database_open.h"

#include "db/firebird_status.h"

#include "db/database_file.h"
#include "db/schema_version.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <ibase.h>

#include <string>

namespace {

// Every error code of a status vector.
bool HasCode(const ISC_STATUS* status, ISC_STATUS code)
{
    // A status vector is a run of (kind, value) pairs ended by isc_arg_end; only gds pairs carry
    // error codes, and each of them is compared with `code`.
    for (const ISC_STATUS* s = status; *s != isc_arg_end;) {
        const ISC_STATUS kind = *s++;
        const ISC_STATUS value = *s++;
        if (kind == isc_arg_gds && value == code)
            return true;
        // A cstring argument fills three slots, so one slot is still left to skip after the pair
        // read above.
        if (kind == isc_arg_cstring)
            ++s;   // length, then the pointer
    }
    return false;
}

TDatabaseOpenKind KindOf(const ISC_STATUS* status, const QString& text)
{
    // The order of the tests decides a status that carries several codes: a login refusal wins
    // over network, format and lock codes.
    if (HasCode(status, isc_login))
        return TDatabaseOpenKind::WrongPassword;
    if (HasCode(status, isc_network_error) || HasCode(status, isc_net_connect_err) ||
        HasCode(status, isc_net_connect_listen_err))
        return TDatabaseOpenKind::ServerUnreachable;
    if (HasCode(status, isc_bad_db_format))
        return TDatabaseOpenKind::NotADatabase;
    // The embedded engine of another process holds the file.
    if (HasCode(status, isc_lock_timeout) || HasCode(status, isc_lockmanerr) ||
        text.contains(QStringLiteral("already opened")) || text.contains(QStringLiteral("lock"), Qt::CaseInsensitive))
        return TDatabaseOpenKind::InUse;
    return TDatabaseOpenKind::Failed;
}

// Whether a local file begins as a database of the engine does: at least one page, the
// first of which is the header page (page type 1). An empty file, a text, a few kilobytes
// of anything else do not; the engine then reports only that it could not read a page.
bool BeginsAsDatabase(const QString& path)
{
    // A file shorter than 1024 bytes cannot hold even the smallest page.
    constexpr qint64 kSmallestPage = 1024;
    constexpr char kHeaderPageType = 1;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;   // unreadable: the engine's reason says why
    const QByteArray first = file.read(1);
    // For example, a 500-byte file, or a 4096-byte text file starting with a letter, is not a
    // database; an 8192-byte file whose first byte is 1 passes.
    return file.size() >= kSmallestPage && first.size() == 1 && first[0] == kHeaderPageType;
}

} // namespace

TDatabaseOpenResult ProbeDatabase(const QString& path, const TDatabaseLogin& login)
{
    TDatabaseOpenResult result;
    // A path of spaces only counts as no path.
    if (path.trimmed().isEmpty()) {
        result.Kind = TDatabaseOpenKind::NoPath;
        return result;
    }
    // Existence is checked only for local paths; a server path is judged by the attach alone.
    if (!IsServerPath(path) && !QFileInfo::exists(path)) {
        result.Kind = TDatabaseOpenKind::FileMissing;
        return result;
    }
    PrepareFirebirdEnvironment();
    std::string dpb;
    dpb.push_back(char(isc_dpb_version1));
    auto add = [&dpb](char tag, const QByteArray& text) {
        dpb.push_back(tag);
        dpb.push_back(char(text.size()));
        dpb.append(text.constData(), size_t(text.size()));
    };
    // As in WithConnection, a local file always opens with the default administrator login and no
    // password.
    const TDatabaseLogin used = IsServerPath(path) ? login : TDatabaseLogin{};
    const QByteArray user = used.User.toUtf8();
    const QByteArray password = used.Password.toUtf8();
    const QByteArray role = used.Role().toUtf8();
    // Each text in the block has a one-byte length, so a longer user or password is returned
    // without an attach, with only EngineReason set.
    if (user.size() > 255 || password.size() > 255) {
        result.EngineReason = QStringLiteral("the user name or the password is longer than 255 bytes");
        return result;
    }
    add(isc_dpb_user_name, user);
    // Only a server connection sends a password.
    if (IsServerPath(path))
        add(isc_dpb_password, password);
    if (!role.isEmpty())
        add(isc_dpb_sql_role_name, role);
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    const QByteArray name = QFile::encodeName(path);
    // The attach is only a probe: on success it is detached at once and nothing stays open.
    if (isc_attach_database(status, short(name.size()), name.constData(), &db, short(dpb.size()), dpb.data())) {
        result.EngineReason = FirebirdStatusText(status);
        result.Kind = KindOf(status, result.EngineReason);
        // Failed is refined only when no specific code matched: a local file that does not start
        // like a database becomes NotADatabase, and otherwise a read-failure wording in the
        // message means Damaged.
        if (result.Kind == TDatabaseOpenKind::Failed && !IsServerPath(path) && !BeginsAsDatabase(path))
            result.Kind = TDatabaseOpenKind::NotADatabase;
        else if (result.Kind == TDatabaseOpenKind::Failed && IsDamagedFileError(result.EngineReason))
            result.Kind = TDatabaseOpenKind::Damaged;
        return result;
    }
    isc_detach_database(status, &db);
    result.Kind = TDatabaseOpenKind::Opened;
    return result;
}

// Either phrase, in any letter case, marks the file as damaged.
bool IsDamagedFileError(const QString& engineReason)
{
    // The client library words every failed read of a page so.
    return engineReason.contains(QStringLiteral("I/O error"), Qt::CaseInsensitive) ||
           engineReason.contains(QStringLiteral("database file appears corrupt"), Qt::CaseInsensitive);
}

QString DamagedFileText()
{
    return QStringLiteral("файл базы данных поврежден: часть его не читается (файл обрезан или испорчен); "
                          "восстановите базу данных из резервной копии");
}

QString DatabaseOpenText(const TDatabaseOpenResult& result, const QString& path)
{
    // Opened gives an empty text; only ServerUnreachable and the generic fallback include the
    // engine's own reason.
    switch (result.Kind) {
    case TDatabaseOpenKind::Opened: return QString();
    case TDatabaseOpenKind::NoPath: return QStringLiteral("База данных не задана.");
    case TDatabaseOpenKind::FileMissing: return QStringLiteral("Файл БД не найден: %1").arg(path);
    case TDatabaseOpenKind::NotADatabase: return QStringLiteral("Файл %1 не является базой данных.").arg(path);
    case TDatabaseOpenKind::Damaged: return QStringLiteral("База данных %1: %2.").arg(path, DamagedFileText());
    case TDatabaseOpenKind::InUse:
        return QStringLiteral("База данных %1 уже открыта другой копией программы. Закройте её и повторите.").arg(path);
    case TDatabaseOpenKind::ServerUnreachable:
        return QStringLiteral("Сервер базы данных %1 недоступен: %2").arg(path, result.EngineReason);
    case TDatabaseOpenKind::WrongPassword:
        return QStringLiteral("Сервер базы данных %1 не принял пользователя и пароль (настройки DBUser и DBPassword).")
            .arg(path);
    case TDatabaseOpenKind::OtherVersion: return SchemaVersionMismatchText(path, result.FoundVersion);
    case TDatabaseOpenKind::Failed: break;
    }
    // Failed falls through to this generic text, which includes the engine's reason.
    return QStringLiteral("База данных %1 не открыта: %2").arg(path, result.EngineReason);
}
