#pragma once
// The byte stream under the calibrator link: what the communicator needs of a line, so
// that a serial port and an in-process line of the tests are interchangeable. The link's
// thread writes and purges, the receive worker reads; an implementation allows both.

#include <cstddef>
#include <cstdint>

class TByteLine
{
public:
    virtual ~TByteLine() = default;

    virtual bool IsOpen() const = 0;
    virtual void Close() = 0;

    // Drops what waits in the output or the input queue.
    virtual bool PurgeOutput() = 0;
    virtual bool PurgeInput() = 0;

    // Writes all bytes, giving up when `timeoutMs` has passed. Returns the bytes written.
    virtual size_t Write(const char* data, size_t size, int timeoutMs) = 0;

    enum class TReadStatus {
        Byte,           // one byte read
        Nothing,        // the timeout passed
        Woken,          // `wakeFd` became readable
        Gone,           // the line is gone: hang-up or a read error (the device was unplugged)
    };
    // Waits up to `timeoutMs` for one byte; `wakeFd` (or -1) ends the wait early.
    virtual TReadStatus ReadByte(uint8_t& byte, int timeoutMs, int wakeFd) = 0;
    // Whether bytes wait to be read, waiting up to `timeoutMs` for the first one without
    // taking it. A line that cannot tell says no.
    virtual bool BytesArrive(int /*timeoutMs*/) { return false; }

protected:
    // One byte from a readable descriptor, waiting with poll(); shared by the descriptor
    // based lines.
    static TReadStatus ReadByteFrom(int fd, uint8_t& byte, int timeoutMs, int wakeFd);
    static bool BytesArriveOn(int fd, int timeoutMs);
};
