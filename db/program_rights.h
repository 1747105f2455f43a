#pragma once
// Who may write, on a server. The workstations connect as a program user, not as the
// server's administrator: the user holds the program role of the database, and the role
// holds what the program does there (read, add and change rows; remove rows only where the
// program removes them; take numbers from its sequences) and nothing else: no table, trigger
// or other object can be made, changed or dropped with it, and no right given on.
//
// The role's rights are given in one step after every creation and every upgrade, from the
// tables the database has then, so the tables a later schema step adds get them too. Only the
// administrator runs these functions (pelicor-initdb).

#include <QString>
#include <functional>
#include <optional>

class QSqlDatabase;

// Makes the program role when it is missing and gives it, on every table and sequence of
// the database, exactly the program's rights (taking back any others it held). Idempotent.
// False with the engine's reason in `error`.
bool GrantProgramRights(QSqlDatabase& db, QString* error = nullptr);

// What a program user may be called: a letter, then letters, digits and '_', at most 31 in
// all, and not the administrator. The server keeps the name in upper case. Empty for a name
// that may be used, else what is wrong with it.
QString ProgramUserNameProblem(const QString& name);

enum class TProgramUserKind {
    Created,   // a new user of the server, with the password asked
    Existed,   // the user was there already (for another database of the server); its password is unchanged
    Failed,
};

// Makes the server user `name` when it is missing, with the password `askPassword` gives
// (asked only then; nothing or an empty one refuses), and grants it the program role of
// this database, whose rights are given first. Never puts the password into a message.
TProgramUserKind AddProgramUser(QSqlDatabase& db, const QString& name,
                                const std::function<std::optional<QString>()>& askPassword, QString* error = nullptr);
