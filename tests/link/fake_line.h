#pragma once
// An in-process line for the link tests: what the link writes goes to a device function
// of the test, and what the device (or the test, at any moment) puts on the line is read
// by the link through a pipe, as it would be from a port.

#include "link/byte_line.h"

#include <QByteArray>
#include <QList>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <unistd.h>

class TFakeLine : public TByteLine
{
public:
    // Called with every command line written (without CR LF); it answers with Put.
    using TDevice = std::function<void(const QByteArray& line, TFakeLine& self)>;

    explicit TFakeLine(TDevice device)
        : Device(std::move(device))
    {
        if (::pipe2(Pipe, O_CLOEXEC | O_NONBLOCK) != 0)
            Pipe[0] = Pipe[1] = -1;
    }
    ~TFakeLine() override
    {
        Close();
        if (Pipe[1] >= 0)
            ::close(Pipe[1]);
    }

    // Puts bytes on the line towards the link.
    void Put(const QByteArray& bytes)
    {
        [[maybe_unused]] const ssize_t n = ::write(Pipe[1], bytes.constData(), size_t(bytes.size()));
    }
    QList<QByteArray> Lines() const
    {
        std::lock_guard lock(Mutex);
        return Written;
    }

    bool IsOpen() const override { return Pipe[0] >= 0; }
    void Close() override
    {
        if (Pipe[0] >= 0)
            ::close(Pipe[0]);
        Pipe[0] = -1;
    }
    bool PurgeOutput() override { return true; }
    bool PurgeInput() override
    {
        char buffer[256];
        while (::read(Pipe[0], buffer, sizeof buffer) > 0) {
        }
        return true;
    }
    size_t Write(const char* data, size_t size, int) override
    {
        QByteArray line(data, qsizetype(size));
        if (line.endsWith("\r\n"))
            line.chop(2);
        {
            std::lock_guard lock(Mutex);
            Written << line;
        }
        if (Device)
            Device(line, *this);
        return size;
    }
    TReadStatus ReadByte(uint8_t& byte, int timeoutMs, int wakeFd) override
    {
        return ReadByteFrom(Pipe[0], byte, timeoutMs, wakeFd);
    }
    bool BytesArrive(int timeoutMs) override { return BytesArriveOn(Pipe[0], timeoutMs); }

private:
    TDevice Device;
    int Pipe[2] = {-1, -1};
    mutable std::mutex Mutex;
    QList<QByteArray> Written;
};
