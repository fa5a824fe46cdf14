// Version, platform and CPU lines, and the hardware and screen report.
#include "about/moduleerrorandfeature.h"
#include "app/app.h"
#include "platform/systeminfo.h"
#include "support/fakedialogs.h"
#include "support/fakeshell.h"
#include "support/fakesysteminfo.h"

#include <QLocale>
#include <QStandardPaths>
#include <QtTest>

#include <cstdlib>
#include <ctime>

using platform::Shell;
using testsupport::FakeDialogs;
using testsupport::FakeShell;
using testsupport::FakeSystemInfo;
namespace MEF = ModuleErrorAndFeature;

namespace {

// Sections of the hardware report end with this line of 54 asterisks, so expected reports are
// built around it instead of spelling it out.
const QString kSeparator = QString(54, QLatin1Char('*'));

// The build date is rendered in local time, so tests pin the zone through TZ. tzset() makes the C
// library reread the variable; without it the previous zone could stay in effect.
void setTimeZone(const char *zone)
{
    qputenv("TZ", zone);
    tzset();
}

// Answers each command by its text; unknown commands print nothing and succeed.
struct Answers
{
    // Keys are the exact command text. Tests therefore key answers by the query constants, and a
    // command that differs by one blank gets the empty default.
    QHash<QString, Shell::Result> byCommand;
    Shell::Result operator()(const QString &command) const { return byCommand.value(command); }
};

} // namespace

class TestSupport : public QObject
{
    Q_OBJECT

    FakeSystemInfo machine;
    FakeShell shell;
    FakeDialogs dialogs;
    std::unique_ptr<platform::ScopedFake<platform::SystemInfo>> machineGuard;
    std::unique_ptr<platform::ScopedFake<platform::Shell>> shellGuard;
    std::unique_ptr<platform::ScopedFake<platform::Dialogs>> dialogsGuard;

    // Adds or replaces one canned answer and keeps those given earlier in the same test. The
    // stored answers are read back from shell.respond, so it must be empty or hold an Answers, as
    // init leaves it.
    void answer(const QString &command, int status, const QByteArray &output)
    {
        Answers answers;
        if (shell.respond)
            answers = *shell.respond.target<Answers>();
        // insert overwrites an earlier answer for the same command, which lets a test change the
        // display output between two reports.
        answers.byCommand.insert(command, Shell::Result{status, output, false});
        shell.respond = answers;
    }

private slots:
    // Qt Test runs this before every test function and every data row, so each one starts with
    // fresh fakes and empty shared strings. The module strings are globals and would otherwise
    // carry results over from the previous test.
    void init()
    {
        machine = FakeSystemInfo();
        shell.commands.clear();
        shell.respond = Answers();
        dialogs.messages.clear();
        dialogs.onMessage = nullptr;
        // Each guard installs its fake for the platform service until cleanup resets it; the fakes
        // are reset first so the code under test sees fresh state.
        machineGuard = std::make_unique<platform::ScopedFake<platform::SystemInfo>>(machine);
        shellGuard = std::make_unique<platform::ScopedFake<platform::Shell>>(shell);
        dialogsGuard = std::make_unique<platform::ScopedFake<platform::Dialogs>>(dialogs);
        MEF::BuildString.clear();
        MEF::PlatformString.clear();
        MEF::CPUString.clear();
        MEF::ReportString.clear();
    }
    // Guards are dropped in the reverse order of init. Locale and zone go back to C and UTC
    // because several tests change them and the build line depends on both.
    void cleanup()
    {
        dialogsGuard.reset();
        shellGuard.reset();
        machineGuard.reset();
        QLocale::setDefault(QLocale::c());
        setTimeZone("UTC");
    }

    // --- version line ---

    void shortBuildString()
    {
        // A stale value shows that the short form replaces the line rather than extending it.
        MEF::BuildString = QStringLiteral("old");
        MEF::MakeBuildString(0);
        // Mode 0 gives the short form: the version and the word size, with no build date and no
        // toolchain.
        QCOMPARE(MEF::BuildString, QStringLiteral("Version: 26.1.0  64 Bit"));
    }

    // Modes 1, 2 and -1 all produce the same long form.
    void longBuildString_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("1") << 1;
        QTest::newRow("2") << 2;
        QTest::newRow("-1") << -1;
    }
    void longBuildString()
    {
        QFETCH(int, mode);
        // Fixing zone and locale makes the date part predictable: under US English in UTC the
        // build time reads 5:06 AM.
        setTimeZone("UTC");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Making the short form first checks that switching to the long form replaces it whole.
        MEF::MakeBuildString(0);
        MEF::MakeBuildString(mode);
        // The toolchain label depends on the compiler that built the test, so it comes from the
        // function instead of being written out. The non-empty check below stops the comparison
        // from passing on an empty suffix.
        const QString expected = QStringLiteral("Version: 26.1.0  Builddate: 10/11/26 5:06 AM  ") +
                                 MEF::ToolchainLabel();
        QCOMPARE(MEF::BuildString, expected);
        // Made again, it replaces rather than appends.
        MEF::MakeBuildString(mode);
        QCOMPARE(MEF::BuildString, expected);
        QVERIFY(!MEF::ToolchainLabel().isEmpty());
    }

    // The stored build time is 05:06 UTC. German rules print it day first with a 24-hour clock. In
    // Tokyo, nine hours ahead, it becomes 14:06. US English prints that same 14:06 as 2:06 PM.
    void buildDateFollowsLocaleAndTimeZone()
    {
        setTimeZone("UTC");
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        MEF::MakeBuildString(1);
        const QString germanUtc = MEF::BuildString;
        QVERIFY2(germanUtc.contains(QStringLiteral("Builddate: 11.10.26 05:06")), qPrintable(germanUtc));

        // Only the zone changes here, so any difference comes from the local-time conversion,
        // which works only because setTimeZone calls tzset.
        setTimeZone("Asia/Tokyo");
        MEF::MakeBuildString(1);
        QVERIFY2(MEF::BuildString.contains(QStringLiteral("Builddate: 11.10.26 14:06")), qPrintable(MEF::BuildString));

        // The zone stays Tokyo while the locale switches, so only the format changes.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        MEF::MakeBuildString(1);
        QVERIFY2(MEF::BuildString.contains(QStringLiteral("Builddate: 10/11/26 2:06 PM")), qPrintable(MEF::BuildString));
    }

    // --- platform and CPU lines ---

    void appleSiliconTakesTheBrandWithoutShell_data()
    {
        QTest::addColumn<QString>("brand");
        QTest::newRow("brand") << QStringLiteral("Apple M3 Max");
        QTest::newRow("empty") << QString();
    }
    // On Apple silicon the CPU line is "CPU: " plus the brand as given, even an empty one, and no
    // shell command runs.
    void appleSiliconTakesTheBrandWithoutShell()
    {
        QFETCH(QString, brand);
        machine.appleSilicon = true;
        machine.brand = brand;
        MEF::MakePlatformString();
        // The platform line comes from the fake's OS version and build, not from the brand.
        QCOMPARE(MEF::PlatformString, QStringLiteral("Platform: TestOS 14.1 (Build 23B74)"));
        QCOMPARE(MEF::CPUString, QStringLiteral("CPU: ") + brand);
        QVERIFY(shell.commands.isEmpty());
    }

    // The rows trace the parsing. The text between the first and second colon, trimmed of blanks,
    // tabs and CR LF, follows "CPU: ". Output without a colon, including empty output from a
    // missing or timed-out tool, leaves the line empty. Bytes are read as UTF-8. For "Processor
    // Name: Intel: Xeon W: 3.2 GHz" that field is " Intel", which gives "CPU: Intel".
    void processorNameQuery_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("cpu");
        QTest::newRow("usual line") << 0 << QByteArray("      Processor Name: Quad-Core Intel Core i7\n")
                                    << QStringLiteral("CPU: Quad-Core Intel Core i7");
        QTest::newRow("CR LF and tabs") << 0 << QByteArray("Processor Name:\t 6-Core Intel Core i5 \r\n")
                                        << QStringLiteral("CPU: 6-Core Intel Core i5");
        QTest::newRow("more colons") << 0 << QByteArray("Processor Name: Intel: Xeon W: 3.2 GHz\n")
                                     << QStringLiteral("CPU: Intel");
        QTest::newRow("nothing after colon") << 0 << QByteArray("Processor Name:\n") << QStringLiteral("CPU: ");
        QTest::newRow("empty output") << 0 << QByteArray() << QString();
        QTest::newRow("no colon") << 0 << QByteArray("Processor Name Intel\n") << QString();
        QTest::newRow("tool missing") << 127 << QByteArray() << QString();
        QTest::newRow("ran too long") << 124 << QByteArray() << QString();
        QTest::newRow("non-ASCII name") << 0 << QByteArray("Processor Name: Intel\xc2\xae Core\xe2\x84\xa2\n")
                                        << QStringLiteral("CPU: Intel\u00ae Core\u2122");
    }
    void processorNameQuery()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, output);
        QFETCH(QString, cpu);
        // The canned answer is keyed by the query constant, and the command check below pins that
        // constant's exact text.
        answer(QString::fromLatin1(MEF::kCPUQuery), status, output);
        // A prior value shows that the line is overwritten even when the result is empty.
        MEF::CPUString = QStringLiteral("CPU: before");
        MEF::MakePlatformString();
        QCOMPARE(shell.commands, QStringList{QStringLiteral("system_profiler SPHardwareDataType| grep 'Processor Name:'")});
        QCOMPARE(MEF::CPUString, cpu);
        // The shell path does not ask the system for a brand.
        QCOMPARE(machine.brandQueries, 0);
        // Nothing is cached: the next call asks again.
        MEF::MakePlatformString();
        QCOMPARE(shell.commands.size(), 2);
    }

    void aSystemThatNamesItsProcessorIsNotQueried_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cpu");
        QTest::newRow("name") << QStringLiteral("AMD EPYC 7B13") << QStringLiteral("CPU: AMD EPYC 7B13");
        QTest::newRow("unknown") << QString() << QString();
    }
    // A processor name that the system reports is used directly, with no shell query. An unknown
    // (null) name leaves the CPU line empty rather than "CPU: ", unlike an empty brand on Apple
    // silicon.
    void aSystemThatNamesItsProcessorIsNotQueried()
    {
        QFETCH(QString, name);
        machine.directProcessorName = name;
        MEF::CPUString = QStringLiteral("CPU: before");
        MEF::MakePlatformString();
        // QTEST compares against the "cpu" column of the current row.
        QTEST(MEF::CPUString, "cpu");
        QVERIFY(shell.commands.isEmpty());
        machine.directProcessorName.reset();
    }

    // Apple silicon is set so that no shell query runs; with an empty OS version only the prefix
    // is left.
    void platformLineAlwaysHasItsPrefix()
    {
        machine.osVersion.clear();
        machine.appleSilicon = true;
        MEF::MakePlatformString();
        QCOMPARE(MEF::PlatformString, QStringLiteral("Platform: "));
    }

    // Exceptions pass through uncaught. The platform line is written before the CPU query, so a
    // throwing shell leaves the new platform line and the old CPU line. A failing OS lookup comes
    // first and leaves both old lines.
    void failuresPassToTheCaller()
    {
        MEF::PlatformString = QStringLiteral("Platform: old");
        MEF::CPUString = QStringLiteral("CPU: old");
        // This responder replaces the Answers that answer() reads back, so answer() is not called
        // after it in this test.
        shell.respond = [](const QString &) -> Shell::Result { throw std::runtime_error("no shell"); };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, MEF::MakePlatformString());
        QCOMPARE(MEF::PlatformString, QStringLiteral("Platform: TestOS 14.1 (Build 23B74)"));
        QCOMPARE(MEF::CPUString, QStringLiteral("CPU: old"));

        // Setting the fake to throw on "os" stops the call before either line is written.
        machine.throwOn = QStringLiteral("os");
        MEF::PlatformString = QStringLiteral("Platform: old");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, MEF::MakePlatformString());
        QCOMPARE(MEF::PlatformString, QStringLiteral("Platform: old"));
        QCOMPARE(MEF::CPUString, QStringLiteral("CPU: old"));
    }

    // On this system the macOS tool is missing: the query fails and the line stays empty.
    void realShellWithoutTheTool()
    {
        // With the tool present the real output would vary by machine, so the test runs only where
        // the tool is absent.
        if (!QStandardPaths::findExecutable(QStringLiteral("system_profiler")).isEmpty())
            QSKIP("system_profiler is installed here");
        // Dropping the shell guard lets the real shell run the query.
        shellGuard.reset();
        MEF::MakePlatformString();
        QCOMPARE(MEF::CPUString, QString());
        // Only the prefix is checked because the real OS version differs from machine to machine.
        QVERIFY(MEF::PlatformString.startsWith(QStringLiteral("Platform: ")));
    }

    // --- hardware report ---

    void memoryFigure_data()
    {
        // Bytes are shown in decimal gigabytes with two decimals, commas between thousands and a
        // point before the decimals. 17179869184 / 10^9 = 17.179869184 gives "17.18". 999995000
        // gives 0.999995, which rounds to "1.00". 1.5e18 gives "1,500,000,000.00".
        QTest::addColumn<double>("bytes");
        QTest::addColumn<QString>("figure");
        QTest::newRow("16 GiB") << 17179869184.0 << QStringLiteral("17.18");
        QTest::newRow("8 GiB") << 8589934592.0 << QStringLiteral("8.59");
        QTest::newRow("1 TiB") << 1099511627776.0 << QStringLiteral("1,099.51");
        QTest::newRow("rounds up") << 999995000.0 << QStringLiteral("1.00");
        QTest::newRow("below one") << 512000000.0 << QStringLiteral("0.51");
        QTest::newRow("none") << 0.0 << QStringLiteral("0.00");
        QTest::newRow("millions") << 1.5e18 << QStringLiteral("1,500,000,000.00");
    }
    void memoryFigure()
    {
        QFETCH(double, bytes);
        QFETCH(QString, figure);
        // The German locale would write 17,18; setting it proves that the marks do not follow the
        // default locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); // fixed marks, whatever the locale
        QCOMPARE(MEF::FormatMemory(bytes), figure);
    }

    void wholeReport()
    {
        // The display output goes into the report as given, followed by a blank line.
        answer(QString::fromLatin1(MEF::kDisplaysQuery), 0, "Graphics/Displays:\n\n    Chip {A}: Test GPU\n");
        // A status of 1 on the hardware query still puts its output in the report and shows no
        // message; only the display query's status is judged.
        answer(QString::fromLatin1(MEF::kHardwareQuery), 1, "Hardware Overview:\n  Memory: 16 GB");
        // The screen count and one "WxH • depth Bit" line per screen come from these framework
        // screens, in order.
        machine.frameworkScreens = {{1440, 900, 24}, {800, 600, 24}};
        const QString report = MEF::GetHWDetails();
        // Layout traced: header, screen count, display output, resolution lines, separator,
        // hardware output with a line end added, the CPU counts and memory from the fake, the
        // CoreImage line because the fake reports it, a blank line and a closing separator.
        const QString expected = QStringLiteral(
                                     "My Hardware details:\n"
                                     "\n"
                                     "Screen count: 2\n"
                                     "\n"
                                     "Graphics/Displays:\n\n    Chip {A}: Test GPU\n"
                                     "\n"
                                     "Screen 1 resolution: 1440x900 \u2022 24 Bit\n"
                                     "Screen 2 resolution: 800x600 \u2022 24 Bit\n") +
                                 kSeparator + QStringLiteral("\n"
                                                             "Hardware Overview:\n  Memory: 16 GB\n"
                                                             "Locgical cpu count: 8\n"
                                                             "Physical cpu count: 4\n"
                                                             "Installed memory: 17.18 GB\n"
                                                             "CoreImage accelerator is available\n"
                                                             "\n") +
                                 kSeparator + QStringLiteral("\n");
        QCOMPARE(report, expected);
        QCOMPARE(MEF::ReportString, expected);
        // The display query runs first. The hardware query filters out the serial number and
        // hardware UUID lines with grep -v.
        QCOMPARE(shell.commands, (QStringList{QStringLiteral("system_profiler SPDisplaysDataType"),
                                              QStringLiteral("system_profiler SPHardwareDataType | grep -v 'Serial "
                                                             "Number' | grep -v 'Hardware UUID:'")}));
        // The hardware query's status is not a failure of the report; the display output was there.
        QVERIFY(dialogs.messages.isEmpty());
        // Native screen details are skipped because the display query printed something.
        QCOMPARE(machine.nativeScreenQueries, 0);
        // Counted in UTF-8 bytes, there is exactly one bullet per screen.
        QCOMPARE(report.toUtf8().count("\xe2\x80\xa2"), 2);
    }

    // The rows trace two rules. A message appears only for a positive status (1 and 127, not 0 or
    // -1). Native screen details stand in for the display output only when that output is empty,
    // and output made of blanks alone still counts as output.
    void displayQueryOutcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<int>("messages");
        QTest::addColumn<bool>("screenDetails");
        QTest::newRow("failed, silent") << 1 << QByteArray() << 1 << true;
        QTest::newRow("failed, printed") << 1 << QByteArray("partial\n") << 1 << false;
        QTest::newRow("tool missing") << 127 << QByteArray() << 1 << true;
        QTest::newRow("ok") << 0 << QByteArray("Displays\n") << 0 << false;
        QTest::newRow("ok, only blanks") << 0 << QByteArray("  \n\n") << 0 << false;
        QTest::newRow("ok, silent") << 0 << QByteArray() << 0 << true;
        QTest::newRow("negative status") << -1 << QByteArray() << 0 << true;
    }
    void displayQueryOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, output);
        QFETCH(int, messages);
        QFETCH(bool, screenDetails);
        answer(QString::fromLatin1(MEF::kDisplaysQuery), status, output);
        platform::NativeScreen screen;
        screen.frame = QStringLiteral("{{0, 0}, {800, 600}}");
        screen.visibleFrame = QStringLiteral("{{0, 25}, {800, 575}}");
        screen.depth = 24;
        // One native 800x600 screen feeds the details, while the resolution line still comes from
        // the fake's framework screen, hence 1440x900.
        machine.native = QList<platform::NativeScreen>{screen};
        // The hardware query runs only after the message was dismissed.
        QStringList commandsAtMessage;
        // Recording the commands at the moment the message shows proves that only the display
        // query had run by then.
        dialogs.onMessage = [&](const QString &) { commandsAtMessage = shell.commands; };

        const QString report = MEF::GetHWDetails();

        // QStringList(n, text) makes n copies, so rows with 0 expect no message and rows with 1
        // expect exactly one.
        QCOMPARE(dialogs.messages, QStringList(messages, QStringLiteral("Can't create hardware report")));
        if (messages)
            QCOMPARE(commandsAtMessage.size(), 1);
        QCOMPARE(machine.nativeScreenQueries, screenDetails ? 1 : 0);
        // The size part of "{{0, 0}, {800, 600}}" gives "800 x  600", and the visible frame gives
        // 800 x 575.
        const QString row5 = screenDetails ? QStringLiteral("Frame:  800 x  600\nVisible Frame:  800 x  575\nDept: 24\n\n")
                                           : QString::fromUtf8(output);
        QVERIFY2(report.startsWith(QStringLiteral("My Hardware details:\n\nScreen count: 1\n\n") + row5 +
                                   QStringLiteral("\nScreen 1 resolution: 1440x900 \u2022 24 Bit\n")),
                 qPrintable(report));
        // The report is made and returned despite the failure.
        QVERIFY(report.endsWith(QStringLiteral("\n\n") + kSeparator + QStringLiteral("\n")));
    }

    // With CoreImage off, its line is left out. With no framework screens, no resolution lines
    // follow. With neither display output nor native screens, the display section is empty, which
    // leaves three line ends after the count.
    void reportWithoutCoreImageAndScreens()
    {
        machine.coreImage = false;
        machine.frameworkScreens.clear();
        machine.native.reset();
        const QString report = MEF::GetHWDetails();
        QCOMPARE(report, QStringLiteral("My Hardware details:\n\nScreen count: 0\n\n\n") + kSeparator +
                             QStringLiteral("\n\nLocgical cpu count: 8\nPhysical cpu count: 4\n"
                                            "Installed memory: 17.18 GB\n\n") +
                             kSeparator + QStringLiteral("\n"));
    }

    // Each report rebuilds the shared string from scratch, and the second display answer replaces
    // the first.
    void secondReportReplacesTheFirst()
    {
        answer(QString::fromLatin1(MEF::kDisplaysQuery), 0, "first\n");
        MEF::GetHWDetails();
        answer(QString::fromLatin1(MEF::kDisplaysQuery), 0, "second\n");
        const QString second = MEF::GetHWDetails();
        QCOMPARE(MEF::ReportString, second);
        QVERIFY(!second.contains(QStringLiteral("first")));
        QCOMPARE(second.count(QStringLiteral("My Hardware details:")), 1);
    }

    // Each screen prints a "Frame:" and a "Visible Frame:" line from the size part of its
    // rectangle string, kept as text, so 1920.5 is not rounded and the origin is dropped. Then
    // come its depth, one "key: value" line per device entry and the color space name, both with
    // braces removed, then a blank line.
    void screenDetails()
    {
        platform::NativeScreen main;
        main.frame = QStringLiteral("{{0, 0}, {1440, 900}}");
        main.visibleFrame = QStringLiteral("{{0, 0}, {1440, 875}}");
        main.depth = 24;
        main.deviceDescription = {{QStringLiteral("NSDeviceResolution"), QStringLiteral("NSSize: {144, 144}")},
                                  {QStringLiteral("NSScreenNumber"), QStringLiteral("1")}};
        main.colorSpaceName = QStringLiteral("Color LCD {wide}");
        platform::NativeScreen second;
        second.frame = QStringLiteral("{{1440, -300}, {1920.5, 1080}}");
        second.visibleFrame = QStringLiteral("{{1440, -300}}"); // short form: missing fields stay empty
        second.depth = 30;
        machine.native = QList<platform::NativeScreen>{main, second};
        QCOMPARE(MEF::GetScreenDetails(), QStringLiteral("Frame:  1440 x  900\n"
                                                         "Visible Frame:  1440 x  875\n"
                                                         "Dept: 24\n"
                                                         "NSDeviceResolution: NSSize: 144, 144\n"
                                                         "NSScreenNumber: 1\n"
                                                         "Color space name: Color LCD wide\n"
                                                         "\n"
                                                         "Frame:  1920.5 x  1080\n"
                                                         "Visible Frame:  x \n"
                                                         "Dept: 30\n"
                                                         "\n"));
        // An empty list and an unset list both give an empty string.
        machine.native = QList<platform::NativeScreen>{};
        QCOMPARE(MEF::GetScreenDetails(), QString());
        machine.native.reset();
        QCOMPARE(MEF::GetScreenDetails(), QString());
    }

    // Where the system describes its displays and hardware itself, its hardware tool is never run, and
    // only a description that really failed is told.
    void directReports_data()
    {
        // When the system describes displays and hardware itself, a failure flag gives one
        // message. Empty display text, failed or not, brings in the native screen details.
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("displays");
        QTest::addColumn<bool>("screenDetails");
        QTest::newRow("described") << false << QStringLiteral("Frame:  800 x  600\n") << false;
        QTest::newRow("no screens") << false << QString() << true;
        QTest::newRow("failed") << true << QString() << true;
    }
    void directReports()
    {
        QFETCH(bool, failed);
        QFETCH(QString, displays);
        QFETCH(bool, screenDetails);
        // The described display text takes the display query's place in the report, and the
        // described hardware text takes the hardware query's place.
        machine.directDisplays = platform::QueryOutput{displays, failed};
        machine.directHardware = platform::QueryOutput{QStringLiteral("Hardware Overview:\n\n      Kernel: Test\n"), false};
        const QString report = MEF::GetHWDetails();
        // No shell command runs at all on this path.
        QVERIFY(shell.commands.isEmpty());
        QCOMPARE(dialogs.messages.size(), failed ? 1 : 0);
        QCOMPARE(machine.nativeScreenQueries, screenDetails ? 1 : 0);
        QVERIFY2(report.startsWith(QStringLiteral("My Hardware details:\n\nScreen count: 1\n\n") + displays +
                                   QStringLiteral("\nScreen 1 resolution: 1440x900 \u2022 24 Bit\n") + kSeparator +
                                   QStringLiteral("\nHardware Overview:\n\n      Kernel: Test\n\nLocgical cpu count: 8\n")),
                 qPrintable(report));
    }
};

// QTEST_MAIN makes the application object and runs every private slot of the class, with init and
// cleanup around each one.
QTEST_MAIN(TestSupport)
#include "tst_support.moc"
