#pragma once
#include "platform/dialogs.h"

#include <QList>
#include <QStringList>
#include <functional>

namespace testsupport {

// Records every message and open dialog instead of showing them; answers what the test set.
class FakeDialogs : public platform::Dialogs
{
public:
    struct OpenRequest
    {
        QString title;
        QString folder;
    };

    QStringList messages;
    QList<OpenRequest> openRequests;

    // The button the next message boxes return (OK unless set).
    void setNextAnswer(QMessageBox::StandardButton answer) { answer_ = answer; }
    // The item the next open dialog returns; std::nullopt cancels it.
    void setNextFileName(std::optional<QString> path) { nextFile_ = std::move(path); }

    QMessageBox::StandardButton messageBox(const QString &text, QMessageBox::StandardButtons,
                                           QMessageBox::StandardButton) override
    {
        messages << text;
        if (onMessage)
            onMessage(text);
        return answer_;
    }
    std::optional<QString> openItem(const QString &title, const QString &folder) override
    {
        openRequests << OpenRequest{title, folder};
        return nextFile_;
    }

    // Runs while a message box "is shown", to look at the state at that moment.
    std::function<void(const QString &)> onMessage;

private:
    QMessageBox::StandardButton answer_ = QMessageBox::Ok;
    std::optional<QString> nextFile_;
};

} // namespace testsupport
