#pragma once
#include <QObject>

class QSocketNotifier;

namespace platform {

// SIGTERM, SIGINT and SIGHUP (logout, `kill`, Ctrl+C, a closed terminal) ask the program to end. The
// handler only writes the signal's number to a socket pair; the event loop reads it and says so
// (endRequested), so that the program ends as Quit ends it. A signal that was ignored when the program
// started (nohup ignores SIGHUP, a shell's background job SIGINT) stays ignored.
//
// The end a signal asked for is bounded: from the moment the event loop takes the signal each of them
// has its default action again, so a second one ends the program at once, and kEndMs later the program
// ends as the signal ends it, whatever it is still doing. Every file is written whole under a new name
// and then renamed, so an end cut short leaves each file as it was or as it was to become.
//
// One at a time; it needs the application object (for its socket notifier).
class EndSignals : public QObject
{
    Q_OBJECT
public:
    static constexpr int kEndMs = 5000;

    explicit EndSignals(QObject *parent = nullptr);
    // The signals get back what they had before; a signal that came meanwhile is noted for
    // endAsSignalled(). The time limit of an end under way stays: it bounds what the program still does.
    ~EndSignals() override;
    EndSignals(const EndSignals &) = delete;
    EndSignals &operator=(const EndSignals &) = delete;

    // The event loop is over and the program writes what it holds: a signal that came meanwhile is
    // taken, and from now on a signal ends the program at once.
    void stop();

signals:
    // Once, for the first signal (signals that came together before the event loop read them ask for
    // one end).
    void endRequested(int signal);

private:
    void take();

    QSocketNotifier *notifier_ = nullptr;
};

// A signal has asked the program to end, whether the event loop has come to it yet or not: a wait gives
// up and no modal dialog is shown. False once the EndSignals object is gone.
bool endRequested();

// After the EndSignals object, when a signal asked the program to end: ends the process as that
// signal's default action does, so that its caller (a shell, the session) learns how it ended. Returns
// when none did.
void endAsSignalled();

} // namespace platform
