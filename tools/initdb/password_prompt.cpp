#include "password_prompt.h"

#include <QByteArray>

#include <csignal>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

struct termios SavedTerminal {};
volatile std::sig_atomic_t EchoOff = 0;

void RestoreEcho()
{
    if (EchoOff) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &SavedTerminal);
        EchoOff = 0;
    }
}

// A password prompt left with Ctrl+C gives the terminal its echo back.
void RestoreEchoAndStop(int signal)
{
    RestoreEcho();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// One line of the standard input, read byte by byte so that nothing of the next line is
// taken with it; nothing at the end of the input.
std::optional<QByteArray> ReadLine()
{
    QByteArray line;
    char c = 0;
    ssize_t got = 0;
    while ((got = ::read(STDIN_FILENO, &c, 1)) == 1 && c != '\n')
        line.append(c);
    if (got < 0 || (got == 0 && line.isEmpty()))
        return std::nullopt;
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace

bool PasswordsFromTerminal()
{
    return ::isatty(STDIN_FILENO) == 1;
}

std::optional<QString> ReadPassword(const QString& prompt)
{
    if (!PasswordsFromTerminal()) {
        const auto line = ReadLine();
        return line ? std::optional<QString>(QString::fromUtf8(*line)) : std::nullopt;
    }
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    if (::tcgetattr(STDIN_FILENO, &SavedTerminal) == 0) {
        struct termios quiet = SavedTerminal;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        std::signal(SIGINT, RestoreEchoAndStop);
        std::signal(SIGTERM, RestoreEchoAndStop);
        std::signal(SIGHUP, RestoreEchoAndStop);
        if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0)
            EchoOff = 1;
    }
    const auto line = ReadLine();
    RestoreEcho();
    std::fputs("\n", stderr);
    return line ? std::optional<QString>(QString::fromUtf8(*line)) : std::nullopt;
}
