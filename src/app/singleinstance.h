#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace app {

// One running program per user, and only it writes the user's files: it holds a lock for its whole
// life. A later start hands the paths of its command line to the running one (which treats each as a
// document opened with the program) and ends; it becomes the running program only once no living
// process holds the lock.
//
//   app::SingleInstance instance;
//   switch (instance.handOff(paths)) {
//   case app::SingleInstance::HandOff::Taken: return 0;       // the running program took them
//   case app::SingleInstance::HandOff::Unanswered: ...;       // tell the user, end without writing
//   case app::SingleInstance::HandOff::NoneRunning: break;    // this start is the program
//   }
//   instance.listen([](const QStringList &p) { app::openDocuments(p); });
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // name: the local socket's full path (or a bare name under the temporary folder); the lock is the
    // file name + ".lock". By default derived from the bundle identifier and the user.
    explicit SingleInstance(QString name = defaultName(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // The default name: a socket in the user's runtime folder, else in privateFolder() under the
    // temporary folder, else in the user's cache folder; empty when none can be had (the program then
    // runs alone).
    static QString defaultName();
    // parent/<bundle id>-<user id>, made with access for this user only (and set so when it was more
    // open); empty when it is a link, not a folder, or another user's.
    static QString privateFolder(const QString &parent);

    enum class HandOff {
        Taken,       // a running program confirmed receiving the paths
        NoneRunning, // no program runs: this start holds the lock and is to call listen()
        Unanswered,  // a living program holds the lock but took nothing within the time given
    };

    // Sends the paths (made absolute against the current folder) to the running program, waiting up
    // to timeoutMs for one that is alive but busy or still starting. An empty list only asks for its
    // window. Needs a Q(Core)Application.
    HandOff handOff(const QStringList &paths, int timeoutMs = kAnswerWaitMs);

    // Becomes the running instance. The paths of each later start reach receiver together, in one call
    // on the event loop. A socket left at the name is replaced. False when another program holds the
    // lock or the socket could not be set up (the program then runs on without one).
    bool listen(std::function<void(const QStringList &)> receiver);

    QString name() const { return name_; }
    bool isListening() const;

    // What one later start may send, and how many may be heard at once: a start beyond that is turned
    // away (it tries again), and one that has not finished its message within kClientTimeoutMs is
    // dropped.
    static constexpr quint32 kMaxMessage = 1024 * 1024;
    static constexpr int kMaxClients = 8;
    static constexpr int kClientTimeoutMs = 5000;
    // How long a start waits for a living but busy program to take its paths.
    static constexpr int kAnswerWaitMs = 10000;

signals:
    // A later start handed over no paths: the user only started the program again.
    void reopened();

private:
    class Lock;
    enum class LockState;

    void acceptConnection(quintptr descriptor);
    void receive(QLocalSocket *socket, QByteArray &buffer);
    void deliver(const QByteArray &body);
    LockState lock();
    QString lockPath() const;

    QString name_;
    std::unique_ptr<Lock> lock_;
    QPointer<QLocalServer> server_;
    QList<QPointer<QLocalSocket>> clients_;
    // The last messages taken, by their id: one sent again is acknowledged, not taken twice.
    QList<QString> taken_;
    std::function<void(const QStringList &)> receiver_;
};

} // namespace app
