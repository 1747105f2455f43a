#pragma once
// The single-instance guard: an exclusive lock on a file named after the guard in the
// user's runtime folder. The kernel drops the lock when the process ends, also after
// a crash, so a dead instance never blocks the next start.

#include <QString>

class TSingleInstanceGuard
{
public:
    explicit TSingleInstanceGuard(const QString& name);
    ~TSingleInstanceGuard();
    TSingleInstanceGuard(const TSingleInstanceGuard&) = delete;
    TSingleInstanceGuard& operator=(const TSingleInstanceGuard&) = delete;

    // True when this instance now holds the guard; false when another one holds it.
    // A lock file that cannot be created at all does not keep the program from starting.
    bool Acquire();
    bool IsHeld() const { return Fd >= 0; }
    QString LockPath() const { return Path; }

private:
    QString Path;
    int Fd = -1;
};
