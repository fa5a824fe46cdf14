// The launcher: the run button, the run label and its timer, the light-appearance override.
#include "mainwindow/window1.h"

#include "flags/pictures.h"
#include "mainwindow/arlistbox.h"
#include "mainwindow/chosenapp.h"
#include "mainwindow/launchcommand.h"
#include "mainwindow/window1_launch.h"
#include "platform/appearance.h"
#include "platform/bundles.h"
#include "platform/dialogs.h"
#include "platform/shell.h"
#include "platform/sleep.h"
#include "regions/region.h"
#include "texts/modulelanguage.h"
#include "ui/canvas.h"
#include "ui/graphics.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>

#include <any>
#include <memory>

using namespace ModuleLanguage;

namespace {

// The override is deleted this long after a successful start.
constexpr int kOverrideDelayMs = 2000;
const QString kErrorWhileStarting = QStringLiteral("Error while starting: ");

} // namespace

namespace launcher {

void launchFromInterface(Window1 &window, QWidget *usedControl)
{
    if (usedControl)
        usedControl->setFocus(Qt::MouseFocusReason);
    if (Module1::DropedApp.isEmpty())
        return;
    window.RunApp();
    window.LabelRunApp->setText(langStartApp() + QLatin1Char(' ')
                                + platform::bundles().displayName(Module1::DropedApp));
    window.LabelRunApp->setVisible(true);
    window.TimerRunApp->setSingleShot(false);
    window.TimerRunApp->start();
}

} // namespace launcher

void Window1::RunApp()
{
    if (Module1::DropedApp.isEmpty())
        return;
    const QString language =
        PopupMenuLanguage->currentIndex() >= 0 ? PopupMenuLanguage->itemText(PopupMenuLanguage->currentIndex()) : QString();
    QString region;
    if (LBRegionen->rowCount() > 0 && LBRegionen->selectedRowIndex() >= 0) {
        const auto *tag = std::any_cast<std::shared_ptr<Region>>(&LBRegionen->rowTagAt(LBRegionen->selectedRowIndex()));
        if (tag && *tag)
            region = (*tag)->ISO3166_Code;
    }
    // The "System locale" row: the application keeps the system's own locale.
    if (region.compare(QLatin1String("OS"), Qt::CaseInsensitive) == 0)
        region.clear();

    const QString path = Module1::DropedApp;
    if (!QFileInfo::exists(path))
        return;

    auto &shell = platform::shell();
    if (DontUseDarkMode)
        shell.run(launch::defaultsWriteCommand(path)); // its outcome does not stop the start

    const QString command = launch::openCommand(path, language, region);
    if (command.isEmpty()) {
        platform::bundles().openApplication(path);
    } else if (shell.run(command).exitStatus > 0) {
        LabelRunApp->setVisible(false);
        platform::message(kErrorWhileStarting + command);
        return;
    }

    if (DontUseDarkMode) {
        platform::sleepFor(kOverrideDelayMs);
        const QString remove = launch::defaultsDeleteCommand(path);
        if (shell.run(remove).exitStatus > 0) {
            LabelRunApp->setVisible(false);
            platform::message(kErrorWhileStarting + remove);
        }
    }
}

bool Window1::cvRun_MouseDown(int, int)
{
    launcher::launchFromInterface(*this, cvRun);
    return false;
}

void Window1::cvRun_Opening()
{
    cvRun->setBackdrop(platform::appearance().isDark() ? Pictures::RunButton_dm70() : Pictures::RunButton70());
}

void Window1::cvRun_Paint(ui::Graphics &g)
{
    g.setDrawingColor(QColor(0xFF, 0xFF, 0xFF));
    g.setFontSize(12);
    g.setBold(false);
    g.drawText(langStart(), 10, 35 + g.fontSize() / 2 - 4);
    if (MouseIn)
        g.drawPicture(Pictures::RunButtonHL70(), 0, 0);
}

void Window1::cvRun_MouseEnter()
{
    MouseIn = true;
    cvRun->update();
}

void Window1::cvRun_MouseExit()
{
    MouseIn = false;
    cvRun->update();
}

void Window1::TimerRunApp_Action()
{
    LabelRunApp->setText(platform::bundles().displayName(Module1::DropedApp));
}

void Window1::CheckBoxDarkMode_Opening()
{
    CheckBoxDarkMode->setVisible(platform::appearance().isDark());
}

void Window1::CheckBoxDarkMode_ValueChanged()
{
    DontUseDarkMode = CheckBoxDarkMode->isChecked();
}
