#include "platform/errors.h"
#include "platform/preferencestore.h"
#include "platform/safewrite.h"
#include "prefs/module1.h"
#include "support/fakeappearance.h"
#include "support/filekinds.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

using platform::JsonPreferenceStore;
using testsupport::isPipe;
using testsupport::makePipe;

namespace {

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

} // namespace

class TestPrefs : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString file() const { return dir.filePath(QStringLiteral("conf/preferences.json")); }

    void writeFile(const QByteArray &content)
    {
        QDir().mkpath(dir.filePath(QStringLiteral("conf")));
        QFile f(file());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    QByteArray readFile()
    {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // PrefsRead through a fresh store on the file, as a new run would.
    void readAsNewRun()
    {
        JsonPreferenceStore store(file());
        platform::ScopedFake<platform::PreferenceStore> fake(store);
        Module1::PrefsRead();
    }

private slots:
    void init()
    {
        QFile::remove(file());
        Module1::RecentSearches.clear();
        Module1::MaximumRecentSearchItems = 20;
    }

    void defaultFileIsOurOwnUnderTheConfigFolder()
    {
        const QString path = JsonPreferenceStore::defaultFilePath();
        QVERIFY(path.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
        QVERIFY(path.endsWith(QLatin1String("/preferences.json")));
    }

    void valuesSurviveARestartWithTheirTypes()
    {
        Module1::RecentSearches = QStringLiteral("land,de,a,b");
        Module1::MaximumRecentSearchItems = 1000;
        {
            JsonPreferenceStore store(file());
            platform::ScopedFake<platform::PreferenceStore> fake(store);
            Module1::PrefsWrite();
        }
        Module1::RecentSearches.clear();
        Module1::MaximumRecentSearchItems = 20;
        readAsNewRun();
        QCOMPARE(Module1::RecentSearches, QStringLiteral("land,de,a,b"));
        QCOMPARE(Module1::MaximumRecentSearchItems, 1000);
        const QJsonObject stored = QJsonDocument::fromJson(readFile()).object();
        QVERIFY(stored.value(QLatin1String("RecentSearches")).isString());
        QVERIFY(stored.value(QLatin1String("MaximumRecentSearchItems")).isDouble());
    }

    void storedValuesAreTakenOnlyWithTheirType_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("terms");
        QTest::addColumn<qint64>("maximum");
        QTest::newRow("no file") << QByteArray() << QString() << qint64(20);
        QTest::newRow("empty object") << QByteArray("{}") << QString() << qint64(20);
        QTest::newRow("maximum as text") << QByteArray(R"({"MaximumRecentSearchItems":"25"})") << QString() << qint64(20);
        QTest::newRow("terms as number") << QByteArray(R"({"RecentSearches":25})") << QString() << qint64(20);
        QTest::newRow("zero") << QByteArray(R"({"MaximumRecentSearchItems":0})") << QString() << qint64(0);
        QTest::newRow("negative") << QByteArray(R"({"MaximumRecentSearchItems":-3})") << QString() << qint64(-3);
        QTest::newRow("above the slider") << QByteArray(R"({"MaximumRecentSearchItems":1000})") << QString() << qint64(1000);
        QTest::newRow("fraction cut") << QByteArray(R"({"MaximumRecentSearchItems":7.9})") << QString() << qint64(7);
        QTest::newRow("huge clamped") << QByteArray(R"({"MaximumRecentSearchItems":1e300})") << QString()
                                      << std::numeric_limits<qint64>::max();
        QTest::newRow("empty terms taken") << QByteArray(R"({"RecentSearches":""})") << QString() << qint64(20);
        QTest::newRow("both") << QByteArray(R"({"RecentSearches":"x,y","MaximumRecentSearchItems":5})")
                              << QStringLiteral("x,y") << qint64(5);
        QTest::newRow("null and array") << QByteArray(R"({"RecentSearches":null,"MaximumRecentSearchItems":[1]})")
                                        << QString() << qint64(20);
        QTest::newRow("top-level array") << QByteArray(R"(["RecentSearches"])") << QString() << qint64(20);
        QTest::newRow("malformed") << QByteArray(R"({"RecentSearches":"x",)") << QString() << qint64(20);
        QTest::newRow("binary") << QByteArray("\xff\xfe\x00garbage", 10) << QString() << qint64(20);
        // Reading these would wait for a writer forever.
        QTest::newRow("pipe") << QByteArray("<pipe>") << QString() << qint64(20);
        QTest::newRow("link to a pipe") << QByteArray("<link to a pipe>") << QString() << qint64(20);
    }
    void storedValuesAreTakenOnlyWithTheirType()
    {
        QFETCH(QByteArray, content);
        if (content.startsWith("<pipe>") || content.startsWith("<link to a pipe>")) {
            QDir().mkpath(dir.filePath(QStringLiteral("conf")));
            const QString kind = content == "<pipe>" ? QStringLiteral("pipe") : QStringLiteral("link to a pipe");
            QVERIFY(testsupport::plantInPlace(kind, file(), dir.filePath(QStringLiteral("conf/pipe")), {}));
        } else if (!content.isNull()) {
            writeFile(content);
        }
        readAsNewRun();
        QFETCH(QString, terms);
        QFETCH(qint64, maximum);
        QCOMPARE(Module1::RecentSearches, terms);
        QCOMPARE(Module1::MaximumRecentSearchItems, maximum);
    }

    void aMissingKeyKeepsTheCurrentValue()
    {
        writeFile(R"({"RecentSearches":"a"})");
        Module1::MaximumRecentSearchItems = 33;
        readAsNewRun();
        QCOMPARE(Module1::RecentSearches, QStringLiteral("a"));
        QCOMPARE(Module1::MaximumRecentSearchItems, 33);
    }

    void aBadFileIsLeftUntilNewValuesAreStored()
    {
        const QByteArray bad("{not json");
        writeFile(bad);
        readAsNewRun();
        QCOMPARE(readFile(), bad);

        JsonPreferenceStore store(file());
        platform::ScopedFake<platform::PreferenceStore> fake(store);
        Module1::PrefsWrite();
        QVERIFY(QJsonDocument::fromJson(readFile()).isObject());
    }

    void aWriteFailureReachesTheCaller()
    {
        // A folder where the file should be: the store cannot be written.
        QDir().mkpath(file());
        JsonPreferenceStore store(file());
        platform::ScopedFake<platform::PreferenceStore> fake(store);
        bool thrown = false;
        try {
            Module1::PrefsWrite();
        } catch (const platform::Error &) {
            thrown = true;
        }
        QVERIFY(thrown);
        QDir(file()).removeRecursively();
    }

    // What stands at the path before a write, and whether the write goes through.
    void writesGoOnlyIntoRegularFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("written");
        QTest::newRow("nothing") << "nothing" << true;
        QTest::newRow("regular file") << "regular file" << true;
        QTest::newRow("link to a file") << "link to a file" << true;
        QTest::newRow("link to a link to a file") << "link to a link to a file" << true;
        QTest::newRow("link to nothing") << "link to nothing" << true;
        QTest::newRow("pipe") << "pipe" << false;
        QTest::newRow("link to a pipe") << "link to a pipe" << false;
        QTest::newRow("folder") << "folder" << false;
        QTest::newRow("link to a folder") << "link to a folder" << false;
        QTest::newRow("loop of links") << "loop of links" << false;
    }
    void writesGoOnlyIntoRegularFiles()
    {
        QFETCH(QString, kind);
        QFETCH(bool, written);
        QTemporaryDir place;
        const QString path = place.filePath(QStringLiteral("file"));
        const QString target = place.filePath(QStringLiteral("target"));
        const auto link = [](const QString &to, const QString &at) { QVERIFY(QFile::link(to, at)); };
        if (kind == QLatin1String("regular file") || kind.endsWith(QLatin1String("to a file"))) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        if (kind == QLatin1String("regular file"))
            QVERIFY(QFile::rename(target, path));
        else if (kind == QLatin1String("link to a file") || kind == QLatin1String("link to nothing"))
            link(QStringLiteral("target"), path);
        else if (kind == QLatin1String("link to a link to a file")) {
            link(QStringLiteral("target"), place.filePath(QStringLiteral("middle")));
            link(QStringLiteral("middle"), path);
        } else if (kind == QLatin1String("pipe"))
            QVERIFY(makePipe(path));
        else if (kind == QLatin1String("link to a pipe")) {
            QVERIFY(makePipe(target));
            link(target, path);
        } else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        else if (kind == QLatin1String("link to a folder")) {
            QVERIFY(QDir().mkpath(target));
            link(target, path);
        } else if (kind == QLatin1String("loop of links")) {
            link(QStringLiteral("target"), path);
            link(QStringLiteral("file"), target);
        }

        QString error;
        QCOMPARE(platform::writeWholeFile(path, "new", &error), written);
        QCOMPARE(error.isEmpty(), written);
        if (kind.startsWith(QLatin1String("link")) || kind == QLatin1String("loop of links"))
            QVERIFY2(QFileInfo(path).isSymLink(), "the link stays a link");
        if (written) {
            QCOMPARE(contentOf(path), QByteArray("new"));
            if (kind.startsWith(QLatin1String("link")))
                QCOMPARE(contentOf(target), QByteArray("new"));
        }
        if (kind == QLatin1String("pipe"))
            QVERIFY(isPipe(path));
        if (kind == QLatin1String("link to a pipe"))
            QVERIFY(isPipe(target));
        if (kind.endsWith(QLatin1String("folder")))
            QVERIFY(QFileInfo(target).isDir() || QFileInfo(path).isDir());
        // No temporary file is left beside it.
        QVERIFY(QDir(place.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size() <= 3);
    }

    // A preferences file that is there but cannot be read keeps what it holds.
    void whatCouldNotBeReadIsNeverReplaced_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to a pipe") << "link to a pipe";
        QTest::newRow("over the size limit") << "over the size limit";
        // Root reads it all the same; then the stored values must survive the save.
        QTest::newRow("no permission to read") << "no permission to read";
        QTest::newRow("link to a file") << "link to a file";
    }
    void whatCouldNotBeReadIsNeverReplaced()
    {
        QFETCH(QString, kind);
        QDir().mkpath(dir.filePath(QStringLiteral("conf")));
        const QString target = dir.filePath(QStringLiteral("conf/target.json"));
        QFile::remove(target);
        QByteArray before = R"({"RecentSearches":"kept"})";
        if (kind == QLatin1String("over the size limit"))
            before = QJsonDocument(QJsonObject{{"RecentSearches", "kept"},
                                               {"Padding", QString(16 * 1024 * 1024, QLatin1Char('x'))}})
                         .toJson(QJsonDocument::Compact);
        QVERIFY(testsupport::plantInPlace(kind, file(), target, before));

        JsonPreferenceStore store(file());
        bool thrown = false;
        try {
            store.setText(QStringLiteral("NSWindow Frame Window1"), QStringLiteral("10 10 700 300"));
        } catch (const platform::Error &) {
            thrown = true;
        }
        if (kind == QLatin1String("link to a pipe")) {
            QVERIFY(thrown);
            QVERIFY(isPipe(target));
            QVERIFY(QFileInfo(file()).isSymLink());
            QFile::remove(file());
            QFile::remove(target);
            return;
        }
        QFile::setPermissions(file(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QByteArray after = contentOf(file());
        QCOMPARE(thrown, after == before);
        const QJsonObject stored = QJsonDocument::fromJson(after).object();
        QCOMPARE(stored.value(QLatin1String("RecentSearches")).toString(), QStringLiteral("kept"));
        if (kind == QLatin1String("link to a file")) {
            QVERIFY(!thrown);
            QVERIFY(QFileInfo(file()).isSymLink());
            QCOMPARE(stored.value(QLatin1String("NSWindow Frame Window1")).toString(), QStringLiteral("10 10 700 300"));
            QFile::remove(target);
        }
    }

    void rowColorsTakeExactlyTwoSystemColors_data()
    {
        QTest::addColumn<QList<QColor>>("system");
        QTest::addColumn<QColor>("even");
        QTest::addColumn<QColor>("odd");
        const QColor white(0xFFFFFF), green(0xEEFFEE);
        QTest::newRow("none") << QList<QColor>{} << white << green;
        QTest::newRow("one") << QList<QColor>{Qt::red} << white << green;
        QTest::newRow("two") << QList<QColor>{QColor(0x202020), QColor(0x303030)} << QColor(0x202020) << QColor(0x303030);
        QTest::newRow("three") << QList<QColor>{Qt::red, Qt::green, Qt::blue} << white << green;
        QTest::newRow("translucent") << QList<QColor>{QColor(10, 20, 30, 40), QColor(50, 60, 70, 80)}
                                     << QColor(10, 20, 30) << QColor(50, 60, 70);
    }
    void rowColorsTakeExactlyTwoSystemColors()
    {
        QFETCH(QList<QColor>, system);
        testsupport::FakeAppearance appearance;
        platform::ScopedFake<platform::Appearance> fake(appearance);
        // An earlier offer of two colours does not survive a later call without it.
        appearance.rowColors = {Qt::black, Qt::darkGray};
        Module1::QueryRowColors();
        appearance.rowColors = system;
        Module1::QueryRowColors();
        QFETCH(QColor, even);
        QFETCH(QColor, odd);
        QCOMPARE(Module1::RowColorEven, even);
        QCOMPARE(Module1::RowColorOdd, odd);
    }
};

QTEST_MAIN(TestPrefs)
#include "tst_prefs.moc"
