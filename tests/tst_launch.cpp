// The launch command lines: their forms, and that every path, language and region code reaches the
// tool as one unchanged argument when the line runs through the real /bin/sh.
#include "mainwindow/launchcommand.h"
#include "platform/shell.h"
#include "support/printargs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using testsupport::parsePrintedArgs;
using testsupport::printArgsTool;

class TestLaunch : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp_;
    QString mark_; // any of the hostile values would create this file if the shell ran it

    launch::Tools standIn() const { return {printArgsTool(), printArgsTool()}; }

    // Runs the line through /bin/sh and returns the arguments the stand-in received.
    QStringList argumentsOf(const QString &commandLine)
    {
        const auto result = platform::SystemShell().run(commandLine);
        if (result.exitStatus != 0) {
            qWarning("exit status %d for: %s", result.exitStatus, qPrintable(commandLine));
            return {QStringLiteral("<failed>")};
        }
        bool ok = false;
        const auto calls = parsePrintedArgs(result.output, &ok);
        if (!ok || calls.size() != 1)
            return {QStringLiteral("<malformed record>")};
        return calls.first();
    }

    static QStringList expectedOpen(const QString &path, const QString &language, const QString &region)
    {
        QStringList args{path, QStringLiteral("--args")};
        if (!language.isEmpty())
            args << QStringLiteral("-AppleLanguages") << QLatin1Char('(') + language + QLatin1Char(')');
        if (!region.isEmpty())
            args << QStringLiteral("-AppleLocale") << (language.isEmpty() ? QStringLiteral("en") : language) + QLatin1Char('-') + region;
        return args;
    }

    void checkAllThree(const QString &path, const QString &language, const QString &region)
    {
        const launch::Tools tools = standIn();
        QCOMPARE(argumentsOf(launch::openCommand(path, language, region, tools)), expectedOpen(path, language, region));
        QCOMPARE(argumentsOf(launch::defaultsWriteCommand(path, tools)),
                 (QStringList{"write", "-app", path, "NSRequiresAquaSystemAppearance", "-bool", "yes"}));
        QCOMPARE(argumentsOf(launch::defaultsDeleteCommand(path, tools)),
                 (QStringList{"delete", "-app", path, "NSRequiresAquaSystemAppearance"}));
        QVERIFY2(!QFileInfo::exists(mark_), "a value was run as a command");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(tmp_.isValid());
        QVERIFY2(QFileInfo(printArgsTool()).isExecutable(), qPrintable(printArgsTool()));
        mark_ = tmp_.filePath(QStringLiteral("ran"));
    }

    void forms_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("line");
        QTest::newRow("language and region")
            << "de" << "AT" << "/usr/bin/open '/Apps/Text Edit.app' --args -AppleLanguages '(de)' -AppleLocale 'de-AT'";
        QTest::newRow("language only") << "zh-hans" << "" << "/usr/bin/open '/Apps/Text Edit.app' --args -AppleLanguages '(zh-hans)'";
        QTest::newRow("region only") << "" << "CH" << "/usr/bin/open '/Apps/Text Edit.app' --args -AppleLocale 'en-CH'";
        QTest::newRow("neither") << "" << "" << "";
    }

    void forms()
    {
        QFETCH(QString, language);
        QFETCH(QString, region);
        QFETCH(QString, line);
        QCOMPARE(launch::openCommand(QStringLiteral("/Apps/Text Edit.app"), language, region, launch::Tools{}), line);
    }

    void defaultsLines()
    {
        const QString path = QStringLiteral("/Apps/It's.app");
        QCOMPARE(launch::defaultsWriteCommand(path, launch::Tools{}),
                 QStringLiteral("defaults write -app '/Apps/It'\\''s.app' NSRequiresAquaSystemAppearance -bool yes"));
        QCOMPARE(launch::defaultsDeleteCommand(path, launch::Tools{}),
                 QStringLiteral("defaults delete -app '/Apps/It'\\''s.app' NSRequiresAquaSystemAppearance"));
    }

    void toolsCanBeReplacedForALifetime()
    {
        QCOMPARE(launch::tools().open, QStringLiteral("/usr/bin/open"));
        {
            launch::ScopedTools scoped({QStringLiteral("/x/open"), QStringLiteral("/x/defaults")});
            QVERIFY(launch::openCommand(QStringLiteral("/A.app"), QStringLiteral("de"), QString()).startsWith("/x/open '"));
            QVERIFY(launch::defaultsWriteCommand(QStringLiteral("/A.app")).startsWith("/x/defaults write"));
        }
        QCOMPARE(launch::tools().defaults, QStringLiteral("defaults"));
    }

    void hostileValuesStayOneArgument_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("region");
        const QString m = mark_;
        QTest::newRow("single quote") << "/Apps/Don't Panic.app" << "it's" << "A'T";
        QTest::newRow("double quote") << "/Apps/\"Quoted\".app" << "de\"" << "\"AT";
        QTest::newRow("command substitution") << "/Apps/$(touch " + m + ").app" << "$(touch " + m + ")" << "`touch " + m + "`";
        QTest::newRow("backquote") << "/Apps/`touch " + m + "`.app" << "`touch " + m + "`" << "AT";
        QTest::newRow("quote breakout") << "/Apps/x'; touch " + m + "; echo '.app" << "de'; touch " + m + " #"
                                        << "\"; touch " + m + "; \"";
        QTest::newRow("backslash") << "/Apps/back\\slash\\'.app" << "de\\" << "\\'AT";
        QTest::newRow("dollar") << "/Apps/$HOME ${PATH} $1 $$.app" << "$LANG" << "$((1+1))";
        QTest::newRow("separators") << "/Apps/a;touch " + m + "|touch " + m + "&&touch " + m + "&.app" << "de;ls" << "AT|cat";
        QTest::newRow("newlines") << "/Apps/two\nlines\ntouch " + m + ".app" << "de\ntouch " + m << "\nAT\n";
        QTest::newRow("spaces and tabs") << "/Apps/ lead and trail .app " << " de\t" << "A T";
        QTest::newRow("globs and tilde") << "/Apps/*.app" << "~" << "?[a-z]*";
        QTest::newRow("redirections") << "/Apps/>" + m + ".app" << "<" + m << "2>" + m;
        QTest::newRow("leading dash") << "-n" << "-e" << "--";
        QTest::newRow("non-ASCII") << "/Apps/Ünïcödé 日本語 🚀.app" << "zh-hans" << "ÄT";
        QTest::newRow("braces and bang") << "/Apps/{a,b} !! #x.app" << "(de)" << "){";
    }

    void hostileValuesStayOneArgument()
    {
        QFETCH(QString, path);
        QFETCH(QString, language);
        QFETCH(QString, region);
        checkAllThree(path, language, region);
        checkAllThree(path, QString(), region);
        checkAllThree(path, language, QString());
    }

    // Generated values drawn mostly from the characters the shell treats specially.
    void generatedValuesStayOneArgument()
    {
        static const QString special = QStringLiteral("'\"$`\\ ;|&<>(){}[]*?~!#%=^\n\t\r-_./:@,+") + QChar(0x00e9)
            + QChar(0x4e2d) + QChar(0x202e) + QChar(0x00a0);
        QRandomGenerator random(20261011);
        auto value = [&](int maxLength) {
            QString text;
            const int length = random.bounded(1, maxLength + 1);
            for (int i = 0; i < length; ++i) {
                const int pick = random.bounded(10);
                if (pick < 6)
                    text += special.at(random.bounded(special.size()));
                else if (pick < 9)
                    text += QChar(u'a' + random.bounded(26));
                else
                    text += QString::fromUcs4(U"\U0001F600", 1);
            }
            return text;
        };
        // Many lines per shell, one line per case: a value that escaped its quotes would also garble
        // the records of the lines after it.
        constexpr int kCases = 3000;
        constexpr int kPerShell = 100;
        for (int first = 0; first < kCases; first += kPerShell) {
            QStringList lines;
            QList<QStringList> expected;
            for (int i = 0; i < kPerShell; ++i) {
                const QString path = QLatin1Char('/') + value(30) + QStringLiteral(".app");
                const QString language = value(8);
                const QString region = value(4);
                expected << expectedOpen(path, language, region);
                lines << launch::openCommand(path, language, region, standIn());
            }
            const auto result = platform::SystemShell().run(lines.join(QLatin1Char('\n')));
            QCOMPARE(result.exitStatus, 0);
            bool ok = false;
            const auto calls = parsePrintedArgs(result.output, &ok);
            QVERIFY(ok);
            QCOMPARE(calls.size(), expected.size());
            for (int i = 0; i < kPerShell; ++i)
                if (calls.at(i) != expected.at(i))
                    QFAIL(qPrintable(QStringLiteral("case %1 differs: %2").arg(first + i).arg(lines.at(i))));
        }
        QVERIFY(!QFileInfo::exists(mark_));
    }
};

QTEST_GUILESS_MAIN(TestLaunch)
#include "tst_launch.moc"
