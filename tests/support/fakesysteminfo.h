#pragma once
#include "platform/systeminfo.h"

#include <QList>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace testsupport {

// A machine as a test describes it. Counts the questions that matter to the callers; throwOn names a
// question that fails ("os", "name").
class FakeSystemInfo : public platform::SystemInfo
{
public:
    QString osVersion = QStringLiteral("TestOS 14.1 (Build 23B74)");
    QString brand = QStringLiteral("Test M9 Pro");
    bool appleSilicon = false;
    // Set: the system names the processor itself and the hardware tool is not asked.
    std::optional<QString> directProcessorName;
    int translatedAnswer = 0;
    double memory = 17179869184.0;
    bool coreImage = true;
    int logical = 8;
    int physical = 4;
    QList<platform::FrameworkScreen> frameworkScreens{{1440, 900, 24}};
    std::optional<QList<platform::NativeScreen>> native = QList<platform::NativeScreen>{};
    // Set: the system describes its displays or its hardware itself and the hardware tool is not run.
    std::optional<platform::QueryOutput> directDisplays;
    std::optional<platform::QueryOutput> directHardware;
    QString locale = QStringLiteral("de_AT");
    QString localeName = QStringLiteral("Deutsch (Österreich)");
    QString appName = QStringLiteral("Ubrel Parlomat");
    QString throwOn;

    int nativeScreenQueries = 0;
    int brandQueries = 0;

    QString operatingSystemVersion() override
    {
        fail("os");
        return osVersion;
    }
    std::optional<QString> processorName() override { return directProcessorName; }
    QString cpuBrand() override
    {
        ++brandQueries;
        return brand;
    }
    bool isAppleSilicon() override { return appleSilicon; }
    int translated() override { return translatedAnswer; }
    double installedMemory() override { return memory; }
    bool coreImageAccelerated() override { return coreImage; }
    int logicalCpuCount() override { return logical; }
    int physicalCpuCount() override { return physical; }
    QList<platform::FrameworkScreen> screens() override { return frameworkScreens; }
    std::optional<QList<platform::NativeScreen>> nativeScreens() override
    {
        ++nativeScreenQueries;
        return native;
    }
    std::optional<platform::QueryOutput> displayReport() override { return directDisplays; }
    std::optional<platform::QueryOutput> hardwareReport() override { return directHardware; }
    QString localeIdentifier() override { return locale; }
    QString localeDisplayName(const QString &identifier) override
    {
        return identifier == locale ? localeName : QString();
    }
    QString applicationName() override
    {
        fail("name");
        return appName;
    }

private:
    void fail(const char *what)
    {
        if (throwOn == QLatin1String(what))
            throw std::runtime_error(std::string("system information failed: ") + what);
    }
};

} // namespace testsupport
