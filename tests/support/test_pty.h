#pragma once
// A pseudo-terminal that exists for the life of the object: a serial port present on the
// machine, listed as "pts/N".

#include <QString>

#include <pty.h>
#include <unistd.h>

class TTestPty
{
public:
    TTestPty()
    {
        char name[128] = {};
        if (openpty(&Master, &Slave, name, nullptr, nullptr) == 0)
            Name = QString::fromLocal8Bit(name).mid(5);   // "/dev/pts/N" -> "pts/N"
    }
    ~TTestPty()
    {
        if (Master >= 0) {
            ::close(Slave);
            ::close(Master);
        }
    }
    TTestPty(const TTestPty&) = delete;
    TTestPty& operator=(const TTestPty&) = delete;

    QString Name;   // empty when no pseudo-terminal could be opened

private:
    int Master = -1;
    int Slave = -1;
};
