// The Linux system-information service.
#include "platform/systeminfo.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

// Covers three kinds of check. The pure cpuinfo parsers get literal text, and the overview builder
// gets a temporary DMI folder, so both have fixed expected results. LinuxSystemInfo is checked
// only against relations that hold on whatever machine runs the test.
class TestSupportSystemInfo : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives cpuinfo text and the expected brand, physical cores, packages and logical
    // processors. In the first row, four processor blocks share physical id 0 and carry core ids
    // 0, 1, 0, 1. So two distinct cores are expected on one package, with four logical processors.
    void cpuinfo_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("brand");
        QTest::addColumn<int>("cores");
        QTest::addColumn<int>("packages");
        QTest::addColumn<int>("logical");
        QTest::newRow("one socket, two threads per core")
            << QByteArray("processor\t: 0\nmodel name\t: Intel(R) Xeon(R) CPU @ 2.20GHz\nphysical id\t: 0\ncore id\t\t: 0\n\n"
                          "processor\t: 1\nmodel name\t: Intel(R) Xeon(R) CPU @ 2.20GHz\nphysical id\t: 0\ncore id\t\t: 1\n\n"
                          "processor\t: 2\nmodel name\t: Intel(R) Xeon(R) CPU @ 2.20GHz\nphysical id\t: 0\ncore id\t\t: 0\n\n"
                          "processor\t: 3\nmodel name\t: Intel(R) Xeon(R) CPU @ 2.20GHz\nphysical id\t: 0\ncore id\t\t: 1\n")
            << QStringLiteral("Intel(R) Xeon(R) CPU @ 2.20GHz") << 2 << 1 << 4;
        // Both blocks carry core id 0 but different physical ids, and two cores are still
        // expected. A core is therefore told apart by its package together with its core id, not
        // by core id alone.
        QTest::newRow("two sockets, same core ids")
            << QByteArray("processor : 0\nmodel name : AMD EPYC 7B13\nphysical id : 0\ncore id : 0\n\n"
                          "processor : 1\nmodel name : AMD EPYC 7B13\nphysical id : 1\ncore id : 0\n\n")
            << QStringLiteral("AMD EPYC 7B13") << 2 << 2 << 2;
        // With no model name, physical id or core id, the brand is null and cores and packages are
        // 0. The lone processor line still counts as one logical processor, so logical counting
        // rests on processor entries only.
        QTest::newRow("no names, no cores") << QByteArray("processor\t: 0\nBogoMIPS\t: 48.00\nCPU part\t: 0xd0c\n\n")
                                            << QString() << 0 << 0 << 1;
        // Empty input must give a null brand and zero for every count, not an error.
        QTest::newRow("empty") << QByteArray() << QString() << 0 << 0 << 0;
    }
    // The four parsers each take the same text on their own, so they share no state and their call
    // order does not matter.
    void cpuinfo()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, brand);
        QFETCH(int, cores);
        QFETCH(int, packages);
        QFETCH(int, logical);
        QCOMPARE(platform::cpuBrandFromCpuinfo(text), brand);
        QCOMPARE(platform::physicalCoresFromCpuinfo(text), cores);
        QCOMPARE(platform::packagesFromCpuinfo(text), packages);
        QCOMPARE(platform::logicalFromCpuinfo(text), logical);
    }

    // The overview names the machine from the DMI folder but never carries what identifies this one
    // machine, even where the files are readable.
    void hardwareOverview()
    {
        // The temporary folder is passed as the DMI folder path, so the test controls every file
        // the overview could read. The folder is removed when dmi goes out of scope.
        QTemporaryDir dmi;
        QVERIFY(dmi.isValid());
        // Each value ends in a newline, and the expected overview shows it trimmed. Every file
        // that identifies this one machine carries the SECRET marker, so a single contains check
        // below covers them all.
        const QHash<QString, QByteArray> files = {
            {"sys_vendor", "Test Vendor Inc.\n"},     {"product_name", "Book 13\n"},
            {"product_version", "Gen 2\n"},           {"board_vendor", "Test Vendor Inc.\n"},
            {"board_name", "B13-MB\n"},               {"bios_vendor", "Test Firmware\n"},
            {"bios_version", "1.07\n"},               {"bios_date", "03/14/2025\n"},
            {"product_serial", "SECRET-PS\n"},        {"product_uuid", "SECRET-0f4c-11ee\n"},
            {"board_serial", "SECRET-BS\n"},          {"chassis_serial", "SECRET-CS\n"},
            {"board_asset_tag", "SECRET-BA\n"},       {"chassis_asset_tag", "SECRET-CA\n"},
            {"modalias", "dmi:bvnTest:pnBook13:SECRET\n"},
        };
        // QFile closes at the end of each iteration, so every file is complete on disk before the
        // overview reads the folder. A failed open stops the test here.
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            QFile file(dmi.filePath(it.key()));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(it.value());
        }
        // Two logical processors share package 0 and core id 0. The expected counts are therefore
        // 1 processor, 1 core and 2 logical processors.
        const QByteArray cpuinfo = "processor : 0\nmodel name : Test Core 7\nphysical id : 0\ncore id : 0\n\n"
                                   "processor : 1\nmodel name : Test Core 7\nphysical id : 0\ncore id : 0\n";
        const QString overview = platform::linuxHardwareOverview(cpuinfo, dmi.path(), QStringLiteral("Linux 6.1.0 (x86_64)"),
                                                                 QStringLiteral("Debian GNU/Linux 12 (bookworm)"));
        // The line order is fixed, and each field is indented by six spaces after the header and
        // one blank line. Board joins vendor and name with a space, and Firmware puts the date in
        // parentheses after vendor and version.
        QCOMPARE(overview, QStringLiteral("Hardware Overview:\n"
                                          "\n"
                                          "      Manufacturer: Test Vendor Inc.\n"
                                          "      Model Name: Book 13\n"
                                          "      Model Version: Gen 2\n"
                                          "      Board: Test Vendor Inc. B13-MB\n"
                                          "      Firmware: Test Firmware 1.07 (03/14/2025)\n"
                                          "      Processor Name: Test Core 7\n"
                                          "      Number of Processors: 1\n"
                                          "      Total Number of Cores: 1\n"
                                          "      Logical Processors: 2\n"
                                          "      Kernel: Linux 6.1.0 (x86_64)\n"
                                          "      Distribution: Debian GNU/Linux 12 (bookworm)\n"));
        // This is separate from the exact comparison: it guards every identifying file at once,
        // whatever wording the overview uses.
        QVERIFY(!overview.contains(QLatin1String("SECRET")));

        // A machine without DMI (many ARM boards, containers): what the processor and the system tell.
        const QString bare = platform::linuxHardwareOverview(QByteArray(), dmi.filePath("missing"),
                                                             QStringLiteral("Linux 6.1.0 (aarch64)"), QString());
        // An empty cpuinfo, a missing folder and an empty distribution each drop their lines
        // entirely. No line is ever printed with an empty value.
        QCOMPARE(bare, QStringLiteral("Hardware Overview:\n\n      Kernel: Linux 6.1.0 (aarch64)\n"));
    }

    // rectText writes the origin, then the size, in nested braces. Whole numbers lose their
    // decimals, while a fraction such as 1920.5 and a negative origin such as -300 are kept.
    void rectangleText()
    {
        QCOMPARE(platform::rectText(QRectF(0, 0, 800, 600)), QStringLiteral("{{0, 0}, {800, 600}}"));
        QCOMPARE(platform::rectText(QRectF(1440, -300, 1920.5, 1080)), QStringLiteral("{{1440, -300}, {1920.5, 1080}}"));
    }

    // Names are expected in each locale's own language and country. A bare language code gives
    // only the language name.
    void localeNames_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("name");
        QTest::newRow("de_AT") << QStringLiteral("de_AT") << QStringLiteral("Deutsch (Österreich)");
        QTest::newRow("fr_CH") << QStringLiteral("fr_CH") << QStringLiteral("français (Suisse)");
        QTest::newRow("language only") << QStringLiteral("de") << QStringLiteral("Deutsch");
        // The C locale has no display name, so a null string is expected rather than a name.
        QTest::newRow("C") << QStringLiteral("C") << QString();
    }
    void localeNames()
    {
        QFETCH(QString, identifier);
        QFETCH(QString, name);
        platform::LinuxSystemInfo info;
        QCOMPARE(info.localeDisplayName(identifier), name);
    }

    // Runs against the real machine and needs at least one screen. Every check is a relation or
    // bound that holds on any Linux host, never a fixed value.
    void thisMachine()
    {
        platform::LinuxSystemInfo info;
        QVERIFY(!info.isAppleSilicon());
        QCOMPARE(info.translated(), 0);
        QVERIFY(info.installedMemory() > 0);
        QVERIFY(info.logicalCpuCount() >= 1);
        QVERIFY(info.physicalCpuCount() >= 1);
        // Physical cores can never exceed logical processors. Both counts are at least 1 even
        // where cpuinfo gives no core ids.
        QVERIFY(info.physicalCpuCount() <= info.logicalCpuCount());
        QCOMPARE(info.applicationName(), QCoreApplication::applicationName());
        QCOMPARE(info.localeIdentifier(), QLocale().name());

        // The list must match QGuiApplication's screens one for one. Its first entry is compared
        // with the primary screen, so the primary screen must come first.
        const auto screens = info.screens();
        QCOMPARE(screens.size(), QGuiApplication::screens().size());
        QVERIFY(!screens.isEmpty());
        QCOMPARE(screens.first().width, QGuiApplication::primaryScreen()->geometry().width());
        QVERIFY(screens.first().depth > 0);
        // nativeScreens returns an optional list; its frame is rectText of the geometry. No colour
        // space name is reported here, and every device description pair must have a non-empty key
        // and value.
        const auto native = info.nativeScreens();
        QVERIFY(native);
        QCOMPARE(native->size(), screens.size());
        QCOMPARE(native->first().frame, platform::rectText(QGuiApplication::primaryScreen()->geometry()));
        QCOMPARE(native->first().colorSpaceName, std::nullopt);
        for (const auto &[key, value] : native->first().deviceDescription)
            QVERIFY2(!key.isEmpty() && !value.isEmpty(), qPrintable(key));

        // The support report's own descriptions, without the macOS tool.
        const auto displays = info.displayReport();
        // Each screen contributes two Frame lines, its frame and its visible frame. Since no brace
        // may appear, the report formats frames differently from rectText.
        QVERIFY(displays && !displays->failed);
        QCOMPARE(displays->text.count(QLatin1String("Frame: ")), 2 * screens.size()); // frame and visible frame
        QVERIFY(!displays->text.contains(QLatin1Char('{')));
        const auto hardware = info.hardwareReport();
        QVERIFY(hardware && !hardware->failed);
        QVERIFY2(hardware->text.startsWith(QLatin1String("Hardware Overview:\n\n")), qPrintable(hardware->text));
        QVERIFY(hardware->text.contains(QLatin1String("      Kernel: Linux ")));
        // A system that names no distribution has no such line.
        const QString distribution = info.operatingSystemVersion();
        // The Distribution line appears exactly when operatingSystemVersion is non-empty. When it
        // does appear, it must carry that same value.
        QCOMPARE(hardware->text.contains(QLatin1String("      Distribution: ")), !distribution.isEmpty());
        if (!distribution.isEmpty())
            QVERIFY(hardware->text.contains(QLatin1String("      Distribution: ") + distribution + QLatin1Char('\n')));
        // The processor name is checked only where cpuinfo names a brand. Otherwise the overview
        // has no such line to compare.
        if (!info.cpuBrand().isEmpty())
            QVERIFY(hardware->text.contains(QLatin1String("      Processor Name: ") + info.cpuBrand() + QLatin1Char('\n')));
    }
};

// QTEST_MAIN creates the application object and runs every private slot in declaration order. Each
// slot named with a _data suffix supplies the rows for the slot of the same name without that
// suffix.
QTEST_MAIN(TestSupportSystemInfo)
#include "tst_support_systeminfo.moc"
