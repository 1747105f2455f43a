/*
 * Simulates the calibrator's side of a serial line on a pseudo-terminal for tests. Start opens the
 * terminal and a background thread whose Run loop reads request lines. Each line is recorded,
 * checked against the fault rules, answered by ReplyTo from the archive and altered as the
 * matching faults say. The reply is then queued by due time for Send, which may pace it like a
 * real line. The archive, fault list, request log and repeat delays are shared with the test
 * thread under Lock, and the Stopping and Dead flags end the loop after a wake through an eventfd.
 */
#include "tools/calsim/calsim_engine.h"

#include "link/crc16.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Archive places run from 0 to kPlaces - 1; ReadPlace rejects any other index.
constexpr int kPlaces = 25;
constexpr size_t kOverflowBytes = 120;
constexpr auto kSplitPause = std::chrono::milliseconds(30);

// Parse casts a name's index in this array straight to TSimFault, so the order here must follow
// the enumeration's order.
const char* const kFaultNames[] = {"silence", "busy", "bad-crc", "no-line-end", "line-end-in-data",
                                   "overflow", "split", "hangup", "delay", "twice", "header-for-point", "empty",
                                   "twice-later", "stall", "foreign-point", "other-header"};

// A point frame that belongs to no request of this archive.
const TCheckItemData kForeignPoint{123.5f, -45.25f};

// Splits on dash, space, colon or T. "2014-03-05T10:20:30" gives six numbers; five or seven fields
// fail.
bool ParseDate(const QString& text, uint32_t& packed)
{
    // "YYYY-MM-DD hh:mm:ss"; the calibrator may hold dates that are not real, so the
    // fields are only cut to their bit widths, not checked against the calendar.
    const QStringList parts = text.split(QRegularExpression(QStringLiteral("[- :T]")), Qt::SkipEmptyParts);
    if (parts.size() != 6)
        return false;
    int v[6];
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        v[i] = parts[i].toInt(&ok);
        if (!ok)
            return false;
    }
    TPackedDateTime t;
    t.Year = v[0];
    t.Month = v[1];
    t.Day = v[2];
    t.Hour = v[3];
    t.Minute = v[4];
    t.Second = v[5];
    packed = t.Pack();
    return true;
}

bool ReadDate(const QJsonObject& o, uint32_t& packed, QString& error)
{
    // When both keys are present, packed_date wins over date.
    if (o.contains(QStringLiteral("packed_date"))) {
        packed = uint32_t(o.value(QStringLiteral("packed_date")).toDouble());
        return true;
    }
    if (!ParseDate(o.value(QStringLiteral("date")).toString(), packed)) {
        error = QStringLiteral("\"date\" must read YYYY-MM-DD hh:mm:ss");
        return false;
    }
    return true;
}

// A missing key yields 0, and the value is cut to its low eight bits, so 300 becomes 44.
uint8_t Byte(const QJsonObject& o, const char* key)
{
    return uint8_t(o.value(QLatin1String(key)).toInt());
}
float Float(const QJsonObject& o, const char* key)
{
    return float(o.value(QLatin1String(key)).toDouble());
}

bool ReadPlace(const QJsonObject& o, int& place, QString& error)
{
    // A missing place reads as -1 and is rejected like any out-of-range place.
    place = o.value(QStringLiteral("place")).toInt(-1);
    if (place < 0 || place >= kPlaces) {
        error = QStringLiteral("\"place\" must be 0..24");
        return false;
    }
    return true;
}

void SleepUntil(Clock::time_point when)
{
    std::this_thread::sleep_until(when);
}

} // namespace

// ---------------------------------------------------------------------------------------

bool TSimArchive::FromJson(const QByteArray& json, TSimArchive& archive, QString& error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (!doc.isObject()) {
        error = parseError.errorString();
        return false;
    }
    // The archive is cleared only after the JSON parses. An error further on returns false and
    // leaves a partly filled archive.
    archive = TSimArchive();
    const QJsonObject root = doc.object();
    for (const QJsonValue& v : root.value(QStringLiteral("verification")).toArray()) {
        const QJsonObject r = v.toObject();
        int place = 0;
        TRecord record;
        TArchiveHeader& h = record.Header;
        if (!ReadPlace(r, place, error) || !ReadDate(r, h.PackedDateTime, error))
            return false;
        h.SensorNumber = r.value(QStringLiteral("sensor")).toInt();
        const QJsonObject out = r.value(QStringLiteral("output")).toObject();
        h.OutputSignal = Byte(out, "signal");
        h.OutputDetail1 = Byte(out, "detail1");
        h.OutputDetail2 = Byte(out, "detail2");
        h.OutputDetail3 = Byte(out, "detail3");
        h.OutputLow = Float(out, "low");
        h.OutputHigh = Float(out, "high");
        h.TransferFunction = Byte(r, "transfer");
        const QJsonObject in = r.value(QStringLiteral("input")).toObject();
        h.InputSignal = Byte(in, "signal");
        h.InputDetail1 = Byte(in, "detail1");
        h.InputDetail2 = Byte(in, "detail2");
        h.InputLow = Float(in, "low");
        h.InputHigh = Float(in, "high");
        for (const QJsonValue& p : r.value(QStringLiteral("points")).toArray()) {
            const QJsonArray pair = p.toArray();
            // Every point must be a two-element array; the elements are taken as doubles and
            // narrowed to float.
            if (pair.size() != 2) {
                error = QStringLiteral("a point is [generated, measured]");
                return false;
            }
            record.Points.push_back({float(pair[0].toDouble()), float(pair[1].toDouble())});
        }
        // Defaults to the number of listed points, so a header can announce a count that differs
        // from the points actually stored.
        h.PointCount = uint8_t(r.value(QStringLiteral("point_count")).toInt(int(record.Points.size())));
        // A place that appears twice keeps the later record.
        archive.Records[place] = record;
    }
    for (const QJsonValue& v : root.value(QStringLiteral("series")).toArray()) {
        const QJsonObject s = v.toObject();
        int place = 0;
        if (!ReadPlace(s, place, error))
            return false;
        TSeriesMeasItemVector items;
        for (const QJsonValue& iv : s.value(QStringLiteral("items")).toArray()) {
            const QJsonObject i = iv.toObject();
            TSeriesMeasItem item;
            if (!ReadDate(i, item.PackedDateTime, error))
                return false;
            item.SensorNumber = i.value(QStringLiteral("sensor")).toInt();
            item.Value = Float(i, "value");
            item.Signal = Byte(i, "signal");
            item.Detail1 = Byte(i, "detail1");
            item.Detail2 = Byte(i, "detail2");
            item.Detail3 = Byte(i, "detail3");
            items.push_back(item);
        }
        archive.Series[place] = items;
    }
    return true;
}

// ---------------------------------------------------------------------------------------

bool TSimFaultRule::Matches(int requestNumber, const QByteArray& line) const
{
    // A command selector matches only that exact line and ignores the request range.
    if (!Command.isEmpty())
        return line == Command;
    return requestNumber >= First && requestNumber <= Last;
}

QStringList TSimFaultRule::Names()
{
    QStringList names;
    for (const char* n : kFaultNames)
        names << QString::fromLatin1(n);
    return names;
}

bool TSimFaultRule::Parse(const QString& name, const QString& selector, TSimFaultRule& rule, QString& error)
{
    const int index = int(Names().indexOf(name));
    if (index < 0) {
        error = QStringLiteral("unknown fault \"%1\"").arg(name);
        return false;
    }
    rule = TSimFaultRule();
    rule.Fault = TSimFault(index);
    if (selector.isEmpty())
        return true;
    // "3" selects request 3 only and "3-7" selects 3 through 7. "3-" starts at 3 and leaves Last
    // at its default. Any other text becomes a command matched literally, such as "ARCHR 0 I".
    static const QRegularExpression range(QStringLiteral("^(\\d+)(-(\\d*))?$"));
    const QRegularExpressionMatch m = range.match(selector);
    if (!m.hasMatch()) {
        rule.Command = selector.toLatin1();
        return true;
    }
    rule.First = m.captured(1).toInt();
    if (m.captured(2).isEmpty())
        rule.Last = rule.First;
    else if (!m.captured(3).isEmpty())
        rule.Last = m.captured(3).toInt();
    // Rejects request 0 and reversed ranges such as "7-3".
    if (rule.First < 1 || rule.Last < rule.First) {
        error = QStringLiteral("bad request range \"%1\"").arg(selector);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------

TCalibratorSimulator::TCalibratorSimulator(TSimArchive archive)
    : Archive(std::move(archive))
{
}

TCalibratorSimulator::~TCalibratorSimulator()
{
    Stop();
}

void TCalibratorSimulator::SetBitRate(int bitsPerSecond, int bitsPerByte)
{
    BitsPerSecond = bitsPerSecond;
    BitsPerByte = bitsPerByte;
}

void TCalibratorSimulator::ReplaceArchive(const TSimArchive& archive)
{
    std::lock_guard lock(Lock);
    Archive = archive;
}

void TCalibratorSimulator::AddFault(const TSimFaultRule& rule)
{
    std::lock_guard lock(Lock);
    Faults.push_back(rule);
}

void TCalibratorSimulator::ClearFaults()
{
    std::lock_guard lock(Lock);
    Faults.clear();
}

bool TCalibratorSimulator::Start(QString& error)
{
    char name[256] = {};
    if (::openpty(&MasterFd, &SlaveFd, name, nullptr, nullptr) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Raw from the start, so that nothing is echoed or translated before the program
    // configures its end.
    termios tio{};
    ::tcgetattr(SlaveFd, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(SlaveFd, TCSANOW, &tio);
    ::fcntl(MasterFd, F_SETFL, ::fcntl(MasterFd, F_GETFL) | O_NONBLOCK);
    ::fcntl(MasterFd, F_SETFD, FD_CLOEXEC);
    ::fcntl(SlaveFd, F_SETFD, FD_CLOEXEC);
    // Stop and Unplug write to this eventfd to wake Run out of poll.
    WakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    SlavePath = QString::fromLocal8Bit(name);
    Stopping = false;
    Dead = false;
    // The thread starts only after every descriptor and flag is set, since Run reads them at once.
    Thread = std::thread([this] { Run(); });
    return true;
}

QString TCalibratorSimulator::PortName() const
{
    // "/dev/pts/3" becomes "pts/3"; any other path is returned unchanged.
    return SlavePath.startsWith(QStringLiteral("/dev/")) ? SlavePath.mid(5) : SlavePath;
}

void TCalibratorSimulator::Stop()
{
    Stopping = true;
    if (WakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(WakeFd, &one, sizeof one);
    }
    if (Thread.joinable())
        Thread.join();
    // Each descriptor is reset to -1, so a second Stop, such as the destructor's after an explicit
    // one, closes nothing twice.
    for (int* fd : {&MasterFd, &SlaveFd, &WakeFd}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void TCalibratorSimulator::Unplug()
{
    // The answering thread owns the descriptors; it closes them when it sees the flag.
    Dead = true;
    // WakeFd stays open after an unplug; only Stop closes it.
    if (WakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(WakeFd, &one, sizeof one);
    }
    if (Thread.joinable())
        Thread.join();
}

QList<QByteArray> TCalibratorSimulator::Requests() const
{
    std::lock_guard lock(Lock);
    return Received;
}

int TCalibratorSimulator::RequestCount() const
{
    std::lock_guard lock(Lock);
    return int(Received.size());
}

void TCalibratorSimulator::ClearRequests()
{
    std::lock_guard lock(Lock);
    Received.clear();
}

bool TCalibratorSimulator::WaitForRequests(int count, int timeoutMs) const
{
    std::unique_lock lock(Lock);
    // The predicate is checked under Lock. Answer notifies after each recorded request, and the
    // call returns false on timeout.
    return RequestArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [&] { return Received.size() >= count; });
}

TByteVector TCalibratorSimulator::ReplyTo(const QByteArray& line) const
{
    // Lock is held because ReplaceArchive may swap the archive from the test thread.
    std::lock_guard lock(Lock);
    const QList<QByteArray> words = line.split(' ');
    // A missing word yields 0 and false; non-numeric and negative words are rejected.
    const auto number = [&](int i, int& value) {
        bool ok = false;
        value = i < words.size() ? words[i].toInt(&ok) : 0;
        return ok && value >= 0;
    };
    const auto text = [](const char* t) { return TByteVector(t, t + std::strlen(t)); };
    int n = 0;
    int m = 0;
    if (line == "REMOTE")
        return text("OK\r\n");
    // "ARCHR 3 I" returns the header of place 3, and "ARCHR 3 P 1" returns its second point. An
    // unknown place or a point index past the end gives the empty reply. A malformed ARCHR line
    // falls through to ERROR.
    if (words.value(0) == "ARCHR" && number(1, n)) {
        const auto record = Archive.Records.find(n);
        if (words.size() == 3 && words[2] == "I")
            return record == Archive.Records.end() ? EmptyReply() : EncodeHeader(record->second.Header);
        if (words.size() == 4 && words[2] == "P" && number(3, m)) {
            if (record == Archive.Records.end() || size_t(m) >= record->second.Points.size())
                return EmptyReply();
            return EncodePoint(record->second.Points[size_t(m)]);
        }
    }
    // "SERIESR n m" returns item m of series n, or the empty reply if either does not exist.
    if (words.value(0) == "SERIESR" && words.size() == 3 && number(1, n) && number(2, m)) {
        const auto series = Archive.Series.find(n);
        if (series == Archive.Series.end() || size_t(m) >= series->second.size())
            return EmptyReply();
        return EncodeSeriesItem(series->second[size_t(m)]);
    }
    return text("ERROR\r\n");
}

void TCalibratorSimulator::Run()
{
    QByteArray pending;
    while (!Stopping && !Dead) {
        // Replies whose moment has come go out first; then the line is read until the next.
        while (!Outputs.empty() && Outputs.front().Due <= Clock::now() && !Stopping && !Dead) {
            // The output is copied before it is erased, because Send runs after the queue has
            // changed.
            const TOutput output = Outputs.front();
            Outputs.erase(Outputs.begin());
            Send(output.Bytes, output.Split);
        }
        // -1 blocks until input or a wake. Otherwise the wait is the time to the next due reply
        // plus 1 ms, because duration_cast rounds down. With 2.7 ms left, poll waits 3 ms instead
        // of waking just before the due time and spinning.
        int timeoutMs = -1;
        if (!Outputs.empty()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(Outputs.front().Due - Clock::now());
            timeoutMs = int(std::max<int64_t>(0, left.count() + 1));
        }
        pollfd p[2] = {{MasterFd, POLLIN, 0}, {WakeFd, POLLIN, 0}};
        const int n = ::poll(p, 2, timeoutMs);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // A wake from Stop or Unplug ends the loop; for Unplug, the code after the loop then
        // closes the line.
        if (p[1].revents & POLLIN)
            break;
        if (!(p[0].revents & POLLIN))
            continue;
        char buffer[256];
        const ssize_t got = ::read(MasterFd, buffer, sizeof buffer);
        if (got <= 0)
            continue;
        pending.append(buffer, got);
        qsizetype end;
        // Lines end at LF, and a CR before it is dropped. A partial line waits in pending:
        // "REMOTE\r\nARCH" answers REMOTE and keeps "ARCH".
        while ((end = pending.indexOf('\n')) >= 0) {
            QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            Answer(line);
            // After a hang-up, lines already read in the same chunk go unanswered.
            if (Dead)
                break;
        }
    }
    if (Dead) {
        // The cable is pulled: the program's end sees a hang-up from now on.
        for (int* fd : {&MasterFd, &SlaveFd}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
    }
}

void TCalibratorSimulator::Schedule(Clock::time_point due, const TByteVector& bytes, bool split)
{
    // Behind whatever is due as early or earlier: a calibrator sends one reply after the other.
    auto at = std::upper_bound(Outputs.begin(), Outputs.end(), due,
                               [](Clock::time_point t, const TOutput& o) { return t < o.Due; });
    Outputs.insert(at, TOutput{due, bytes, split});
}

std::chrono::nanoseconds TCalibratorSimulator::WireTime(size_t bytes) const
{
    if (BitsPerSecond <= 0)
        return {};
    // With 10 bits per byte at 9600 bit/s, 8 bytes take 80·10⁹/9600 ns, about 8.3 ms.
    return std::chrono::nanoseconds(int64_t(bytes) * BitsPerByte * 1'000'000'000LL / BitsPerSecond);
}

void TCalibratorSimulator::Answer(const QByteArray& line)
{
    std::vector<TSimFault> faults;
    int delayMs = 0;
    int gapMs = 0;
    int lateMs = 0;
    int otherPlace = -1;
    {
        // Faults are collected under Lock; the reply is built after the lock is released.
        std::lock_guard lock(Lock);
        ++RequestNumber;
        bool stalled = false;
        for (const TSimFaultRule& rule : Faults)
            if (rule.Matches(RequestNumber, line)) {
                faults.push_back(rule.Fault);
                switch (rule.Fault) {
                // When several Delay rules match, the longest delay wins. For the other
                // parametrised faults, the last matching rule sets the value.
                case TSimFault::Delay: delayMs = std::max(delayMs, rule.DelayMs); break;
                case TSimFault::TwiceLater: gapMs = rule.GapMs; break;
                case TSimFault::ForeignPoint: lateMs = rule.LateMs; break;
                case TSimFault::OtherHeader: otherPlace = rule.OtherPlace; break;
                case TSimFault::Stall:
                    stalled = true;
                    delayMs = std::max(delayMs, rule.StallMs);
                    // Remembers the stalled line so that its next arrival gets RepeatMs of extra
                    // delay.
                    RepeatDelayMs[line] = rule.RepeatMs;
                    break;
                default: break;
                }
            }
        // The repeat of a stalled request is slow as well, once.
        if (!stalled)
            if (const auto repeat = RepeatDelayMs.find(line); repeat != RepeatDelayMs.end()) {
                delayMs = std::max(delayMs, repeat->second);
                RepeatDelayMs.erase(repeat);
            }
        Received.push_back(line);
    }
    // Waiters are notified after the lock is released, and even for requests that will never be
    // answered.
    RequestArrived.notify_all();
    const auto has = [&](TSimFault f) { return std::find(faults.begin(), faults.end(), f) != faults.end(); };

    // The request itself takes its time on the line before the calibrator can answer.
    const Clock::time_point heard = Clock::now() + WireTime(size_t(line.size()) + 2);
    // The request is still recorded, but no reply follows; Dead makes Run close the line.
    if (has(TSimFault::Hangup)) {
        std::this_thread::sleep_until(heard);
        Dead = true;
        return;
    }
    // A silent request is logged but gets no reply.
    if (has(TSimFault::Silence))
        return;

    TByteVector reply = ReplyTo(line);
    if (has(TSimFault::HeaderForPoint) && line.startsWith("ARCHR ") && line.contains(" P ")) {
        // The header of the same record, as "ARCHR n I" would get it.
        const QList<QByteArray> words = line.split(' ');
        const TByteVector header = ReplyTo("ARCHR " + words.value(1) + " I");
        // The point reply is replaced only when the header reply is a full header frame, that is,
        // when the record exists.
        if (header.size() == POVER_ARCH_BYTE_COUNT)
            reply = header;
    }
    // Header requests receive the header from another place instead.
    if (otherPlace >= 0 && line.startsWith("ARCHR ") && line.endsWith(" I"))
        reply = ReplyTo("ARCHR " + QByteArray::number(otherPlace) + " I");
    if (has(TSimFault::Empty))
        reply = EmptyReply();
    // Decided on the data reply before Busy or Overflow replace it.
    const bool frame = reply.size() >= POVER_ARCH_POINT_BYTE_COUNT;   // header, point or series item
    if (has(TSimFault::Busy))
        reply = {'B', 'U', 'S', 'Y', '\r', '\n'};
    if (has(TSimFault::Overflow))
        reply.assign(kOverflowBytes, uint8_t('X'));
    if (frame && has(TSimFault::LineEndInData)) {
        // Data that happen to start with CR LF, under a correct check sum.
        const size_t dataBytes = reply.size() - 4;
        reply[0] = '\r';
        reply[1] = '\n';
        const uint16_t crc = Crc16Modbus(reply.data(), dataBytes);
        reply[dataBytes] = uint8_t(crc & 0xFF);
        reply[dataBytes + 1] = uint8_t(crc >> 8);
    }
    if (frame && has(TSimFault::BadCrc))
        reply[reply.size() - 4] ^= 0x5A;
    // Strips CR LF only when the reply actually ends with it.
    if (has(TSimFault::NoLineEnd) && reply.size() >= 2 && reply[reply.size() - 2] == '\r' && reply.back() == '\n')
        reply.resize(reply.size() - 2);
    const Clock::time_point due = heard + std::chrono::milliseconds(delayMs);
    Schedule(due, reply, has(TSimFault::Split));
    // The moment the first copy has fully left the line; TwiceLater and ForeignPoint count their
    // gaps from here.
    const Clock::time_point sent = due + WireTime(reply.size());
    if (has(TSimFault::Twice))
        Schedule(due, reply);
    if (has(TSimFault::TwiceLater))
        Schedule(sent + std::chrono::milliseconds(gapMs), reply);
    if (has(TSimFault::ForeignPoint))
        Schedule(sent + std::chrono::milliseconds(lateMs), EncodePoint(kForeignPoint));
}

void TCalibratorSimulator::Send(const TByteVector& bytes, bool split)
{
    // Pieces: one write, or three with pauses between them. Paced output goes out one
    // character at a time at the moment its last bit would have left a real line.
    const size_t third = (bytes.size() + 2) / 3;
    size_t sent = 0;
    const Clock::time_point start = Clock::now();
    Clock::duration paused{};
    while (sent < bytes.size() && !Stopping && !Dead) {
        size_t chunk = split ? std::min(third, bytes.size() - sent) : bytes.size() - sent;
        if (BitsPerSecond > 0)
            chunk = 1;
        // When paced, each byte waits until start + pauses + (its position + 1) byte times.
        if (BitsPerSecond > 0) {
            const auto due = start + paused
                + std::chrono::nanoseconds(int64_t(sent + 1) * BitsPerByte * 1'000'000'000LL / BitsPerSecond);
            SleepUntil(due);
        }
        const ssize_t n = ::write(MasterFd, bytes.data() + sent, chunk);
        if (n < 0) {
            // The master end is non-blocking, so a full terminal buffer means waiting up to 100 ms
            // for room and trying again.
            if (errno == EAGAIN || errno == EINTR) {
                pollfd p{MasterFd, POLLOUT, 0};
                ::poll(&p, 1, 100);
                continue;
            }
            // Any other write error drops the rest of the reply.
            return;
        }
        sent += size_t(n);
        if (split && sent < bytes.size() && sent % third == 0) {
            SleepUntil(Clock::now() + kSplitPause);
            // The pause is added to the paced schedule, so the bytes after it shift by the same
            // amount.
            paused += kSplitPause;
        }
    }
}
