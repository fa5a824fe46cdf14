// The prefilled problem-report, feature-request and question mails.
#include "about/moduleerrorandfeature.h"
#include "platform/webopener.h"
#include "support/fakedialogs.h"
#include "support/fakeshell.h"
#include "support/fakesysteminfo.h"
#include "texts/textlookup.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

using platform::Shell;
using testsupport::FakeDialogs;
using testsupport::FakeShell;
using testsupport::FakeSystemInfo;
namespace MEF = ModuleErrorAndFeature;

namespace {

// Records each URL instead of opening it and reports success, so tests can inspect the mail that
// would have opened.
class RecordingOpener : public platform::WebOpener
{
public:
    QList<QUrl> opened;
    bool open(const QUrl &url) override
    {
        opened << url;
        return true;
    }
};

// A mailto URL taken apart into decoded fields for comparison.
struct Mail
{
    QString address;
    QString subject;
    QString body; // line ends as LF, for comparison
    // Query keys in URL order, so an injected extra field or a reordering shows up.
    QStringList keys;
    // True when every LF in the decoded body belongs to a CR LF pair.
    bool crlfOnly = true;
};

// The path of a mailto URL is the address. FullyDecoded turns percent escapes back into text, so
// the checks see what a mail program would show.
Mail read(const QUrl &url)
{
    Mail mail;
    const QUrlQuery query(url);
    mail.address = url.path();
    mail.subject = query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded);
    const QString body = query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
    // Example: "a\r\nb\n" holds two LF but only one CR LF, so crlfOnly is false.
    mail.crlfOnly = body.count(QLatin1Char('\n')) == body.count(QStringLiteral("\r\n"));
    // Normalising after the count lets expected bodies be written with plain line ends.
    mail.body = QString(body).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const auto &item : query.queryItems())
        mail.keys << item.first;
    return mail;
}

// The expected English opening of each body, with the fake's default application name.
const QString kHead = QStringLiteral("Hello Kelvado,\n\nI use your application:\n\nUbrel Parlomat\n");

// How many screens main() set up for the run; 0 where the test runs on the display it was given.
int configuredScreens = 0;

} // namespace

class TestSupportMail : public QObject
{
    Q_OBJECT

    FakeSystemInfo machine;
    FakeShell shell;
    FakeDialogs dialogs;
    RecordingOpener opener;
    std::unique_ptr<platform::ScopedFake<platform::SystemInfo>> machineGuard;
    std::unique_ptr<platform::ScopedFake<platform::Shell>> shellGuard;
    std::unique_ptr<platform::ScopedFake<platform::Dialogs>> dialogsGuard;
    std::unique_ptr<platform::ScopedFake<platform::WebOpener>> openerGuard;

    QByteArray displayOutput;

    // An empty Mail when nothing was opened makes later comparisons fail instead of reading past
    // the list.
    Mail lastMail()
    {
        if (opener.opened.isEmpty())
            return {};
        return read(opener.opened.last());
    }

private slots:
    void init()
    {
        machine = FakeSystemInfo();
        // Apple silicon keeps MakePlatformString off the shell, so the CPU line comes from the
        // fake's brand.
        machine.appleSilicon = true;
        // Held in a member so a test can change the display output after init; the responder reads
        // it at call time through the captured this.
        displayOutput = "Displays: Test\n";
        shell.commands.clear();
        shell.respond = [this](const QString &command) {
            if (command == QLatin1String(MEF::kDisplaysQuery))
                return Shell::Result{0, displayOutput, false};
            // Every other command, the hardware query included, gets a fixed header with status 0.
            return Shell::Result{0, QByteArray("Hardware Overview:\n"), false};
        };
        dialogs.messages.clear();
        opener.opened.clear();
        machineGuard = std::make_unique<platform::ScopedFake<platform::SystemInfo>>(machine);
        shellGuard = std::make_unique<platform::ScopedFake<platform::Shell>>(shell);
        dialogsGuard = std::make_unique<platform::ScopedFake<platform::Dialogs>>(dialogs);
        openerGuard = std::make_unique<platform::ScopedFake<platform::WebOpener>>(opener);
        // These globals outlast a test. The report must start empty because the question mail
        // appends whatever it holds.
        MEF::BuildString.clear();
        MEF::ReportString.clear();
        // As start-up leaves them.
        MEF::MakePlatformString();
        MEF::MakeBuildString(0);
    }
    void cleanup()
    {
        openerGuard.reset();
        dialogsGuard.reset();
        shellGuard.reset();
        machineGuard.reset();
        // Drops any test text source and undoes a forced language, so later tests get the usual
        // English texts.
        texts::setSource({});
        texts::followSystemLanguage();
    }

    void featureRequest()
    {
        // The long version line is made first to show that the feature request goes back to the
        // short form for its own subject and body.
        MEF::MakeBuildString(1);
        MEF::SendFeatureRequest();
        QCOMPARE(opener.opened.size(), 1);
        const QUrl url = opener.opened.first();
        QCOMPARE(url.scheme(), QStringLiteral("mailto"));
        QVERIFY(url.isValid());
        // Blanks as %20 (not "+"), line ends as CR LF, the delimiters escaped.
        QVERIFY2(url.toEncoded().startsWith("mailto:support@kelvado.example?subject=Feature%20Request%3A%20Ubrel%20"
                                            "Parlomat%20Version%3A%2026.1.0%20%2064%20Bit&body=Hello%20Kelvado%2C%0D%0A"
                                            "%0D%0AI%20use"),
                 url.toEncoded().constData());
        // Decoded fields are checked next, apart from the raw encoding above.
        const Mail mail = lastMail();
        QCOMPARE(mail.address, QStringLiteral("support@kelvado.example"));
        QCOMPARE(mail.subject, QStringLiteral("Feature Request: Ubrel Parlomat Version: 26.1.0  64 Bit"));
        QCOMPARE(mail.body, kHead + QStringLiteral("Version: 26.1.0  64 Bit\n"
                                                   "Platform: TestOS 14.1 (Build 23B74)\n"
                                                   "\n"
                                                   "I would like to have this new feature in «Ubrel Parlomat»\n"
                                                   "\n"));
        // Every line end of the body went out as CR LF.
        QVERIFY(mail.crlfOnly);
        // Only subject and body, in that order.
        QCOMPARE(mail.keys, (QStringList{QStringLiteral("subject"), QStringLiteral("body")}));
        // The shell ran for no report.
        QCOMPARE(shell.commands.size(), 0);
        QCOMPARE(MEF::ReportString, QString());
    }

    void problemReport()
    {
        // The support request switches to the long version line and makes the hardware report
        // before it builds the mail.
        MEF::SendSupportRequest();
        QCOMPARE(opener.opened.size(), 1);
        QVERIFY(MEF::BuildString.startsWith(QStringLiteral("Version: 26.1.0  Builddate: ")));
        const QString report = MEF::ReportString;
        // The display output from the responder follows the count for the fake's single screen.
        QVERIFY(report.startsWith(QStringLiteral("My Hardware details:\n\nScreen count: 1\n\nDisplays: Test\n")));
        const Mail mail = lastMail();
        QCOMPARE(mail.subject, QStringLiteral("Error Report: Ubrel Parlomat ") + MEF::BuildString);
        // Only the error report adds the CPU and locale lines, then the problem line and
        // placeholder, and it ends with the whole report.
        QCOMPARE(mail.body, kHead + MEF::BuildString + QStringLiteral("\n"
                                                                     "Platform: TestOS 14.1 (Build 23B74)\n"
                                                                     "CPU: Test M9 Pro\n"
                                                                     "Locale: de_AT  Deutsch (Österreich)\n"
                                                                     "\n"
                                                                     "I have this problem with «Ubrel Parlomat»\n"
                                                                     "\n"
                                                                     "<Describe your problem here>\n"
                                                                     "\n"
                                                                     "\n") +
                                report);
        QVERIFY(mail.crlfOnly);
        QVERIFY(dialogs.messages.isEmpty());
    }

    // The report is made before the mail opens, and a failed display query is told but does not stop it.
    void problemReportAfterFailedDisplayQuery()
    {
        // Every command fails with status 127, so the display query brings up the message.
        shell.respond = [](const QString &) { return Shell::Result{127, QByteArray(), false}; };
        int openedAtMessage = -1;
        // Recording how many URLs were open when the message appeared shows that the mail opens
        // only after the message returns.
        dialogs.onMessage = [&](const QString &) { openedAtMessage = int(opener.opened.size()); };
        MEF::SendSupportRequest();
        dialogs.onMessage = nullptr;
        QCOMPARE(dialogs.messages, QStringList{QStringLiteral("Can't create hardware report")});
        QCOMPARE(openedAtMessage, 0);
        QCOMPARE(opener.opened.size(), 1);
        QVERIFY(lastMail().body.endsWith(MEF::ReportString));
    }

    // With the short version line from init and an empty report, nothing follows the placeholder's
    // blank lines.
    void questionBeforeAnyReport()
    {
        MEF::SendAppQuestion();
        const Mail mail = lastMail();
        QCOMPARE(mail.subject, QStringLiteral("Question about: Ubrel Parlomat Version: 26.1.0  64 Bit"));
        QCOMPARE(mail.body, kHead + QStringLiteral("Version: 26.1.0  64 Bit\n"
                                                   "Platform: TestOS 14.1 (Build 23B74)\n"
                                                   "\n"
                                                   "Question about the application «Ubrel Parlomat»\n"
                                                   "\n"
                                                   "<Describe your question here>\n"
                                                   "\n"
                                                   "\n"));
        // No query runs and no report is made for a question.
        QVERIFY(shell.commands.isEmpty());
    }

    // The shared lines carry over from one mail to the next.
    void mailsShareTheirLines()
    {
        // The support request leaves the long version line and the report in the shared strings.
        MEF::SendSupportRequest();
        const QString report = MEF::ReportString;
        const QString longLine = MEF::BuildString;
        // Cleared so that later checks see only commands run by the following mails.
        shell.commands.clear();

        // The question reuses whatever version line and report are current, without running any
        // query.
        MEF::SendAppQuestion();
        Mail mail = lastMail();
        QCOMPARE(mail.subject, QStringLiteral("Question about: Ubrel Parlomat ") + longLine);
        QVERIFY(mail.body.contains(QStringLiteral("\nUbrel Parlomat\n") + longLine + QStringLiteral("\n")));
        QVERIFY(mail.body.endsWith(QStringLiteral("<Describe your question here>\n\n\n") + report));
        QVERIFY(shell.commands.isEmpty());

        // The feature request remakes the short version line but keeps the report.
        MEF::SendFeatureRequest();
        QCOMPARE(lastMail().subject, QStringLiteral("Feature Request: Ubrel Parlomat Version: 26.1.0  64 Bit"));
        QCOMPARE(MEF::ReportString, report);

        // The next question therefore shows the short line while still ending with the earlier
        // report.
        MEF::SendAppQuestion();
        mail = lastMail();
        QCOMPARE(mail.subject, QStringLiteral("Question about: Ubrel Parlomat Version: 26.1.0  64 Bit"));
        QVERIFY(mail.body.endsWith(report));
        QCOMPARE(opener.opened.size(), 4);
    }

    // Whatever the name or the report hold arrives as text: no extra fields, no cut-off body.
    void outsideTextStaysText()
    {
        // Name and display output hold URL delimiters, percent escapes and a fragment mark. Each
        // must be escaped so that decoding gives it back unchanged.
        machine.appName = QStringLiteral("A&B #1 %20?x=y");
        displayOutput = "Chip: X&body=evil&cc=someone@else.example#frag\n%0A 100%\n";
        MEF::SendSupportRequest();
        const Mail mail = lastMail();
        QCOMPARE(mail.keys, (QStringList{QStringLiteral("subject"), QStringLiteral("body")}));
        QCOMPARE(mail.address, QStringLiteral("support@kelvado.example"));
        QVERIFY(mail.subject.startsWith(QStringLiteral("Error Report: A&B #1 %20?x=y Version: 26.1.0")));
        QVERIFY(mail.body.contains(QStringLiteral("I have this problem with «A&B #1 %20?x=y»\n")));
        QVERIFY(mail.body.contains(QStringLiteral("Chip: X&body=evil&cc=someone@else.example#frag\n%0A 100%\n")));
        QVERIFY(mail.body.endsWith(MEF::ReportString));
        // An unescaped # would start a fragment and cut the rest of the body off the query.
        QCOMPARE(opener.opened.first().fragment(), QString());
    }

    // Subject and body are made from their own parts: what the name holds never moves text from one to
    // the other, whichever mail it stands in.
    void nameCannotMoveTextBetweenSubjectAndBody_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("subjectName"); // the name as the one-line subject shows it
        // The rows trace the subject rule: a line end, LF or CR LF, becomes one blank in the
        // subject, while the body keeps it as a line end; & and = pass through as text.
        QTest::newRow("line break") << QStringLiteral("Ubrel\nParlomat") << QStringLiteral("Ubrel Parlomat");
        QTest::newRow("CR LF") << QStringLiteral("Ubrel\r\nParlomat") << QStringLiteral("Ubrel Parlomat");
        QTest::newRow("body mark") << QStringLiteral("Ubrel&body=Parlomat") << QStringLiteral("Ubrel&body=Parlomat");
        QTest::newRow("line break and body mark")
            << QStringLiteral("X\n&body=Y&subject=Z") << QStringLiteral("X &body=Y&subject=Z");
    }
    void nameCannotMoveTextBetweenSubjectAndBody()
    {
        QFETCH(QString, name);
        QFETCH(QString, subjectName);
        machine.appName = name;
        // The same normalisation read() applies, so the body name matches what the mail decodes
        // to.
        const QString bodyName = QString(name).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const QString head = QStringLiteral("Hello Kelvado,\n\nI use your application:\n\n") + bodyName +
                             QStringLiteral("\nVersion: 26.1.0  64 Bit\nPlatform: TestOS 14.1 (Build 23B74)\n");

        MEF::SendFeatureRequest();
        Mail mail = lastMail();
        QCOMPARE(mail.keys, (QStringList{QStringLiteral("subject"), QStringLiteral("body")}));
        QCOMPARE(mail.subject, QStringLiteral("Feature Request: ") + subjectName + QStringLiteral(" Version: 26.1.0  64 Bit"));
        QCOMPARE(mail.body, head + QStringLiteral("\nI would like to have this new feature in «") + bodyName +
                                QStringLiteral("»\n\n"));

        MEF::SendAppQuestion();
        mail = lastMail();
        QCOMPARE(mail.subject, QStringLiteral("Question about: ") + subjectName + QStringLiteral(" Version: 26.1.0  64 Bit"));
        QVERIFY2(mail.body.startsWith(head), qPrintable(mail.body));

        MEF::SendSupportRequest();
        mail = lastMail();
        // The error report's subject uses the long version line that the support request made.
        QCOMPARE(mail.subject, QStringLiteral("Error Report: ") + subjectName + QLatin1Char(' ') + MEF::BuildString);
        QVERIFY(mail.body.startsWith(QStringLiteral("Hello Kelvado,\n\nI use your application:\n\n") + bodyName +
                                     QLatin1Char('\n') + MEF::BuildString + QLatin1Char('\n')));
        QVERIFY(mail.body.endsWith(MEF::ReportString));
    }

    void greetingWithoutBodyMark()
    {
        // With a greeting that lacks the body mark, the whole text is appended to the subject, and
        // the body opens with the blank line that normally follows the greeting.
        texts::setSource([](const QString &key, const QString &) -> std::optional<QString> {
            if (key == QLatin1String("ModuleErrorAndFeature.langMailBody"))
                return QStringLiteral(" – Hi,");
            // Other keys get no override and keep their usual texts.
            return std::nullopt;
        });
        MEF::SendFeatureRequest();
        const Mail mail = lastMail();
        QCOMPARE(mail.subject, QStringLiteral("Feature Request: Ubrel Parlomat Version: 26.1.0  64 Bit – Hi,"));
        QVERIFY(mail.body.startsWith(QStringLiteral("\nI use your application:\n")));
    }

    void germanTexts()
    {
        // Forcing German switches each looked-up text, the locale label included.
        texts::forceCurrentLanguage(QStringLiteral("de"));
        MEF::SendAppQuestion();
        const Mail mail = lastMail();
        QVERIFY2(mail.body.startsWith(QStringLiteral("Hallo Kelvado,\n\nIch verwende Ihr Programm:\n")),
                 qPrintable(mail.body));
        QVERIFY(mail.body.contains(QStringLiteral("\nFrage zum Programm «Ubrel Parlomat»\n")));
        QCOMPARE(MEF::langLocale(), QStringLiteral("Gebietsschema"));
    }

    // The problem report of this machine, with the system's own services: no box, the hardware
    // section filled, one resolution line per screen.
    void problemReportOfThisMachine()
    {
        // Dropping the machine guard lets the report read this machine, and a second real instance
        // supplies the brand to compare with. The shell, dialog and opener fakes stay installed.
        machineGuard.reset();
        platform::LinuxSystemInfo real;
        // Remade because init built the platform and CPU lines from the fake.
        MEF::MakePlatformString();
        MEF::SendSupportRequest();
        QVERIFY(dialogs.messages.isEmpty());
        // The real system info must do without the shell, which stays faked and records nothing.
        QVERIFY(shell.commands.isEmpty());
        QCOMPARE(opener.opened.size(), 1);
        const Mail mail = lastMail();

        const QString brand = real.cpuBrand();
        if (!brand.isEmpty()) {
            QVERIFY(mail.body.contains(QStringLiteral("\nCPU: ") + brand + QLatin1Char('\n')));
            // The brand also appears in the hardware section as a "Processor Name" line.
            QVERIFY(mail.body.contains(QStringLiteral("      Processor Name: ") + brand + QLatin1Char('\n')));
        }
        // Memory must show digits with optional comma grouping and exactly two decimals, and its
        // value must be above zero.
        const QRegularExpression memory(QStringLiteral("\nInstalled memory: ([0-9,]+\\.[0-9]{2}) GB\n"));
        const QRegularExpressionMatch figure = memory.match(mail.body);
        QVERIFY2(figure.hasMatch(), qPrintable(mail.body));
        QVERIFY(QString(figure.captured(1)).remove(QLatin1Char(',')).toDouble() > 0);
        QVERIFY(mail.body.contains(QRegularExpression(QStringLiteral("\nPhysical cpu count: [1-9][0-9]*\n"))));

        const QList<QScreen *> screens = QGuiApplication::screens();
        // With the offscreen config from main the count must be two, which proves that the config
        // took effect.
        if (configuredScreens > 0)
            QCOMPARE(screens.size(), configuredScreens);
        // There is one resolution line per screen, numbered from 1 and matching each screen's
        // geometry and depth in order.
        QCOMPARE(mail.body.count(QRegularExpression(QStringLiteral("\nScreen [0-9]+ resolution: "))), screens.size());
        for (qsizetype i = 0; i < screens.size(); ++i) {
            const QRect r = screens.at(i)->geometry();
            QVERIFY2(mail.body.contains(QStringLiteral("\nScreen %1 resolution: %2x%3 \u2022 %4 Bit\n")
                                            .arg(i + 1)
                                            .arg(r.width())
                                            .arg(r.height())
                                            .arg(screens.at(i)->depth())),
                     qPrintable(mail.body));
        }
        // A Visible Frame line per screen shows that native screen details were included.
        QCOMPARE(mail.body.count(QStringLiteral("\nVisible Frame: ")), screens.size());
        QVERIFY(mail.body.endsWith(MEF::ReportString));
    }

    void failureOpensNothing()
    {
        // With the fake set to throw on "name", each call passes the exception on and no URL is
        // opened.
        machine.throwOn = QStringLiteral("name");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, MEF::SendFeatureRequest());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, MEF::SendAppQuestion());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, MEF::SendSupportRequest());
        QVERIFY(opener.opened.isEmpty());
    }
};

// The platform variable has to be set before the QApplication is made, since the platform plugin
// reads it then. The config file sits in a temporary directory that lasts until main returns.
int main(int argc, char **argv)
{
    // Offscreen, two screens of different sizes, so the report shows that it lists each one; on a real
    // display the report lists the screens there are.
    QTemporaryDir dir;
    const QByteArray platformName = qgetenv("QT_QPA_PLATFORM");
    // A platform other than offscreen is left as it is and configuredScreens stays 0; if the
    // temporary directory fails, the config is skipped as well.
    if ((platformName.isEmpty() || platformName == "offscreen") && dir.isValid()) {
        QFile config(dir.filePath(QStringLiteral("screens.json")));
        if (config.open(QIODevice::WriteOnly)) {
            config.write(R"({"screens": [
                {"name": "First", "x": 0, "y": 0, "width": 1440, "height": 900, "logicalDpi": 96, "dpr": 1},
                {"name": "Second", "x": 1440, "y": 0, "width": 800, "height": 600, "logicalDpi": 96, "dpr": 1}]})");
            config.close();
            // The offscreen plugin takes its screen layout from the configfile option.
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
            // Set only once the file is written and the variable points at it.
            configuredScreens = 2;
        }
    }
    QApplication app(argc, argv);
    TestSupportMail test;
    // qExec runs the test slots with the command-line arguments.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_support_mail.moc"
