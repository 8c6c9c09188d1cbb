#include "platform/SingleInstance.h"

#include "platform/InvokingUser.h"
#include "platform/Log.h"
#include "platform/PrivateFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

namespace {
// "activate\t<uid>\t<display>\n"; the answer: "front\n" or
// "elsewhere\t<uid>\t<user>\t<display>\n".
constexpr char kActivate[] = "activate";
constexpr char kFront[] = "front";
constexpr char kElsewhere[] = "elsewhere";
// One short line each way; anything longer is not ours.
constexpr qint64 kMaxLine = 512;
// sun_path holds 108 bytes; keep well inside it.
constexpr int kMaxSocketPath = 100;

// A line's fields; only the line break goes, so an empty last field stays.
QList<QByteArray> fieldsOf(QByteArray line)
{
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line.split('\t');
}

// A field is one line's part: no tab, no line break, nothing unprintable.
QString field(const QString& text)
{
    QString out;
    for (const QChar c : text.left(128))
        out += c.isPrint() && c != QLatin1Char('\t') ? c : QLatin1Char('?');
    return out;
}
}  // namespace

QString SingleInstance::displayName(const QString& display)
{
    // ":0.0" and ":0" are one display.
    const int colon = display.lastIndexOf(QLatin1Char(':'));
    const int dot = display.lastIndexOf(QLatin1Char('.'));
    if (colon >= 0 && dot > colon)
        return display.left(dot);
    return display;
}

SingleInstance::Seat SingleInstance::currentSeat()
{
    const InvokingUser user = invokingUser();
    QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        display = qEnvironmentVariable("WAYLAND_DISPLAY");
    return {user.uid, user.name, displayName(display)};
}

QString SingleInstance::openElsewhereSentence(const Seat& owner)
{
    const QString who = owner.user.isEmpty() ? QStringLiteral("user %1").arg(owner.uid) : owner.user;
    const QString where = owner.display.isEmpty() ? QStringLiteral("no display") : QStringLiteral("display %1").arg(owner.display);
    return QStringLiteral("Tarnwick Vantoly is already open for %1 on %2, so it was not opened again here.").arg(who, where);
}

SingleInstance::SingleInstance(QString folder, QString name, Seat seat, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)), m_name(std::move(name)), m_seat(std::move(seat))
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString SingleInstance::lockPath() const
{
    return m_folder + '/' + m_name + QStringLiteral(".lock");
}

QString SingleInstance::socketPath() const
{
    const QString inFolder = m_folder + '/' + m_name + QStringLiteral(".sock");
    if (inFolder.toLocal8Bit().size() <= kMaxSocketPath)
        return inFolder;
    // A deep prefix: name the socket after the folder in the temporary directory.
    const QByteArray hash = QCryptographicHash::hash(m_folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QDir::tempPath() + '/' + m_name + '-' + QString::fromLatin1(hash) + QStringLiteral(".sock");
}

SingleInstance::Claim SingleInstance::claim()
{
    if (m_lockFd >= 0)
        return Claim::Owner;
    // A folder someone else made or could write is never used: running is
    // better than refusing, and better than trusting it.
    if (!makePrivateFolder(m_folder))
        return Claim::Owner;
    const QByteArray path = QFile::encodeName(lockPath());
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        log(QStringLiteral("single instance: cannot open %1: %2").arg(lockPath(), QString::fromLocal8Bit(std::strerror(errno))));
        return Claim::Owner;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_lockFd = fd;
        listen();
        return Claim::Owner;
    }
    const int err = errno;
    ::close(fd);
    if (err != EWOULDBLOCK) {
        log(QStringLiteral("single instance: cannot lock %1: %2").arg(lockPath(), QString::fromLocal8Bit(std::strerror(err))));
        return Claim::Owner;
    }
    return askOwnerToActivate();
}

void SingleInstance::listen()
{
    // Holding the lock proves any socket file left behind is stale.
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer(this);
    // Bound straight in the private folder: no temporary folder made and
    // removed around it, which on a busy disk held the start up.
    m_server->setSocketOptions(socketPath().startsWith(m_folder + '/') ? QLocalServer::NoOptions
                                                                        : QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath())) {
        log(QStringLiteral("single instance: cannot listen on %1: %2").arg(socketPath(), m_server->errorString()));
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = m_server->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (!s->canReadLine() && s->bytesAvailable() < kMaxLine)
                    return;
                const QList<QByteArray> parts = fieldsOf(s->readLine(kMaxLine));
                s->readAll();
                if (parts.value(0) != kActivate) {
                    s->disconnectFromServer();
                    return;
                }
                bool numeric = false;
                const uint uid = parts.value(1).toUInt(&numeric);
                const QString display = displayName(QString::fromUtf8(parts.value(2)));
                // An asker from before seats were told counts as this seat.
                if (parts.size() < 3 || (numeric && uid == m_seat.uid && display == m_seat.display)) {
                    s->write(QByteArray(kFront) + '\n');
                    emit activationRequested();
                } else {
                    s->write(QByteArray(kElsewhere) + '\t' + QByteArray::number(m_seat.uid) + '\t' +
                             field(m_seat.user).toUtf8() + '\t' + field(m_seat.display).toUtf8() + '\n');
                }
                s->flush();
                s->disconnectFromServer();
            });
        }
    });
}

SingleInstance::Claim SingleInstance::askOwnerToActivate()
{
    const QByteArray request = QByteArray(kActivate) + '\t' + QByteArray::number(m_seat.uid) + '\t' +
                               field(m_seat.display).toUtf8() + '\n';
    // The owner may hold the lock a moment before it listens.
    for (int attempt = 0; attempt < 10; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (!socket.waitForConnected(200)) {
            QThread::msleep(100);
            continue;
        }
        socket.write(request);
        socket.waitForBytesWritten(500);
        QByteArray answer;
        while (!answer.contains('\n') && answer.size() < kMaxLine && socket.waitForReadyRead(1000))
            answer += socket.read(kMaxLine - answer.size());
        if (socket.state() == QLocalSocket::ConnectedState)
            socket.disconnectFromServer();
        const QList<QByteArray> parts = fieldsOf(answer.left(answer.indexOf('\n') + 1));
        if (parts.value(0) == kElsewhere && parts.size() >= 4) {
            m_owner = {parts[1].toUInt(), QString::fromUtf8(parts[2]), QString::fromUtf8(parts[3])};
            return Claim::OpenElsewhere;
        }
        // "front", or an owner that came forward without saying so.
        return Claim::BroughtForward;
    }
    log(QStringLiteral("single instance: the running instance did not answer"));
    return Claim::BroughtForward;
}

}  // namespace platform
