#pragma once
#include <QObject>

class QSocketNotifier;

namespace platform {

// SIGTERM, SIGINT and SIGHUP (logout, `kill`, Ctrl+C, a closed terminal) ask the program to end. The
// handler only notes the first of them and writes its number to a socket pair; the event loop reads it
// and says so (endRequested), so that the program ends as Quit ends it. A signal that was ignored when
// the program started (nohup ignores SIGHUP, a shell's background job SIGINT) stays ignored.
//
// Signals come in pairs (a closed terminal sends two hang-ups, a logout SIGTERM and SIGHUP): a SIGTERM
// or SIGHUP while an end is under way changes nothing, to the process's last step: the handlers stay
// taken past this object and the application object's teardown, until endAsSignalled(). Only a second
// SIGINT (Ctrl+C pressed again) ends the program at once. Every end is bounded: endLimitMs() after the
// first signal, or after the event loop of an end without one (limitTheEnd), the program ends as that
// signal ends it, whatever it is still doing. Every file is written whole under a new name and then
// renamed, so an end cut short leaves each file as it was or as it was to become. Nothing on the
// limit's way waits: should its message not get out, it ends the program all the same.
//
// One at a time; it needs the application object (for its socket notifier).
class EndSignals : public QObject
{
    Q_OBJECT
public:
    static constexpr int kEndMs = 5000;

    explicit EndSignals(QObject *parent = nullptr);
    // The handlers stay: a signal from here on is noted for endAsSignalled() and sets the end's time
    // limit going. Once set going, the limit stays: the process is to end.
    ~EndSignals() override;
    EndSignals(const EndSignals &) = delete;
    EndSignals &operator=(const EndSignals &) = delete;

    // The event loop is over and the program writes what it holds: a signal that came meanwhile is
    // taken here, and later ones only start the end's time limit.
    void stop();

signals:
    // Once, for the first signal.
    void endRequested(int signal);

private:
    void take();

    QSocketNotifier *notifier_ = nullptr;
};

// A signal has asked the program to end, whether the event loop has come to it yet or not: a wait gives
// up and no modal dialog is shown.
bool endRequested();

// The program's event loop is over, and it ends without a signal (Quit): the rest of its end is bounded
// as a signal's end is. Should the limit cut it short, the process ends with status (or as a signal
// that comes meanwhile ends a program).
void limitTheEnd(int status);

// What is left of the end's time limit, in milliseconds; -1 while it is not set going (or there is none).
int endTimeLeftMs();

// The process's last step: when a signal asked the program to end, ends the process as that signal's
// default action does, so that its caller (a shell, the session) learns how it ended. Otherwise the
// signals get back what they had before the first EndSignals object, and it returns.
void endAsSignalled();

// The end's time limit for this process, kEndMs unless set. For tests whose machine may be slower than
// the end they look at: a limit met because the machine is busy proves nothing about the end.
void setEndLimitMs(int ms);
int endLimitMs();

// For a process that goes on after a signal asked it to end (a test that signals itself, once its
// EndSignals object is gone): the signal is forgotten, the end's time limit taken down and the signals
// get back what they had before.
void forgetEnd();

} // namespace platform
