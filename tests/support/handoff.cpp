/*
 * Runs a second start's handoff on a worker thread while the calling thread keeps its event loop
 * turning, so the instance running in this process can accept the paths. The result is true only
 * when the handoff reports Taken.
 */
#include "handoff.h"

#include "app/singleinstance.h"

#include <QCoreApplication>
#include <QThread>

namespace testsupport {
bool handOffFromAnotherStart(const QString &name, const QStringList &paths, int timeoutMs)
{
    bool taken = false;
    // taken is written by the worker and read only after wait() below.
    QThread *thread = QThread::create([&] { taken = app::SingleInstance(name).handOff(paths, timeoutMs) == app::SingleInstance::HandOff::Taken; });
    thread->start();
    // Events are processed in 20 ms slices instead of blocking in wait(), so the running instance
    // on this thread can answer the handoff.
    while (!thread->isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    thread->wait();
    // QThread::create returns an unparented thread, so it is deleted here once it has finished.
    delete thread;
    return taken;
}
} // namespace testsupport
