// The main window's menu commands.
#include "mainwindow/window1.h"

#include "about/moduleerrorandfeature.h"
#include "about/wabout.h"
#include "about/wnewinthisrelease.h"
#include "platform/webaddress.h"
#include "platform/webopener.h"
#include "prefs/wsettings.h"
#include "texts/modulelanguage.h"
#include "ui/menus.h"
#include "update/moduleupdater.h"
#include "update/productpage.h"
#include "update/versionchecksocket.h"
#include "update/versionscheckwindow.h"

#include <QUrl>

namespace {
constexpr int kNewVersionFound = 5;
}

void Window1::AddMenuHandlers()
{
    using Handler = bool (Window1::*)();
    const std::pair<const char *, Handler> handlers[] = {
        {"MnuReportProblem", &Window1::_MnuReportProblem_Action},
        {"MnuRequestFeature", &Window1::_MnuRequestFeature_Action},
        {"MnuOpenTervikHomepage", &Window1::_MnuOpenTervikHomepage_Action},
        {"MnuProductPage", &Window1::_MnuProductPage_Action},
        {"MnuAboutWindow", &Window1::_MnuAboutWindow_Action},
        {"MnuAddApp", &Window1::_MnuAddApp_Action},
        {"MnuCheckUpdate", &Window1::_MnuCheckUpdate_Action},
        {"MnuNewInThisRelease", &Window1::_MnuNewInThisRelease_Action},
        {"MnuPrivacyPolicy", &Window1::_MnuPrivacyPolicy_Action},
        {"MnuNews", &Window1::_MnuNews_Action},
        {"MnuAppQuestion", &Window1::_MnuAppQuestion_Action},
        {"MnuSettings", &Window1::_MnuSettings_Action},
    };
    for (const auto &[name, handler] : handlers)
        ui::MenuHandlers::add(this, QString::fromLatin1(name), [this, handler] { return (this->*handler)(); });
}

bool Window1::_MnuReportProblem_Action()
{
    ModuleErrorAndFeature::SendSupportRequest();
    return true;
}

bool Window1::_MnuRequestFeature_Action()
{
    ModuleErrorAndFeature::SendFeatureRequest();
    return true;
}

bool Window1::_MnuOpenTervikHomepage_Action()
{
    platform::openMakerHomepage();
    return true;
}

bool Window1::_MnuProductPage_Action()
{
    productpage::open();
    return true;
}

bool Window1::_MnuAboutWindow_Action()
{
    ui::showSingle<wAbout>();
    return true;
}

bool Window1::_MnuAddApp_Action()
{
    ImportApp();
    return true;
}

bool Window1::_MnuCheckUpdate_Action()
{
    ModuleUpdater::InitUpdateValues();
    AppVersionsCheck->CheckVersion(ModuleUpdater::AppUpdateURL, ModuleUpdater::CurAppVersion);
    const bool wasOpen = ui::existingInstance<VersionsCheckWindow>() != nullptr;
    VersionsCheckWindow *window = ui::showSingle<VersionsCheckWindow>();
    // A new window checks as it opens. An open one that is idle shows an earlier answer: asked again,
    // it checks again, as its own button does, so that what it shows is this choice's answer.
    if (wasOpen && !window->VersionSocket()->isRunning())
        window->CheckButton_Pressed();
    // While the update window checks the same feed, it is the one that tells what is wrong with it:
    // one message for one command.
    AppVersionsCheck->ShowsXmlErrors = !window->VersionSocket()->isRunning();
    return true;
}

bool Window1::_MnuNewInThisRelease_Action()
{
    ui::showSingle<wNewInThisRelease>();
    return true;
}

bool Window1::_MnuPrivacyPolicy_Action()
{
    platform::webOpener().open(QUrl(ModuleLanguage::langPrivacyPolicyURL()));
    return true;
}

bool Window1::_MnuNews_Action()
{
    platform::webOpener().open(QUrl(ModuleLanguage::langNewsURL()));
    return true;
}

bool Window1::_MnuAppQuestion_Action()
{
    ModuleErrorAndFeature::SendAppQuestion();
    return true;
}

bool Window1::_MnuSettings_Action()
{
    ui::showSingle<wSettings>();
    return true;
}

void Window1::AppVersionsCheck_Finished(VersionCheckSocket *, int code)
{
    // Only a newer version brings the update window forward; it reports every outcome of its own check.
    if (code == kNewVersionFound)
        ui::showSingle<VersionsCheckWindow>();
}
