// pelicor-cli: the program's core without windows, for scripts and unattended work: the
// process list, reading the calibrator's archive into new processes, the results, the
// protocols, moving processes between databases as JSON, and a check of the database.
// Exit codes: 0 done, 2 bad arguments or input file, 3 database error, 4 calibrator link
// error. Messages go to the standard error stream, in Russian.

#include "archive/archive_browser.h"
#include "archive/archive_import.h"
#include "db/database_file.h"
#include "db/database_open.h"
#include "db/history_store.h"
#include "db/integrity_check.h"
#include "db/process_store.h"
#include "evaluation/channel_evaluation.h"
#include "evaluation/point_evaluation.h"
#include "link/communicator.h"
#include "link/diagnostic_log.h"
#include "link/frame_codec.h"
#include "metrology/number_format.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/device_profile.h"
#include "model/laboratory.h"
#include "model/messages.h"
#include "model/settings_file.h"
#include "process/archive_read_import.h"
#include "model/string_ids.h"
#include "model/string_table.h"
#include "process/process_actions.h"
#include "process/process_history.h"
#include "reports/engine/engine_texts.h"
#include "reports/engine/render.h"
#include "reports/report_preparation.h"
#include "reports/template_scope.h"
#include "registry/arshin_export.h"
#include "tools/cli/archive_session.h"
#include "tools/cli/evaluation_json.h"
#include "tools/cli/process_transfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTextStream>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Exit statuses that main returns. Scripts tell bad input (2), database (3) and calibrator link
// (4) failures apart by them, and every TStop thrown in this file carries one of these four
// values.
enum ExitCode : int { ExitDone = 0, ExitBadInput = 2, ExitDatabase = 3, ExitLink = 4 };

// A command ends early with its exit code and the message that says why.
struct TStop {
    // The status main returns after printing Text through Say. Throwing TStop unwinds the
    // command's stack, so destructors such as TArchiveCommand's still run before main reports it.
    int Code;
    QString Text;
};

// A function-local static, so the stream on stderr is built on first use and shared by every Say
// for the rest of the run.
QTextStream& Err()
{
    static QTextStream stream(stderr);
    return stream;
}

void Say(const QString& text)
{
    // Every message carries the program prefix. Qt::endl flushes the QTextStream buffer, so each
    // message reaches stderr as soon as it is said.
    Err() << "pelicor-cli: " << text << Qt::endl;
}

// The program's messages (the link, the archive browser, the evaluation) go to the error
// stream; nobody is there to answer a question, so none is answered with "yes".
class TConsoleMessages : public TMessageFacade
{
public:
    // The title and icon are dropped and only the text is printed. The reply is the choice that
    // goes on least: Ok only when Ok is the sole button, Cancel wherever Cancel is offered, and No
    // for plain yes/no questions.
    TMessageAnswer Show(const QString&, const QString& text, TMessageIcon, TMessageButtons buttons) override
    {
        Say(text);
        switch (buttons) {
        case TMessageButtons::Ok: return TMessageAnswer::Ok;
        case TMessageButtons::OkCancel:
        case TMessageButtons::YesNoCancel:
        case TMessageButtons::YesNoCancelDefaultNo: return TMessageAnswer::Cancel;
        case TMessageButtons::YesNo:
        case TMessageButtons::YesNoDefaultNo: return TMessageAnswer::No;
        }
        // Reached only for a button value outside the cases listed above; Cancel again declines.
        return TMessageAnswer::Cancel;
    }
};

// Printed by Run, trimmed of its leading and trailing blank lines, whenever --help or -h appears
// anywhere among the arguments.
const char* const kHelp = R"(Использование: pelicor-cli [--db ПУТЬ|СЕРВЕР:ПУТЬ] КОМАНДА ...

База данных: --db, иначе DBPath из ~/.config/Pelicor/Settings.conf
(для сервера пользователь и пароль берутся из DBUser и DBPassword того же файла;
без DBUser — SYSDBA).

Команды:
  list [--device N] [--json]
      процессы списка, новые сверху (N — тип прибора, по умолчанию 1)
  archive list --port УСТРОЙСТВО [--baud N]
      места архива поверок и архива серий прибора, в JSON
  archive import --port УСТРОЙСТВО --place N --kind ВИД [--baud N] [--yes|--no] [--again]
      читает запись N (1–25) архива поверок в новый процесс, как «Читать архив»;
      ВИД: rtd94 | rtd2009 | tc | unified; --yes или --no — ответ на вопрос,
      переносить ли запись без точки, на которую прибор ответил EMPTY
  series import --port УСТРОЙСТВО --place N [--baud N] [--again]
      читает серию N (1–25) архива серий в новый процесс
      (обе команды печатают идентификатор нового процесса; запись или серию,
      уже считанную в базу — тот же прибор, датчик, дата и время, — считывают
      еще раз только с --again, иначе код 2 и номер прежнего процесса)
  show ID --json
      весь процесс: настройки, каналы, точки, показания, эталоны
  evaluate ID --json [--monte-carlo [--trials N]]
  evaluate ID --monte-carlo [--trials N]
      результаты каждого канала и каждой точки; --monte-carlo добавляет
      проверку неопределенностей методом Монте-Карло (адаптивно до точности
      двух значащих цифр u или ровно N испытаний, 10000 … 4000000)
  print ID --template ФАЙЛ --pdf ВЫХОД.pdf [--allow-expired] [--force]
      протокол по шаблону, как его экспортирует предварительный просмотр;
      протоколу поверки при первой печати присваивается номер, и протокол
      сохраняется в базе как выданный; повторная печать записывает его
      выданную копию (те же байты); если у примененного эталона
      свидетельство истекло или не указано, протокол печатается только с
      --allow-expired; по шаблону для другого вида процесса (или серии по
      шаблону поверки) — только с --force
  export ID --json ВЫХОД.json
      процесс в файл JSON (с версией формата и всеми связями)
  import-json ВХОД.json
      новый процесс из файла export (печатает его идентификатор)
  update ID --json ВХОД.json [--reason "ПРИЧИНА"]
      заменяет изменяемые данные процесса данными из файла export; если по
      процессу выдан протокол, изменение того, что в нем указано, сохраняется
      только с причиной, а выданный протокол помечается замененным
  history ID [--json]
      история изменений процесса: время, кто, действие, поле, было → стало
  protocols ID [--extract НОМЕР --pdf ВЫХОД.pdf]
      выданные протоколы процесса; --extract записывает выданный PDF
  check [--json]
      проверка целостности базы данных, цепочки истории изменений и
      выданных протоколов
  arshin (--from ДАТА --to ДАТА | ID…) --xml ВЫХОД.xml [--with-protocol]
         [--skip-incomplete] [--again]
      результаты поверки для ФГИС «Аршин»: по одному на канал с выводом
      «Годен» или «Не годен»; файл проверяется по схеме ФГИС до записи.
      С неполными данными не пишется ничего (код 2), с --skip-incomplete
      пишутся полные, остальные перечисляются. Выгруженные каналы отмечаются;
      повторно — только с --again. --with-protocol прикладывает протокол (PDF).
      ДАТА: ДД.ММ.ГГГГ или ГГГГ-ММ-ДД

УСТРОЙСТВО: порт прибора, например ttyUSB0, pts/3 или /dev/pts/3; N для --baud —
скорость в бит/с (2400 … 115200), по умолчанию из настроек.

Коды завершения: 0 — выполнено; 2 — неверные аргументы или входной файл, запись
архива не перенесена по ответу (или без ответа) на вопрос или уже считана (без
--again); 3 — ошибка базы данных; 4 — ошибка связи с прибором (порт не открыт,
прибор не отвечает или отключен).
Диагностический журнал связи записывается в ~/.local/share/Pelicor/Log.txt.
)";

// ---------------------------------------------------------------------------------------
// arguments

// The arguments of one command: options with values, flags, and the plain arguments.
class TArguments
{
public:
    // Scans the arguments left to right. A value option takes the next argument, a flag is noted,
    // an unknown word starting with "--" is refused, and anything else is kept as plain. For
    // example, {"7", "--json", "out.json"} with --json as a value option gives Plain {"7"} and
    // Values {--json: out.json}.
    TArguments(const QString& command, const QStringList& args, const QStringList& valueOptions, const QStringList& flags)
        : Command(command)
    {
        for (qsizetype i = 0; i < args.size(); ++i) {
            const QString& a = args[i];
            if (valueOptions.contains(a)) {
                // An empty value (an unset shell variable) or the next option is no value.
                if (i + 1 >= args.size() || args[i + 1].isEmpty() || valueOptions.contains(args[i + 1])
                    || flags.contains(args[i + 1]))
                    throw TStop{ExitBadInput, QStringLiteral("%1: у параметра %2 нет значения").arg(command, a)};
                // A value option may appear once. A flag may repeat, and it only lands in Flags
                // twice.
                if (Values.count(a))
                    throw TStop{ExitBadInput, QStringLiteral("%1: параметр %2 указан дважды").arg(command, a)};
                // The pre-increment consumes the value, so the loop's own ++i moves past it.
                Values[a] = args[++i];
            } else if (flags.contains(a)) {
                Flags << a;
            } else if (a.startsWith(QLatin1String("--"))) {
                throw TStop{ExitBadInput, QStringLiteral("%1: неизвестный параметр %2").arg(command, a)};
            } else {
                Plain << a;
            }
        }
    }

    // Returns nullopt when the option was not given. The constructor refuses empty values, so a
    // present value is never empty.
    std::optional<QString> Value(const QString& option) const
    {
        const auto it = Values.find(option);
        return it == Values.end() ? std::nullopt : std::optional(it->second);
    }
    // Throws with the command's name when the option is missing, so the message names both the
    // command and the option.
    QString Required(const QString& option) const
    {
        const auto v = Value(option);
        if (!v || v->isEmpty())
            throw TStop{ExitBadInput, QStringLiteral("%1: не указан параметр %2").arg(Command, option)};
        return *v;
    }
    bool Flag(const QString& flag) const { return Flags.contains(flag); }
    // Used for the flags that choose a command's form, such as --json for show and evaluate.
    void RequireFlag(const QString& flag) const
    {
        if (!Flag(flag))
            throw TStop{ExitBadInput, QStringLiteral("%1: не указан параметр %2").arg(Command, flag)};
    }
    // The count must be exact. With fewer plain arguments the message names `what`; with more it
    // names the first surplus one. For example, count 1 with Plain {"5", "6"} reports "6".
    void ExpectPlain(int count, const QString& what) const
    {
        if (Plain.size() < count)
            throw TStop{ExitBadInput, QStringLiteral("%1: не указан %2").arg(Command, what)};
        if (Plain.size() > count)
            throw TStop{ExitBadInput, QStringLiteral("%1: лишний аргумент %2").arg(Command, Plain[count])};
    }
    // QList::value gives an empty string past the end. Arshin's loop and ProcessId rely on that to
    // tell a missing argument apart.
    QString PlainAt(int index) const { return Plain.value(index); }

    // The bounds are inclusive. toInt fails on non-digits, surrounding text and values that
    // overflow int, so "0", "abc" and "99999999999" all stop with exit code 2 when low is 1.
    static int Integer(const QString& text, int low, int high, const QString& what)
    {
        bool ok = false;
        const int value = text.toInt(&ok);
        if (!ok || value < low || value > high)
            throw TStop{ExitBadInput, QStringLiteral("%1 «%2» должен быть целым числом от %3 до %4").arg(what, text).arg(low).arg(high)};
        return value;
    }
    // A process identifier is as wide as the database issues it.
    TRowId ProcessId(int index = 0) const
    {
        // A missing argument arrives as an empty string, fails toLongLong, and so gets the same
        // message as a malformed one. Zero and negative numbers are refused as well.
        bool ok = false;
        const QString text = PlainAt(index);
        const TRowId value = text.toLongLong(&ok);
        if (!ok || value < 1)
            throw TStop{ExitBadInput, QStringLiteral("идентификатор процесса «%1» должен быть целым числом от 1 до %2")
                                          .arg(text)
                                          .arg(std::numeric_limits<TRowId>::max())};
        return value;
    }

private:
    QString Command;
    // Keyed by option name. The constructor's count check keeps one value per option.
    std::map<QString, QString> Values;
    QStringList Flags;
    // Kept in command-line order, so PlainAt(0) is always the first non-option word.
    QStringList Plain;
};

// ---------------------------------------------------------------------------------------
// files

void WriteFile(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short write leaves any earlier file at `path` untouched. Write failures count as bad input
    // (exit code 2), not as database errors.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw TStop{ExitBadInput, QStringLiteral("файл %1 не записан: %2").arg(path, file.errorString())};
}

// Three stops, each with exit code 2: the file will not open, the text is not valid JSON (the
// message gives the byte offset), or the top level is an array instead of an object.
QJsonObject ReadJsonFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TStop{ExitBadInput, QStringLiteral("файл %1 не открыт: %2").arg(path, file.errorString())};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        throw TStop{ExitBadInput, QStringLiteral("файл %1 не JSON: %2 (позиция %3)").arg(path, error.errorString()).arg(error.offset)};
    if (!document.isObject())
        throw TStop{ExitBadInput, QStringLiteral("файл %1: ожидается объект JSON").arg(path)};
    return document.object();
}

void PrintJson(const QJsonDocument& document)
{
    // Indented JSON is written as raw UTF-8 bytes through stdio and flushed at once, so a script
    // piping stdout gets the whole document even if the program stops later.
    const QByteArray bytes = document.toJson(QJsonDocument::Indented);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void PrintLine(const QString& text)
{
    // One UTF-8 line per call, with a newline added, written and flushed the same way as
    // PrintJson.
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------------------
// the database

class TOpenedDatabase
{
public:
    // The path comes from --db, or else from DBPath in the settings file; with neither, the
    // command stops with exit code 3. A server path goes to the database module as given. A local
    // path must exist and is made absolute before opening.
    explicit TOpenedDatabase(const QString& path)
    {
        Path = path;
        if (Path.isEmpty())
            Path = OpenSettingsFile()->value(SettingNames::DBPath).toString();
        if (Path.isEmpty())
            throw TStop{ExitDatabase, QStringLiteral("база данных не задана: укажите --db или DBPath в настройках")};
        if (!IsServerPath(Path) && !QFileInfo::exists(Path))
            throw TStop{ExitDatabase, QStringLiteral("файл БД не найден: %1").arg(Path)};
        if (!Module.OpenDatabase(IsServerPath(Path) ? Path : QFileInfo(Path).absoluteFilePath()))
            throw TStop{ExitDatabase, DatabaseOpenText(Module.LastOpenResult(), Path)};
    }
    // Lets the store functions, which take a TDatabase, use the opened module directly.
    TDatabase& operator*() { return Module; }
    TDatabase* operator->() { return &Module; }
    // Adds the module's last error to `what` when there is one. Callers use it just after a failed
    // call, while LastError still describes that failure.
    QString Failed(const QString& what) const
    {
        const QString reason = Module.LastError();
        return reason.isEmpty() ? what : what + QStringLiteral(": ") + reason;
    }

private:
    QString Path;
    // Owned here, so the connection lasts for the whole command that built this object.
    TDatabase Module;
};

// Warnings are printed first, even when the result is a failure. Done gives 0, and the two
// failures become TStops with their exit codes. The trailing return covers an outcome value
// outside the listed cases.
int Outcome(const ProcessTransfer::TResult& result)
{
    for (const QString& warning : result.Warnings)
        Say(warning);
    switch (result.Outcome) {
    case ProcessTransfer::TOutcome::Done: return ExitDone;
    case ProcessTransfer::TOutcome::BadInput: throw TStop{ExitBadInput, result.Message};
    case ProcessTransfer::TOutcome::DatabaseError: throw TStop{ExitDatabase, result.Message};
    }
    return ExitDone;
}

// ---------------------------------------------------------------------------------------
// commands over the database

int List(const QString& db, const QStringList& args)
{
    // --device takes 1 to 3. Without it, the DefaultDevice setting is used if it is positive, and
    // DeviceFerida otherwise. A missing setting reads as 0 and falls through to that default.
    const TArguments a(QStringLiteral("list"), args, {QStringLiteral("--device")}, {QStringLiteral("--json")});
    a.ExpectPlain(0, QString());
    int device = OpenSettingsFile()->value(SettingNames::DefaultDevice).toInt();
    if (device <= 0)
        device = Codes::DeviceFerida;
    if (const auto v = a.Value(QStringLiteral("--device")))
        device = TArguments::Integer(*v, 1, 3, QStringLiteral("тип прибора"));
    TOpenedDatabase database(db);
    TPartyFilter filter;
    filter.Order = 1;   // newest first
    // Only rows not marked deleted, for the chosen device type, are asked for. The filter's
    // ordering is turned into SQL together with these parameters.
    TSqlParams params{{QStringLiteral("Deleted"), 0}, {QStringLiteral("Device_Type"), device}};
    const QString sql = PartyFilterStatement(filter, params);
    QJsonArray rows;
    QStringList lines;
    // The callback runs once per row and fills both the JSON rows and the tab-separated lines.
    // --json then only decides which of the two is printed.
    const bool ok = database->Select(sql, params, [&](const QSqlQuery& row) {
        const int type = row.value(QStringLiteral("PROCESS_TYPE")).toInt();
        const int kind = row.value(QStringLiteral("PROCESS_KIND")).toInt();
        const int condition = row.value(QStringLiteral("CONDITION")).toInt();
        const int origin = row.value(QStringLiteral("IT_IS_ARCHIVEDATA")).toInt();
        // Joins PARTYDATE and PARTYTIME into one "yyyy-MM-ddTHH:mm:ss" text, which is used in both
        // outputs.
        const QString date = row.value(QStringLiteral("PARTYDATE")).toDate().toString(Qt::ISODate) + QLatin1Char('T')
                           + row.value(QStringLiteral("PARTYTIME")).toTime().toString(QStringLiteral("HH:mm:ss"));
        const QJsonObject entry{{QStringLiteral("id"), row.value(QStringLiteral("ID")).toLongLong()},
                                {QStringLiteral("number"), row.value(QStringLiteral("PARTY_NUMBER")).toInt()},
                                {QStringLiteral("date"), date},
                                {QStringLiteral("process_type"), type},
                                {QStringLiteral("process_type_text"), Codes::ProcessTypeShort(type)},
                                {QStringLiteral("process_kind"), kind},
                                {QStringLiteral("process_kind_text"), Codes::ProcessKindShort(kind)},
                                {QStringLiteral("condition"), condition},
                                {QStringLiteral("condition_text"), Codes::ConditionText(condition)},
                                {QStringLiteral("origin_text"), Codes::OriginText(origin)},
                                {QStringLiteral("commentary"), row.value(QStringLiteral("COMMENTARY")).toString()}};
        rows.append(entry);
        // Eight tab-separated cells in this order: id, number, date, type, kind, condition, origin
        // and commentary. The id is read back from the JSON entry, so both outputs show the same
        // number.
        lines << QStringList{QString::number(entry[QStringLiteral("id")].toInteger()),
                             QString::number(entry[QStringLiteral("number")].toInt()), date,
                             Codes::ProcessTypeShort(type), Codes::ProcessKindShort(kind),
                             Codes::ConditionText(condition), Codes::OriginText(origin),
                             entry[QStringLiteral("commentary")].toString()}
                     .join(QLatin1Char('\t'));
    });
    // Printing happens only after the whole select, so a database failure prints no partial list.
    if (!ok)
        throw TStop{ExitDatabase, database.Failed(QStringLiteral("список процессов не прочитан"))};
    if (a.Flag(QStringLiteral("--json")))
        PrintJson(QJsonDocument(rows));
    else
        for (const QString& line : lines)
            PrintLine(line);
    return ExitDone;
}

int Show(const QString& db, const QStringList& args, const QString& command)
{
    // One function serves two commands. For export, --json is a value option naming the output
    // file; for show, it is a flag that must be given and selects stdout. For example, "export 12
    // --json out.json" versus "show 12 --json".
    const bool toFile = command == QLatin1String("export");
    const TArguments a(command, args, toFile ? QStringList{QStringLiteral("--json")} : QStringList{},
                       toFile ? QStringList{} : QStringList{QStringLiteral("--json")});
    a.ExpectPlain(1, QStringLiteral("идентификатор процесса"));
    const TRowId id = a.ProcessId();
    const QString out = toFile ? a.Required(QStringLiteral("--json")) : QString();
    if (!toFile)
        a.RequireFlag(QStringLiteral("--json"));
    TOpenedDatabase database(db);
    TCalibrator process;
    ProcessTransfer::TRelations relations;
    // Outcome throws on any result but Done, so reaching the next line means the process and its
    // relations were loaded.
    Outcome(ProcessTransfer::Load(*database, id, process, relations));
    const QJsonDocument document(ProcessTransfer::ToJson(process, relations));
    if (toFile)
        WriteFile(out, document.toJson(QJsonDocument::Indented));
    else
        PrintJson(document);
    return ExitDone;
}

int ImportJson(const QString& db, const QStringList& args)
{
    const TArguments a(QStringLiteral("import-json"), args, {}, {});
    // The file is read and checked before the database is opened, so a bad file stops with exit
    // code 2 without touching the database.
    a.ExpectPlain(1, QStringLiteral("входной файл"));
    const QString path = a.PlainAt(0);
    TCalibrator process;
    ProcessTransfer::TRelations relations;
    const ProcessTransfer::TResult read = ProcessTransfer::FromJson(ReadJsonFile(path), process, relations);
    // Any failure to convert the file is reported as exit code 2, whatever outcome FromJson gave,
    // with the file's path in front.
    if (read.Outcome != ProcessTransfer::TOutcome::Done)
        throw TStop{ExitBadInput, QStringLiteral("файл %1: %2").arg(path, read.Message)};
    TOpenedDatabase database(db);
    const ProcessTransfer::TResult stored = ProcessTransfer::Import(*database, process, relations);
    Outcome(stored);
    // Prints the identifier the database gave the new process, so a script can use it in later
    // commands.
    PrintLine(QString::number(stored.PartyId));
    return ExitDone;
}

int Update(const QString& db, const QStringList& args)
{
    const TArguments a(QStringLiteral("update"), args, {QStringLiteral("--json"), QStringLiteral("--reason")}, {});
    a.ExpectPlain(1, QStringLiteral("идентификатор процесса"));
    const TRowId id = a.ProcessId();
    const QString path = a.Required(QStringLiteral("--json"));
    TCalibrator document;
    ProcessTransfer::TRelations relations;
    const ProcessTransfer::TResult read = ProcessTransfer::FromJson(ReadJsonFile(path), document, relations);
    if (read.Outcome != ProcessTransfer::TOutcome::Done)
        throw TStop{ExitBadInput, QStringLiteral("файл %1: %2").arg(path, read.Message)};
    TOpenedDatabase database(db);
    // The reason is trimmed, so a reason of blanks counts as none. Whether a reason is needed is
    // for Update to decide.
    const QString reason = a.Value(QStringLiteral("--reason")).value_or(QString()).trimmed();
    const ProcessTransfer::TResult updated = ProcessTransfer::Update(*database, id, document, relations, reason);
    // Bad input from Update is reported with the file's path. Other outcomes, including success,
    // go through Outcome, which also prints its warnings.
    if (updated.Outcome == ProcessTransfer::TOutcome::BadInput)
        throw TStop{ExitBadInput, QStringLiteral("файл %1: %2").arg(path, updated.Message)};
    return Outcome(updated);
}

// Loads a process as for a protocol.
void LoadForReport(TOpenedDatabase& database, TRowId id, TCalibrator& process)
{
    // NotFound is checked before the general failure, so a missing process gives exit code 2
    // rather than the database error code 3.
    const TStoreOutcome loaded = LoadProcess(*database, process, id, TLoadFor::Report);
    if (loaded.NotFound)
        throw TStop{ExitBadInput, QStringLiteral("процесса с идентификатором %1 нет в базе").arg(id)};
    if (!loaded)
        throw TStop{ExitDatabase, database.Failed(QStringLiteral("процесс %1 не прочитан из базы").arg(id))};
}

int Evaluate(const QString& db, const QStringList& args)
{
    // There are two forms. --json is required only without --monte-carlo, and --trials is accepted
    // only with --monte-carlo.
    const TArguments a(QStringLiteral("evaluate"), args, {QStringLiteral("--trials")},
                       {QStringLiteral("--json"), QStringLiteral("--monte-carlo")});
    a.ExpectPlain(1, QStringLiteral("идентификатор процесса"));
    const TRowId id = a.ProcessId();
    const bool monteCarlo = a.Flag(QStringLiteral("--monte-carlo"));
    if (!monteCarlo)
        a.RequireFlag(QStringLiteral("--json"));
    std::optional<TMonteCarloOptions> options;
    if (monteCarlo) {
        options.emplace();
        // Without --trials, FixedTrials keeps the value TMonteCarloOptions sets by default.
        if (const auto trials = a.Value(QStringLiteral("--trials"))) {
            bool ok = false;
            const qlonglong n = trials->toLongLong(&ok);
            // toLongLong refuses "1e4" and "10 000". The range is inclusive, so "9999" is refused
            // and "10000" is taken.
            if (!ok || n < 10'000 || n > 4'000'000)
                throw TStop{ExitBadInput, QStringLiteral("evaluate: --trials — целое число от 10000 до 4000000")};
            options->FixedTrials = n;
        }
    } else if (a.Value(QStringLiteral("--trials"))) {
        throw TStop{ExitBadInput, QStringLiteral("evaluate: --trials задается только с --monte-carlo")};
    }
    TOpenedDatabase database(db);
    TCalibrator process;
    LoadForReport(database, id, process);
    // Stops with exit code 2 for a device whose profile has no results, and names the devices that
    // do have them.
    if (!DeviceProfileOf(process.DeviceType).HasResults)
        throw TStop{ExitBadInput, QStringLiteral("результаты вычисляются только для процессов прибора «%1»")
                                      .arg(DeviceNamesWith(&TDeviceProfile::HasResults))};
    // Exceeding the channel or point limits only adds a warning; the evaluation still runs.
    if (process.Channels.size() > size_t(kMaxResultChannels) || process.Points.size() > size_t(kMaxResultPoints))
        Say(EvaluationLimitText());
    // --monte-carlo alone prints the text report. With --json as well, the options go into
    // EvaluationJson instead.
    if (monteCarlo && !a.Flag(QStringLiteral("--json"))) {
        for (const QString& line : MonteCarloReport(process, *options))
            PrintLine(line);
        return ExitDone;
    }
    PrintJson(QJsonDocument(EvaluationJson(process, options)));
    return ExitDone;
}

int Print(const QString& db, const QStringList& args)
{
    const TArguments a(QStringLiteral("print"), args, {QStringLiteral("--template"), QStringLiteral("--pdf")},
                       {QStringLiteral("--allow-expired"), QStringLiteral("--force")});
    a.ExpectPlain(1, QStringLiteral("идентификатор процесса"));
    const TRowId id = a.ProcessId();
    const QString templateFile = a.Required(QStringLiteral("--template"));
    const QString pdf = a.Required(QStringLiteral("--pdf"));
    // The template file is checked before the database is opened, so a mistyped path touches
    // nothing.
    if (!QFileInfo(templateFile).isFile())
        throw TStop{ExitBadInput, QStringLiteral("файл шаблона %1 не найден").arg(templateFile)};
    TOpenedDatabase database(db);
    TCalibrator process;
    LoadForReport(database, id, process);
    TProtocolReport protocol(process);
    protocol.Identity = ProtocolIdentityOf(process, LoadLaboratoryIdentity());
    // A template error and a device without results both stop here with exit code 2. Nothing has
    // been numbered or stored at this point.
    const TReportPreparation r = protocol.PrepareReport(templateFile);
    if (!r.Error.isEmpty())
        throw TStop{ExitBadInput, QStringLiteral("шаблон %1: %2").arg(templateFile, r.Error)};
    if (!r.Prepared)
        throw TStop{ExitBadInput, QStringLiteral("протокол готовится только для процессов прибора «%1»")
                                      .arg(DeviceNamesWith(&TDeviceProfile::HasResults))};
    // An annex is a template whose scope issues no protocol. It gets no number, no stored copy and
    // no reprint of an issued one.
    const bool annex = !r.Scope.IssuesProtocol();
    // An issued protocol is given back as it was issued, whatever changed since.
    std::optional<TIssuedProtocol> issued;
    if (!IssuedProtocolOf(*database, id, issued))
        throw TStop{ExitDatabase, database.Failed(QStringLiteral("выданные протоколы процесса %1 не прочитаны").arg(id))};
    // A reprint writes the stored PDF bytes and returns before the template-fit and
    // expired-certificate checks. The template given is not used for it.
    if (!annex && issued && issued->Number == process.Protocol.Number) {
        WriteFile(pdf, issued->Pdf);
        Say(QStringLiteral("протокол № %1 выдан %2; записана его копия")
                .arg(issued->Number, issued->IssuedAt.toString(QStringLiteral("dd.MM.yyyy hh:mm"))));
        return ExitDone;
    }
    // A template made for another kind of process, or a verification template over a
    // series, prints a protocol that looks valid and is not: refused unless forced, as the
    // program asks before printing one.
    if (!r.Fits) {
        const QString question = TemplateMismatchQuestion(QFileInfo(templateFile).fileName(), r.Scope,
                                                          process.General.ProcessType, process.General.ProcessKind);
        // Only the first line of the program's question is kept, the part that states the
        // mismatch.
        const QString mismatch = question.section(QLatin1Char('\n'), 0, 0);
        if (!a.Flag(QStringLiteral("--force")))
            throw TStop{ExitBadInput, mismatch + QStringLiteral("\nПротокол не напечатан; напечатать всё же: --force")};
        Say(mismatch);
    }
    // A reference standard used whose certificate expired or is not known stops the print
    // unless the command says to go on,
    // as the program's question does unless the operator answers "Да".
    if (const QString expired = ExpiredReferenceQuestion(process); !expired.isEmpty()) {
        if (!a.Flag(QStringLiteral("--allow-expired")))
            throw TStop{ExitBadInput, expired.section(QLatin1Char('\n'), 0, -2) +
                                          QStringLiteral("\nПротокол не напечатан; напечатать всё же: --allow-expired")};
        Say(expired.section(QLatin1Char('\n'), 0, -2));
    }
    if (!annex) {
        // The number is assigned before the report is rendered, so the PDF carries it. It uses the
        // laboratory's number pattern.
        const TStoreOutcome numbered = AssignProtocolNumber(*database, process, protocol.Identity.Laboratory.NumberPattern);
        if (!numbered)
            throw TStop{ExitDatabase, numbered.Text()};
    }
    std::optional<TIssuedProtocol> replaced;
    // The replaced protocol is looked up only once a number exists. A database failure here stops
    // with exit code 3.
    if (!process.Protocol.Number.isEmpty() && !ReplacedProtocolOf(*database, id, replaced))
        throw TStop{ExitDatabase, database.Failed(QStringLiteral("выданные протоколы процесса %1 не прочитаны").arg(id))};
    const QString numberText = IssuedNumberText(process.Protocol.Number, replaced);
    // The identity is published into the report's variables only when the number text or issue
    // date differs from the value set at preparation. This keeps the rendered protocol in step
    // with the number just assigned.
    if (protocol.Identity.Number != numberText || protocol.Identity.IssueDate != process.Protocol.IssueDate) {
        protocol.Identity.Number = numberText;
        protocol.Identity.IssueDate = process.Protocol.IssueDate;
        PublishProtocolIdentity(protocol.Identity, protocol.Report().Variables());
    }
    if (r.Evaluation.Limited())
        Say(EvaluationLimitText());
    for (const QString& warning : r.Warnings)
        Say(warning);
    // The notice that scripts are not run is printed once, and skipped when preparation already
    // reported it.
    if (protocol.Report().ContainsScript() && !r.Warnings.contains(EngineText::ScriptNotRun()))
        Say(EngineText::ScriptNotRun());
    const TPreparedReport prepared = protocol.Report().Prepare();
    // Warnings from rendering that preparation already gave are not printed a second time.
    for (const QString& warning : prepared.Warnings)
        if (!r.Warnings.contains(warning))
            Say(warning);
    QString error;
    if (!ExportPdf(prepared, pdf, &error, ProtocolTitle(process, process.Protocol.Number)))
        throw TStop{ExitBadInput, QStringLiteral("файл %1 не записан: %2").arg(pdf, error)};
    // The written file is read back, so the stored bytes are exactly those on disk. Later reprints
    // then give the same bytes.
    if (!annex && !process.Protocol.Number.isEmpty()) {
        QFile written(pdf);
        if (!written.open(QIODevice::ReadOnly))
            throw TStop{ExitBadInput, QStringLiteral("файл %1 не прочитан: %2").arg(pdf, written.errorString())};
        const TStoreOutcome stored = StoreIssuedProtocol(*database, process, written.readAll());
        if (!stored)
            throw TStop{ExitDatabase, stored.Text()};
    }
    return ExitDone;
}

QString ChangedAtText(const QDateTime& time)
{
    // Day-first text with seconds, used by the text output of history and protocols.
    return time.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

int History(const QString& db, const QStringList& args)
{
    const TArguments a(QStringLiteral("history"), args, {}, {QStringLiteral("--json")});
    a.ExpectPlain(1, QStringLiteral("идентификатор процесса"));
    const TRowId id = a.ProcessId();
    TOpenedDatabase database(db);
    std::vector<THistoryRow> rows;
    if (!THistoryStore(*database).Rows(id, rows))
        throw TStop{ExitDatabase, database.Failed(QStringLiteral("история процесса %1 не прочитана").arg(id))};
    // JSON output keeps every field raw and uses an ISO time with milliseconds. The text output
    // below turns action and field codes into names.
    if (a.Flag(QStringLiteral("--json"))) {
        QJsonArray array;
        for (const THistoryRow& row : rows)
            array.append(QJsonObject{{QStringLiteral("id"), row.Id},
                                     {QStringLiteral("time"), row.ChangedAt.toString(Qt::ISODateWithMs)},
                                     {QStringLiteral("operator"), row.Operator},
                                     {QStringLiteral("user"), row.WorkstationUser},
                                     {QStringLiteral("action"), row.Action},
                                     {QStringLiteral("record"), row.Record},
                                     {QStringLiteral("field"), row.Field},
                                     {QStringLiteral("old"), row.Old},
                                     {QStringLiteral("new"), row.New},
                                     {QStringLiteral("reason"), row.Reason}});
        PrintJson(QJsonDocument(array));
        return ExitDone;
    }
    for (const THistoryRow& row : rows) {
        // The first cells are the time, then "Operator (user)", or only the workstation user when
        // no operator is recorded, then the action. For example, operator "A" and user "u" give "A
        // (u)".
        QStringList cells{ChangedAtText(row.ChangedAt), row.Operator.isEmpty() ? row.WorkstationUser
                                                                               : row.Operator + QStringLiteral(" (") +
                                                                                     row.WorkstationUser + QLatin1Char(')'),
                          HistoryActionName(row.Action)};
        // A change of a field adds "record: field" and "old → new"; a row without a field adds
        // neither.
        if (!row.Field.isEmpty())
            cells << row.Record + QStringLiteral(": ") + HistoryFieldName(row.Field) << row.Old + QStringLiteral(" → ") + row.New;
        if (!row.Reason.isEmpty())
            cells << QStringLiteral("причина: ") + row.Reason;
        PrintLine(cells.join(QLatin1Char('\t')));
    }
    return ExitDone;
}

int Protocols(const QString& db, const QStringList& args)
{
    const TArguments a(QStringLiteral("protocols"), args, {QStringLiteral("--extract"), QStringLiteral("--pdf")}, {});
    a.ExpectPlain(1, QStringLiteral("идентификатор процесса"));
    const TRowId id = a.ProcessId();
    const auto extract = a.Value(QStringLiteral("--extract"));
    // --pdf is required with --extract and refused without it.
    const QString pdf = extract ? a.Required(QStringLiteral("--pdf")) : QString();
    if (!extract && a.Value(QStringLiteral("--pdf")))
        throw TStop{ExitBadInput, QStringLiteral("protocols: --pdf задается только с --extract")};
    TOpenedDatabase database(db);
    std::vector<TIssuedProtocol> protocols;
    // The third argument tells the store whether a protocol is to be extracted.
    if (!THistoryStore(*database).Issued(id, protocols, bool(extract)))
        throw TStop{ExitDatabase, database.Failed(QStringLiteral("выданные протоколы процесса %1 не прочитаны").arg(id))};
    if (extract) {
        for (const TIssuedProtocol& p : protocols) {
            // The first protocol whose number matches is written. When none matches, the command
            // stops with exit code 2.
            if (p.Number == *extract) {
                WriteFile(pdf, p.Pdf);
                return ExitDone;
            }
        }
        throw TStop{ExitBadInput, QStringLiteral("протокол № %1 по процессу %2 не выдавался").arg(*extract).arg(id)};
    }
    for (const TIssuedProtocol& p : protocols) {
        QStringList cells{p.Number, ChangedAtText(p.IssuedAt),
                          p.IssuedBy.isEmpty() ? p.WorkstationUser : p.IssuedBy + QStringLiteral(" (") + p.WorkstationUser + QLatin1Char(')')};
        // A replaced protocol adds its replacing number, when one is known, and the replacement
        // reason.
        if (p.Replaced)
            cells << (p.ReplacedByNumber.isEmpty() ? QStringLiteral("заменен") : QStringLiteral("заменен протоколом № ") + p.ReplacedByNumber)
                  << QStringLiteral("причина: ") + p.ReplaceReason;
        PrintLine(cells.join(QLatin1Char('\t')));
    }
    return ExitDone;
}

QString FindingText(const TIntegrityFinding& f)
{
    // Turns the finding's kind into a message. Each kind reads only the fields its message needs.
    if (f.Kind == QLatin1String("history-chain"))
        return QStringLiteral("история изменений: цепочка нарушена на записи %1 (запись изменена или удалена помимо "
                              "программы)")
            .arg(f.Id);
    if (f.Kind == QLatin1String("issued-protocol-hash"))
        return QStringLiteral("выданный протокол № %1 (запись %2): PDF не совпадает с сохраненной контрольной суммой")
            .arg(f.Name)
            .arg(f.Id);
    if (f.Kind == QLatin1String("completed-without-channels"))
        return QStringLiteral("процесс %1 (№ %2) завершен, но не имеет каналов").arg(f.Id).arg(f.Number);
    if (f.Kind == QLatin1String("completed-without-points"))
        return QStringLiteral("процесс %1 (№ %2) завершен, но не имеет точек").arg(f.Id).arg(f.Number);
    if (f.Kind == QLatin1String("duplicate-number"))
        return QStringLiteral("номер процесса %1 выдан %2 раз").arg(f.Number).arg(f.Count);
    // For this kind, the Id field is printed as the device type.
    if (f.Kind == QLatin1String("legacy-duplicate-number"))
        return QStringLiteral("примечание: номер процесса %1 (тип прибора %2) выдан %3 раз прежней версией программы; "
                              "обновление базы сохранило его у всех этих процессов, так как с ним напечатаны протоколы")
            .arg(f.Number)
            .arg(f.Id)
            .arg(f.Count);
    // Any other kind is taken as rows pointing at a missing record: table, row count and missing
    // identifier.
    return QStringLiteral("%1: %2 строк ссылаются на отсутствующую запись %3").arg(f.Table).arg(f.Count).arg(f.Id);
}

int Check(const QString& db, const QStringList& args)
{
    const TArguments a(QStringLiteral("check"), args, {}, {QStringLiteral("--json")});
    a.ExpectPlain(0, QString());
    TOpenedDatabase database(db);
    const TIntegrityReport report = CheckIntegrity(*database);
    // A check that could not read the database stops with exit code 3 before anything is printed.
    if (!report.Read)
        throw TStop{ExitDatabase, database.Failed(QStringLiteral("проверка базы данных не выполнена"))};
    if (a.Flag(QStringLiteral("--json"))) {
        auto listed = [](const std::vector<TIntegrityFinding>& list) {
            QJsonArray array;
            for (const TIntegrityFinding& f : list)
                array.append(QJsonObject{{QStringLiteral("kind"), f.Kind},
                                         {QStringLiteral("table"), f.Table},
                                         {QStringLiteral("id"), f.Id},
                                         {QStringLiteral("number"), f.Number},
                                         {QStringLiteral("count"), f.Count},
                                         {QStringLiteral("text"), FindingText(f)}});
            return array;
        };
        // schema_version is null when the report has none. Notes are listed apart from findings,
        // and both arrays use the same object shape.
        PrintJson(QJsonDocument(QJsonObject{
            {QStringLiteral("schema_version"), report.SchemaVersion ? QJsonValue(*report.SchemaVersion) : QJsonValue()},
            {QStringLiteral("clean"), report.Clean()},
            {QStringLiteral("findings"), listed(report.Findings)},
            {QStringLiteral("notes"), listed(report.Notes)}}));
    } else {
        PrintLine(QStringLiteral("версия схемы: %1")
                      .arg(report.SchemaVersion ? QString::number(*report.SchemaVersion) : QStringLiteral("не указана")));
        for (const TIntegrityFinding& f : report.Findings)
            PrintLine(FindingText(f));
        for (const TIntegrityFinding& f : report.Notes)
            PrintLine(FindingText(f));
        if (report.Clean())
            PrintLine(QStringLiteral("нарушений не найдено"));
    }
    // Findings are the answer of the check, not a failure of the tool; scripts tell them by
    // the exit code all the same.
    return report.Clean() ? ExitDone : ExitDatabase;
}

// ---------------------------------------------------------------------------------------
// commands over the calibrator

// The process of the calibrator family the link reads, and that family's link set to the
// port of the arguments.
std::unique_ptr<TCalibratorLink> SetUpLink(TCalibrator& process, TDiagnosticLog& log, const TArguments& a)
{
    // Sets the process to the first device type whose profile has a link. The frame codec of that
    // type then builds the link.
    process.DeviceType = DeviceTypesWith(&TDeviceProfile::HasLink).front();
    std::unique_ptr<TCalibratorLink> own = MakeCalibratorLink(log, *FrameCodecOfDevice(process.DeviceType));
    TCalibratorLink& link = *own;
    const QString port = a.Required(QStringLiteral("--port"));
    // "/dev/ttyUSB0" keeps the full path as DevicePath and "ttyUSB0" as PortName. Another absolute
    // path, such as "/tmp/x", is used whole for both. A bare name gets its device path from
    // DevicePathOf.
    if (port.startsWith(QLatin1Char('/'))) {
        link.DevicePath = port;
        link.PortName = port.startsWith(QLatin1String("/dev/")) ? port.mid(5) : port;
    } else {
        link.PortName = port;
        link.DevicePath = TCalibratorLink::DevicePathOf(port);
    }
    auto settings = OpenSettingsFile();
    // Defaults when the settings hold no value: baud index 3, parity index 0, stop-bits index 0.
    link.BaudIndex = uint8_t(settings->value(SettingNames::DefaultDeviceBaudRate, 3).toInt());
    link.ParityIndex = uint8_t(settings->value(SettingNames::DefaultDeviceParity, 0).toInt());
    link.StopBitsIndex = uint8_t(settings->value(SettingNames::DefaultDeviceStopBit, 0).toInt());
    if (const auto baud = a.Value(QStringLiteral("--baud"))) {
        // The text is first checked as a whole number from 1 to 1000000. It is then searched among
        // baud indexes 0 to 9, and a rate no index gives, such as 12345, is refused.
        const int rate = TArguments::Integer(*baud, 1, 1000000, QStringLiteral("скорость"));
        int index = 0;
        while (index < 10 && TCalibratorLink::BaudRateOf(index) != rate)
            ++index;
        if (index == 10)
            throw TStop{ExitBadInput, QStringLiteral("скорость %1 бит/с не поддерживается прибором").arg(rate)};
        link.BaudIndex = uint8_t(index);
    }
    return own;
}

// A message of several lines as one line of the error stream: its lines become sentences.
QString OneLine(const QString& text)
{
    // Every line but the last gets a full stop unless it already ends with one or with a colon.
    // The lines are then joined with spaces, so "A\nB:\nC" becomes "A. B: C".
    QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        if (!lines[i].endsWith(QLatin1Char('.')) && !lines[i].endsWith(QLatin1Char(':')))
            lines[i] += QLatin1Char('.');
    return lines.join(QLatin1Char(' '));
}

// Where the program writes its diagnostic log (the user's data folder of "Pelicor").
QString DiagnosticLogPath()
{
    // The location follows the application name set in main. Because the organization name is
    // empty, no organization folder is added. The result of mkpath is not checked.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(folder);
    return folder + QStringLiteral("/Log.txt");
}

// One archive command over the calibrator: the browser's notices go to the error stream as
// they come, its question is answered by --yes or --no, and what the link noted goes to
// the diagnostic log where the program writes it, however the command ends.
class TArchiveCommand
{
public:
    TArchiveCommand(TCalibrator& process, TCalibratorLink& link, TDiagnosticLog& log, std::optional<bool> answer = {})
        : Link(link)
        , Log(log)
        , Session(process, link, log)
    {
        // Notices are printed as they arrive, except while Connect runs, and each is kept in Told
        // so Fail does not repeat it.
        Session.Tell = [this](const QString& text) {
            // A port that would not open is the command's own final word (see Connect).
            if (!Connecting)
                Say(OneLine(text));
            Told << text;
        };
        // Without --yes or --no, the question is declined silently and not added to Told. Fail
        // then appends the hint about the two flags.
        Session.TakeIncomplete = [this, answer](const QString& question) {
            if (!answer)
                return false;
            Say(OneLine(question) + (*answer ? QStringLiteral(" — да (--yes)")
                                                                                            : QStringLiteral(" — нет (--no)")));
            Told << question;
            return *answer;
        };
    }
    // Runs on every exit, including a TStop unwinding to main, so the link's notes reach the log
    // file however the command ends.
    ~TArchiveCommand()
    {
        if (Log.Count() > 0)
            Log.WriteTo(DiagnosticLogPath());   // an unwritable file is not reported
    }

    TArchiveSession& operator*() { return Session; }
    TArchiveSession* operator->() { return &Session; }

    // Opens the port and takes the calibrator under remote control, or stops with the cause.
    void Connect()
    {
        // Connecting is set only for the duration of Session.Connect, so open errors told during
        // it are not printed. The TStop below then prints the cause once.
        Connecting = true;
        const bool connected = Session.Connect();
        Connecting = false;
        if (connected)
            return;
        // The link's own open error is preferred. Without one, the calibrator was reached but did
        // not accept remote control.
        if (!Link.LastOpenErrorText.isEmpty())
            throw TStop{ExitLink, OneLine(Link.LastOpenErrorText)};
        throw TStop{ExitLink, QStringLiteral("нет связи с прибором: прибор не ответил на REMOTE или занят")};
    }

    // Stops with the cause of a listing or read that did not end as it should, and `what`.
    [[noreturn]] void Fail(const QString& what) const
    {
        using End = TArchiveBrowser::TReadEnd;
        const End end = Session.End();
        // Only a link that failed is a link error; a record the calibrator holds otherwise
        // than the list showed, or that has no points, is the archive's answer.
        int code = ExitLink;
        // Declined, ListingChanged and NoPoints are answers from the archive or the operator, so
        // they give exit code 2. Every other end counts as a link failure with exit code 4.
        if (end == End::Declined || end == End::ListingChanged || end == End::NoPoints)
            code = ExitBadInput;
        QString text = what;
        const QString cause = Session.EndText();
        // The cause is appended only when it was not already printed through Tell or
        // TakeIncomplete.
        if (!cause.isEmpty() && !Told.contains(cause))
            text += QStringLiteral(": ") + OneLine(cause);
        if (end == End::Declined && !Told.contains(cause))
            text += QStringLiteral(" (ответ на вопрос: --yes или --no)");
        throw TStop{code, text};
    }

private:
    // Link and Log are references, so the caller's link and log must outlive this object. Both are
    // declared before Session and so are bound before Session is built from them.
    TCalibratorLink& Link;
    TDiagnosticLog& Log;
    TArchiveSession Session;
    QStringList Told;
    bool Connecting = false;
};

// Cell 0 is the place and cell 1 is the sensor or the empty-place marker. Cells 2 onward hold the
// date and signals: one signal for series, and output, input and point count for verification
// records. A missing cell reads as an empty string, or 0 after toInt.
QJsonArray PlacesJson(const std::vector<QStringList>& rows, bool series)
{
    QJsonArray places;
    for (const QStringList& cells : rows) {
        QJsonObject place{{QStringLiteral("place"), cells.value(0).toInt()}};
        const bool empty = cells.value(1) == TArchiveBrowser::EmptyPlaceText();
        place.insert(QStringLiteral("empty"), empty);
        if (!empty) {
            place.insert(QStringLiteral("sensor"), cells.value(1).toInt());
            place.insert(QStringLiteral("date"), cells.value(2));
            if (series) {
                place.insert(QStringLiteral("signal"), cells.value(3));
            } else {
                place.insert(QStringLiteral("output_signal"), cells.value(3));
                place.insert(QStringLiteral("input_signal"), cells.value(4));
                place.insert(QStringLiteral("points"), cells.value(5).toInt());
            }
        }
        places.append(place);
    }
    return places;
}

int ArchiveList(const QStringList& args)
{
    // No database is opened, so only the port settings and the link are needed.
    const TArguments a(QStringLiteral("archive list"), args, {QStringLiteral("--port"), QStringLiteral("--baud")}, {});
    a.ExpectPlain(0, QString());
    TCalibrator process;
    TDiagnosticLog log;
    const std::unique_ptr<TCalibratorLink> link = SetUpLink(process, log, a);
    TArchiveCommand session(process, *link, log);
    session.Connect();
    std::vector<QStringList> records, series;
    // Both archives are listed over one connection. A failure in either stops the command, and
    // nothing is printed.
    if (!session->List(TArchiveBrowser::VerificationArchive, records) || !session->List(TArchiveBrowser::SeriesArchive, series))
        session.Fail(QStringLiteral("архив прибора не прочитан"));
    PrintJson(QJsonDocument(QJsonObject{{QStringLiteral("verification"), PlacesJson(records, false)},
                                        {QStringLiteral("series"), PlacesJson(series, true)}}));
    return ExitDone;
}

uint8_t KindOf(const QString& name)
{
    // Built once on first call. Unknown names stop with exit code 2 and the list of accepted ones.
    static const std::map<QString, uint8_t> kinds{{QStringLiteral("rtd94"), Codes::Rtd1994},
                                                  {QStringLiteral("rtd2009"), Codes::Rtd2009},
                                                  {QStringLiteral("tc"), Codes::Thermocouple},
                                                  {QStringLiteral("unified"), Codes::UnifiedInput}};
    const auto it = kinds.find(name);
    if (it == kinds.end())
        throw TStop{ExitBadInput, QStringLiteral("вид процесса «%1» неизвестен (rtd94, rtd2009, tc, unified)").arg(name)};
    return it->second;
}

int ArchiveImport(const QString& db, const QStringList& args, bool series)
{
    // --kind is a value option only for archive import. A series takes its kind from the
    // calibrator's record.
    const QString command = series ? QStringLiteral("series import") : QStringLiteral("archive import");
    QStringList options{QStringLiteral("--port"), QStringLiteral("--place"), QStringLiteral("--baud")};
    if (!series)
        options << QStringLiteral("--kind");
    const TArguments a(command, args, options, {QStringLiteral("--yes"), QStringLiteral("--no"), QStringLiteral("--again")});
    a.ExpectPlain(0, QString());
    // --yes and --no together are refused. With neither, `answer` stays empty and the question is
    // declined.
    if (a.Flag(QStringLiteral("--yes")) && a.Flag(QStringLiteral("--no")))
        throw TStop{ExitBadInput, QStringLiteral("%1: --yes и --no вместе").arg(command)};
    std::optional<bool> answer;
    if (a.Flag(QStringLiteral("--yes")) || a.Flag(QStringLiteral("--no")))
        answer = a.Flag(QStringLiteral("--yes"));
    // The place is 1-based on the command line and turned 0-based for the row index and for Read.
    const int place = TArguments::Integer(a.Required(QStringLiteral("--place")), 1, TArchiveBrowser::kPlaces,
                                          QStringLiteral("место архива"));
    const uint8_t kind = series ? uint8_t(Codes::NoProcessKind) : KindOf(a.Required(QStringLiteral("--kind")));
    TCalibrator process;
    TDiagnosticLog log;
    const std::unique_ptr<TCalibratorLink> link = SetUpLink(process, log, a);
    // The database is opened before connecting, so a database problem stops the command before the
    // calibrator is put under remote control.
    TOpenedDatabase database(db);

    TArchiveCommand session(process, *link, log, answer);
    session.Connect();
    std::vector<QStringList> rows;
    if (!session->List(series ? TArchiveBrowser::SeriesArchive : TArchiveBrowser::VerificationArchive, rows))
        session.Fail(QStringLiteral("архив прибора не прочитан"));
    // An empty place is refused from the listing, without reading the place.
    if (rows[size_t(place - 1)].value(1) == TArchiveBrowser::EmptyPlaceText())
        throw TStop{ExitBadInput, QStringLiteral("место %1 архива пусто").arg(place)};
    if (!session->Read(place - 1))
        session.Fail(QStringLiteral("место %1 архива не прочитано").arg(place));

    // The type and kind the program proposes; the operator's confirmation is the --kind
    // given, which must suit what the calibrator measured. A record stored before is stored
    // again only with --again.
    TArchiveReadImport import(*database, process);
    const bool again = a.Flag(QStringLiteral("--again"));
    if (!series) {
        // The signal of the first channel decides. With no channels it is None, and
        // SignalSuitsKind judges that as well.
        const TSignalKind signal = process.Channels.empty() ? TSignalKind::None : process.KindOf(process.Channels.front());
        if (!SignalSuitsKind(kind, signal))
            throw TStop{ExitBadInput, QStringLiteral("вид процесса %1 не подходит к записи (предлагается «%2»); процесс не записан")
                                          .arg(a.Required(QStringLiteral("--kind")),
                                               Codes::Text(Codes::ProcessKindBase, process.General.ProcessKind))};
        // Sets the kind the operator gave with --kind, and only after it was found to suit the
        // recorded signal.
        ConfirmArchiveProcessKind(process, kind);
    } else if (process.General.ProcessKind == Codes::NoProcessKind) {
        throw TStop{ExitBadInput, QStringLiteral("вид процесса серии не определен; процесс не записан")};
    }
    // No wizard follows that would store a series' channels later: they go with the process.
    if (const TStoreOutcome stored = import.Store(again, true); !stored) {
        if (stored.Refused && import.StoredBefore())
            throw TStop{ExitBadInput, QStringLiteral("%1, идентификатор %2; процесс не записан (считать еще раз: --again)")
                                          .arg(stored.What)
                                          .arg(import.StoredBefore().PartyId)};
        throw TStop{ExitDatabase, stored.Text()};
    }
    // PartyId is the identifier the store gave the new process.
    PrintLine(QString::number(process.PartyId));
    return ExitDone;
}

// A date of the command line: 13.12.2026 or 2026-12-13.
QDate CommandDate(const QString& text, const QString& option)
{
    // The day-first form is tried first and ISO second. A text valid in neither stops with exit
    // code 2 and names the option.
    QDate date = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    if (!date.isValid())
        date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid())
        throw TStop{ExitBadInput, QStringLiteral("arshin: %1 «%2» — дата ДД.ММ.ГГГГ или ГГГГ-ММ-ДД").arg(option, text)};
    return date;
}

int Arshin(const QString& db, const QStringList& args)
{
    const TArguments a(QStringLiteral("arshin"), args,
                       {QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--xml")},
                       {QStringLiteral("--with-protocol"), QStringLiteral("--skip-incomplete"), QStringLiteral("--again")});
    const QString out = a.Required(QStringLiteral("--xml"));
    const auto from = a.Value(QStringLiteral("--from"));
    const auto to = a.Value(QStringLiteral("--to"));
    std::vector<TRowId> ids;
    // Plain arguments are read as process identifiers until the first empty one, which PlainAt
    // also returns past the end.
    for (int i = 0; !a.PlainAt(i).isEmpty(); ++i)
        ids.push_back(a.ProcessId(i));
    // Exactly one source is accepted: both dates, or at least one identifier. Half a period, both
    // sources together, or neither stop with exit code 2.
    if (bool(from) != bool(to))
        throw TStop{ExitBadInput, QStringLiteral("arshin: период задается двумя параметрами --from и --to")};
    if (from && !ids.empty())
        throw TStop{ExitBadInput, QStringLiteral("arshin: укажите либо период --from … --to, либо идентификаторы процессов")};
    if (!from && ids.empty())
        throw TStop{ExitBadInput, QStringLiteral("arshin: не указаны ни период --from … --to, ни идентификаторы процессов")};
    TOpenedDatabase database(db);
    if (from) {
        const QDate first = CommandDate(*from, QStringLiteral("--from"));
        const QDate last = CommandDate(*to, QStringLiteral("--to"));
        const auto found = VerificationsBetween(*database, first, last);
        if (!found)
            throw TStop{ExitDatabase, database.Failed(QStringLiteral("список процессов не прочитан"))};
        // An empty period gives exit code 2 with the dates of the period.
        if (found->empty())
            throw TStop{ExitBadInput, StringFormat(StringId::kFmtArshinNoProcesses, {first.toString(QStringLiteral("dd.MM.yyyy")),
                                                          last.toString(QStringLiteral("dd.MM.yyyy"))})};
        ids = *found;
    } else {
        // Each identifier given is checked to exist before any results are collected.
        for (const TRowId id : ids)
            if (!TProcessStore(*database).PartyExists(id))
                throw TStop{ExitBadInput, QStringLiteral("процесса с идентификатором %1 нет в базе").arg(id)};
    }
    TArshinOptions options;
    options.Laboratory = LoadLaboratoryIdentity();
    options.WithProtocol = a.Flag(QStringLiteral("--with-protocol"));
    options.Again = a.Flag(QStringLiteral("--again"));
    const TArshinBatch batch = CollectArshinResults(*database, ids, options);
    if (!batch.DatabaseError.isEmpty())
        throw TStop{ExitDatabase, QStringLiteral("процесс не прочитан из базы: %1").arg(batch.DatabaseError)};
    // Every refusal is printed, and those refused only because they were exported before get the
    // --again hint.
    for (const TArshinRefusal& refusal : batch.Refusals)
        Say(refusal.ExportedBefore ? refusal.Text() + QStringLiteral(" (повторно: --again)") : refusal.Text());
    // Without --skip-incomplete, any refusal stops the command before the file is written.
    if (!batch.Refusals.empty() && !a.Flag(QStringLiteral("--skip-incomplete")))
        throw TStop{ExitBadInput, StringText(StringId::kMsgArshinIncomplete)};
    if (batch.Results.empty())
        throw TStop{ExitBadInput, StringText(StringId::kMsgArshinNothing)};
    // Stamped with today's date. The file is written only when Written is set; otherwise its text
    // is the reason for exit code 2.
    const TArshinWriteOutcome written = WriteArshinFile(*database, batch.Results, out, QDate::currentDate());
    if (!written.Written)
        throw TStop{ExitBadInput, written.Text};
    // Counted by result: a channel refused for two reasons is one result left out.
    std::set<std::pair<int, int>> skipped;
    // For example, two refusals for process number 5, channel 2, count as one skipped result.
    for (const TArshinRefusal& refusal : batch.Refusals)
        skipped.insert({refusal.PartyNumber, refusal.ChannelNumber});
    if (!skipped.empty())
        Say(StringFormat(StringId::kFmtArshinSkipped, {int(skipped.size())}));
    PrintLine(written.Text);
    return ExitDone;
}

int Run(QStringList args)
{
    // The database option may stand anywhere before the command's own arguments.
    QString db;
    // Only the first --db is taken out and removed with its value. A second --db stays among the
    // arguments and is refused as an unknown option by the command's TArguments.
    const qsizetype dbAt = args.indexOf(QStringLiteral("--db"));
    if (dbAt >= 0) {
        if (dbAt + 1 >= args.size() || args[dbAt + 1].isEmpty())
            throw TStop{ExitBadInput, QStringLiteral("у параметра --db нет значения")};
        db = args[dbAt + 1];
        args.remove(dbAt, 2);
    }
    // --help or -h anywhere, even after the command, prints the help and ends with 0.
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        PrintLine(QString::fromUtf8(kHelp).trimmed());
        return ExitDone;
    }
    if (args.isEmpty())
        throw TStop{ExitBadInput, QStringLiteral("не указана команда (pelicor-cli --help)")};
    // The command word is removed, so each command function sees only its own arguments.
    const QString command = args.takeFirst();
    if (command == QLatin1String("list"))
        return List(db, args);
    if (command == QLatin1String("show") || command == QLatin1String("export"))
        return Show(db, args, command);
    if (command == QLatin1String("evaluate"))
        return Evaluate(db, args);
    if (command == QLatin1String("print"))
        return Print(db, args);
    if (command == QLatin1String("import-json"))
        return ImportJson(db, args);
    if (command == QLatin1String("update"))
        return Update(db, args);
    if (command == QLatin1String("check"))
        return Check(db, args);
    if (command == QLatin1String("history"))
        return History(db, args);
    if (command == QLatin1String("protocols"))
        return Protocols(db, args);
    if (command == QLatin1String("arshin"))
        return Arshin(db, args);
    if (command == QLatin1String("archive") || command == QLatin1String("series")) {
        // archive and series take a second word. archive accepts list and import, while series
        // accepts only import. A missing or other word stops with exit code 2.
        const QString action = args.isEmpty() ? QString() : args.takeFirst();
        if (command == QLatin1String("archive") && action == QLatin1String("list"))
            return ArchiveList(args);
        if (action == QLatin1String("import"))
            return ArchiveImport(db, args, command == QLatin1String("series"));
        throw TStop{ExitBadInput, QStringLiteral("неизвестная команда %1 %2 (pelicor-cli --help)").arg(command, action)};
    }
    throw TStop{ExitBadInput, QStringLiteral("неизвестная команда %1 (pelicor-cli --help)").arg(command)};
}

} // namespace

// Without a session's runtime folder (cron, a service, su) the platform layer warns on every
// run; a private folder of the user's own stands in for it, as a desktop session gives one.
// A folder of that name that is not ours or is open to others is left alone. The database
// engine's lock folder is chosen first, so it stays the one it was without the runtime folder.
void ProvideRuntimeFolder()
{
    // A runtime folder already given by the session is used as it is.
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    PrepareFirebirdEnvironment();
    // The folder name is built from the numeric user id.
    const QByteArray folder = QByteArray("/tmp/runtime-") + QByteArray::number(qulonglong(getuid()));
    // An existing folder is accepted here and checked below. Any other mkdir failure leaves the
    // variable unset.
    if (mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return;
    struct stat info {};
    // lstat does not follow a symbolic link, so a link in its place fails S_ISDIR. The folder must
    // belong to this user and grant nothing to group or others; for example, mode 0755 gives 0755
    // & 077 = 055 and is left alone.
    if (lstat(folder.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()
        || (info.st_mode & 077) != 0)
        return;
    qputenv("XDG_RUNTIME_DIR", folder);
}

int main(int argc, char* argv[])
{
    // Runs before the application object is built, because the platform layer reads the runtime
    // folder variable when it starts.
    ProvideRuntimeFolder();
    // The report engine lays text out with fonts, which needs a GUI application object; the
    // offscreen platform needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Called before the application object exists, so number formatting follows the program's
    // rules from the start.
    UseProgramNumberConventions();
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Pelicor"));
    // An empty organization name keeps the application data folder free of an organization level.
    // The diagnostic log path depends on this.
    QCoreApplication::setOrganizationName(QString());
    // Lives on main's stack until main returns, so the facade installed below stays valid for
    // every command.
    TConsoleMessages messages;
    InstallMessageFacade(&messages);
    try {
        // The program path is dropped. Commands run to the end within this call, and no event loop
        // is started.
        return Run(app.arguments().mid(1));
    } catch (const TStop& stop) {
        // Prints the stop's message and returns its code as the process exit status.
        Say(stop.Text);
        return stop.Code;
    }
}
