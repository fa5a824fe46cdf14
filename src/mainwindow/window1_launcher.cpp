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
#include "platform/endsignals.h"
#include "platform/shell.h"
#include "platform/sleep.h"
#include "regions/region.h"
#include "texts/modulelanguage.h"
#include "ui/canvas.h"
#include "ui/guard.h"
#include "ui/graphics.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <any>
#include <memory>
#include <utility>

using namespace ModuleLanguage;

namespace {

// After a good start the override stays written this long, so that the application has read it. It is
// removed after every start that wrote it: a good one, a failed one, one that ran too long.
constexpr int kOverrideDelayMs = 2000;
// The tool deletes one preference in milliseconds, but a busy machine may take seconds. At the end a
// signal asked for, the removal may take what is left of that end's bound but this much, kept for the
// rest of the end (the command's own end, what the program still writes); otherwise the shell's usual
// limit.
constexpr int kKeptForTheRestOfTheEndMs = 1000;
// The removal's limit at a signal's end when that end has no bound.
constexpr int kOverrideRemovalAtEndMs = 1000;

int removalLimitAtEnd()
{
    const int left = platform::endTimeLeftMs();
    if (left < 0)
        return kOverrideRemovalAtEndMs;
    return std::max(left - kKeptForTheRestOfTheEndMs, 1);
}
const QString kErrorWhileStarting = QStringLiteral("Error while starting: ");

// One launch from the override's write to its delete. Each command runs while the event loop goes
// on; the steps keep their order, and each waits for the end of the one before.
class Launch : public QObject
{
public:
    Launch(Window1 *window, const QString &path, const QString &command, bool override,
           std::function<void()> whenDone)
        : QObject(QCoreApplication::instance()), window_(window), path_(path), command_(command),
          override_(override), whenDone_(std::move(whenDone))
    {
        current() = this;
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { atEnd(); });
    }

    static Launch *&current()
    {
        static Launch *launch = nullptr;
        return launch;
    }

    void begin()
    {
        step([this] {
            if (!override_)
                return startApp();
            // Its outcome does not stop the start.
            stage_ = Stage::Writing;
            platform::shell().start(
                launch::defaultsWriteCommand(path_), this,
                [this](const auto &) {
                    step([this] {
                        // The program ends at a signal: no application is started any more.
                        if (cutShort_)
                            return removeOverride();
                        startApp();
                    });
                });
        });
    }

private:
    enum class Stage { Writing, Starting, Pausing, Removing };

    // The program ends. Quit lets the launch run to its end first, so that the start is never left with
    // the override written; the pause after the start is cut short and nothing more is shown. The end a
    // signal asked for is bounded: neither the override's write under way nor the start is waited for
    // (the write is ended and no application is started), only the override's removal.
    void atEnd()
    {
        // Qt 6.4 emits it once, as the main loop returns; an exit() while it is emitted (a signal during
        // the wait below) ends that wait and does not emit it again. An ended launch only waits to go.
        if (ended_)
            return;
        quitting_ = true;
        const QPointer<Launch> alive(this);
        if (stage_ == Stage::Pausing)
            removeOverride();
        if (!platform::endRequested()) {
            // A signal meanwhile ends this wait with every other loop.
            QEventLoop untilEnded;
            ending_ = &untilEnded;
            untilEnded.exec();
            if (!alive)
                return;
            ending_ = nullptr;
            if (ended_)
                return;
        }
        cutShort_ = true;
        // The write's own end then removes the override, whatever it wrote.
        if (stage_ == Stage::Writing)
            platform::shell().stop(this);
        if (stage_ == Stage::Starting) {
            // The shell ends the start command with the program.
            if (!override_)
                return end();
            removeOverride();
        }
        // Once exit() was called an event loop returns at once: the launch's own events are served here.
        // The write's end takes at most the shell's grace for it, the removal has a short limit of its
        // own, and the end's bound holds should either hang.
        while (alive && !ended_)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    void startApp()
    {
        stage_ = Stage::Starting;
        if (command_.isEmpty()) {
            // Opened by the desktop: a failure is told as any failed start, with what was opened.
            if (platform::bundles().openApplication(path_))
                return afterStart();
            return startFailed(path_);
        }
        platform::shell().start(command_, this, [this](const platform::Shell::Result &result) {
            step([&] {
                // Left behind at a signal's end: the override is being removed.
                if (stage_ != Stage::Starting)
                    return;
                if (result.exitStatus <= 0)
                    return afterStart();
                startFailed(command_);
            });
        });
    }

    void afterStart()
    {
        if (!override_)
            return end();
        if (quitting_)
            return removeOverride();
        stage_ = Stage::Pausing;
        pause_ = new QObject(this);
        platform::sleepFor(kOverrideDelayMs, pause_, [this] {
            pause_ = nullptr;
            step([this] { removeOverride(); });
        });
    }

    // The override was written for nothing: it goes at once, and then the user hears why nothing started
    // (a message box waits for the user; the application's setting does not).
    void startFailed(const QString &commandLine)
    {
        if (!override_) {
            report(commandLine);
            return end();
        }
        failedStart_ = commandLine;
        removeOverride();
    }

    void removeOverride()
    {
        if (stage_ == Stage::Removing)
            return;
        stage_ = Stage::Removing;
        delete std::exchange(pause_, nullptr);
        const QString remove = launch::defaultsDeleteCommand(path_);
        platform::shell().start(
            remove, this,
            [this, remove](const platform::Shell::Result &result) {
                step([&] {
                    if (!failedStart_.isEmpty())
                        report(failedStart_);
                    if (result.exitStatus > 0)
                        report(remove);
                    end();
                });
            },
            cutShort_ || platform::endRequested() ? removalLimitAtEnd() : platform::Shell::kDefaultTimeoutMs);
    }

    // Each step is an entry point from the event loop: an error is reported and ends the launch, so
    // that the next press launches again.
    template <class F>
    void step(F &&f) noexcept
    {
        if (!ui::guarded("RunApp", std::forward<F>(f)))
            end();
    }

    void report(const QString &commandLine)
    {
        if (quitting_)
            return;
        if (window_)
            window_->LabelRunApp->setVisible(false);
        platform::message(kErrorWhileStarting + commandLine);
    }

    void end() noexcept
    {
        if (ended_)
            return;
        ended_ = true;
        current() = nullptr;
        if (ending_)
            ending_->quit();
        deleteLater();
        if (whenDone_ && !quitting_)
            ui::guarded("RunApp", whenDone_);
    }

    QPointer<Window1> window_;
    const QString path_;
    const QString command_;
    const bool override_;
    std::function<void()> whenDone_;
    Stage stage_ = Stage::Starting;
    QObject *pause_ = nullptr; // the pause's context: deleting it cuts the pause short
    QString failedStart_;      // the command line of a start that failed, told once the override is gone
    bool quitting_ = false; // the program ends: nothing more is shown
    bool cutShort_ = false;
    bool ended_ = false;
    QEventLoop *ending_ = nullptr;
};

} // namespace

namespace launcher {

bool launching()
{
    return Launch::current() != nullptr;
}

void launchFromInterface(Window1 &window, QWidget *usedControl)
{
    if (usedControl)
        usedControl->setFocus(Qt::MouseFocusReason);
    if (Module1::DropedApp.isEmpty())
        return;
    // One launch at a time: a press while one runs starts no second one and queues none.
    if (launching())
        return;
    window.RunApp([w = QPointer<Window1>(&window)] {
        // Cleared while the launch ran: the cleared window stands.
        if (!w || Module1::DropedApp.isEmpty())
            return;
        w->LabelRunApp->setText(langStartApp() + QLatin1Char(' ')
                                + platform::bundles().displayName(Module1::DropedApp));
        w->LabelRunApp->setVisible(true);
        w->TimerRunApp->setSingleShot(false);
        w->TimerRunApp->start();
    });
}

} // namespace launcher

void Window1::RunApp(std::function<void()> whenDone)
{
    const auto nothingToRun = [&] {
        if (whenDone)
            whenDone();
    };
    if (Module1::DropedApp.isEmpty())
        return nothingToRun();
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
    // Moved or deleted since it was chosen: the user hears why nothing starts, as for a failed start.
    if (!QFileInfo::exists(path)) {
        LabelRunApp->setVisible(false);
        platform::message(langAppNotExists());
        return nothingToRun();
    }

    // The override is read once, so that its delete always follows its write.
    (new Launch(this, path, launch::openCommand(path, language, region), DontUseDarkMode, std::move(whenDone)))
        ->begin();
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
