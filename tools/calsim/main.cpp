// pelicor-calsim: a calibrator on a pseudo-terminal, for trying the program without one.
//
//   pelicor-calsim [--archive FILE] [--link PATH] [--baud N] [--bits-per-byte N] [--log]
//                  [--delay-ms N] [--gap-ms N] [--stall-ms N] [--repeat-ms N] [--late-ms N]
//                  [--other-place N] [--FAULT[=WHICH]]...
//
// It prints the device path of its end of the line (for example /dev/pts/3; the port
// name in the program is pts/3) and answers until it is interrupted.

#include "tools/calsim/calsim_engine.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// Set by the signal handler and polled by the loop at the end of main. A volatile sig_atomic_t is
// the type a handler may write and the loop may read.
volatile std::sig_atomic_t gStop = 0;

// Installed for SIGINT, SIGTERM and SIGHUP. It only sets the flag, so the loop ends within its 200
// ms wait and main still stops the simulator and removes the link.
void OnSignal(int)
{
    gStop = 1;
}

// The fault names come from TSimFaultRule::Names, so the help text lists the same names that Parse
// is given.
void Usage()
{
    std::fprintf(stderr,
        "usage: pelicor-calsim [--archive FILE] [--link PATH] [--baud N] [--bits-per-byte N] [--log]\n"
        "                      [--delay-ms N] [--gap-ms N] [--stall-ms N] [--repeat-ms N] [--late-ms N]\n"
        "                      [--other-place N] [--FAULT[=WHICH]]...\n"
        "  --archive FILE   JSON description of the verification and series archives\n"
        "                   (default: the demo archive shipped with the program)\n"
        "  --link PATH      also place a symbolic link to the device at PATH\n"
        "  --baud N         pace replies as on a line of N bit/s (default: no pacing)\n"
        "  --log            print every request on standard error\n"
        "  --delay-ms N     how long the fault \"delay\" holds a reply back (default 2500)\n"
        "  --gap-ms N       \"twice-later\": the copy follows the reply after N ms (default 300)\n"
        "  --stall-ms N     \"stall\": the reply comes after N ms (default 2500) ...\n"
        "  --repeat-ms N    ... and the next request of the same line is answered after N ms (default 1000)\n"
        "  --late-ms N      \"foreign-point\": a stray point frame N ms after the reply (default 250)\n"
        "  --other-place N  \"other-header\": header requests get the header of place N (0-24, default 0)\n"
        "  FAULT is one of: %s\n"
        "  WHICH is a request number K, a range K-M or K-, or a command line such as\n"
        "  \"ARCHR 0 P 1\"; without it the fault hits every request.\n",
        qPrintable(TSimFaultRule::Names().join(QStringLiteral(", "))));
}

// The installed copy wins when it exists. Otherwise the source-tree path is returned unchecked,
// and a missing file then shows up as the read error in main.
QString DefaultArchivePath()
{
    // Installed beside the program's data, or in the source tree for a build folder.
    const QString installed = QCoreApplication::applicationDirPath() + QStringLiteral("/" PELICOR_DATA_FROM_BIN "/demo-archive.json");
    if (QFileInfo::exists(installed))
        return installed;
    return QStringLiteral(PELICOR_SOURCE_DIR "/tools/calsim/demo-archive.json");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString archivePath;
    QString linkPath;
    int baud = 0;
    int bitsPerByte = 10;
    bool log = false;
    // The --delay-ms … --other-place options fill only the timing fields of this rule. They are
    // copied into every fault rule after parsing, so they apply wherever they stand among the
    // fault options.
    TSimFaultRule timing;       // the timings every fault rule takes
    std::vector<TSimFaultRule> faults;

    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Takes the next argument as the value and moves i past it. When the option is the last
        // argument it returns false, and the option falls through to the fault parsing below.
        const auto value = [&](QString& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        QString v;
        if (a == QStringLiteral("--archive") && value(archivePath))
            continue;
        if (a == QStringLiteral("--link") && value(linkPath))
            continue;
        // The value is stored before its range check. A value that is out of range or not a number
        // (toInt gives 0), such as "--baud 0" or "--bits-per-byte 8", does not continue; the
        // option then falls through and is parsed as a fault name.
        if (a == QStringLiteral("--baud") && value(v) && (baud = v.toInt()) > 0)
            continue;
        if (a == QStringLiteral("--bits-per-byte") && value(v) && (bitsPerByte = v.toInt()) >= 9)
            continue;
        if (a == QStringLiteral("--delay-ms") && value(v) && (timing.DelayMs = v.toInt()) > 0)
            continue;
        if (a == QStringLiteral("--gap-ms") && value(v) && (timing.GapMs = v.toInt()) >= 0)
            continue;
        if (a == QStringLiteral("--stall-ms") && value(v) && (timing.StallMs = v.toInt()) >= 0)
            continue;
        if (a == QStringLiteral("--repeat-ms") && value(v) && (timing.RepeatMs = v.toInt()) >= 0)
            continue;
        if (a == QStringLiteral("--late-ms") && value(v) && (timing.LateMs = v.toInt()) >= 0)
            continue;
        // The place must lie between 0 and 24, the 25 archive places.
        if (a == QStringLiteral("--other-place") && value(v) && (timing.OtherPlace = v.toInt()) >= 0 && timing.OtherPlace < 25)
            continue;
        if (a == QStringLiteral("--log")) {
            log = true;
            continue;
        }
        if (a == QStringLiteral("--help") || a == QStringLiteral("-h")) {
            Usage();
            return 0;
        }
        // Any other --name[=selector] is a fault. For "--bad-crc=3-5", eq is 9, so mid(2, 7) gives
        // "bad-crc" and the selector is "3-5". "--busy" has no '=' and gets an empty selector,
        // which hits every request.
        if (a.startsWith(QStringLiteral("--"))) {
            const qsizetype eq = a.indexOf(QLatin1Char('='));
            const QString name = a.mid(2, eq < 0 ? -1 : eq - 2);
            const QString selector = eq < 0 ? QString() : a.mid(eq + 1);
            TSimFaultRule rule;
            QString error;
            if (TSimFaultRule::Parse(name, selector, rule, error)) {
                faults.push_back(rule);
                continue;
            }
            std::fprintf(stderr, "pelicor-calsim: %s\n", qPrintable(error));
            return 2;
        }
        // An argument that does not start with "--" is a usage error.
        Usage();
        return 2;
    }

    if (archivePath.isEmpty())
        archivePath = DefaultArchivePath();
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "pelicor-calsim: cannot read %s: %s\n", qPrintable(archivePath), qPrintable(file.errorString()));
        return 1;
    }
    TSimArchive archive;
    QString error;
    if (!TSimArchive::FromJson(file.readAll(), archive, error)) {
        std::fprintf(stderr, "pelicor-calsim: %s: %s\n", qPrintable(archivePath), qPrintable(error));
        return 1;
    }

    TCalibratorSimulator sim(archive);
    sim.SetBitRate(baud, bitsPerByte);
    // The rule is taken by value, so each copy gets the shared timings and the parsed list itself
    // stays unchanged.
    for (TSimFaultRule rule : faults) {
        rule.DelayMs = timing.DelayMs;
        rule.GapMs = timing.GapMs;
        rule.StallMs = timing.StallMs;
        rule.RepeatMs = timing.RepeatMs;
        rule.LateMs = timing.LateMs;
        rule.OtherPlace = timing.OtherPlace;
        sim.AddFault(rule);
    }
    if (!sim.Start(error)) {
        std::fprintf(stderr, "pelicor-calsim: cannot open a pseudo-terminal: %s\n", qPrintable(error));
        return 1;
    }
    if (!linkPath.isEmpty()) {
        // Replace only a symbolic link: never a file someone else put there.
        const QFileInfo existing(linkPath);
        // exists() follows the link, so a dangling link reports false; checking isSymLink as well
        // lets a stale link be replaced too.
        if (existing.exists() || existing.isSymLink()) {
            if (!existing.isSymLink()) {
                std::fprintf(stderr, "pelicor-calsim: %s exists and is not a symbolic link\n", qPrintable(linkPath));
                return 1;
            }
            QFile::remove(linkPath);
        }
        if (!QFile::link(sim.DevicePath(), linkPath)) {
            std::fprintf(stderr, "pelicor-calsim: cannot place the link %s\n", qPrintable(linkPath));
            return 1;
        }
    }
    // The path is printed only after the link is in place, and it is flushed so that a script
    // reading standard output through a pipe gets it at once.
    std::printf("%s\n", qPrintable(sim.DevicePath()));
    std::fflush(stdout);

    // The handlers are installed only after the path is printed; an interrupt before this point
    // keeps the default action.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);

    int shown = 0;
    // The wait asks for one request more than have been shown. Its result is ignored: it only
    // paces the loop, so the stop flag and Unplugged are checked at least every 200 ms.
    while (!gStop && !sim.Unplugged()) {
        sim.WaitForRequests(shown + 1, 200);
        if (log) {
            const QList<QByteArray> requests = sim.Requests();
            for (; shown < requests.size(); ++shown)
                std::fprintf(stderr, "%d: %s\n", shown + 1, requests[shown].constData());
        } else {
            // Without --log, shown follows the count, so the next wait is for a new request and
            // does not return at once.
            shown = sim.RequestCount();
        }
    }
    sim.Stop();
    // The link is removed only while it is still a symbolic link, so a file placed there in the
    // meantime is kept.
    if (!linkPath.isEmpty() && QFileInfo(linkPath).isSymLink())
        QFile::remove(linkPath);
    return 0;
}
