#pragma once
// What the About window tests share: the main-window fakes, plus a machine, a shell, a web opener and
// dialogs under the test's control, and a clean way to open and close the About window.

#include "about/moduleerrorandfeature.h"
#include "about/wabout.h"
#include "platform/dialogs.h"
#include "platform/shell.h"
#include "platform/systeminfo.h"
#include "platform/webopener.h"
#include "prefs/module1.h"
#include "support/fakedialogs.h"
#include "support/fakeshell.h"
#include "support/mainwindowfixture.h"
#include "support/patience.h"

#include <QList>
#include <QUrl>
#include <stdexcept>

namespace testsupport {

// A machine as the test describes it; failOsVersion makes the first question of the platform line fail.
class AboutSystemInfo : public platform::SystemInfo
{
public:
    QString osVersion = QStringLiteral("TestOS 1.2");
    QString brand = QStringLiteral("Test CPU 9000");
    bool appleSilicon = true;
    bool failOsVersion = false;

    QString operatingSystemVersion() override
    {
        if (failOsVersion)
            throw std::runtime_error("system information unavailable");
        return osVersion;
    }
    QString cpuBrand() override { return brand; }
    bool isAppleSilicon() override { return appleSilicon; }
    int translated() override { return 0; }
    double installedMemory() override { return 8e9; }
    bool coreImageAccelerated() override { return true; }
    int logicalCpuCount() override { return 8; }
    int physicalCpuCount() override { return 4; }
    QList<platform::FrameworkScreen> screens() override { return {{1280, 800, 24}}; }
    std::optional<QList<platform::NativeScreen>> nativeScreens() override { return std::nullopt; }
    QString localeIdentifier() override { return QStringLiteral("en_US"); }
    QString localeDisplayName(const QString &) override { return QStringLiteral("English (United States)"); }
    QString applicationName() override { return QStringLiteral("Ubrel Parlomat"); }
};

class RecordingWebOpener : public platform::WebOpener
{
public:
    QList<QUrl> opened;
    bool open(const QUrl &url) override
    {
        opened << url;
        return true;
    }
};

class AboutFixture : public MainWindowFixture
{
public:
    AboutSystemInfo system;
    FakeShell shell;
    RecordingWebOpener web;
    FakeDialogs dialogs;

    AboutFixture()
    {
        // The reports' system queries answer at once, as on a machine without those tools.
        shell.respond = [](const QString &) { return platform::Shell::Result{0, QByteArray(), false}; };
        platform::Registry<platform::SystemInfo>::setOverride(&system);
        platform::Registry<platform::Shell>::setOverride(&shell);
        platform::Registry<platform::WebOpener>::setOverride(&web);
        platform::Registry<platform::Dialogs>::setOverride(&dialogs);
    }
    ~AboutFixture()
    {
        closeAbout();
        platform::Registry<platform::Dialogs>::setOverride(nullptr);
        platform::Registry<platform::WebOpener>::setOverride(nullptr);
        platform::Registry<platform::Shell>::setOverride(nullptr);
        platform::Registry<platform::SystemInfo>::setOverride(nullptr);
    }

    void resetAll()
    {
        closeAbout();
        resetState();
        system.osVersion = QStringLiteral("TestOS 1.2");
        system.brand = QStringLiteral("Test CPU 9000");
        system.appleSilicon = true;
        system.failOsVersion = false;
        shell.commands.clear();
        web.opened.clear();
        dialogs.messages.clear();
        Module1::wAboutOpen = false;
        ModuleErrorAndFeature::BuildString.clear();
        ModuleErrorAndFeature::PlatformString.clear();
        ModuleErrorAndFeature::CPUString.clear();
        ModuleErrorAndFeature::ReportString.clear();
    }

    // The About menu command, as the main window runs it.
    static wAbout *openAbout()
    {
        wAbout *w = ui::showSingle<wAbout>();
        if (!QTest::qWaitForWindowExposed(w, testsupport::kPatienceMs))
            qWarning("About window not exposed");
        return w;
    }

    static void closeAbout()
    {
        if (wAbout *w = ui::existingInstance<wAbout>())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
};

} // namespace testsupport
