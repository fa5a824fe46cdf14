#pragma once
// The program's version, platform and CPU lines, the hardware report and the prefilled support mails.
#include "about/moduleerrorandfeature_texts.h"

#include <QString>
#include <QUrl>

namespace ModuleErrorAndFeature {

// Shared support strings: each caller makes what it needs, then reads them. All "" at start.
extern QString BuildString;    // "Version: …" in the form made last (short or long)
extern QString PlatformString; // "Platform: " and the system's version text
extern QString ReportString;   // the last hardware report of this run; "" until a problem report
extern QString CPUString;      // "CPU: " and the processor's name, or "" when none was found

// Mode 0: "Version: 26.1.0  64 Bit". Any other mode: "Version: 26.1.0  Builddate: <date time>  <toolchain>".
void MakeBuildString(int mode);
// Remakes PlatformString, then CPUString (off Apple silicon through the processor-name shell query).
// A failing service throws; PlatformString then already holds its new value.
void MakePlatformString();

// The hardware and screen report; stored in ReportString and returned. Shows "Can't create hardware
// report" when the display query fails, and still returns the report.
QString GetHWDetails();
// The system's screens, one block each; braces removed.
QString GetScreenDetails();

// Prefilled mails to the support address, opened with the system's mail handler.
void SendSupportRequest(); // problem report: makes the hardware report and the long version line
void SendFeatureRequest(); // feature request: makes the short version line
void SendAppQuestion();    // question: uses BuildString and ReportString as they stand

// --- parts, exposed for their callers and tests ---

inline constexpr char kCPUQuery[] = "system_profiler SPHardwareDataType| grep 'Processor Name:'";
inline constexpr char kDisplaysQuery[] = "system_profiler SPDisplaysDataType";
inline constexpr char kHardwareQuery[] =
    "system_profiler SPHardwareDataType | grep -v 'Serial Number' | grep -v 'Hardware UUID:'";

// The release of the compiler that built the program ("GCC 12.2.0").
QString ToolchainLabel();
// Bytes as decimal gigabytes with two decimals, grouped by thousands ("1,099.51").
QString FormatMemory(double bytes);
// The locale line of the problem report: "Locale: de_AT  Deutsch (Österreich)".
QString LocaleLine();

// A prefilled mail as the user will see it. The subject is the prefix, the name, a blank and the
// version line, followed by the greeting up to its "&body=" mark (all of it when it has none); the body
// is the rest of the greeting and the mail's lines, each ending in a line feed.
struct Mail
{
    QString subject;
    QString body;
};
Mail SupportRequestMail(const QString &report);
Mail FeatureRequestMail();
Mail AppQuestionMail();
// The mailto: address of a mail to the support address: subject and body each percent-encoded on its
// own, so nothing inside either can end it or move text into the other.
QUrl MailtoUrl(const Mail &mail);

} // namespace ModuleErrorAndFeature
