#pragma once
// A serial port on a POSIX terminal device: opened exclusively, raw 8 data bits, no flow
// control, any bit rate (also 7200, 14400 and 28800 bit/s), DTR and RTS raised. The main
// thread writes and purges, the receive worker reads single bytes; both use the same
// descriptor, which is closed only after the worker has ended.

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

class TSerialPort
{
public:
    TSerialPort() = default;
    ~TSerialPort() { Close(); }
    TSerialPort(const TSerialPort&) = delete;
    TSerialPort& operator=(const TSerialPort&) = delete;

    // Opens an existing terminal device for reading and writing, refusing it when another
    // program holds it, applies the line settings and raises DTR, then RTS. On failure
    // returns false with the system's text for the error in `errorText`.
    bool Open(const QString& devicePath, const TLineSettings& settings, QString& errorText);
    bool IsOpen() const { return Fd >= 0; }
    void Close();

    // Drops what waits in the driver's output or input queue.
    bool PurgeOutput();
    bool PurgeInput();

    // Writes all bytes, giving up when `timeoutMs` has passed. Returns the bytes written.
    size_t Write(const char* data, size_t size, int timeoutMs);

    enum class TReadStatus {
        Byte,           // one byte read
        Nothing,        // the timeout passed, or the line is gone (hang-up, read error)
        Woken,          // `wakeFd` became readable
    };
    // Waits up to `timeoutMs` for one byte; `wakeFd` (or -1) ends the wait early.
    TReadStatus ReadByte(uint8_t& byte, int timeoutMs, int wakeFd);

    // The line settings as the driver reports them (tests, diagnostics); false when closed.
    bool QueryLineSettings(TLineSettings& settings) const;

private:
    std::atomic<int> Fd{-1};        // read by the worker, set by the main thread
};
