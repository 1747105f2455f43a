#pragma once
// Passwords for pelicor-initdb: asked on the terminal without echo, or read from the
// standard input when it is no terminal (one password a line, for scripts). They are held
// only as long as the command runs, never written anywhere.

#include <QString>
#include <optional>

// True when the standard input is a terminal: the passwords are asked, not read.
bool PasswordsFromTerminal();

// On a terminal: shows `prompt` on the error stream and reads a line without echo.
// Otherwise the next line of the standard input. Nothing at its end.
std::optional<QString> ReadPassword(const QString& prompt);
