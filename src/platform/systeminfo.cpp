/*
 * Answers SystemInfo's questions for a Linux machine, asking the system afresh at each call:
 * /proc/cpuinfo, sysconf, the DMI files, uname, and Qt's screens and locale. The /proc/cpuinfo
 * text goes through pure helpers (cpuinfoField, countCpuinfo, cpuBrandFromCpuinfo) that take it as
 * an argument, so the report builders linuxHardwareOverview and screenDetailsText work on whatever
 * text and folder they are given. LinuxSystemInfo only gathers the live inputs and passes them on.
 * The screen queries need a QGuiApplication and give an empty list or nothing without one.
 */
#include "platform/systeminfo.h"

#include "identity.h"

#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QSet>
#include <QSysInfo>
#include <QThread>

#include <sys/utsname.h>
#include <unistd.h>

namespace platform {

template <>
SystemInfo &Registry<SystemInfo>::real()
{
    // A function-local static: built on the first call, then the one instance every caller shares;
    // C++ makes its construction thread-safe.
    static LinuxSystemInfo info;
    return info;
}

namespace {

QByteArray readCpuinfo()
{
    QFile file(QStringLiteral("/proc/cpuinfo"));
    // An unreadable file gives empty text, which the readers below turn into an empty name and
    // counts of zero.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// "key<tabs> : value" lines of /proc/cpuinfo; blocks are separated by empty lines.
std::pair<QByteArray, QByteArray> cpuinfoField(const QByteArray &line)
{
    // Only the first colon splits, so a value that holds colons keeps them; a line without a colon
    // gives two empty arrays, which match no key.
    const qsizetype colon = line.indexOf(':');
    if (colon < 0)
        return {};
    return {line.left(colon).trimmed(), line.mid(colon + 1).trimmed()};
}

QString number(double value)
{
    // Up to 12 significant digits with trailing zeros dropped: 1920.0 prints as "1920" and 1.25 as
    // "1.25".
    return QString::number(value, 'g', 12);
}

QSizeF geometry(const QScreen *screen)
{
    return screen->geometry().size();
}

// What /proc/cpuinfo lists, block by block (one block per logical processor).
struct CpuinfoCounts
{
    int logical = 0;
    int packages = 0; // distinct physical ids
    int cores = 0;    // distinct (physical id, core id) pairs
};

CpuinfoCounts countCpuinfo(const QByteArray &cpuinfo)
{
    CpuinfoCounts counts;
    QSet<QByteArray> packages;
    QSet<QByteArray> cores;
    QByteArray physicalId;
    QByteArray coreId;
    bool processor = false;
    // Closes one processor block. A block with physical id "0" and core id "1" adds "0/1", so two
    // logical processors sharing that pair count as one core. A core id without a physical id is
    // stored as "/1".
    auto endBlock = [&] {
        // The bool adds 1 only when the block held a "processor" line.
        counts.logical += processor;
        if (!physicalId.isEmpty())
            packages.insert(physicalId);
        if (!coreId.isEmpty())
            cores.insert(physicalId + '/' + coreId);
        physicalId.clear();
        coreId.clear();
        processor = false;
    };
    const QList<QByteArray> lines = cpuinfo.split('\n');
    for (const QByteArray &line : lines) {
        // A blank or whitespace-only line ends a block; further blank lines call endBlock with
        // nothing set and add nothing.
        if (line.trimmed().isEmpty()) {
            endBlock();
            continue;
        }
        const auto [key, value] = cpuinfoField(line);
        if (key == "processor")
            processor = true;
        else if (key == "physical id")
            physicalId = value;
        else if (key == "core id")
            coreId = value;
    }
    // Closes the last block when the text does not end with a blank line; if it does, this call
    // adds nothing.
    endBlock();
    counts.packages = int(packages.size());
    counts.cores = int(cores.size());
    return counts;
}

// The first line of a small text file, trimmed; empty when it cannot be read.
QString firstLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // At most 256 bytes are read. With no newline, indexOf gives -1 and left(-1) keeps the whole
    // chunk.
    const QByteArray head = file.read(256);
    return QString::fromUtf8(head.left(head.indexOf('\n'))).trimmed();
}

QString kernelText()
{
    utsname names{};
    // If uname fails, Qt's kernel type and version are used, without the machine name.
    if (uname(&names) != 0)
        return QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion();
    return QStringLiteral("%1 %2 (%3)").arg(QString::fromUtf8(names.sysname), QString::fromUtf8(names.release),
                                          QString::fromUtf8(names.machine));
}

} // namespace

QString rectText(const QRectF &rect)
{
    // QRectF(0, 0, 1920, 1080) gives "{{0, 0}, {1920, 1080}}".
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(number(rect.x()), number(rect.y()), number(rect.width()), number(rect.height()));
}

QString cpuBrandFromCpuinfo(const QByteArray &cpuinfo)
{
    const QList<QByteArray> lines = cpuinfo.split('\n');
    for (const QByteArray &line : lines) {
        const auto [key, value] = cpuinfoField(line);
        // The first "model name" line wins; text without one gives an empty string.
        if (key == "model name")
            return QString::fromUtf8(value);
    }
    return {};
}

int physicalCoresFromCpuinfo(const QByteArray &cpuinfo)
{
    // Each of these three readers parses the whole text again.
    return countCpuinfo(cpuinfo).cores;
}

int packagesFromCpuinfo(const QByteArray &cpuinfo)
{
    return countCpuinfo(cpuinfo).packages;
}

int logicalFromCpuinfo(const QByteArray &cpuinfo)
{
    return countCpuinfo(cpuinfo).logical;
}

QString screenDetailsText(const QList<NativeScreen> &screens)
{
    const QString le = QStringLiteral("\n");
    // "{{0, 0}, {1920, 1080}}" loses its braces and splits into "0", " 0", " 1920", " 1080", so
    // index 2 is the width and index 3 the height. Each keeps the space that followed its comma.
    // value() gives an empty string when the text has fewer parts.
    auto fields = [](QString rect) {
        rect.remove(QLatin1Char('{'));
        rect.remove(QLatin1Char('}'));
        return rect.split(QLatin1Char(','));
    };
    QString text;
    for (const NativeScreen &screen : screens) {
        const QStringList frame = fields(screen.frame);
        text += QStringLiteral("Frame: ") + frame.value(2) + QStringLiteral(" x ") + frame.value(3) + le;
        const QStringList visible = fields(screen.visibleFrame);
        text += QStringLiteral("Visible Frame: ") + visible.value(2) + QStringLiteral(" x ") + visible.value(3) + le;
        text += QStringLiteral("Dept: ") + QString::number(screen.depth) + le;
        for (const auto &[key, value] : screen.deviceDescription)
            text += key + QStringLiteral(": ") + value + le;
        if (screen.colorSpaceName)
            text += QStringLiteral("Color space name: ") + *screen.colorSpaceName + le;
        text += le;
    }
    // Braces go from the whole text, including any in the description values and colour space
    // names.
    text.remove(QLatin1Char('{'));
    text.remove(QLatin1Char('}'));
    return text;
}

QString linuxHardwareOverview(const QByteArray &cpuinfo, const QString &dmiFolder, const QString &kernel,
                              const QString &distribution)
{
    QString text = QStringLiteral("Hardware Overview:\n\n");
    // Empty values write no line, so an absent DMI file or a zero count leaves its key out.
    auto line = [&text](const char *key, const QString &value) {
        if (!value.isEmpty())
            text += QStringLiteral("      %1: %2\n").arg(QLatin1String(key), value);
    };
    // Zero or a negative count becomes empty text and so drops out through line().
    auto number = [](int n) { return n > 0 ? QString::number(n) : QString(); };
    // Only these files are read; the folder also holds serial numbers, the product UUID and asset tags.
    auto dmi = [&dmiFolder](const char *name) { return firstLine(dmiFolder + QLatin1Char('/') + QLatin1String(name)); };
    // Missing parts are skipped, so an absent board_version leaves no stray space.
    auto joined = [](const QStringList &parts) {
        QStringList present;
        for (const QString &part : parts)
            if (!part.isEmpty())
                present << part;
        return present.join(QLatin1Char(' '));
    };

    line("Manufacturer", dmi("sys_vendor"));
    line("Model Name", dmi("product_name"));
    line("Model Version", dmi("product_version"));
    line("Model Family", dmi("product_family"));
    line("Board", joined({dmi("board_vendor"), dmi("board_name"), dmi("board_version")}));
    const QString firmwareDate = dmi("bios_date");
    QString firmware = joined({dmi("bios_vendor"), dmi("bios_version")});
    // The date is added only when there is a vendor or version to attach it to.
    if (!firmware.isEmpty() && !firmwareDate.isEmpty())
        firmware += QStringLiteral(" (%1)").arg(firmwareDate);
    line("Firmware", firmware);

    // Parsed once here for all three counts.
    const CpuinfoCounts counts = countCpuinfo(cpuinfo);
    line("Processor Name", cpuBrandFromCpuinfo(cpuinfo));
    line("Number of Processors", number(counts.packages));
    line("Total Number of Cores", number(counts.cores));
    line("Logical Processors", number(counts.logical));
    line("Kernel", kernel);
    line("Distribution", distribution);
    return text;
}

QString LinuxSystemInfo::operatingSystemVersion()
{
    return QSysInfo::prettyProductName();
}

QString LinuxSystemInfo::cpuBrand()
{
    return cpuBrandFromCpuinfo(readCpuinfo());
}

bool LinuxSystemInfo::isAppleSilicon()
{
    return false;
}

int LinuxSystemInfo::translated()
{
    // Linux runs the program for the processor it was built for.
    return 0;
}

double LinuxSystemInfo::installedMemory()
{
    // sysconf gives -1 on failure, and 0 is then returned for unknown memory. The product is taken
    // in double so it cannot overflow a long.
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return double(pages) * double(pageSize);
}

bool LinuxSystemInfo::coreImageAccelerated()
{
    return false;
}

int LinuxSystemInfo::logicalCpuCount()
{
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    // Falls back on Qt's count when sysconf cannot tell the processors that are online.
    return online > 0 ? int(online) : QThread::idealThreadCount();
}

int LinuxSystemInfo::physicalCpuCount()
{
    // Processors whose /proc/cpuinfo names no cores (many ARM kernels) count each logical one.
    const int cores = physicalCoresFromCpuinfo(readCpuinfo());
    // Reads /proc/cpuinfo again at every call.
    return cores > 0 ? cores : logicalCpuCount();
}

QList<FrameworkScreen> LinuxSystemInfo::screens()
{
    QList<FrameworkScreen> list;
    // qobject_cast gives null when there is no application or only a QCoreApplication, which has
    // no screens to list.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return list;
    const auto screens = QGuiApplication::screens();
    for (const QScreen *screen : screens) {
        const QRect geometry = screen->geometry();
        list << FrameworkScreen{geometry.width(), geometry.height(), screen->depth()};
    }
    return list;
}

std::optional<QList<NativeScreen>> LinuxSystemInfo::nativeScreens()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return std::nullopt;
    QList<NativeScreen> list;
    const auto screens = QGuiApplication::screens();
    for (const QScreen *screen : screens) {
        NativeScreen s;
        s.frame = rectText(screen->geometry());
        s.visibleFrame = rectText(screen->availableGeometry());
        s.depth = screen->depth();
        // What the display server tells about the screen; its serial number stays out of the report.
        auto add = [&s](const char *key, const QString &value) {
            if (!value.isEmpty())
                s.deviceDescription.append({QString::fromLatin1(key), value});
        };
        add("Name", screen->name());
        add("Manufacturer", screen->manufacturer());
        add("Model", screen->model());
        const qreal ratio = screen->devicePixelRatio();
        // Geometry is in device-independent pixels: 1280 x 800 at ratio 2 gives "2560 x 1600".
        add("Size in pixels", QStringLiteral("%1 x %2").arg(number(geometry(screen).width() * ratio),
                                                            number(geometry(screen).height() * ratio)));
        add("Device pixel ratio", number(screen->devicePixelRatio()));
        add("Logical DPI", QStringLiteral("%1 x %2").arg(number(screen->logicalDotsPerInchX()),
                                                         number(screen->logicalDotsPerInchY())));
        add("Physical size", QStringLiteral("%1 x %2 mm").arg(number(screen->physicalSize().width()),
                                                              number(screen->physicalSize().height())));
        add("Refresh rate", QStringLiteral("%1 Hz").arg(number(screen->refreshRate())));
        // Qt 6.4 does not tell a screen's colour space.
        list << s;
    }
    return list;
}

std::optional<QueryOutput> LinuxSystemInfo::displayReport()
{
    const auto screens = nativeScreens();
    // Without a GUI application this reports failure with empty text. The optional always holds a
    // value, so the caller never runs the hardware tool instead.
    if (!screens)
        return QueryOutput{QString(), true};
    return QueryOutput{screenDetailsText(*screens), false};
}

std::optional<QueryOutput> LinuxSystemInfo::hardwareReport()
{
    // Always holds a value and never reports failure; absent DMI files only shorten the text.
    return QueryOutput{linuxHardwareOverview(readCpuinfo(), QStringLiteral("/sys/class/dmi/id"), kernelText(),
                                             QSysInfo::prettyProductName()),
                       false};
}

QString LinuxSystemInfo::localeIdentifier()
{
    return QLocale().name();
}

QString LinuxSystemInfo::localeDisplayName(const QString &identifier)
{
    const QLocale locale(identifier);
    // Qt gives the C locale for an identifier it cannot match, and such a locale has no display
    // name.
    if (locale.language() == QLocale::C)
        return {};
    // The language's own name, not the regional one ("Deutsch", not "Österreichisches Deutsch"); the
    // territory follows in parentheses.
    QString name = QLocale(locale.language(), locale.script(), QLocale::AnyTerritory).nativeLanguageName();
    const QString territory = locale.nativeTerritoryName();
    // The '_' check matters because QLocale("de") still picks a default territory: "de" gives
    // "Deutsch", while "de_AT" gives "Deutsch (Österreich)".
    if (!territory.isEmpty() && identifier.contains(QLatin1Char('_')))
        name += QStringLiteral(" (%1)").arg(territory);
    return name;
}

QString LinuxSystemInfo::applicationName()
{
    const QString name = QCoreApplication::applicationName();
    // When Qt has no application name set, the name from identity is used instead.
    return name.isEmpty() ? QString::fromLatin1(identity::kApplicationName) : name;
}

} // namespace platform
