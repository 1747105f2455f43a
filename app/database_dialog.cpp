/*
 * Checks a database path and lets the operator pick or create one. DatabaseProblem returns an
 * empty string when the path is usable, or the first problem found in the operator's language. For
 * a local path it checks the file on disk and its first page, and it checks every path by opening
 * it on a separate probe connection and querying Party_Table. The dialog runs the same check after
 * Browse, and again on OK, so it closes only on a usable path. Create makes a new file and does
 * not run the check.
 */
#include "app/database_dialog.h"

#include "db/data_module.h"
#include "db/database_file.h"
#include "model/settings_file.h"
#include "ui/dialog_buttons.h"
#include "ui/workflow_hooks.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kFilter = QStringLiteral("База данных Firebird (*.fdb)");

// The first page of a Firebird database is its header page: page type 1 in the first byte.
// Anything else (a PDF, a text, an empty file) is not a database at all.
bool LooksLikeFirebirdFile(const QString& path)
{
    // Files shorter than 1024 bytes are rejected, so an empty file fails here without reaching the
    // engine.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(1024);
    return head.size() == 1024 && head.at(0) == 1;
}

// The engine's own words are English; the operator gets the cause in Russian.
QString EngineProblem(const QString& error, bool server)
{
    // Matching is case-insensitive and the first matching test wins, so an error that mentions
    // both a password and a lock is reported as a password problem.
    const QString e = error.toLower();
    if (e.contains(QStringLiteral("password")) || e.contains(QStringLiteral("user name")))
        return QStringLiteral("Сервер отказал в доступе: неверный пароль (настройка DBPassword).");
    if (e.contains(QStringLiteral("not a valid database")) || e.contains(QStringLiteral("unsupported on-disk")))
        return QStringLiteral("Файл не является базой данных Firebird.");
    if (e.contains(QStringLiteral("lock")) || e.contains(QStringLiteral("in use")) || e.contains(QStringLiteral("by another")))
        return QStringLiteral("База данных занята другой программой.");
    // Words about network, connect or host point to the server only for server paths; for a local
    // file they fall through to the file-rights text.
    if (server && (e.contains(QStringLiteral("network")) || e.contains(QStringLiteral("connect"))
                   || e.contains(QStringLiteral("host"))))
        return QStringLiteral("Сервер базы данных не отвечает. Проверьте имя сервера и что сервер Firebird запущен.");
    if (server)
        return QStringLiteral("Сервер не открыл базу данных. Проверьте путь к файлу на сервере.");
    return QStringLiteral("Базу данных открыть не удалось. Проверьте права на файл.");
}

} // namespace

QString DatabaseProblem(const QString& path, const QString& password)
{
    if (path.trimmed().isEmpty())
        return QStringLiteral("Путь к базе данных не задан.");
    // A server path names a file on another machine, so the local checks cannot apply and only the
    // engine can judge it.
    const bool server = IsServerPath(path);
    if (!server) {
        const QFileInfo info(path);
        if (!info.exists())
            return QStringLiteral("Файл не найден: %1").arg(path);
        if (info.isDir())
            return QStringLiteral("Это папка, а не файл базы данных: %1").arg(path);
        if (!info.isReadable())
            return QStringLiteral("Нет прав на чтение файла: %1").arg(path);
        if (!LooksLikeFirebirdFile(path))
            return QStringLiteral("Файл не является базой данных Firebird: %1").arg(path);
    }
    // A connection of its own: the program's connection stays as it is.
    TDataModuleForm probe;
    // The password from the settings is passed only for server paths; a local file is opened
    // without it.
    if (server)
        probe.SetPassword(password);
    if (!probe.OpenDatabase(path))
        return EngineProblem(probe.LastError(), server);
    // Any failure of this query, not only a missing table, is reported as a database without the
    // program's tables.
    if (!probe.SelectValue(QStringLiteral("SELECT COUNT(*) FROM Party_Table"), {}))
        return QStringLiteral("В этой базе данных нет таблиц программы. Создайте новую базу кнопкой «Создать новую...».");
    return QString();
}

TDatabaseDialog::TDatabaseDialog(const QString& currentPath, TWorkflowHooks& hooks, QWidget* parent)
    : QDialog(parent)
    , Hooks(hooks)
    , Path(new QLineEdit(currentPath, this))
    , Problem(new QLabel(this))
    , Browse(new QPushButton(QStringLiteral("Обзор..."), this))
    , Create(new QPushButton(QStringLiteral("Создать новую..."), this))
{
    setWindowTitle(QStringLiteral("База данных"));
    Problem->setWordWrap(true);
    Problem->setStyleSheet(QStringLiteral("color: #b00000"));
    Problem->hide();
    // Neither button becomes the default on focus, so Enter in the path field goes to the dialog's
    // OK button and not to Browse or Create.
    Browse->setAutoDefault(false);
    Create->setAutoDefault(false);
    Create->setToolTip(QStringLiteral("Создать новый файл базы данных с таблицами программы"));
    connect(Browse, &QPushButton::clicked, this, &TDatabaseDialog::BrowseForFile);
    connect(Create, &QPushButton::clicked, this, &TDatabaseDialog::CreateDatabase);

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(Path, 1);
    pathRow->addWidget(Browse);
    pathRow->addWidget(Create);
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(QStringLiteral("Файл базы данных (*.fdb) на этом компьютере\n"
                                           "или база на сервере: сервер:/путь/к/файлу.fdb"),
                            this);
    layout->addWidget(hint);
    layout->addLayout(pathRow);
    layout->addWidget(Problem);
    layout->addWidget(MakeDialogButtons(this, QStringLiteral("ОК")));
    // The field is wide enough for about 48 'x' characters in its own font.
    Path->setMinimumWidth(Path->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 48);
}

QString TDatabaseDialog::ChosenPath() const
{
    const QString path = Path->text().trimmed();
    // Server paths are returned as typed. A relative local path is made absolute against the
    // current working directory, the same base the check used.
    return IsServerPath(path) ? path : QFileInfo(path).absoluteFilePath();
}

void TDatabaseDialog::ShowProblem(const QString& text)
{
    Problem->setText(text);
    // An empty text hides the label, and adjustSize lets the dialog grow or shrink with it.
    Problem->setVisible(!text.isEmpty());
    adjustSize();
}

bool TDatabaseDialog::CheckPath()
{
    // The password is read from the settings file on each check, so a changed DBPassword takes
    // effect without reopening the dialog.
    const QString password = OpenSettingsFile()->value(SettingNames::DBPassword).toString();
    const QString problem = DatabaseProblem(Path->text().trimmed(), password);
    ShowProblem(problem);
    return problem.isEmpty();
}

void TDatabaseDialog::BrowseForFile()
{
    const QString path = Path->text().trimmed();
    // The file dialog starts in the home folder when the field is empty or names a server,
    // otherwise in the folder of the current file.
    const QString folder = path.isEmpty() || IsServerPath(path) ? QDir::homePath() : QFileInfo(path).path();
    const QString file = Hooks.ChooseFile(TFileChoice::Database, kFilter, folder, this);
    // An empty name means the operator cancelled the file dialog; the field stays as it was.
    if (file.isEmpty())
        return;
    Path->setText(file);
    CheckPath();   // what is wrong is said at once, not at the next start
}

void TDatabaseDialog::CreateDatabase()
{
    const QString path = Path->text().trimmed();
    const QString folder = path.isEmpty() || IsServerPath(path) ? QDir::homePath() : QFileInfo(path).path();
    QString file = Hooks.ChooseFile(TFileChoice::NewDatabase, kFilter, folder, this);
    if (file.isEmpty())
        return;
    // ".fdb" is added only when there is no suffix at all, so "base" becomes "base.fdb" but
    // "base.db" is kept as is.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".fdb");
    // An existing file is never overwritten; the operator must choose a new name.
    if (QFileInfo::exists(file)) {
        ShowProblem(QStringLiteral("Файл уже существует: %1\nНовая база создается только в новом файле.").arg(file));
        return;
    }
    QString error;
    if (!CreateDatabaseFile(file, QString(), &error)) {
        ShowProblem(QStringLiteral("Не удалось создать базу данных %1.\nПроверьте, что папка существует и в нее "
                                   "разрешена запись.")
                        .arg(file));
        return;
    }
    // The field is set to the absolute path and the problem cleared, but the new file is only
    // checked when OK runs accept.
    Path->setText(QFileInfo(file).absoluteFilePath());
    ShowProblem(QString());
}

void TDatabaseDialog::accept()
{
    // When the check fails, the dialog stays open with the reason shown under the path.
    if (CheckPath())
        QDialog::accept();
}
