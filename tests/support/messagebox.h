#pragma once
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>

namespace testsupport {

// A real modal message box blocks whoever opened it: act runs on it from the event loop, once, as soon
// as it shows. poll must outlive the box.
inline void whenMessageBoxShows(QTimer &poll, std::function<void(QMessageBox *)> act, int intervalMs = 20)
{
    QObject::connect(&poll, &QTimer::timeout, &poll, [&poll, act = std::move(act)] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll.stop();
        act(box);
    });
    poll.start(intervalMs);
}

} // namespace testsupport
