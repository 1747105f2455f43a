#include "link/serial_port.h"

// termios2 with BOTHER gives any bit rate; it clashes with glibc's <termios.h>, so this
// file speaks to the driver through ioctl only.
#include <asm/termbits.h>
#include <sys/file.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

int MillisecondsLeft(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

} // namespace

QString SystemErrorText(int error)
{
    switch (error) {
    case ENOENT: return QStringLiteral("нет такого файла или устройства");
    case EISDIR: return QStringLiteral("это каталог");
    case EACCES: case EPERM: return QStringLiteral("доступ запрещен");
    case EBUSY: return QStringLiteral("устройство занято");
    case EIO: return QStringLiteral("ошибка ввода-вывода");
    case ENOTTY: return QStringLiteral("устройство не является терминалом");
    default: break;
    }
    const char* name = ::strerrorname_np(error);
    return QStringLiteral("ошибка системы (%1)").arg(name ? QString::fromLatin1(name) : QString::number(error));
}

bool TSerialPort::Open(const QString& devicePath, const TLineSettings& settings, int& error, QString& errorText)
{
    Close();
    const QByteArray path = devicePath.toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        errorText = SystemErrorText(error);
        return false;
    }
    // Only a terminal device is a port; and one program at a time: the advisory lock
    // holds also against privileged users, TIOCEXCL against every other open.
    error = 0;
    if (!::isatty(fd))
        error = ENOTTY;
    else if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        error = errno == EWOULDBLOCK ? EBUSY : errno;
    if (error != 0) {
        ::close(fd);
        errorText = SystemErrorText(error);
        return false;
    }
    ::ioctl(fd, TIOCEXCL);

    // Raw binary line: 8 data bits, parity generated but not checked, no flow control,
    // no character translation; reads return at once and are bounded by poll().
    struct termios2 tio {};
    ::ioctl(fd, TCGETS2, &tio);
    tio.c_iflag = 0;
    tio.c_oflag = 0;
    tio.c_lflag = 0;
    tio.c_cflag = CS8 | CREAD | CLOCAL | HUPCL | BOTHER;
    if (settings.Parity != TParity::None)
        tio.c_cflag |= PARENB | (settings.Parity == TParity::Odd ? PARODD : 0);
    if (settings.StopBits == 2)
        tio.c_cflag |= CSTOPB;
    tio.c_ispeed = speed_t(settings.BaudRate);
    tio.c_ospeed = speed_t(settings.BaudRate);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::ioctl(fd, TCSETS2, &tio);   // like the driver's queue sizes, the outcome is not judged

    const int dtr = TIOCM_DTR;
    const int rts = TIOCM_RTS;
    ::ioctl(fd, TIOCMBIS, &dtr);
    ::ioctl(fd, TIOCMBIS, &rts);
    Fd = fd;
    return true;
}

void TSerialPort::Close()
{
    if (Fd >= 0) {
        // The exclusive mode belongs to the terminal, not to this descriptor: it would
        // outlive the close while another descriptor holds the terminal open (the
        // simulator's end of a pseudo-terminal) and refuse every later open of an
        // unprivileged user with "Device or resource busy".
        ::ioctl(Fd, TIOCNXCL);
        ::close(Fd);   // drops the advisory lock
        Fd = -1;
    }
}

bool TSerialPort::PurgeOutput()
{
    return Fd >= 0 && ::ioctl(Fd, TCFLSH, TCOFLUSH) == 0;
}

bool TSerialPort::PurgeInput()
{
    return Fd >= 0 && ::ioctl(Fd, TCFLSH, TCIFLUSH) == 0;
}

size_t TSerialPort::Write(const char* data, size_t size, int timeoutMs)
{
    if (Fd < 0)
        return 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(Fd, data + written, size - written);
        if (n > 0) {
            written += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            break;
        pollfd p{Fd, POLLOUT, 0};
        const int left = MillisecondsLeft(deadline);
        if (left == 0 || ::poll(&p, 1, left) <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
            break;
    }
    return written;
}

TSerialPort::TReadStatus TSerialPort::ReadByte(uint8_t& byte, int timeoutMs, int wakeFd)
{
    return ReadByteFrom(Fd, byte, timeoutMs, wakeFd);
}

TByteLine::TReadStatus TByteLine::ReadByteFrom(int fd, uint8_t& byte, int timeoutMs, int wakeFd)
{
    if (fd < 0)
        return TReadStatus::Nothing;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pollfd p[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const int n = ::poll(p, wakeFd >= 0 ? 2 : 1, MillisecondsLeft(deadline));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return TReadStatus::Nothing;
        if (wakeFd >= 0 && (p[1].revents & POLLIN))
            return TReadStatus::Woken;
        if (p[0].revents & POLLIN) {
            const ssize_t r = ::read(fd, &byte, 1);
            if (r == 1)
                return TReadStatus::Byte;
            if (r < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
        }
        // Hang-up or a read error: the device is gone; waiting would not bring it back.
        return TReadStatus::Gone;
    }
}

bool TByteLine::BytesArriveOn(int fd, int timeoutMs)
{
    if (fd < 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int n = ::poll(&p, 1, MillisecondsLeft(deadline));
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0 && (p.revents & POLLIN);
    }
}

bool TSerialPort::QueryLineSettings(TLineSettings& settings) const
{
    struct termios2 tio {};
    if (Fd < 0 || ::ioctl(Fd, TCGETS2, &tio) != 0)
        return false;
    settings.BaudRate = int(tio.c_ospeed);
    settings.Parity = !(tio.c_cflag & PARENB) ? TParity::None : (tio.c_cflag & PARODD) ? TParity::Odd : TParity::Even;
    settings.StopBits = (tio.c_cflag & CSTOPB) ? 2 : 1;
    return true;
}
