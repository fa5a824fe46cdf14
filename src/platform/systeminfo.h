#pragma once
#include "platform/registry.h"

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>
#include <optional>
#include <utility>

namespace platform {

// A screen as the widget toolkit places windows on it.
struct FrameworkScreen
{
    int width = 0;  // device-independent pixels
    int height = 0;
    int depth = 0;  // colour depth in bits
};

// A screen as the system describes it, for the support report.
struct NativeScreen
{
    QString frame;        // whole screen, in the text form "{{x, y}, {width, height}}" (rectText)
    QString visibleFrame; // the part windows may use, same form
    int depth = 0;        // bits per pixel
    QList<std::pair<QString, QString>> deviceDescription; // key, value as text, in the system's order
    std::optional<QString> colorSpaceName;                 // none when the system names no colour space
};

// What one of the system's report queries gave, and whether it failed.
struct QueryOutput
{
    QString text;
    bool failed = false;
};

// Facts about the machine and the running program. Every call asks the system afresh.
class SystemInfo
{
public:
    virtual ~SystemInfo() = default;

    // The operating system's name and version as one line ("Debian GNU/Linux 12 (bookworm)"); may be empty.
    virtual QString operatingSystemVersion() = 0;
    // The processor's marketing name; may be empty.
    virtual QString cpuBrand() = 0;
    // True on an Apple-silicon processor.
    virtual bool isAppleSilicon() = 0;
    // The processor's name where the system tells it directly; nothing where the processor-name query
    // of the system's hardware tool has to be run instead.
    virtual std::optional<QString> processorName() { return std::nullopt; }
    // 1 when the process runs translated for another processor, 0 when natively, -1 when unknown.
    virtual int translated() = 0;
    // Installed physical memory in bytes.
    virtual double installedMemory() = 0;
    // True when the system's image-processing library runs hardware-accelerated.
    virtual bool coreImageAccelerated() = 0;
    virtual int logicalCpuCount() = 0;
    virtual int physicalCpuCount() = 0;

    // The toolkit's screens in its own order (index 0 is the primary one).
    virtual QList<FrameworkScreen> screens() = 0;
    // The system's screens; none when it gives no list.
    virtual std::optional<QList<NativeScreen>> nativeScreens() = 0;
    // The support report's description of the displays and its hardware overview (no serial numbers,
    // no unique identifiers), where the system gives them directly; nothing where the system's hardware
    // tool has to be run instead.
    virtual std::optional<QueryOutput> displayReport() { return std::nullopt; }
    virtual std::optional<QueryOutput> hardwareReport() { return std::nullopt; }

    // Identifier of the user's current locale ("de_AT").
    virtual QString localeIdentifier() = 0;
    // Name of the locale with that identifier in its own language ("Deutsch (Österreich)").
    virtual QString localeDisplayName(const QString &identifier) = 0;
    // The running application's name, the same at every call.
    virtual QString applicationName() = 0;
};

// Linux: /etc/os-release through Qt, /proc/cpuinfo, /sys/class/dmi/id, sysconf, the Qt screens and locale.
class LinuxSystemInfo : public SystemInfo
{
public:
    QString operatingSystemVersion() override;
    QString cpuBrand() override;
    bool isAppleSilicon() override;
    // /proc/cpuinfo: Linux has no hardware tool to ask.
    std::optional<QString> processorName() override { return cpuBrand(); }
    int translated() override;
    double installedMemory() override;
    bool coreImageAccelerated() override;
    int logicalCpuCount() override;
    int physicalCpuCount() override;
    QList<FrameworkScreen> screens() override;
    std::optional<QList<NativeScreen>> nativeScreens() override;
    // The toolkit's screens in the layout of the screen details; fails without a screen list.
    std::optional<QueryOutput> displayReport() override;
    // linuxHardwareOverview() of this machine.
    std::optional<QueryOutput> hardwareReport() override;
    QString localeIdentifier() override;
    QString localeDisplayName(const QString &identifier) override;
    QString applicationName() override;
};

inline SystemInfo &systemInfo()
{
    return get<SystemInfo>();
}

// A rectangle in the system's text form "{{x, y}, {width, height}}"; whole numbers without decimals.
QString rectText(const QRectF &rect);

// The screens in the support report's layout, one block each: "Frame: " width " x " height, the same for
// the visible frame, "Dept: " depth, one "key: value" line per description entry, the colour space's
// name where there is one, an empty line. Braces are removed.
QString screenDetailsText(const QList<NativeScreen> &screens);

// An overview of a Linux machine from what every user may read: the processor's name and counts from
// /proc/cpuinfo text, the machine's vendor, model and firmware from the DMI folder's files where they
// are present, the kernel and the distribution. Lines "      Key: value" under "Hardware Overview:".
// Serial numbers, UUIDs and asset tags are never read.
QString linuxHardwareOverview(const QByteArray &cpuinfo, const QString &dmiFolder, const QString &kernel,
                              const QString &distribution);

// Pure readers of /proc/cpuinfo text: the first "model name" (empty when none), and the number of
// distinct (physical id, core id) pairs (0 when the text lists none).
QString cpuBrandFromCpuinfo(const QByteArray &cpuinfo);
int physicalCoresFromCpuinfo(const QByteArray &cpuinfo);
// The number of processor packages (distinct physical ids) and of logical processors listed.
int packagesFromCpuinfo(const QByteArray &cpuinfo);
int logicalFromCpuinfo(const QByteArray &cpuinfo);

} // namespace platform
