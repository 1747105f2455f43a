/*
 * DatabaseProblem turns a path into a message for the operator. It first checks a local path
 * directly, then calls CheckDatabase to see whether the database opens and holds the program's
 * tables. The dialog holds the path field: "Обзор..." and "Создать новую..." pick files through
 * Hooks.ChooseFile, and accept() closes only when DatabaseProblem returns nothing. ChosenPath
 * gives local files as absolute paths and server paths as typed.
 */
#include "gui/main/database_dialog.h"

#include "db/database_check.h"
#include "db/database_file.h"
#include "db/database_open.h"
#include "gui/main/workflow_hooks.h"
#include "gui/widgets/dialog_buttons.h"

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

} // namespace

QString DatabaseProblem(const QString& path, const TDatabaseLogin& login)
{
    const bool server = IsServerPath(path);
    // The local file checks are skipped for server paths and for an empty field; both are left to
    // CheckDatabase.
    if (!server && !path.trimmed().isEmpty()) {
        // What the engine would only call a failure, said plainly.
        const QFileInfo info(path);
        if (info.isDir())
            return QStringLiteral("Это папка, а не файл базы данных: %1").arg(path);
        if (info.exists() && !info.isReadable())
            return QStringLiteral("Нет прав на чтение файла: %1").arg(path);
    }
    const TDatabaseCheck check = CheckDatabase(path, login);
    // Any outcome other than Opened is described by DatabaseOpenText, so failures to connect, log
    // in or open are worded in one place.
    if (check.Open.Kind != TDatabaseOpenKind::Opened)
        return DatabaseOpenText(check.Open, path);
    if (!check.HasProgramTables)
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
    // Makes the field about 48 average characters wide in the current font.
    Path->setMinimumWidth(Path->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 48);
}

QString TDatabaseDialog::ChosenPath() const
{
    const QString path = Path->text().trimmed();
    // QFileInfo resolves a relative local path against the current working directory, so
    // "base.fdb" becomes a full path; a server path must not be rewritten this way.
    return IsServerPath(path) ? path : QFileInfo(path).absoluteFilePath();
}

void TDatabaseDialog::ShowProblem(const QString& text)
{
    Problem->setText(text);
    Problem->setVisible(!text.isEmpty());
    // Resizes the dialog so it grows when a message appears and shrinks back when it is cleared.
    adjustSize();
}

bool TDatabaseDialog::CheckPath()
{
    const QString problem = DatabaseProblem(Path->text().trimmed(), LoginFromSettings());
    ShowProblem(problem);
    return problem.isEmpty();
}

void TDatabaseDialog::BrowseForFile()
{
    const QString path = Path->text().trimmed();
    // The chooser starts in the home folder when the field is empty or names a server; otherwise
    // it starts in the folder of the typed file.
    const QString folder = path.isEmpty() || IsServerPath(path) ? QDir::homePath() : QFileInfo(path).path();
    const QString file = Hooks.ChooseFile(TFileChoice::Database, kFilter, folder, this);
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
    // ".fdb" is added only when the name has no suffix at all: "lab" becomes "lab.fdb", while
    // "lab.gdb" is kept.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".fdb");
    // An existing file is refused so that creating never overwrites a database.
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
    // The new file is shown as an absolute path and any old message is cleared. It is not checked
    // again until accept().
    Path->setText(QFileInfo(file).absoluteFilePath());
    ShowProblem(QString());
}

void TDatabaseDialog::accept()
{
    if (CheckPath())
        QDialog::accept();
}
