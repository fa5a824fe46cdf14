#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace app {

// One running program per user: a second start hands the paths of its command line to the running
// one (which treats each as a document opened with the program) and ends.
//
//   app::SingleInstance instance;
//   if (instance.handOff(paths)) return 0;           // the running program took them
//   instance.listen([](const QStringList &p) { app::openDocuments(p); });
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // name: the local socket's name or full path; by default derived from the bundle identifier and
    // the user.
    explicit SingleInstance(QString name = defaultName(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // The default name: a socket in the user's runtime folder, else in privateFolder() under the
    // temporary folder; empty when neither can be had (the program then runs alone).
    static QString defaultName();
    // parent/<bundle id>-<user id>, made with access for this user only (and set so when it was more
    // open); empty when it is a link, not a folder, or another user's.
    static QString privateFolder(const QString &parent);

    // Sends the paths (made absolute against the current folder) to a running instance. True when one
    // confirmed receiving them, also for an empty list. False when none runs; the caller then calls
    // listen(). Needs a Q(Core)Application.
    bool handOff(const QStringList &paths, int timeoutMs = 3000);

    // Becomes the running instance. The paths of each later start reach receiver together, in one call
    // on the event loop. A socket left behind by a program that ended is replaced. False when the socket
    // could not be set up (the program then runs on alone).
    bool listen(std::function<void(const QStringList &)> receiver);

    QString name() const { return name_; }
    bool isListening() const;

    // What one later start may send, and how many may be heard at once: a start beyond that is turned
    // away, and one that has not finished its message within kClientTimeoutMs is dropped.
    static constexpr quint32 kMaxMessage = 1024 * 1024;
    static constexpr int kMaxClients = 8;
    static constexpr int kClientTimeoutMs = 5000;
    // How long a start waits for a lock that a living program holds.
    static constexpr int kLockWaitMs = 5000;

signals:
    // A later start handed over no paths: the user only started the program again.
    void reopened();

private:
    void acceptConnection(quintptr descriptor);
    void receive(QLocalSocket *socket, QByteArray &buffer);
    void deliver(const QByteArray &body);
    bool lock();

    QString name_;
    std::unique_ptr<QLockFile> lock_;
    bool lockTried_ = false;
    QPointer<QLocalServer> server_;
    QList<QPointer<QLocalSocket>> clients_;
    std::function<void(const QStringList &)> receiver_;
};

} // namespace app
