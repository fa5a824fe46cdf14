#include "platform/dialogs.h"

#include "platform/bundles.h"
#include "platform/endsignals.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QSettings>

#include <cstdio>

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

// The text with its lines broken at blanks alone, each line no wider than width where its words allow.
// (Left to itself the box would also break after a hyphen, inside a command's options.)
QString breakAtBlanks(const QString &text, const QFontMetrics &metrics, int width)
{
    QStringList lines;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        bool first = true;
        for (const QString &word : paragraph.split(QLatin1Char(' '))) {
            const QString longer = first ? word : line + QLatin1Char(' ') + word;
            if (first || metrics.horizontalAdvance(longer) <= width) {
                line = longer;
            } else {
                lines << line;
                line = word;
            }
            first = false;
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

// Breaks the box's text at blanks to the width at which the box would start wrapping it itself (half
// the screen, at most 500, less what lies beside the text), so that it never does.
void breakTextAtBlanks(QMessageBox &box)
{
    auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    if (!label || !box.layout() || !box.screen())
        return;
    const QString text = label->text();
    const QFontMetrics metrics(label->font());
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, metrics.horizontalAdvance(line));
    label->setWordWrap(false);
    box.layout()->activate();
    const int beside = box.layout()->totalMinimumSize().width() - widest;
    const int softLimit = qMin(box.screen()->availableGeometry().width() / 2, 500);
    // A pixel or two spare for the label's own rounding of the text's width.
    label->setText(breakAtBlanks(text, metrics, softLimit - beside - 2));
}

} // namespace

QMessageBox::StandardButton SystemDialogs::messageBox(const QString &text, QMessageBox::StandardButtons buttons,
                                                      QMessageBox::StandardButton defaultButton)
{
    // The program ends: nobody is to wait for an answer. What it would have said goes where a program
    // without windows says it.
    if (endRequested()) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        return QMessageBox::NoButton;
    }
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QApplication::applicationDisplayName());
    box.setTextFormat(Qt::PlainText); // paths and commands are shown as they are, never as markup
    box.setText(text);
    box.setStandardButtons(buttons);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    breakTextAtBlanks(box);
    box.setWindowModality(Qt::ApplicationModal);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

std::optional<QString> SystemDialogs::openItem(const QString &title, const QString &folder)
{
    if (endRequested())
        return std::nullopt;
    // Qt's own dialog keeps its view, side panel and history with QSettings in the user's configuration
    // folder ("QtProject.conf") as it closes, whatever the program itself may store there: made by root
    // in another user's home, or beside a home whose name is no text under a changed one. It keeps
    // nothing: its settings go to a place under a device, where no folder can be made and nothing is
    // read or written (the dialog always starts in the applications folder anyway).
    static const bool keepsNothing = [] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
        return true;
    }();
    Q_UNUSED(keepsNothing);
    // A folder Qt cannot reach by its name as text (a home named in Latin-1) would open the dialog in
    // the folder above with that name filled in as a file's: it opens in the nearest folder above
    // that Qt can reach, with nothing filled in.
    QString start = folder;
    while (!QFileInfo(start).isDir() && start != QStringLiteral("/") && !start.isEmpty())
        start = QFileInfo(start).path();
    ItemDialog dialog(nullptr, title, start);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // It only picks what is there, as an open panel does: no new folder, no renaming, no deleting
    // (run as root with another user's home, those would be root's doing in that user's files).
    dialog.setOption(QFileDialog::ReadOnly);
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
