#pragma once
#include <QObject>
#include <QString>

#include <sys/types.h>

class QLocalServer;

namespace platform {

// One running instance per folder. The first process takes an exclusive
// flock on a lock file (atomic, released by the kernel when the process
// dies, so a crash never leaves a stale claim) and listens on a local
// socket; a later process fails the lock and asks the first one over the
// socket to come forward. Only a window on the asker's own display, shown
// for the asker's own user, can be brought forward: the owner answers with
// whom and where it is shown, and comes forward only when that matches.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // For whom and on which display an instance shows its window.
    struct Seat
    {
        uid_t uid = 0;
        QString user;
        QString display;  // as DISPLAY (or WAYLAND_DISPLAY) names it, the screen number dropped
        bool operator==(const Seat&) const = default;
    };
    // This process's seat: the invoking user and its display.
    static Seat currentSeat();
    static QString displayName(const QString& display);

    enum class Claim {
        Owner,           // this process now owns the instance (or no lock can be held here)
        BroughtForward,  // another owns it on this seat and was asked to come forward
        OpenElsewhere,   // another owns it for another user or on another display: owner() tells
    };

    // `folder` holds the lock file and the socket; it is made this user's alone.
    SingleInstance(QString folder, QString name, Seat seat = currentSeat(), QObject* parent = nullptr);
    ~SingleInstance() override;

    Claim claim();
    // After OpenElsewhere: where the running instance shows its window.
    Seat owner() const { return m_owner; }
    // The one sentence for OpenElsewhere, as the launcher shows it.
    static QString openElsewhereSentence(const Seat& owner);

    QString lockPath() const;
    QString socketPath() const;

signals:
    // A launch on this seat asked this instance to come to the front.
    void activationRequested();

private:
    void listen();
    Claim askOwnerToActivate();

    QString m_folder;
    QString m_name;
    Seat m_seat;
    Seat m_owner;
    int m_lockFd = -1;
    QLocalServer* m_server = nullptr;
};

}  // namespace platform
