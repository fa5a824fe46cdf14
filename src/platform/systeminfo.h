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

    // Identifier of the user's current locale ("de_AT").
    virtual QString localeIdentifier() = 0;
    // Name of the locale with that identifier in its own language ("Deutsch (Österreich)").
    virtual QString localeDisplayName(const QString &identifier) = 0;
    // The running application's name, the same at every call.
    virtual QString applicationName() = 0;
};

// Linux: /etc/os-release through Qt, /proc/cpuinfo, sysconf, the Qt screens and locale.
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

// Pure readers of /proc/cpuinfo text: the first "model name" (empty when none), and the number of
// distinct (physical id, core id) pairs (0 when the text lists none).
QString cpuBrandFromCpuinfo(const QByteArray &cpuinfo);
int physicalCoresFromCpuinfo(const QByteArray &cpuinfo);

} // namespace platform
