/*
 * Builds application bundles on disk and installs fakes for the intake tests. makeBundle writes
 * the Contents/Resources layout, one .lproj folder per language, and optionally an icon with an
 * Info.plist naming it. IntakeFakes sets its fakes as registry overrides on construction and
 * clears them in reverse order on destruction. reset returns every fake, and Module1's static
 * state, to a blank start.
 */
#include "intakefixture.h"

#include <QDir>
#include <QFile>
#include <QImage>

namespace testsupport {

QString makeBundle(const QString &folder, const QString &name, const QStringList &languages, const QColor &iconColour)
{
    const QString bundle = folder + QLatin1Char('/') + name;
    const QString resources = bundle + QStringLiteral("/Contents/Resources");
    // A failure to create Resources aborts; failures of the language folders are not checked.
    if (!QDir().mkpath(resources))
        qFatal("cannot make %s", qPrintable(resources));
    for (const QString &language : languages)
        QDir().mkpath(resources + QLatin1Char('/') + language + QStringLiteral(".lproj"));
    // Info.plist is written only together with the icon, so a bundle made without a valid colour
    // has none.
    if (iconColour.isValid()) {
        QImage image(512, 512, QImage::Format_ARGB32);
        image.fill(iconColour);
        image.save(resources + QStringLiteral("/Icon.png"));
        QFile plist(bundle + QStringLiteral("/Contents/Info.plist"));
        if (!plist.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(plist.fileName()));
        plist.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n"
                    "<key>CFBundleName</key><string>X</string>\n"
                    "<key>CFBundleIconFile</key><string>Icon</string>\n</dict></plist>\n");
    }
    return bundle;
}

IntakeFakes::IntakeFakes()
{
    // The overrides point at members, so they stay valid only for the fixture's life, which the
    // destructor ends by clearing them.
    platform::Registry<platform::Bundles>::setOverride(&bundles);
    platform::Registry<platform::Dialogs>::setOverride(&dialogs);
    platform::Registry<platform::Shell>::setOverride(&shell);
    platform::Registry<platform::Sleep>::setOverride(&sleep);
    platform::Registry<platform::RecentDocuments>::setOverride(&recent);
    // reset runs after the overrides are set, so every fake starts from the same state and
    // applications points at the fixture's folder.
    reset();
}

IntakeFakes::~IntakeFakes()
{
    platform::Registry<platform::RecentDocuments>::setOverride(nullptr);
    platform::Registry<platform::Sleep>::setOverride(nullptr);
    platform::Registry<platform::Shell>::setOverride(nullptr);
    platform::Registry<platform::Dialogs>::setOverride(nullptr);
    platform::Registry<platform::Bundles>::setOverride(nullptr);
    // Module1's static state is cleared too, so nothing chosen in one test reaches the next.
    Module1::DropedApp.clear();
    Module1::DropPicture = nullptr;
}

void IntakeFakes::reset()
{
    bundles.revealed.clear();
    bundles.unlistable.clear();
    bundles.unopenable.clear();
    bundles.opened.clear();
    // Bundles made by bundle() land in dir, the same folder the fake treats as the applications
    // folder.
    bundles.applications = dir.path();
    dialogs.messages.clear();
    dialogs.openRequests.clear();
    dialogs.onMessage = nullptr;
    // By default message boxes answer Ok and file dialogs return no file name.
    dialogs.setNextAnswer(QMessageBox::Ok);
    dialogs.setNextFileName(std::nullopt);
    shell.commands.clear();
    // Every shell command succeeds with a default Result and runs nothing.
    shell.respond = [](const QString &) { return platform::Shell::Result{}; };
    sleep.waits.clear();
    sleep.log = nullptr;
    recent.noted.clear();
    recent.items.clear();
    Module1::DropedApp.clear();
    Module1::DropPicture = nullptr;
}

QString IntakeFakes::document(const QString &name)
{
    // The document holds the bytes "text" and overwrites a file of that name; its full path is
    // returned.
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(file.fileName()));
    file.write("text");
    return file.fileName();
}

} // namespace testsupport
