#pragma once
#include "platform/registry.h"

#include <QMessageBox>
#include <QString>
#include <optional>

namespace platform {

// Modal dialogs: the message box and the open dialog. Both wait until the user is done, or until the
// program ends: once a signal has asked it to end (platform::endRequested), none is shown.
class Dialogs
{
public:
    virtual ~Dialogs() = default;
    // A modal message box showing text as plain text, its lines broken at blanks only; returns the
    // button that closed it.
    virtual QMessageBox::StandardButton messageBox(const QString &text,
                                                   QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                   QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) = 0;
    // An application-modal open dialog for one existing item, a file or an application bundle,
    // starting in folder; nothing when cancelled.
    virtual std::optional<QString> openItem(const QString &title, const QString &folder) = 0;
};

class SystemDialogs : public Dialogs
{
public:
    QMessageBox::StandardButton messageBox(const QString &text, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton) override;
    std::optional<QString> openItem(const QString &title, const QString &folder) override;
};

inline Dialogs &dialogs()
{
    return get<Dialogs>();
}

// A message box with an OK button.
inline void message(const QString &text)
{
    dialogs().messageBox(text);
}

} // namespace platform
