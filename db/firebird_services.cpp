/*
 * Runs backup and restore on a Firebird server through its service manager. BackupOnServer and
 * RestoreOnServer check the name lengths, build an action request in a TServiceBlock and hand it
 * to RunServiceAction. RunServiceAction attaches to the host's service_mgr as kAdministratorUser,
 * starts the action, then polls its text output until the server reports the action no longer
 * runs. A failure at any step comes back as the engine's status text, with the last three output
 * lines appended when there are any. SplitServerPath separates a host from its database part at
 * the first colon.
 */
#include "db/firebird_services.h"

#include "db/database_file.h"
#include "db/firebird_status.h"

#include <QByteArray>
#include <QStringList>

#include <ibase.h>

#include <string>

namespace {

// A service parameter block: the attach block has one-byte lengths, the request of an
// action two-byte ones (little-endian), as the service manager reads them.
class TServiceBlock
{
public:
    void AddByte(char tag) { Bytes.push_back(tag); }
    // Only for texts that FitsBlock has held to 255 bytes, since the length goes into a single
    // byte.
    void AddShortText(char tag, const QByteArray& text)
    {
        Bytes.push_back(tag);
        Bytes.push_back(static_cast<char>(text.size()));
        Bytes.append(text.constData(), static_cast<size_t>(text.size()));
    }
    // The length goes in two bytes, low byte first: a 300-byte name gives 0x2C, then 0x01.
    // FitsBlock keeps callers at or under 0xFFFF.
    void AddText(char tag, const QByteArray& text)
    {
        Bytes.push_back(tag);
        Bytes.push_back(static_cast<char>(text.size() & 0xFF));
        Bytes.push_back(static_cast<char>((text.size() >> 8) & 0xFF));
        Bytes.append(text.constData(), static_cast<size_t>(text.size()));
    }
    // Four bytes, low byte first, as the service manager reads an integer in a request.
    void AddInteger(char tag, quint32 value)
    {
        Bytes.push_back(tag);
        for (int i = 0; i < 4; ++i)
            Bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
    const char* Data() const { return Bytes.data(); }
    unsigned short Size() const { return static_cast<unsigned short>(Bytes.size()); }

private:
    std::string Bytes;
};

// Stores the text only when the caller passed somewhere to put it, and returns false so a failing
// path can return its result directly.
bool Fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// Texts longer than a block can carry are refused rather than cut.
bool FitsBlock(const QByteArray& text, int limit, QString* error)
{
    if (text.size() <= limit)
        return true;
    return Fail(error, QStringLiteral("a name of %1 bytes is too long for the server's service manager").arg(text.size()));
}

// Starts `request` on the service manager of `host` and reads its output until the server
// says it has finished. The server reports a failure of the action through the status of
// the last read; its last output lines go with the reason.
bool RunServiceAction(const QString& host, const QString& password, const TServiceBlock& request, QString* error)
{
    // The service's name length is passed as an unsigned short, hence its 0xFFFF limit. The user
    // and password go into one-byte lengths, hence 255.
    const QByteArray service = (host + QStringLiteral(":service_mgr")).toUtf8();
    const QByteArray user = kAdministratorUser.toUtf8();
    const QByteArray secret = password.toUtf8();
    if (!FitsBlock(service, 0xFFFF, error) || !FitsBlock(user, 255, error) || !FitsBlock(secret, 255, error))
        return false;
    TServiceBlock attach;
    attach.AddByte(isc_spb_version);
    attach.AddByte(isc_spb_current_version);
    attach.AddShortText(isc_spb_user_name, user);
    // An empty password is left out of the attach block, not sent with length zero.
    if (!secret.isEmpty())
        attach.AddShortText(isc_spb_password, secret);

    ISC_STATUS_ARRAY status{};
    isc_svc_handle handle = 0;
    if (isc_service_attach(status, static_cast<unsigned short>(service.size()), service.constData(), &handle,
                           attach.Size(), attach.Data()))
        return Fail(error, FirebirdStatusText(status));

    // From here the handle is open, so every path below reaches the detach. failure keeps the
    // first reason met.
    bool ok = true;
    QString failure;
    if (isc_service_start(status, &handle, nullptr, request.Size(), request.Data())) {
        ok = false;
        failure = FirebirdStatusText(status);
    }
    QStringList lastLines;
    while (ok) {
        const char items[] = {isc_info_svc_line};
        char buffer[1024];
        // The answer is the item's tag, a two-byte little-endian length, then that many bytes of
        // one output line.
        if (isc_service_query(status, &handle, nullptr, 0, nullptr, sizeof items, items, sizeof buffer, buffer)) {
            ok = false;
            failure = FirebirdStatusText(status);
            break;
        }
        if (buffer[0] != isc_info_svc_line) {
            ok = false;
            failure = QStringLiteral("unexpected answer of the service manager");
            break;
        }
        // A length of zero means no line is waiting now, not that the action is done.
        const int length = isc_vax_integer(buffer + 1, 2);
        if (length <= 0) {
            // No more output; the action has finished once the server no longer runs it.
            const char running[] = {isc_info_svc_running};
            if (isc_service_query(status, &handle, nullptr, 0, nullptr, sizeof running, running, sizeof buffer, buffer)) {
                ok = false;
                failure = FirebirdStatusText(status);
            }
            // The running item answers with a four-byte flag. Zero ends the loop with ok
            // unchanged; a non-zero flag goes back to polling for lines. An answer without that
            // tag also ends the loop.
            if (!ok || buffer[0] != isc_info_svc_running || isc_vax_integer(buffer + 1, 4) == 0)
                break;
            continue;
        }
        // Tag and length take three of the 1024 bytes, so a line holds at most 1021 bytes; a
        // larger length cannot lie inside this buffer.
        if (length > int(sizeof buffer) - 3) {
            ok = false;
            failure = QStringLiteral("unexpected answer of the service manager");
            break;
        }
        lastLines << QString::fromUtf8(buffer + 3, length).trimmed();
        // Only the three most recent lines are kept, for the failure message.
        if (lastLines.size() > 3)
            lastLines.removeFirst();
    }
    // A status array of its own keeps a detach error from replacing the reason already in failure;
    // the detach's result is not looked at.
    ISC_STATUS_ARRAY detachStatus{};
    isc_service_detach(detachStatus, &handle);
    if (!ok) {
        if (!lastLines.isEmpty())
            failure += QStringLiteral(" (last output: %1)").arg(lastLines.join(QStringLiteral(" / ")));
        return Fail(error, failure);
    }
    return true;
}

} // namespace

TServerPath SplitServerPath(const QString& path)
{
    if (!IsServerPath(path))
        return {};
    // Splits at the first colon only, so "host:C:/db.fdb" gives the host "host" and the database
    // "C:/db.fdb".
    const int colon = path.indexOf(QLatin1Char(':'));
    return {path.left(colon), path.mid(colon + 1)};
}

bool BackupOnServer(const QString& host, const QString& password, const QString& database, const QString& backupFile,
                    QString* error)
{
    const QByteArray databaseName = database.toUtf8();
    const QByteArray fileName = backupFile.toUtf8();
    // Both names go with two-byte lengths in the request, so each may hold up to 0xFFFF bytes of
    // UTF-8.
    if (!FitsBlock(databaseName, 0xFFFF, error) || !FitsBlock(fileName, 0xFFFF, error))
        return false;
    TServiceBlock request;
    request.AddByte(isc_action_svc_backup);
    request.AddText(isc_spb_dbname, databaseName);
    request.AddText(isc_spb_bkp_file, fileName);
    request.AddByte(isc_spb_verbose);   // output lines until the end, so the end can be waited for
    return RunServiceAction(host, password, request, error);
}

bool RestoreOnServer(const QString& host, const QString& password, const QString& backupFile, const QString& database,
                     QString* error)
{
    const QByteArray databaseName = database.toUtf8();
    const QByteArray fileName = backupFile.toUtf8();
    if (!FitsBlock(databaseName, 0xFFFF, error) || !FitsBlock(fileName, 0xFFFF, error))
        return false;
    TServiceBlock request;
    request.AddByte(isc_action_svc_restore);
    request.AddText(isc_spb_bkp_file, fileName);
    request.AddText(isc_spb_dbname, databaseName);
    // The options integer carries only the create flag, not the replace flag.
    request.AddInteger(isc_spb_options, isc_spb_res_create);
    // Verbose output keeps lines coming until the end, which RunServiceAction waits for.
    request.AddByte(isc_spb_verbose);
    return RunServiceAction(host, password, request, error);
}
