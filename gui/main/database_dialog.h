#pragma once
// "База данных": the operator names the database the program works with — a Firebird file
// (*.fdb) on this computer or "server:/path/file.fdb" on a Firebird server — or creates a
// new one. The choice is checked before it is taken: a file that is missing, that is not
// a Firebird database, or that lacks the program's tables, and a server that does not
// answer, are named at once and the dialog stays open.

#include <QDialog>
#include <QString>

struct TDatabaseLogin;
class QLabel;
class QLineEdit;
class QPushButton;
class TWorkflowHooks;

// What is wrong with the database at `path`, in words for the operator; empty when it
// opens and holds the program's tables. `login` is the server's user and password (unused
// for a file on this computer).
QString DatabaseProblem(const QString& path, const TDatabaseLogin& login);

class TDatabaseDialog : public QDialog
{
    Q_OBJECT
public:
    TDatabaseDialog(const QString& currentPath, TWorkflowHooks& hooks, QWidget* parent = nullptr);

    // The checked path, once the dialog was accepted.
    QString ChosenPath() const;

    QLineEdit* PathEdit() const { return Path; }
    QLabel* ProblemLabel() const { return Problem; }
    QPushButton* BrowseButton() const { return Browse; }
    QPushButton* CreateButton() const { return Create; }

    void accept() override;
    void BrowseForFile();       // "Обзор..."
    void CreateDatabase();      // "Создать новую..."

private:
    // Checks the path in the field and shows what is wrong; true when nothing is.
    bool CheckPath();
    void ShowProblem(const QString& text);

    TWorkflowHooks& Hooks;
    QLineEdit* Path;
    QLabel* Problem;
    QPushButton* Browse;
    QPushButton* Create;
};
