/*
 * Holds a flock lock on a file in the runtime folder for as long as the guard object lives; the
 * destructor closes the descriptor and so releases it.
 */
#include "gui/main/single_instance.h"

#include <QDir>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
QString RuntimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    QDir().mkpath(folder);
    return folder;
}
} // namespace

TSingleInstanceGuard::TSingleInstanceGuard(const QString& name)
    : Path(RuntimeFolder() + QLatin1Char('/') + name + QStringLiteral(".lock"))
{
}

TSingleInstanceGuard::~TSingleInstanceGuard()
{
    if (Fd >= 0)
        ::close(Fd);
}

bool TSingleInstanceGuard::Acquire()
{
    // A second call keeps the descriptor already held.
    if (Fd >= 0)
        return true;
    const QByteArray path = QFile::encodeName(Path);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return true;   // no place for the lock: better to run than to refuse
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK, which is reported as another
    // instance. Any other flock error lets the program run.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return errno != EWOULDBLOCK;
    }
    Fd = fd;
    return true;
}
