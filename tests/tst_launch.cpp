// The launcher: the command lines and their forms; that every path, language and region code reaches
// the tool as one unchanged argument when the line runs through the real /bin/sh; and the launch from
// the main window with its run label, timer, override and error reports.
#include "flags/pictures.h"
#include "mainwindow/arlistbox.h"
#include "mainwindow/chosenapp.h"
#include "mainwindow/launchcommand.h"
#include "mainwindow/window1.h"
#include "mainwindow/window1_launch.h"
#include "platform/shell.h"
#include "platform/sleep.h"
#include "regions/region.h"
#include "support/intakefixture.h"
#include "support/mainwindowfixture.h"
#include "support/patience.h"
#include "support/printargs.h"
#include "ui/canvas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

using testsupport::IntakeFakes;
using testsupport::MainWindowFixture;
using testsupport::parsePrintedArgs;
using testsupport::printArgsTool;

namespace {

// The row of the region list whose region has the code; -1 when none.
int regionRow(Window1 *w, const QString &code)
{
    // Walks every row of the region list and compares each row's region code with the code asked
    // for, so a code that appears twice yields its first row.
    for (int row = 0; row < w->LBRegionen->rowCount(); ++row) {
        // The pointer form of any_cast yields null instead of throwing when a row's tag holds
        // another type, and the shared_ptr inside may itself be empty; both checks skip such rows.
        const auto *tag = std::any_cast<std::shared_ptr<Region>>(&w->LBRegionen->rowTagAt(row));
        if (tag && *tag && (*tag)->ISO3166_Code == code)
            return row;
    }
    return -1;
}

// Clicks the run button at (35, 35), the middle of the 70 by 70 area that runButton samples, and
// returns at once; the caller decides whether to wait for the launch.
void pressOnly(Window1 *w)
{
    QTest::mousePress(w->cvRun, Qt::LeftButton, Qt::NoModifier, QPoint(35, 35));
    QTest::mouseRelease(w->cvRun, Qt::LeftButton, Qt::NoModifier, QPoint(35, 35));
}

// A press on the run button, and the launch it started run to its end.
[[nodiscard]] bool press(Window1 *w)
{
    pressOnly(w);
    // Serves events for up to 20 s until launcher::launching() turns false and returns false on
    // timeout, so callers wrap it in QVERIFY to fail a launch that never ends.
    return QTest::qWaitFor([] { return !launcher::launching(); }, 20000);
}

// A marker for failing lines: the stub shells make any line that contains it end with status 1,
// and naming a bundle "fail.app" puts it into every line built from that path.
const QString kFail = QStringLiteral("fail");

} // namespace

// The tests run in declaration order, and init resets the window fixture and the fakes before each
// function and each data row, so no test inherits commands, messages or a selection from an
// earlier one.
class TestLaunch : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp_;
    // Opens the main window on demand, resets its state in init and closes it in cleanupTestCase.
    MainWindowFixture mw;
    // Built in initTestCase once tmp_ is known to be valid, and released in cleanupTestCase only
    // after the window is closed.
    std::unique_ptr<IntakeFakes> fx;
    // Set in initTestCase to a file inside tmp_, so it exists only when some value was run as a
    // shell command.
    QString mark_; // any of the hostile values would create this file if the shell ran it

    // Replaces both open and defaults with the argument-printing tool, so a command line run
    // through the shell prints the arguments it would have passed instead of launching or writing
    // anything.
    launch::Tools standIn() const { return {printArgsTool(), printArgsTool()}; }

    // Runs the line through /bin/sh and returns the arguments the stand-in received.
    QStringList argumentsOf(const QString &commandLine)
    {
        // A nonzero status gives a one-element sentinel list that matches no expected argument
        // list, so the QCOMPARE that follows fails and the warning names the line.
        const auto result = platform::SystemShell().run(commandLine);
        if (result.exitStatus != 0) {
            qWarning("exit status %d for: %s", result.exitStatus, qPrintable(commandLine));
            return {QStringLiteral("<failed>")};
        }
        bool ok = false;
        // Exactly one printed record is expected, because the line holds one tool invocation; zero
        // or several records mean a value broke out of its quoting and split or merged the
        // arguments.
        const auto calls = parsePrintedArgs(result.output, &ok);
        if (!ok || calls.size() != 1)
            return {QStringLiteral("<malformed record>")};
        return calls.first();
    }

    // Builds the arguments the open tool must receive: the path, --args, then the language in
    // parentheses, then the locale as language-region, with "en" standing in for a missing
    // language. For example, ("/A.app", "", "CH") gives /A.app, --args, -AppleLocale, en-CH.
    static QStringList expectedOpen(const QString &path, const QString &language, const QString &region)
    {
        QStringList args{path, QStringLiteral("--args")};
        if (!language.isEmpty())
            args << QStringLiteral("-AppleLanguages") << QLatin1Char('(') + language + QLatin1Char(')');
        if (!region.isEmpty())
            args << QStringLiteral("-AppleLocale") << (language.isEmpty() ? QStringLiteral("en") : language) + QLatin1Char('-') + region;
        return args;
    }

    // Checks all three command builders against the same values, then checks that none of them
    // left the mark file behind.
    void checkAllThree(const QString &path, const QString &language, const QString &region)
    {
        const launch::Tools tools = standIn();
        QCOMPARE(argumentsOf(launch::openCommand(path, language, region, tools)), expectedOpen(path, language, region));
        QCOMPARE(argumentsOf(launch::defaultsWriteCommand(path, tools)),
                 (QStringList{"write", "-app", path, "NSRequiresAquaSystemAppearance", "-bool", "yes"}));
        QCOMPARE(argumentsOf(launch::defaultsDeleteCommand(path, tools)),
                 (QStringList{"delete", "-app", path, "NSRequiresAquaSystemAppearance"}));
        // Checked after all three runs, because only a value containing a touch of mark_ that
        // escaped its quoting can create this file.
        QVERIFY2(!QFileInfo::exists(mark_), "a value was run as a command");
    }

private slots:
    // tmp_ must be valid before mark_ is taken from it, and the argument printer must be
    // executable, or every argumentsOf call would return the failure sentinel.
    void initTestCase()
    {
        QVERIFY(tmp_.isValid());
        QVERIFY2(QFileInfo(printArgsTool()).isExecutable(), qPrintable(printArgsTool()));
        mark_ = tmp_.filePath(QStringLiteral("ran"));
        fx = std::make_unique<IntakeFakes>();
    }

    // The window is closed before the fakes it was opened with are released.
    void cleanupTestCase()
    {
        mw.closeWindow();
        fx.reset();
    }

    // Runs before every test function and every data row, so each launch starts from a clean
    // window, an empty command log and the default shell responses.
    void init()
    {
        mw.resetState();
        fx->reset();
        // Pauses are logged into the same list as the shell commands, which is why expected runs
        // hold a "sleep 2000" entry between the start and the override's removal.
        fx->sleep.log = &fx->shell.commands;
        // Command lines holding kFail end with status 1; all others succeed.
        fx->shell.respond = [](const QString &line) {
            // The first field is the exit status; the third stays false here and is set only where
            // a test models a timed-out start, as failedStart does with status 124.
            return platform::Shell::Result{line.contains(kFail) ? 1 : 0, {}, false};
        };
    }

    // --- the launch from the main window ---

    void launch_data()
    {
        QTest::addColumn<QString>("language"); // the popup row to select; empty selects none
        QTest::addColumn<QString>("region");   // the code of the region row to select; empty selects none
        QTest::addColumn<bool>("override");
        QTest::addColumn<QStringList>("run");  // "<app>" stands for the quoted path
        // True when the bundle is handed to the desktop (fx->bundles.opened) instead of being
        // started through a command line.
        QTest::addColumn<bool>("openedDirectly");

        const QString app = QStringLiteral("<app>");
        QTest::newRow("language and region") << "de" << "AT" << false
            << QStringList{"/usr/bin/open <app> --args -AppleLanguages '(de)' -AppleLocale 'de-AT'"} << false;
        // Selecting the "OS" row passes no locale at all, so only the language argument appears.
        QTest::newRow("language, System locale") << "zh-hans" << "OS" << false
            << QStringList{"/usr/bin/open <app> --args -AppleLanguages '(zh-hans)'"} << false;
        QTest::newRow("language, no region row") << "de" << "" << false
            << QStringList{"/usr/bin/open <app> --args -AppleLanguages '(de)'"} << false;
        // With a region but no language, the locale borrows "en" as its language, giving en-CH.
        QTest::newRow("region only") << "" << "CH" << false
            << QStringList{"/usr/bin/open <app> --args -AppleLocale 'en-CH'"} << false;
        // With neither a language nor a region, no command line runs at all; the bundle is opened
        // directly.
        QTest::newRow("neither: opened directly") << "" << "OS" << false << QStringList{} << true;
        // With the override, defaults writes the key first, open starts the app, a 2000 ms pause
        // follows, and then the key is deleted again.
        QTest::newRow("override around the start") << "de" << "AT" << true
            << QStringList{"/usr/bin/defaults write -app <app> NSRequiresAquaSystemAppearance -bool yes",
                           "/usr/bin/open <app> --args -AppleLanguages '(de)' -AppleLocale 'de-AT'", "sleep 2000",
                           "/usr/bin/defaults delete -app <app> NSRequiresAquaSystemAppearance"}
            << false;
        // The override also wraps a direct open: write, pause, delete, with no open line between
        // them.
        QTest::newRow("override, opened directly") << "" << "" << true
            << QStringList{"/usr/bin/defaults write -app <app> NSRequiresAquaSystemAppearance -bool yes", "sleep 2000",
                           "/usr/bin/defaults delete -app <app> NSRequiresAquaSystemAppearance"}
            << true;
    }

    void launch()
    {
        QFETCH(QString, language);
        QFETCH(QString, region);
        QFETCH(bool, override);
        QFETCH(QStringList, run);
        QFETCH(bool, openedDirectly);
        Window1 *w = mw.open();
        // The name holds an apostrophe and double quotes, so the expected lines only match when
        // the launcher quotes the path the same way platform::shellQuote does.
        const QString app = fx->bundle(QStringLiteral("Mr. O'Brien's \"Notes\".app"), {"de", "zh-Hans", "en"});
        w->Canvas1_DropObject({app});
        // Index -1 clears the popup's selection, which is how an empty language column selects no
        // language.
        w->PopupMenuLanguage->setCurrentIndex(language.isEmpty() ? -1 : w->PopupMenuLanguage->findText(language));
        if (!region.isEmpty()) {
            // Checked first so that a missing region code fails the test instead of passing -1 to
            // the list.
            QVERIFY(regionRow(w, region) >= 0);
            w->LBRegionen->setSelectedRowIndex(regionRow(w, region));
        }
        w->CheckBoxDarkMode->setChecked(override);
        // Ticking the box sets DontUseDarkMode at once, before any launch reads it.
        QCOMPARE(w->DontUseDarkMode, override);

        QVERIFY(press(w));

        // The placeholder is replaced by the same quoting the launcher applies, so the comparison
        // covers the exact command text.
        run.replaceInStrings(QStringLiteral("<app>"), platform::shellQuote(app));
        QCOMPARE(fx->shell.commands, run);
        QCOMPARE(fx->bundles.opened, openedDirectly ? QStringList{app} : QStringList{});
        QVERIFY(fx->dialogs.messages.isEmpty());
        // After the launch the label reads "Start Application" followed by the bundle name with
        // ".app" removed.
        QCOMPARE(w->LabelRunApp->text(), QStringLiteral("Start Application Mr. O'Brien's \"Notes\""));
        QVERIFY(w->LabelRunApp->isVisible());
        QVERIFY(w->TimerRunApp->isActive());
        QVERIFY(!w->TimerRunApp->isSingleShot());
        // The label timer repeats every 4500 ms instead of firing once.
        QCOMPARE(w->TimerRunApp->interval(), 4500);
        // Focus ends up on the run button after the launch.
        QCOMPARE(QApplication::focusWidget(), w->cvRun);
    }

    // Refilling the region list drops the earlier selection, so both the flag and the -AppleLocale
    // argument must disappear even though a region was chosen before.
    void aRefilledListPassesNoLocale()
    {
        Window1 *w = mw.open();
        w->Canvas1_DropObject({fx->bundle(QStringLiteral("Refill.app"), {"fr"})});
        w->PopupMenuLanguage->setCurrentIndex(0);
        w->LBRegionen->setSelectedRowIndex(regionRow(w, QStringLiteral("FR")));
        QVERIFY(w->cvFlag->isVisible());
        w->FillRegionValues(QStringLiteral("Fr"));
        QVERIFY(w->LBRegionen->rowCount() > 0);
        // Nothing selected, so no flag either: it never shows a region the launch would not pass.
        QVERIFY(!w->cvFlag->isVisible());
        QVERIFY(w->cvFlag->toolTip().isEmpty());
        QVERIFY(press(w));
        // One line only: no override was set, so the open command is the sole command run.
        QCOMPARE(fx->shell.commands.size(), 1);
        QVERIFY(!fx->shell.commands.first().contains(QStringLiteral("AppleLocale")));
    }

    void failedStart_data()
    {
        QTest::addColumn<bool>("override");
        QTest::addColumn<bool>("direct");      // neither language nor region: the desktop opens the bundle
        QTest::addColumn<bool>("timedOut");    // the start ran past its time limit
        QTest::addColumn<bool>("deleteFails"); // the override's removal fails too
        QTest::newRow("plain") << false << false << false << false;
        QTest::newRow("override removed") << true << false << false << false;
        QTest::newRow("opened directly") << false << true << false << false;
        QTest::newRow("opened directly, override removed") << true << true << false << false;
        QTest::newRow("timed out, override removed") << true << false << true << false;
        // Both the start and the removal fail, which gives two messages, the start's first.
        QTest::newRow("override removal fails too: told after the start") << true << false << false << true;
    }

    void failedStart()
    {
        QFETCH(bool, override);
        QFETCH(bool, direct);
        QFETCH(bool, timedOut);
        QFETCH(bool, deleteFails);
        Window1 *w = mw.open();
        const QString app = fx->bundle(QStringLiteral("fail.app"), {"de"});
        // Marks the bundle as unopenable, so the direct desktop open fails just as the command
        // line does.
        fx->bundles.unopenable = QStringList{app};
        // Open lines either fail with status 1 or time out with status 124 and the flag set;
        // delete lines fail only in the deleteFails row; every other line succeeds.
        fx->shell.respond = [=](const QString &line) {
            if (line.startsWith(QLatin1String("/usr/bin/open ")))
                return timedOut ? platform::Shell::Result{124, {}, true} : platform::Shell::Result{1, {}, false};
            return platform::Shell::Result{deleteFails && line.contains(QLatin1String(" delete ")) ? 1 : 0, {}, false};
        };
        w->Canvas1_DropObject({app});
        // Index 0 selects the bundle's only language, "de"; -1 leaves none, so with no region row
        // chosen the bundle is opened directly.
        w->PopupMenuLanguage->setCurrentIndex(direct ? -1 : 0);
        w->CheckBoxDarkMode->setChecked(override);
        // Starts true so that only a message shown while the label was hidden lets the later check
        // pass.
        bool labelShownDuringMessage = true;
        QStringList runBeforeMessage;
        // Records the label's visibility at each message and takes a copy of the command log at
        // the first one, to prove the removal ran before the user was asked anything.
        fx->dialogs.onMessage = [&](const QString &) {
            labelShownDuringMessage = w->LabelRunApp->isVisible();
            if (runBeforeMessage.isEmpty())
                runBeforeMessage = fx->shell.commands;
        };

        QVERIFY(press(w));

        // What was run, or what the desktop was asked to open.
        const QString line = direct ? app : QStringLiteral("/usr/bin/open '") + app + QStringLiteral("' --args -AppleLanguages '(de)'");
        const QString remove = QStringLiteral("/usr/bin/defaults delete -app '") + app + QStringLiteral("' NSRequiresAquaSystemAppearance");
        QStringList messages{QStringLiteral("Error while starting: ") + line};
        if (deleteFails)
            messages << QStringLiteral("Error while starting: ") + remove;
        QCOMPARE(fx->dialogs.messages, messages);
        QVERIFY(!labelShownDuringMessage);
        QCOMPARE(fx->bundles.opened, direct ? QStringList{app} : QStringList{});
        // No wait after a failed start; the override written for it is removed at once, before the
        // message waits for the user.
        QStringList run;
        if (override)
            run << QStringLiteral("/usr/bin/defaults write -app '") + app + QStringLiteral("' NSRequiresAquaSystemAppearance -bool yes");
        if (!direct)
            run << line;
        if (override)
            run << remove;
        QCOMPARE(fx->shell.commands, run);
        // The log at the first message already holds the removal, so the override is removed
        // before the message waits.
        QCOMPARE(runBeforeMessage, run);
        // A failed start triggers no pause, so no sleep was requested.
        QVERIFY(fx->sleep.waits.isEmpty());
        // Once the message is gone the label and its timer come back as after a successful start.
        QCOMPARE(w->LabelRunApp->text(), QStringLiteral("Start Application fail"));
        QVERIFY(w->LabelRunApp->isVisible());
        QVERIFY(w->TimerRunApp->isActive());
    }

    void failedDeleteIsReported()
    {
        Window1 *w = mw.open();
        fx->shell.respond = [](const QString &line) {
            return platform::Shell::Result{line.contains(QStringLiteral("delete")) ? 1 : 0, {}, false};
        };
        const QString app = fx->bundle(QStringLiteral("Deleted.app"), {"de"});
        w->Canvas1_DropObject({app});
        w->PopupMenuLanguage->setCurrentIndex(0);
        w->CheckBoxDarkMode->setChecked(true);
        QVERIFY(press(w));
        // Write, open, the logged 2000 ms pause and the delete: four entries, and only the failing
        // delete is reported.
        QCOMPARE(fx->shell.commands.size(), 4);
        QCOMPARE(fx->dialogs.messages, QStringList{QStringLiteral("Error while starting: /usr/bin/defaults delete -app '") + app
                                                   + QStringLiteral("' NSRequiresAquaSystemAppearance")});
        QVERIFY(w->LabelRunApp->isVisible());
        // A failing write is not looked at.
        fx->shell.commands.clear();
        fx->dialogs.messages.clear();
        fx->shell.respond = [](const QString &line) {
            return platform::Shell::Result{line.contains(QStringLiteral("write")) ? 1 : 0, {}, false};
        };
        QVERIFY(press(w));
        QCOMPARE(fx->shell.commands.size(), 4);
        QVERIFY(fx->dialogs.messages.isEmpty());
    }

    // The window goes on serving events while a slow tool runs; the message and then the run label
    // come after its end. A second press meanwhile starts nothing.
    void eventsServedWhileToolRuns()
    {
        Window1 *w = mw.open();
        const QString app = fx->bundle(QStringLiteral("Slow.app"), {"de"});
        w->Canvas1_DropObject({app});
        w->PopupMenuLanguage->setCurrentIndex(0);
        // A stand-in for open that fails once an event of the test has been served, and on its own
        // gives up after 10 s and succeeds.
        const QString go = tmp_.filePath(QStringLiteral("go"));
        QFile::remove(go);
        const QString script = tmp_.filePath(QStringLiteral("slow-open"));
        {
            QFile file(script);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The go path is quoted with shellQuote because the temporary directory may contain
            // spaces.
            file.write("i=0\nwhile [ ! -e " + platform::shellQuote(go).toUtf8()
                       + " ]; do [ $i -ge 200 ] && exit 0; sleep 0.05; i=$((i+1)); done\nexit 1\n");
        }
        // For the lifetime of tools the open command is this script run by /bin/sh, while defaults
        // stays the argument printer.
        launch::ScopedTools tools({QStringLiteral("/bin/sh ") + platform::shellQuote(script), printArgsTool()});
        // With no response function the fake shell runs lines through the real /bin/sh, so the
        // slow script truly runs.
        fx->shell.respond = nullptr; // the real /bin/sh
        QStringList seen;
        fx->dialogs.onMessage = [&](const QString &) {
            seen << (w->LabelRunApp->isVisible() ? QStringLiteral("message over the label") : QStringLiteral("message"));
        };

        pressOnly(w);
        // The launch is still running right after the click, so the tool runs while the event loop
        // keeps turning.
        QVERIFY(launcher::launching());
        // While the launch runs, the label shows just the bundle name.
        QCOMPARE(w->LabelRunApp->text(), QStringLiteral("Slow"));
        pressOnly(w);
        // The second click during the launch added no command line.
        QCOMPARE(fx->shell.commands.size(), 1);
        // This zero-delay timer fires only if events are served while the tool runs; it creates
        // the go file, which makes the script fail.
        QTimer::singleShot(0, [&] {
            seen << QStringLiteral("served");
            QFile(go).open(QIODevice::WriteOnly);
        });
        QVERIFY(QTest::qWaitFor([] { return !launcher::launching(); }, 20000));

        // "served" before "message", and the message came while the label was hidden: the label
        // returns only after the user has seen it.
        QCOMPARE(seen, (QStringList{"served", "message"}));
        QCOMPARE(fx->dialogs.messages, QStringList{QStringLiteral("Error while starting: ") + fx->shell.commands.first()});
        // The failed line is the script invocation followed by the quoted bundle path.
        QVERIFY(fx->shell.commands.first().startsWith(QStringLiteral("/bin/sh ") + platform::shellQuote(script) + QStringLiteral(" '") + app));
        QCOMPARE(w->LabelRunApp->text(), QStringLiteral("Start Application Slow"));
        QVERIFY(w->LabelRunApp->isVisible());
        QVERIFY(w->TimerRunApp->isActive());
        // Ended, it launches again.
        QVERIFY(press(w));
        QCOMPARE(fx->shell.commands.size(), 2);
    }

    // The program ending during a launch: the launch still runs to its end first, so the override
    // written for the start is removed, at once rather than after the pause; nothing more is shown.
    void endingProgramFinishesTheLaunch_data()
    {
        QTest::addColumn<QString>("name"); // "fail" in it: the start fails
        QTest::addColumn<bool>("inPause"); // Quit once the pause after the start has begun
        QTest::addColumn<QStringList>("run");
        const QString write = QStringLiteral("/usr/bin/defaults write -app <app> NSRequiresAquaSystemAppearance -bool yes");
        const QString open = QStringLiteral("/usr/bin/open <app> --args -AppleLanguages '(de)'");
        const QString remove = QStringLiteral("/usr/bin/defaults delete -app <app> NSRequiresAquaSystemAppearance");
        // Quitting before the pause: the removal follows the start directly and no pause is
        // logged.
        QTest::newRow("Quit as the launch begins") << "Quit.app" << false << QStringList{write, open, remove};
        // A failing start ends the same way, with its removal and no message.
        QTest::newRow("Quit as the launch begins, the start fails") << "fail.app" << false << QStringList{write, open, remove};
        // Quitting mid-pause logs the pause and then the removal, without "pause over", since the
        // removal does not wait for it.
        QTest::newRow("Quit during the pause") << "Quit.app" << true << QStringList{write, open, "sleep 2000", remove};
    }

    void endingProgramFinishesTheLaunch()
    {
        QFETCH(QString, name);
        QFETCH(bool, inPause);
        QFETCH(QStringList, run);
        // A pause that ends only when the test ends it.
        struct HeldSleep : platform::Sleep
        {
            QStringList *log = nullptr;
            QPointer<QObject> context;
            std::function<void()> then;
            // Logs the pause and keeps the callback and its context instead of waiting, so the
            // pause lasts until release is called.
            void sleep(int milliseconds, QObject *c, std::function<void()> t) override
            {
                *log << QStringLiteral("sleep %1").arg(milliseconds);
                context = c;
                then = std::move(t);
            }
            void release()
            {
                *log << QStringLiteral("pause over");
                // The QPointer turns null if the context object was destroyed, and then the
                // callback is skipped; exchange empties it before the call, so it runs at most
                // once.
                if (context && then)
                    std::exchange(then, nullptr)();
            }
        } held;
        held.log = &fx->shell.commands;
        // held serves as the platform's Sleep until holding goes out of scope at the end of the
        // test.
        platform::ScopedFake<platform::Sleep> holding(held);
        // Only open lines that contain "fail" fail, so the override's write and delete always
        // succeed here.
        fx->shell.respond = [](const QString &line) {
            return platform::Shell::Result{line.startsWith(QLatin1String("/usr/bin/open")) && line.contains(kFail) ? 1 : 0, {}, false};
        };
        Window1 *w = mw.open();
        const QString app = fx->bundle(name, {"de"});
        w->Canvas1_DropObject({app});
        w->PopupMenuLanguage->setCurrentIndex(0);
        w->CheckBoxDarkMode->setChecked(true);
        pressOnly(w);
        QVERIFY(launcher::launching());
        // Waits until the launch has logged its pause, so the quit lands inside it.
        if (inPause)
            QTRY_VERIFY(fx->shell.commands.contains(QStringLiteral("sleep 2000")));
        // Should the end wait for the pause, it waits for this.
        QObject scope;
        // If ending the program waited for the pause, this release after 3 s would end it and log
        // "pause over", which the comparison below rejects; scope drops the timer once the test
        // returns.
        QTimer::singleShot(3000, &scope, [&] { held.release(); });
        // Emits aboutToQuit directly, so the launch sees the program ending while the test process
        // keeps running.
        QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit"));
        // The launch has already ended by the time the signal returns.
        QVERIFY(!launcher::launching());
        run.replaceInStrings(QStringLiteral("<app>"), platform::shellQuote(app));
        QCOMPARE(fx->shell.commands, run);
        QVERIFY(fx->dialogs.messages.isEmpty());
        // Nothing more is shown after the end: the label still holds the bare name, the bundle
        // name with its four-character ".app" removed, not the "Start Application" text.
        QCOMPARE(w->LabelRunApp->text(), name.chopped(4));
    }

    void nothingToStart()
    {
        Window1 *w = mw.open();
        // No application chosen: nothing at all.
        QVERIFY(press(w));
        // No command, label, timer or message when no application was chosen.
        QVERIFY(fx->shell.commands.isEmpty());
        QVERIFY(!w->LabelRunApp->isVisible());
        QVERIFY(!w->TimerRunApp->isActive());
        QVERIFY(fx->dialogs.messages.isEmpty());
    }

    // Deleted since it was chosen: the user is told so, as the label steps aside; nothing runs, the
    // override included, whichever way the start would have gone.
    void aDeletedApplicationIsToldAndNothingRuns_data()
    {
        QTest::addColumn<bool>("direct"); // neither language nor region: the desktop would open it
        QTest::addColumn<bool>("override");
        QTest::addColumn<bool>("link");   // chosen through a link whose target is gone
        QTest::newRow("command line") << false << false << false;
        QTest::newRow("command line, override") << false << true << false;
        QTest::newRow("opened directly, override") << true << true << false;
        QTest::newRow("link to a deleted bundle") << false << true << true;
    }

    void aDeletedApplicationIsToldAndNothingRuns()
    {
        QFETCH(bool, direct);
        QFETCH(bool, override);
        QFETCH(bool, link);
        Window1 *w = mw.open();
        const QString bundle = fx->bundle(QStringLiteral("Moved.app"), {"de"});
        QString app = bundle;
        if (link) {
            app = tmp_.filePath(QStringLiteral("Moved Link.app"));
            QFile::remove(app);
            // The link points at the bundle, so deleting the bundle below leaves it dangling.
            QVERIFY(QFile::link(bundle, app));
        }
        w->Canvas1_DropObject({app});
        // The chosen path is the link itself, not its target.
        QCOMPARE(Module1::DropedApp, app);
        w->PopupMenuLanguage->setCurrentIndex(direct ? -1 : 0);
        w->CheckBoxDarkMode->setChecked(override);
        bool labelShownDuringMessage = true;
        fx->dialogs.onMessage = [&](const QString &) { labelShownDuringMessage = w->LabelRunApp->isVisible(); };
        // The bundle is removed after it was chosen and before the press.
        QVERIFY(QDir(bundle).removeRecursively());

        QVERIFY(press(w));

        QCOMPARE(fx->dialogs.messages, QStringList{QStringLiteral("The application is not available")});
        QVERIFY(!labelShownDuringMessage);
        QVERIFY(fx->shell.commands.isEmpty());
        QVERIFY(fx->bundles.opened.isEmpty());
        // Neither the override, nor the start, nor the pause ran.
        QVERIFY(fx->sleep.waits.isEmpty());
        // It stays chosen; the run label afterwards reads as after any failed start.
        QCOMPARE(Module1::DropedApp, app);
        QCOMPARE(w->LabelRunApp->text(),
                 link ? QStringLiteral("Start Application Moved Link") : QStringLiteral("Start Application Moved"));
        QVERIFY(w->LabelRunApp->isVisible());
        // The dangling link is removed by hand; the bundle is already gone.
        if (link)
            QVERIFY(QFile::remove(app));
    }

    void runLabelTimer()
    {
        Window1 *w = mw.open();
        w->Canvas1_DropObject({fx->bundle(QStringLiteral("Timed.app"), {"de"})});
        QVERIFY(press(w));
        // A second press on the same application starts it again and leaves the label and its
        // timer in the same state.
        QVERIFY(press(w));
        QCOMPARE(w->LabelRunApp->text(), QStringLiteral("Start Application Timed"));
        QVERIFY(w->TimerRunApp->isActive());
        // Another application dropped beside the zone: the label names it at once, as what the run button
        // now starts, and the next firing keeps that name.
        w->Event_DropObject({fx->bundle(QStringLiteral("Later.app"), {"it"})});
        QCOMPARE(w->LabelRunApp->text(), QStringLiteral("Later"));
        // Emits the timer's timeout signal directly instead of waiting 4500 ms for it.
        QVERIFY(QMetaObject::invokeMethod(w->TimerRunApp, "timeout"));
        QCOMPARE(w->LabelRunApp->text(), QStringLiteral("Later"));
        // The timer keeps running after the firing.
        QVERIFY(w->TimerRunApp->isActive());
    }

    void overrideCheckBox()
    {
        Window1 *w = mw.open();
        // The checkbox is hidden under the light appearance.
        QVERIFY(!w->CheckBoxDarkMode->isVisible()); // light appearance
        QVERIFY(!w->DontUseDarkMode);
        mw.appearance.setDark(true);
        // UpdateItems must run after an appearance change for the checkbox to show or hide.
        w->UpdateItems();
        QVERIFY(w->CheckBoxDarkMode->isVisible());
        w->CheckBoxDarkMode->setChecked(true);
        QVERIFY(w->DontUseDarkMode);
        // Back to light: hidden, yet it still applies.
        mw.appearance.setDark(false);
        w->UpdateItems();
        QVERIFY(!w->CheckBoxDarkMode->isVisible());
        w->Canvas1_DropObject({fx->bundle(QStringLiteral("Lit.app"), {"de"})});
        QVERIFY(press(w));
        // Even with the box hidden, the first command of the launch is the override's write.
        QVERIFY(fx->shell.commands.first().startsWith(QStringLiteral("/usr/bin/defaults write -app")));
        // A new window starts without it.
        mw.closeWindow();
        // DontUseDarkMode starts false in each newly opened window.
        QVERIFY(!mw.open()->DontUseDarkMode);
    }

    void runButton()
    {
        // Dark is set before the window opens, so the run button takes the dark backdrop from the
        // start.
        mw.appearance.dark = true;
        Window1 *w = mw.open();
        QCOMPARE(w->cvRun->backdrop(), Pictures::RunButton_dm70());
        w->Canvas1_DropObject({fx->bundle(QStringLiteral("Button.app"))});
        QVERIFY(w->cvRun->isVisible());
        const QImage plain = w->cvRun->grab().toImage();
        // The word is drawn in white over the face, from x = 10, on its baseline at 37.
        mw.texts.insert(QStringLiteral("ModuleLanguage.langStart"), QStringLiteral(" "));
        w->cvRun->update();
        const QImage bare = w->cvRun->grab().toImage();
        mw.texts.clear();
        int changed = 0;
        int light = 0;
        int lowestLight = -1;
        // Compares every pixel of the 70 by 70 button.
        for (int x = 0; x < 70; ++x) {
            for (int y = 0; y < 70; ++y) {
                if (plain.pixel(x, y) == bare.pixel(x, y))
                    continue;
                ++changed;
                // Each changed pixel must lie at x of 10 or more and between rows 20 and 40.
                QVERIFY2(x >= 10 && y >= 20 && y <= 40, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
                // A gray level above 200 counts as the white of the letters.
                if (qGray(plain.pixel(x, y)) > 200) {
                    ++light;
                    lowestLight = qMax(lowestLight, y);
                }
            }
        }
        // At least 11 changed pixels, 6 of them light, so an empty or dark word fails.
        QVERIFY(changed > 10);
        QVERIFY(light > 5);
        // The letters stand on the baseline: their last solid row is the one just above it.
        QVERIFY2(qAbs(lowestLight - 36) <= 1, qPrintable(QString::number(lowestLight)));

        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(w->cvRun, &enter);
        QVERIFY(w->MouseIn);
        // Compared only when a highlight picture exists; without one the hovered button may look
        // unchanged.
        if (Pictures::RunButtonHL70())
            QVERIFY(w->cvRun->grab().toImage() != plain);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(w->cvRun, &leave);
        QVERIFY(!w->MouseIn);
        // After the mouse leaves, the button is drawn exactly as before.
        QCOMPARE(w->cvRun->grab().toImage(), plain);
    }

    // --- the command lines ---

    void forms_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("line");
        QTest::newRow("language and region")
            << "de" << "AT" << "/usr/bin/open '/Apps/Text Edit.app' --args -AppleLanguages '(de)' -AppleLocale 'de-AT'";
        QTest::newRow("language only") << "zh-hans" << "" << "/usr/bin/open '/Apps/Text Edit.app' --args -AppleLanguages '(zh-hans)'";
        QTest::newRow("region only") << "" << "CH" << "/usr/bin/open '/Apps/Text Edit.app' --args -AppleLocale 'en-CH'";
        // With neither a language nor a region there is no command line; the empty string is what
        // the launch takes as opening the bundle directly.
        QTest::newRow("neither") << "" << "" << "";
    }

    void forms()
    {
        QFETCH(QString, language);
        QFETCH(QString, region);
        QFETCH(QString, line);
        // Default Tools give the /usr/bin/open path seen in the expected lines.
        QCOMPARE(launch::openCommand(QStringLiteral("/Apps/Text Edit.app"), language, region, launch::Tools{}), line);
    }

    void defaultsLines()
    {
        // The apostrophe checks the quoting: the quote is closed, an escaped quote follows, and
        // the quote reopens, as in 'It'\''s.app'.
        const QString path = QStringLiteral("/Apps/It's.app");
        QCOMPARE(launch::defaultsWriteCommand(path, launch::Tools{}),
                 QStringLiteral("/usr/bin/defaults write -app '/Apps/It'\\''s.app' NSRequiresAquaSystemAppearance -bool yes"));
        QCOMPARE(launch::defaultsDeleteCommand(path, launch::Tools{}),
                 QStringLiteral("/usr/bin/defaults delete -app '/Apps/It'\\''s.app' NSRequiresAquaSystemAppearance"));
    }

    void toolsCanBeReplacedForALifetime()
    {
        QCOMPARE(launch::tools().open, QStringLiteral("/usr/bin/open"));
        {
            // The replacement applies only inside this block; the builders called without a Tools
            // argument pick it up.
            launch::ScopedTools scoped({QStringLiteral("/x/open"), QStringLiteral("/x/defaults")});
            QVERIFY(launch::openCommand(QStringLiteral("/A.app"), QStringLiteral("de"), QString()).startsWith("/x/open '"));
            QVERIFY(launch::defaultsWriteCommand(QStringLiteral("/A.app")).startsWith("/x/defaults write"));
        }
        // After the block the default tools are back.
        QCOMPARE(launch::tools().defaults, QStringLiteral("/usr/bin/defaults"));
    }

    void hostileValuesStayOneArgument_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("region");
        // initTestCase has already set mark_ by the time this data function runs, so the touch
        // values name the real mark file.
        const QString m = mark_;
        QTest::newRow("single quote") << "/Apps/Don't Panic.app" << "it's" << "A'T";
        QTest::newRow("double quote") << "/Apps/\"Quoted\".app" << "de\"" << "\"AT";
        QTest::newRow("command substitution") << "/Apps/$(touch " + m + ").app" << "$(touch " + m + ")" << "`touch " + m + "`";
        QTest::newRow("backquote") << "/Apps/`touch " + m + "`.app" << "`touch " + m + "`" << "AT";
        QTest::newRow("quote breakout") << "/Apps/x'; touch " + m + "; echo '.app" << "de'; touch " + m + " #"
                                        << "\"; touch " + m + "; \"";
        QTest::newRow("backslash") << "/Apps/back\\slash\\'.app" << "de\\" << "\\'AT";
        QTest::newRow("dollar") << "/Apps/$HOME ${PATH} $1 $$.app" << "$LANG" << "$((1+1))";
        QTest::newRow("separators") << "/Apps/a;touch " + m + "|touch " + m + "&&touch " + m + "&.app" << "de;ls" << "AT|cat";
        QTest::newRow("newlines") << "/Apps/two\nlines\ntouch " + m + ".app" << "de\ntouch " + m << "\nAT\n";
        QTest::newRow("spaces and tabs") << "/Apps/ lead and trail .app " << " de\t" << "A T";
        QTest::newRow("globs and tilde") << "/Apps/*.app" << "~" << "?[a-z]*";
        QTest::newRow("redirections") << "/Apps/>" + m + ".app" << "<" + m << "2>" + m;
        // Values starting with a dash must reach the tool as plain arguments.
        QTest::newRow("leading dash") << "-n" << "-e" << "--";
        QTest::newRow("non-ASCII") << "/Apps/Ünïcödé 日本語 🚀.app" << "zh-hans" << "ÄT";
        QTest::newRow("braces and bang") << "/Apps/{a,b} !! #x.app" << "(de)" << "){";
    }

    void hostileValuesStayOneArgument()
    {
        QFETCH(QString, path);
        QFETCH(QString, language);
        QFETCH(QString, region);
        // Each row runs three times: both values, no language (the locale falls back to "en"), and
        // no region (the locale argument drops out).
        checkAllThree(path, language, region);
        checkAllThree(path, QString(), region);
        checkAllThree(path, language, QString());
    }

    // Generated values drawn mostly from the characters the shell treats specially.
    void generatedValuesStayOneArgument()
    {
        static const QString special = QStringLiteral("'\"$`\\ ;|&<>(){}[]*?~!#%=^\n\t\r-_./:@,+") + QChar(0x00e9)
            + QChar(0x4e2d) + QChar(0x202e) + QChar(0x00a0);
        // The fixed seed repeats the same 3000 cases on every run, so a failure's case number
        // points to the same values next time.
        QRandomGenerator random(20261011);
        auto value = [&](int maxLength) {
            QString text;
            // Each value is 1 to maxLength characters long.
            const int length = random.bounded(1, maxLength + 1);
            for (int i = 0; i < length; ++i) {
                // Of ten picks, six take a special character, three a lowercase letter and one the
                // emoji outside the basic plane.
                const int pick = random.bounded(10);
                if (pick < 6)
                    text += special.at(random.bounded(special.size()));
                else if (pick < 9)
                    text += QChar(u'a' + random.bounded(26));
                else
                    text += QString::fromUcs4(U"\U0001F600", 1);
            }
            return text;
        };
        // Many lines per shell, one line per case: a value that escaped its quotes would also garble
        // the records of the lines after it.
        constexpr int kCases = 3000;
        constexpr int kPerShell = 100;
        for (int first = 0; first < kCases; first += kPerShell) {
            QStringList lines;
            QList<QStringList> expected;
            for (int i = 0; i < kPerShell; ++i) {
                // Paths start with "/" and end with ".app" around up to 30 generated characters.
                const QString path = QLatin1Char('/') + value(30) + QStringLiteral(".app");
                const QString language = value(8);
                const QString region = value(4);
                expected << expectedOpen(path, language, region);
                lines << launch::openCommand(path, language, region, standIn());
            }
            // A hundred starts: a limit no slow machine reaches.
            const auto result = platform::SystemShell().run(lines.join(QLatin1Char('\n')), 10 * 60 * 1000);
            QCOMPARE(result.exitStatus, 0);
            bool ok = false;
            const auto calls = parsePrintedArgs(result.output, &ok);
            QVERIFY(ok);
            // The record count must equal the line count before the lists are compared one by one;
            // a broken quote splits or merges records.
            QCOMPARE(calls.size(), expected.size());
            for (int i = 0; i < kPerShell; ++i)
                if (calls.at(i) != expected.at(i))
                    QFAIL(qPrintable(QStringLiteral("case %1 differs: %2").arg(first + i).arg(lines.at(i))));
        }
        // No generated value was run as a command in any of the 30 shells.
        QVERIFY(!QFileInfo::exists(mark_));
    }
};

QTEST_MAIN(TestLaunch)
#include "tst_launch.moc"
