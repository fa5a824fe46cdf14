#include "about/moduleerrorandfeature.h"

#include "app/app.h"
#include "app/identity.h"
#include "platform/dialogs.h"
#include "platform/shell.h"
#include "platform/systeminfo.h"
#include "platform/webopener.h"

#include <QLocale>
#include <QStringList>

namespace ModuleErrorAndFeature {

QString BuildString;
QString PlatformString;
QString ReportString;
QString CPUString;

namespace {

const QString kLineEnd = QStringLiteral("\n");
const QString kSeparator = QString(54, QLatin1Char('*'));

QString versionPart()
{
    return QStringLiteral("Version: %1.%2.%3").arg(App::MajorVersion).arg(App::MinorVersion).arg(App::BugVersion);
}

// Build moment in the current locale and time zone: the locale's short date and its long time
// (with seconds and the zone's abbreviation).
QString buildDateText()
{
    const QLocale locale;
    const QString format = locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') +
                           locale.timeFormat(QLocale::LongFormat);
    return locale.toString(App::BuildDateTime(), format);
}

QString fixedBeginning(const char *prefix)
{
    return QStringLiteral("mailto:") + QString::fromLatin1(identity::kSupportMail) + QStringLiteral("?subject=") +
           QString::fromUtf8(prefix);
}

// Lines 1 to 7, shared by the three mails.
QString mailHead(const char *prefix)
{
    const QString le = kLineEnd;
    QString text = fixedBeginning(prefix) + platform::systemInfo().applicationName() + QLatin1Char(' ') +
                   BuildString + langMailBody() + le;
    text += le;
    text += langUseApplication() + le;
    text += le;
    text += platform::systemInfo().applicationName() + le;
    text += BuildString + le;
    text += PlatformString + le;
    return text;
}

// Everything outside the unreserved characters is escaped, so nothing in a text can end the subject
// or the body early or add a header of its own.
QByteArray encoded(const QString &text)
{
    return QUrl::toPercentEncoding(text);
}

} // namespace

void MakeBuildString(int mode)
{
    if (mode == 0)
        BuildString = versionPart() + QStringLiteral("  64 Bit");
    else
        BuildString = versionPart() + QStringLiteral("  Builddate: ") + buildDateText() + QStringLiteral("  ") +
                      ToolchainLabel();
}

void MakePlatformString()
{
    platform::SystemInfo &info = platform::systemInfo();
    PlatformString = QStringLiteral("Platform: ") + info.operatingSystemVersion();
    if (info.isAppleSilicon()) {
        CPUString = QStringLiteral("CPU: ") + info.cpuBrand();
        return;
    }
    if (const std::optional<QString> name = info.processorName()) {
        CPUString = name->isEmpty() ? QString() : QStringLiteral("CPU: ") + *name;
        return;
    }
    const platform::Shell::Result result = platform::shell().run(QString::fromLatin1(kCPUQuery));
    const QStringList fields = QString::fromUtf8(result.output).split(QLatin1Char(':'));
    CPUString = fields.size() >= 2 ? QStringLiteral("CPU: ") + fields.at(1).trimmed() : QString();
}

QString ToolchainLabel()
{
#if defined(__clang__)
    const QString compiler = QStringLiteral("Clang %1.%2.%3").arg(__clang_major__).arg(__clang_minor__).arg(__clang_patchlevel__);
#elif defined(__GNUC__)
    const QString compiler = QStringLiteral("GCC %1.%2.%3").arg(__GNUC__).arg(__GNUC_MINOR__).arg(__GNUC_PATCHLEVEL__);
#else
    const QString compiler = QStringLiteral("C++");
#endif
    return QStringLiteral("Qt %1 / %2").arg(QLatin1String(QT_VERSION_STR), compiler);
}

QString FormatMemory(double bytes)
{
    QLocale fixed = QLocale::c();
    fixed.setNumberOptions(QLocale::DefaultNumberOptions); // keeps the thousands separator
    return fixed.toString(bytes / 1000.0 / 1000.0 / 1000.0, 'f', 2);
}

QString GetScreenDetails()
{
    const QString le = kLineEnd;
    QString text;
    const auto screens = platform::systemInfo().nativeScreens();
    if (screens) {
        auto fields = [](QString rect) {
            rect.remove(QLatin1Char('{'));
            rect.remove(QLatin1Char('}'));
            return rect.split(QLatin1Char(','));
        };
        for (const platform::NativeScreen &screen : *screens) {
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
    }
    text.remove(QLatin1Char('{'));
    text.remove(QLatin1Char('}'));
    return text;
}

QString GetHWDetails()
{
    const QString le = kLineEnd;
    platform::Shell &shell = platform::shell();
    platform::SystemInfo &info = platform::systemInfo();

    const platform::Shell::Result displays = shell.run(QString::fromLatin1(kDisplaysQuery));
    QString displayText = QString::fromUtf8(displays.output);
    if (displays.exitStatus > 0)
        platform::message(QStringLiteral("Can't create hardware report"));
    if (displayText.isEmpty())
        displayText = GetScreenDetails();

    const QList<platform::FrameworkScreen> screens = info.screens();
    ReportString = QStringLiteral("My Hardware details:") + le + le + QStringLiteral("Screen count: ") +
                   QString::number(screens.size()) + le + le + displayText + le;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const platform::FrameworkScreen &s = screens.at(i);
        ReportString += QStringLiteral("Screen %1 resolution: %2x%3 \u2022 %4 Bit")
                            .arg(i + 1)
                            .arg(s.width)
                            .arg(s.height)
                            .arg(s.depth) +
                        le;
    }
    ReportString += kSeparator + le;

    const QString hardwareText = QString::fromUtf8(shell.run(QString::fromLatin1(kHardwareQuery)).output);
    QString block = QStringLiteral("Locgical cpu count: ") + QString::number(info.logicalCpuCount()) + le;
    block += QStringLiteral("Physical cpu count: ") + QString::number(info.physicalCpuCount()) + le;
    block += QStringLiteral("Installed memory: ") + FormatMemory(info.installedMemory()) + QStringLiteral(" GB") + le;
    if (info.coreImageAccelerated())
        block += QStringLiteral("CoreImage accelerator is available") + le;
    ReportString += hardwareText + le + block + le + kSeparator + le;
    return ReportString;
}

QString LocaleLine()
{
    platform::SystemInfo &info = platform::systemInfo();
    const QString identifier = info.localeIdentifier();
    return langLocale() + QStringLiteral(": ") + identifier + QStringLiteral("  ") + info.localeDisplayName(identifier);
}

QString SupportRequestText(const QString &report)
{
    const QString le = kLineEnd;
    const QString localeLine = LocaleLine();
    QString text = mailHead("Error Report: ");
    text += CPUString + le;
    text += localeLine + le;
    text += le;
    text += langProblem() + platform::systemInfo().applicationName() + QStringLiteral("\u00bb") + le;
    text += le;
    text += langProblemBeschreibung() + le;
    text += le;
    text += le;
    text += report;
    return text;
}

QString FeatureRequestText()
{
    const QString le = kLineEnd;
    QString text = mailHead("Feature Request: ");
    text += le;
    text += langNewFeature() + platform::systemInfo().applicationName() + QStringLiteral("\u00bb") + le;
    text += le;
    return text;
}

QString AppQuestionText()
{
    const QString le = kLineEnd;
    QString text = mailHead("Question about: ");
    text += le;
    text += langAppQuestion() + QStringLiteral(" \u00ab") + platform::systemInfo().applicationName() +
            QStringLiteral("\u00bb") + le;
    text += le;
    text += langQuestionBeschreibung() + le;
    text += le;
    text += le;
    text += ReportString;
    return text;
}

QUrl MailtoUrl(const QString &mailText)
{
    // The text reads "mailto:<address>?subject=<subject><greeting>\n<body>", where the greeting text
    // begins with "&body=". The subject is the first line up to that mark; a greeting without the mark
    // stays in the subject, and the body still starts on the next line rather than running on in it.
    static const QString scheme = QStringLiteral("mailto:");
    static const QString subjectMark = QStringLiteral("?subject=");
    static const QString bodyMark = QStringLiteral("&body=");

    QString rest = mailText.startsWith(scheme) ? mailText.mid(scheme.size()) : mailText;
    const qsizetype subjectAt = rest.indexOf(subjectMark);
    const QString address = subjectAt < 0 ? rest : rest.left(subjectAt);
    rest = subjectAt < 0 ? QString() : rest.mid(subjectAt + subjectMark.size());

    const qsizetype lineEnd = rest.indexOf(kLineEnd);
    QString subject = lineEnd < 0 ? rest : rest.left(lineEnd);
    QString body = lineEnd < 0 ? QString() : rest.mid(lineEnd + 1);
    const qsizetype bodyAt = subject.indexOf(bodyMark);
    if (bodyAt >= 0) {
        body.prepend(subject.mid(bodyAt + bodyMark.size()) + kLineEnd);
        subject.truncate(bodyAt);
    }
    // Mail wants CR LF between body lines.
    body.replace(QStringLiteral("\r\n"), kLineEnd);
    body.replace(kLineEnd, QStringLiteral("\r\n"));

    QByteArray link = "mailto:" + QUrl::toPercentEncoding(address, "@") + "?subject=" + encoded(subject);
    if (!body.isEmpty())
        link += "&body=" + encoded(body);
    return QUrl::fromEncoded(link, QUrl::StrictMode);
}

void SendSupportRequest()
{
    const QString report = GetHWDetails();
    MakeBuildString(1);
    platform::webOpener().open(MailtoUrl(SupportRequestText(report)));
}

void SendFeatureRequest()
{
    MakeBuildString(0);
    platform::webOpener().open(MailtoUrl(FeatureRequestText()));
}

void SendAppQuestion()
{
    platform::webOpener().open(MailtoUrl(AppQuestionText()));
}

} // namespace ModuleErrorAndFeature
