#include "platform/dialogs.h"

#include "platform/bundles.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace platform {

template <>
Dialogs &Registry<Dialogs>::real()
{
    static SystemDialogs dialogs;
    return dialogs;
}

namespace {

// An open dialog that treats an application bundle as one item, as the file manager does: choosing a
// bundle takes it, while other folders still open for browsing.
class ItemDialog : public QFileDialog
{
public:
    ItemDialog(QWidget *parent, const QString &title, const QString &folder) : QFileDialog(parent, title, folder)
    {
        // A double click or Return on a folder enters it without accept(): entering a bundle chooses it.
        connect(this, &QFileDialog::directoryEntered, this, [this](const QString &entered) {
            if (!isVisible() || !bundles().isApplication(entered))
                return;
            chosen = QDir::cleanPath(entered);
            QDialog::accept();
        });
    }
    QString chosen;

    void accept() override
    {
        const QStringList files = selectedFiles();
        // A name that is no text is returned too: the caller tells the user why it cannot be opened.
        if (files.size() == 1 && (bundles().isApplication(files.first()) || nameIsNoText(files.first()))) {
            chosen = files.first();
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }
};

} // namespace

QMessageBox::StandardButton SystemDialogs::messageBox(const QString &text, QMessageBox::StandardButtons buttons,
                                                      QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QApplication::applicationDisplayName());
    box.setTextFormat(Qt::PlainText); // paths and commands are shown as they are, never as markup
    box.setText(text);
    box.setStandardButtons(buttons);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    box.setWindowModality(Qt::ApplicationModal);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

std::optional<QString> SystemDialogs::openItem(const QString &title, const QString &folder)
{
    ItemDialog dialog(nullptr, title, folder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    if (!dialog.chosen.isEmpty())
        return dialog.chosen;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    return files.first();
}

} // namespace platform
