/*
 * Builds the texts and mailto links for the support request, feature request and question mails,
 * and the hardware report that goes with them. The four global strings act as shared state:
 * MakeBuildString, MakePlatformString and GetHWDetails fill them, and mailHead and the mail
 * builders read whatever they hold at the time. SendSupportRequest refreshes the report and the
 * long build line before composing, SendFeatureRequest only the short build line, and
 * SendAppQuestion neither. Each mail starts with mailHead's subject and lines, then MailtoUrl
 * normalizes line ends and percent-encodes it into a mailto URL for the platform's web opener.
 */
#include "about/moduleerrorandfeature.h"

#include "identity.h"
#include "platform/dialogs.h"
#include "platform/shell.h"
#include "platform/systeminfo.h"
#include "platform/webopener.h"
#include "version.h"

#include <QLocale>
#include <QStringList>

namespace ModuleErrorAndFeature {

// Empty until MakeBuildString runs; mailHead puts it into both the subject and the body.
QString BuildString;
QString PlatformString;
// Set by GetHWDetails; AppQuestionMail appends it as it stands, empty if no report was built yet.
QString ReportString;
// Empty when no processor name was found.
QString CPUString;

namespace {

const QString kLineEnd = QStringLiteral("\n");
// 54 asterisks, closing each block of the hardware report.
const QString kSeparator = QString(54, QLatin1Char('*'));

QString versionPart()
{
    return QStringLiteral("Version: %1.%2.%3").arg(version::kMajor).arg(version::kMinor).arg(version::kBug);
}

// Build moment in the current locale and time zone: the locale's short date and short time, so the
// long version line still fits the About window's label.
QString buildDateText()
{
    const QLocale locale;
    const QString format = locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') +
                           locale.timeFormat(QLocale::ShortFormat);
    return locale.toString(version::buildDateTime(), format);
}

// Splits the localized greeting: what precedes it goes into the subject, what follows it starts
// the body.
const QString kBodyMark = QStringLiteral("&body=");

// Everything outside the unreserved characters is escaped, so nothing in a text can end the subject
// or the body early or add a header of its own.
QByteArray encoded(const QString &text)
{
    return QUrl::toPercentEncoding(text);
}

// Lines 1 to 7, shared by the three mails. The greeting's body mark is where the subject ends; the
// name and the version line are text of their own and never split the mail.
Mail mailHead(const char *prefix)
{
    const QString le = kLineEnd;
    const QString greeting = langMailBody();
    // With a greeting "Hi&body=Dear team", the subject ends in "Hi" and the body starts "Dear
    // team\n\n"; without the mark the whole greeting goes to the subject and the body starts with
    // an empty line.
    const qsizetype mark = greeting.indexOf(kBodyMark);
    Mail mail;
    // No blank is put between BuildString and the greeting part.
    mail.subject = QString::fromUtf8(prefix) + platform::systemInfo().applicationName() + QLatin1Char(' ') +
                   BuildString + (mark < 0 ? greeting : greeting.left(mark));
    // Line 1 ends in the body only where part of it is there.
    if (mark >= 0)
        mail.body = greeting.mid(mark + kBodyMark.size()) + le;
    mail.body += le;
    mail.body += langUseApplication() + le;
    mail.body += le;
    mail.body += platform::systemInfo().applicationName() + le;
    mail.body += BuildString + le;
    mail.body += PlatformString + le;
    return mail;
}

} // namespace

void MakeBuildString(int mode)
{
    // Mode 0 gives the short line; any other mode adds the build date and the compiler label.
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
    // A name that is present but empty leaves CPUString empty without asking the shell; only an
    // absent name falls through to the shell query.
    if (const std::optional<QString> name = info.processorName()) {
        CPUString = name->isEmpty() ? QString() : QStringLiteral("CPU: ") + *name;
        return;
    }
    const platform::Shell::Result result = platform::shell().run(QString::fromLatin1(kCPUQuery));
    const QStringList fields = QString::fromUtf8(result.output).split(QLatin1Char(':'));
    // Takes only the part after the first colon, so "model name : X" gives "X"; a colon inside the
    // name cuts it there.
    CPUString = fields.size() >= 2 ? QStringLiteral("CPU: ") + fields.at(1).trimmed() : QString();
}

QString ToolchainLabel()
{
#if defined(__clang__)
    // Fixed at compile time from the compiler's own version macros.
    return QStringLiteral("Clang %1.%2.%3").arg(__clang_major__).arg(__clang_minor__).arg(__clang_patchlevel__);
#elif defined(__GNUC__)
    return QStringLiteral("GCC %1.%2.%3").arg(__GNUC__).arg(__GNUC_MINOR__).arg(__GNUC_PATCHLEVEL__);
#else
    return QStringLiteral("C++");
#endif
}

QString FormatMemory(double bytes)
{
    QLocale fixed = QLocale::c();
    // The C locale groups with commas and uses a decimal point, and bytes are divided by 10^9:
    // 17,179,869,184 bytes gives "17.18".
    fixed.setNumberOptions(QLocale::DefaultNumberOptions); // keeps the thousands separator
    return fixed.toString(bytes / 1000.0 / 1000.0 / 1000.0, 'f', 2);
}

QString GetScreenDetails()
{
    const auto screens = platform::systemInfo().nativeScreens();
    // An empty string when the system gives no native screen list.
    return screens ? platform::screenDetailsText(*screens) : QString();
}

QString GetHWDetails()
{
    const QString le = kLineEnd;
    platform::Shell &shell = platform::shell();
    platform::SystemInfo &info = platform::systemInfo();

    // Where the system describes its displays itself, its hardware tool is not asked.
    platform::QueryOutput displays;
    if (const std::optional<platform::QueryOutput> direct = info.displayReport()) {
        displays = *direct;
    } else {
        const platform::Shell::Result result = shell.run(QString::fromLatin1(kDisplaysQuery));
        // A shell exit status above zero marks the display query as failed.
        displays = {QString::fromUtf8(result.output), result.exitStatus > 0};
    }
    QString displayText = displays.text;
    // The message is shown, yet the report is still built from whatever text came back.
    if (displays.failed)
        platform::message(QStringLiteral("Can't create hardware report"));
    // Falls back to the native screen details when neither source gave display text.
    if (displayText.isEmpty())
        displayText = GetScreenDetails();

    const QList<platform::FrameworkScreen> screens = info.screens();
    ReportString = QStringLiteral("My Hardware details:") + le + le + QStringLiteral("Screen count: ") +
                   QString::number(screens.size()) + le + le + displayText + le;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const platform::FrameworkScreen &s = screens.at(i);
        // Screens are numbered from 1 in the report.
        ReportString += QStringLiteral("Screen %1 resolution: %2x%3 \u2022 %4 Bit")
                            .arg(i + 1)
                            .arg(s.width)
                            .arg(s.height)
                            .arg(s.depth) +
                        le;
    }
    ReportString += kSeparator + le;

    const std::optional<platform::QueryOutput> overview = info.hardwareReport();
    const QString hardwareText =
        overview ? overview->text : QString::fromUtf8(shell.run(QString::fromLatin1(kHardwareQuery)).output);
    QString block = QStringLiteral("Locgical cpu count: ") + QString::number(info.logicalCpuCount()) + le;
    block += QStringLiteral("Physical cpu count: ") + QString::number(info.physicalCpuCount()) + le;
    block += QStringLiteral("Installed memory: ") + FormatMemory(info.installedMemory()) + QStringLiteral(" GB") + le;
    if (info.coreImageAccelerated())
        block += QStringLiteral("CoreImage accelerator is available") + le;
    // The report is kept in ReportString as well as returned, so a later question mail can append
    // it.
    ReportString += hardwareText + le + block + le + kSeparator + le;
    return ReportString;
}

QString LocaleLine()
{
    platform::SystemInfo &info = platform::systemInfo();
    const QString identifier = info.localeIdentifier();
    return langLocale() + QStringLiteral(": ") + identifier + QStringLiteral("  ") + info.localeDisplayName(identifier);
}

Mail SupportRequestMail(const QString &report)
{
    const QString le = kLineEnd;
    const QString localeLine = LocaleLine();
    Mail mail = mailHead("Error Report: ");
    QString &text = mail.body;
    text += CPUString + le;
    text += localeLine + le;
    text += le;
    text += langProblem() + platform::systemInfo().applicationName() + QStringLiteral("\u00bb") + le;
    text += le;
    text += langProblemBeschreibung() + le;
    text += le;
    text += le;
    text += report;
    return mail;
}

Mail FeatureRequestMail()
{
    const QString le = kLineEnd;
    Mail mail = mailHead("Feature Request: ");
    QString &text = mail.body;
    text += le;
    text += langNewFeature() + platform::systemInfo().applicationName() + QStringLiteral("\u00bb") + le;
    text += le;
    return mail;
}

Mail AppQuestionMail()
{
    const QString le = kLineEnd;
    Mail mail = mailHead("Question about: ");
    QString &text = mail.body;
    text += le;
    text += langAppQuestion() + QStringLiteral(" \u00ab") + platform::systemInfo().applicationName() +
            QStringLiteral("\u00bb") + le;
    text += le;
    text += langQuestionBeschreibung() + le;
    text += le;
    text += le;
    text += ReportString;
    return mail;
}

QUrl MailtoUrl(const Mail &mail)
{
    // A subject is one line: a line break inside the name or a text becomes a blank, as mail headers
    // unfold it.
    QString subject = mail.subject;
    // The CR LF pair is replaced first so it becomes one blank, not two.
    subject.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    subject.replace(QLatin1Char('\r'), QLatin1Char(' '));
    subject.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Mail wants CR LF between body lines.
    QString body = mail.body;
    body.replace(QStringLiteral("\r\n"), kLineEnd);
    // Normalizing to LF before expanding keeps an existing CR LF from turning into CR CR LF.
    body.replace(kLineEnd, QStringLiteral("\r\n"));

    // The "@" is left unescaped so the address stays readable to mail clients.
    QByteArray link = "mailto:" + QUrl::toPercentEncoding(QString::fromLatin1(identity::kSupportMail), "@") +
                      "?subject=" + encoded(subject);
    if (!body.isEmpty())
        link += "&body=" + encoded(body);
    // Strict mode makes a malformed encoded link give an invalid URL instead of a repaired one.
    return QUrl::fromEncoded(link, QUrl::StrictMode);
}

void SendSupportRequest()
{
    // The report is built before the long build line is set, and both before the mail reads them.
    const QString report = GetHWDetails();
    MakeBuildString(1);
    platform::webOpener().open(MailtoUrl(SupportRequestMail(report)));
}

void SendFeatureRequest()
{
    MakeBuildString(0);
    platform::webOpener().open(MailtoUrl(FeatureRequestMail()));
}

void SendAppQuestion()
{
    // Uses BuildString and ReportString as earlier calls left them, without refreshing either.
    platform::webOpener().open(MailtoUrl(AppQuestionMail()));
}

} // namespace ModuleErrorAndFeature
