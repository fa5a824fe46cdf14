#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include "platform/filelock.h"
#include "platform/storedfile.h"

#include <array>
#include <functional>
#include <optional>
#include <memory>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace app {

// One running program per set of stored files, and only it writes them: it holds the locks beside
// those files for its whole life, whatever session or runtime folder it was started from, and writes
// where it listens into a file beside each lock. There is a lock beside the recent-applications file
// and one beside the preferences (one lock, when both are in one folder), and the program holds each
// that can be had: a program that can write into a folder can take that folder's lock, so two that
// would write the same file always meet at one lock, whichever of the folders each of them can use. A
// later start that finds a lock held reads the file beside it and hands the paths of its command line
// to the running one (which treats each as a document opened with the program) and ends; it becomes
// the running program only once no living process holds a lock.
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
    // The program's own places: the lock and the address file in the program's own data folder (beside
    // the recent-applications file), else in its configuration folder (beside the preferences); the
    // socket in the runtime folder, else in a private folder under the temporary folder, else in one
    // under the cache folder: the first where one can be made. Neither folder (no absolute HOME, nor
    // XDG values that stand in for it): nothing is stored, and the program runs alone.
    explicit SingleInstance(QObject *parent = nullptr);
    // Fixed places: the socket at name (a full path), the lock at name + ".lock", the address file at
    // name + ".address". An empty name: the program runs alone (no hand-over, no socket).
    explicit SingleInstance(const QString &name, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Where the program's own socket goes (see socketPlace): the first place whose path fits a socket
    // address, else the first place; its folder made; empty when none can be had.
    static QString defaultName();
    // The program's own socket places in order of preference, i = 0, 1, 2: the runtime folder, a
    // private folder under the temporary folder, one under the cache folder. Named after the lock's
    // folder, so that programs of different stored files never meet at one socket. Empty where that
    // place cannot be had. A path too long for a socket address is still a place: the program listens
    // and is reached there through its folder held open. make: the folders on the way are made (the
    // program is to listen there); else nothing is made, and a place whose folder is not there yet is
    // empty (notThereYet, when given, tells so).
    static QString socketPlace(int i, const QString &lockPath, bool make = false, bool *notThereYet = nullptr);
    // The locks of the program's own stored files, in the order they are taken: beside the recent list,
    // beside the preferences.
    static QStringList defaultLockPaths();
    // parent/<bundle id>-<user id>, made with access for this user only (and set so when it was more
    // open); empty when it is a link, not a folder, or another user's. Without make, only a folder
    // that is already there and for this user only, and nothing is made or changed (notThereYet, when
    // given, tells whether the folder is simply not there).
    static QString privateFolder(const QString &parent, bool make = true, bool *notThereYet = nullptr);

    enum class HandOff {
        Taken,       // a running program confirmed receiving every path
        NoneRunning, // no program runs: this start holds the lock and is to call listen() and open untaken()
        Unanswered,  // a living program holds the lock but did not take (all of) them within the time given
    };

    // Sends the paths (made absolute against the current folder) to the running program, waiting up
    // to timeoutMs for one that is alive but busy or still starting. As many messages as the paths
    // need, each confirmed before the next. An empty list only asks for its window. A signal that asks
    // this start to end (platform::endRequested) ends the wait: Unanswered. Needs a Q(Core)Application.
    HandOff handOff(const QStringList &paths, int timeoutMs = kAnswerWaitMs);
    // The paths of the last handOff that no running program took, absolute.
    QStringList untaken() const { return untaken_; }

    // Becomes the running instance. The paths of each message of a later start reach receiver
    // together, in one call on the event loop. A socket left at the place is replaced. False when
    // another program holds the lock or no socket could be set up (the program then runs on without).
    // Beside each lock it holds, what cut-off writes of the address file left (see
    // platform::sweepSaveLeftovers) goes first.
    bool listen(std::function<void(const QStringList &)> receiver);

    // The program ends: it takes no more hand-overs (a later start waits for the locks and becomes the
    // program itself), while it still holds the locks to finish writing. What it took and has not yet
    // handed to the receiver goes to it now.
    void stopListening();

    // The first lock's place; it names the program's socket.
    QString lockPath() const { return lockPath_; }
    bool isListening() const;
    // This program holds a lock of its stored files: no other program of the user's writes them.
    bool holdsLock() const;

    // What one message may hold, and how many later starts may be heard at once: a start beyond that
    // is turned away (it tries again), and one that has not finished its message within
    // kClientTimeoutMs is dropped.
    static constexpr quint32 kMaxMessage = 1024 * 1024;
    static constexpr int kMaxClients = 8;
    static constexpr int kClientTimeoutMs = 5000;
    // How long a start waits for a living but busy program to take its paths.
    static constexpr int kAnswerWaitMs = 10000;
    // The wait the program's own start gives (startup::openApplication): kAnswerWaitMs unless set. For
    // tests whose machine may be slower than the program a start waits for: a wait given up because
    // the machine is busy proves nothing.
    static void setAnswerWaitMs(int ms);
    static int answerWaitMs();

signals:
    // A later start handed over no paths: the user only started the program again.
    void reopened();

private:
    // Unavailable: no lock can be had here, and the socket alone decides.
    using LockState = platform::FileLock::State;

    HandOff handOffMessage(const QByteArray &message, int timeoutMs);
    // A socket's place: its path, and its folder held open, through which a path too long for a socket
    // address is named short (see reachable in the source).
    struct SocketPlace
    {
        QString path; // empty: the place cannot be had
        std::shared_ptr<const platform::OpenFolder> folder;
        QByteArray name; // in the folder
    };
    static SocketPlace findSocketPlace(int i, const QString &lockPath, bool make, bool *notThereYet);
    // Place i: the program's own (its folders made with make), or the fixed name for i = 0.
    SocketPlace placeAt(int i, bool make, bool *notThereYet) const;
    SocketPlace fixedPlace() const;
    // The name by which this process reaches the socket at place i; empty when there is none.
    QString socketAt(int i) const;
    // The living program that holds the lock found held and said it listens nowhere; 0 when none.
    qint64 holderListensNowhere() const;
    struct LockPlace;
    // Every place where the running program may listen: what the address file beside the lock found
    // held says first, then the other address files, then the program's own socket places.
    QStringList runningAddresses() const;
    // The way to the place's folder, walked once; false when it was refused (nothing is done there), or
    // when the folder is that of a place reached before (one place, its lock taken once).
    bool reach(LockPlace &place) const;
    static QByteArray addressText(const LockPlace &place);
    static QString addressIn(const LockPlace &place);
    static bool writeAddress(const LockPlace &place, const QByteArray &text);
    void releaseLocks();
    void acceptConnection(quintptr descriptor);
    void receive(QLocalSocket *socket, QByteArray &buffer);
    void deliver(const QByteArray &body);
    // Hands the paths taken and not yet handed on to the receiver, in their order.
    void deliverTaken();
    LockState lock();
    void sweepSocketLeftovers() const;

    bool alone_ = false;
    // Each lock with the file beside it that tells where its holder listens.
    struct LockPlace
    {
        QString path, address; // full paths, for messages
        std::shared_ptr<const platform::OpenFolder> folder; // once reached: the folder, held open
        bool refused = false;     // the way there was refused: nothing of ours is touched there
        bool same = false;        // the lock of an earlier place (its folder is that one): not taken again
        std::unique_ptr<platform::FileLock> lock;
        bool unavailable = false; // no lock can be had there: not tried again
        bool announced = false;   // the address file was written by this program
        // The address file's name in the folder.
        QByteArray addressName() const;
    };
    mutable std::vector<LockPlace> lockPlaces_;
    // The socket places, each looked for once when first asked for (again while its folder is not
    // there): a start asks at every step of its wait.
    mutable std::array<std::optional<SocketPlace>, 3> socketPlaces_;
    QString lockPath_;
    int heldAt_ = -1; // the place whose lock another program holds
    QString fixedSocket_; // empty: the program's own places
    QPointer<QLocalServer> server_;
    QString listening_; // the name the server was given
    std::shared_ptr<const platform::OpenFolder> listeningFolder_; // open for as long as the socket is
    QByteArray announced_; // what the address files say: where it listens, or that it listens nowhere
    QList<QPointer<QLocalSocket>> clients_;
    // The last messages taken, by their id: one sent again is acknowledged, not taken twice.
    QList<QString> taken_;
    QStringList untaken_;
    QList<QStringList> undelivered_;
    std::function<void(const QStringList &)> receiver_;
};

} // namespace app
