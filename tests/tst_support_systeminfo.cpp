// The Linux system-information service.
#include "platform/systeminfo.h"

#include <QGuiApplication>
#include <QtTest>

class TestSupportSystemInfo : public QObject
{
    Q_OBJECT

private slots:
    void cpuinfo_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("brand");
        QTest::addColumn<int>("cores");
        QTest::newRow("one socket, two threads per core")
            << QByteArray("processor\t: 0\nmodel name\t: Intel(R) Xeon(R) CPU @ 2.20GHz\nphysical id\t: 0\ncore id\t\t: 0\n\n"
                          "processor\t: 1\nmodel name\t: Intel(R) Xeon(R) CPU @ 2.20GHz\nphysical id\t: 0\ncore id\t\t: 1\n\n"
                          "processor\t: 2\nmodel name\t: Intel(R) Xeon(R) CPU @ 2.20GHz\nphysical id\t: 0\ncore id\t\t: 0\n\n"
                          "processor\t: 3\nmodel name\t: Intel(R) Xeon(R) CPU @ 2.20GHz\nphysical id\t: 0\ncore id\t\t: 1\n")
            << QStringLiteral("Intel(R) Xeon(R) CPU @ 2.20GHz") << 2;
        QTest::newRow("two sockets, same core ids")
            << QByteArray("processor : 0\nmodel name : AMD EPYC 7B13\nphysical id : 0\ncore id : 0\n\n"
                          "processor : 1\nmodel name : AMD EPYC 7B13\nphysical id : 1\ncore id : 0\n\n")
            << QStringLiteral("AMD EPYC 7B13") << 2;
        QTest::newRow("no names, no cores") << QByteArray("processor\t: 0\nBogoMIPS\t: 48.00\nCPU part\t: 0xd0c\n\n")
                                            << QString() << 0;
        QTest::newRow("empty") << QByteArray() << QString() << 0;
    }
    void cpuinfo()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, brand);
        QFETCH(int, cores);
        QCOMPARE(platform::cpuBrandFromCpuinfo(text), brand);
        QCOMPARE(platform::physicalCoresFromCpuinfo(text), cores);
    }

    void rectangleText()
    {
        QCOMPARE(platform::rectText(QRectF(0, 0, 800, 600)), QStringLiteral("{{0, 0}, {800, 600}}"));
        QCOMPARE(platform::rectText(QRectF(1440, -300, 1920.5, 1080)), QStringLiteral("{{1440, -300}, {1920.5, 1080}}"));
    }

    void localeNames_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("name");
        QTest::newRow("de_AT") << QStringLiteral("de_AT") << QStringLiteral("Deutsch (Österreich)");
        QTest::newRow("fr_CH") << QStringLiteral("fr_CH") << QStringLiteral("français (Suisse)");
        QTest::newRow("language only") << QStringLiteral("de") << QStringLiteral("Deutsch");
        QTest::newRow("C") << QStringLiteral("C") << QString();
    }
    void localeNames()
    {
        QFETCH(QString, identifier);
        QFETCH(QString, name);
        platform::LinuxSystemInfo info;
        QCOMPARE(info.localeDisplayName(identifier), name);
    }

    void thisMachine()
    {
        platform::LinuxSystemInfo info;
        QVERIFY(!info.operatingSystemVersion().isEmpty());
        QVERIFY(!info.isAppleSilicon());
        QCOMPARE(info.translated(), 0);
        QVERIFY(info.installedMemory() > 0);
        QVERIFY(info.logicalCpuCount() >= 1);
        QVERIFY(info.physicalCpuCount() >= 1);
        QVERIFY(info.physicalCpuCount() <= info.logicalCpuCount());
        QCOMPARE(info.applicationName(), QCoreApplication::applicationName());
        QCOMPARE(info.localeIdentifier(), QLocale().name());

        const auto screens = info.screens();
        QCOMPARE(screens.size(), QGuiApplication::screens().size());
        QVERIFY(!screens.isEmpty());
        QCOMPARE(screens.first().width, QGuiApplication::primaryScreen()->geometry().width());
        QVERIFY(screens.first().depth > 0);
        const auto native = info.nativeScreens();
        QVERIFY(native);
        QCOMPARE(native->size(), screens.size());
        QCOMPARE(native->first().frame, platform::rectText(QGuiApplication::primaryScreen()->geometry()));
        QCOMPARE(native->first().colorSpaceName, std::nullopt);
        for (const auto &[key, value] : native->first().deviceDescription)
            QVERIFY2(!key.isEmpty() && !value.isEmpty(), qPrintable(key));
    }
};

QTEST_MAIN(TestSupportSystemInfo)
#include "tst_support_systeminfo.moc"
