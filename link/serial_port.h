#pragma once
// A serial port on a POSIX terminal device: opened exclusively, raw 8 data bits, no flow
// control, any bit rate (also 7200, 14400 and 28800 bit/s), DTR and RTS raised. The main
// thread writes and purges, the receive worker reads single bytes; both use the same
// descriptor, which is closed only after the worker has ended.

#include "link/byte_line.h"

#include <QString>
#include <atomic>
#include <cstdint>

enum class TParity : uint8_t { None, Odd, Even };

struct TLineSettings {
    int BaudRate = 9600;
    TParity Parity = TParity::None;
    int StopBits = 1;               // 1 or 2
    bool operator==(const TLineSettings&) const = default;
};

// The operating system's reason for an error number, in Russian for the common ones and as
// the number's name otherwise ("ошибка системы (ENOSPC)").
QString SystemErrorText(int error);

class TSerialPort : public TByteLine
{
public:
    TSerialPort() = default;
    ~TSerialPort() override { Close(); }
    TSerialPort(const TSerialPort&) = delete;
    TSerialPort& operator=(const TSerialPort&) = delete;

    // Opens an existing terminal device for reading and writing, refusing it when another
    // program holds it, applies the line settings and raises DTR, then RTS. On failure
    // returns false with the system's error number in `error` and its text in `errorText`.
    bool Open(const QString& devicePath, const TLineSettings& settings, int& error, QString& errorText);
    bool IsOpen() const override { return Fd >= 0; }
    void Close() override;

    bool PurgeOutput() override;
    bool PurgeInput() override;
    size_t Write(const char* data, size_t size, int timeoutMs) override;
    TReadStatus ReadByte(uint8_t& byte, int timeoutMs, int wakeFd) override;
    bool BytesArrive(int timeoutMs) override { return BytesArriveOn(Fd, timeoutMs); }

    // The line settings as the driver reports them (tests, diagnostics); false when closed.
    bool QueryLineSettings(TLineSettings& settings) const;

private:
    std::atomic<int> Fd{-1};        // read by the worker, set by the main thread
};
