#include "identity.h"
#include "platform/errors.h"
#include "platform/preferencestore.h"
#include "platform/recentdocuments.h"
#include "platform/storedfile.h"
#include "platform/userfolders.h"
#include "prefs/module1.h"
#include "prefs/owrecentitems.h"
#include "support/fakeappearance.h"
#include "support/filekinds.h"
#include "support/filetree.h"
#include "support/ordinaryuser.h"
#include "support/standarderror.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>
#include <csignal>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <string>
#include <sys/syscall.h>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::JsonPreferenceStore;
using platform::StoredFile;
using testsupport::isPipe;
using testsupport::makePipe;

namespace {

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool save(const QString &path, const QByteArray &content, QString *error = nullptr)
{
    return StoredFile(path, JsonPreferenceStore::kMaxFileSize).write(content, error);
}

QString keptCopy(const QString &file, int number = 1)
{
    return StoredFile::keptCopyPath(file, number);
}

// The files in folder whose names start with name (hidden ones too), sorted.
QStringList filesBeside(const QString &folder, const QString &name = {})
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    if (!name.isEmpty())
        names = names.filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(name)));
    return names;
}

// The regular files an nftw walk found.
QByteArrayList madeFiles;

// While a test sets it, every fsync and renameat of this process is noted: what reaches the disk, in order.
std::vector<QByteArray> *diskLog = nullptr;

QByteArray pathOf(int fd)
{
    char buffer[4096];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buffer, sizeof buffer);
    return n > 0 ? QByteArray(buffer, n) : QByteArray();
}

} // namespace

extern "C" int fsync(int fd)
{
    if (diskLog)
        diskLog->push_back("fsync " + pathOf(fd));
    return int(::syscall(SYS_fsync, fd));
}

extern "C" int renameat(int fromFolder, const char *from, int toFolder, const char *to) noexcept
{
    if (diskLog)
        diskLog->push_back(QByteArray("rename ") + (to[0] == '/' ? QByteArray(to) : pathOf(toFolder) + '/' + to));
    return int(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, 0));
}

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

    // A configuration folder that is no absolute path counts as unset: the preferences go under the
    // home's default whatever the current folder. Without an absolute HOME there is none: what is set
    // holds for the run, and nothing is written anywhere.
    void preferencesNeedAnAbsoluteFolder_data()
    {
        QTest::addColumn<bool>("relativeHome");
        QTest::addColumn<QByteArray>("config"); // XDG_CONFIG_HOME; null: unset
        QTest::newRow("relative XDG_CONFIG_HOME") << false << QByteArray("conf");
        QTest::newRow("relative HOME") << true << QByteArray();
        QTest::newRow("relative HOME and XDG_CONFIG_HOME") << true << QByteArray("conf");
    }
    void preferencesNeedAnAbsoluteFolder()
    {
        QFETCH(bool, relativeHome);
        QFETCH(QByteArray, config);
        QTemporaryDir home, here;
        QVERIFY(home.isValid() && here.isValid());
        const QByteArray homeBefore = qgetenv("HOME"), configBefore = qgetenv("XDG_CONFIG_HOME");
        const QString folderBefore = QDir::currentPath();
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", homeBefore);
            qputenv("XDG_CONFIG_HOME", configBefore);
            QDir::setCurrent(folderBefore);
        });
        qputenv("HOME", relativeHome ? QByteArray("home") : QFile::encodeName(home.path()));
        if (config.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", config);
        QVERIFY(QDir::setCurrent(here.path()));

        Module1::MaximumRecentSearchItems = 33;
        {
            JsonPreferenceStore store(JsonPreferenceStore::defaultFilePath());
            platform::ScopedFake<platform::PreferenceStore> fake(store);
            Module1::PrefsWrite();
            Module1::MaximumRecentSearchItems = 20;
            Module1::PrefsRead();
        }
        QCOMPARE(Module1::MaximumRecentSearchItems, 33);
        QCOMPARE(testsupport::treeOf(here.path()), QStringList());
        const QString stored = home.filePath(QStringLiteral(".config/example.kelvado.UbrelParlomat/preferences.json"));
        if (relativeHome) {
            QCOMPARE(testsupport::treeOf(home.path()), QStringList());
        } else {
            QFile file(stored);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("MaximumRecentSearchItems")).toInt(), 33);
        }
    }

    // A folder's name as text gives its bytes back, whatever they are; only UTF-8 is text as Qt has it.
    void namesKeepTheirBytesAsText_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("text"); // as Qt decodes it, the same bytes again
        QTest::newRow("ASCII") << QByteArray("/home/ann/.local") << true;
        QTest::newRow("letters of two, three and four bytes") << QByteArray("/caf\xc3\xa9/\xe2\x82\xac/\xf0\x9f\x98\x80") << true;
        QTest::newRow("U+10080, whose second half looks like a byte's") << QByteArray("/\xf0\x90\x82\x80") << true;
        QTest::newRow("U+FFFD itself") << QByteArray("/caf\xef\xbf\xbd") << true;
        QTest::newRow("Latin-1") << QByteArray("/caf\xe9") << false;
        QTest::newRow("a letter cut short at the end") << QByteArray("/caf\xe2\x82") << false;
        QTest::newRow("a letter cut short by another") << QByteArray("/\xe2\x82" "A\xc3\xa9") << false;
        QTest::newRow("a stray second byte") << QByteArray("/\x80\xbf") << false;
        QTest::newRow("an overlong slash") << QByteArray("/a\xc0\xaf" "b") << false;
        QTest::newRow("an overlong slash of three bytes") << QByteArray("/a\xe0\x80\xaf" "b") << false;
        QTest::newRow("an overlong slash of four bytes") << QByteArray("/a\xf0\x80\x80\xaf" "b") << false;
        QTest::newRow("an overlong letter of three bytes") << QByteArray("/a\xe0\x9f\xbf") << false;
        QTest::newRow("an overlong letter of four bytes") << QByteArray("/a\xf0\x8f\xbf\xbf") << false;
        QTest::newRow("an encoded surrogate") << QByteArray("/\xed\xa0\x80\xed\xb2\x80") << false;
        QTest::newRow("past U+10FFFF") << QByteArray("/\xf4\x90\x80\x80\xff") << false;
    }
    void namesKeepTheirBytesAsText()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, text);
        const QString asText = platform::pathText(name);
        QCOMPARE(platform::pathBytes(asText), name);
        // No byte that is no text becomes a folder's separator.
        QCOMPARE(asText.count(QLatin1Char('/')), name.count('/'));
        QCOMPARE(platform::isExactText(asText), text);
        if (text)
            QCOMPARE(asText, QFile::decodeName(name));
        // Another byte in its place is another name.
        QByteArray other = name;
        other[other.size() - 1] = char(other.back() ^ 1);
        QVERIFY(platform::pathText(other) != asText);
    }

    // Folders whose names are no UTF-8 text and alike once decoded ("café" in Latin-1, "cafè" likewise):
    // each file goes into the folder of the variable it belongs to, byte for byte, never the other's.
    void alikeFoldersKeepTheirOwnBytes_data()
    {
        // Each variable's folder below the test's own; null: unset.
        QTest::addColumn<QByteArray>("home");
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("stored"); // where the preferences and the lists are, in that order
        QTest::newRow("HOME and XDG_DATA_HOME") << QByteArray("caf\xe9") << QByteArray() << QByteArray("caf\xe8")
                                                << QByteArray("caf\xe9/.config caf\xe8");
        QTest::newRow("XDG_CONFIG_HOME and XDG_DATA_HOME") << QByteArray("home") << QByteArray("caf\xe9")
                                                           << QByteArray("caf\xe8") << QByteArray("caf\xe9 caf\xe8");
        QTest::newRow("one within the other") << QByteArray("caf\xe9") << QByteArray("caf\xe8")
                                              << QByteArray("caf\xe9/caf\xe8") << QByteArray("caf\xe8 caf\xe9/caf\xe8");
    }
    void alikeFoldersKeepTheirOwnBytes()
    {
        QFETCH(QByteArray, home);
        QFETCH(QByteArray, config);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, stored);
        QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        const QByteArray root = QFile::encodeName(temporary.path()) + '/';
        // QTemporaryDir removes no name that is not text.
        const auto removeAll = qScopeGuard([&root] {
            ::nftw(root.constData(), [](const char *path, const struct stat *, int, FTW *) { return ::remove(path); }, 16,
                   FTW_DEPTH | FTW_PHYS);
        });
        for (const QByteArray &folder : {home, config, data})
            if (!folder.isNull())
                QCOMPARE(::mkdir((root + folder).constData(), 0700), 0);
        const QByteArrayList variables{"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"};
        QList<QByteArray> before;
        for (const QByteArray &variable : variables)
            before << qgetenv(variable.constData());
        const auto restore = qScopeGuard([&] {
            for (qsizetype i = 0; i < variables.size(); ++i)
                qputenv(variables.at(i).constData(), before.at(i));
        });
        const QByteArrayList values{home, config, data};
        for (qsizetype i = 0; i < variables.size(); ++i) {
            if (values.at(i).isNull())
                qunsetenv(variables.at(i).constData());
            else
                qputenv(variables.at(i).constData(), root + values.at(i));
        }

        const QString preferences = JsonPreferenceStore::defaultFilePath();
        for (const QString &path : {preferences, OWRecentItems::recentItemsFile(),
                                    platform::XbelRecentDocuments::defaultFilePath()})
            QVERIFY2(save(path, "{\"saved\": true}"), qPrintable(path));

        const QByteArrayList places = stored.split(' ');
        const QByteArray own = QByteArray("/") + identity::kBundleIdentifier;
        ::nftw(root.constData(), [](const char *path, const struct stat *info, int, FTW *) {
            if (S_ISREG(info->st_mode))
                madeFiles << QByteArray(path);
            return 0;
        }, 16, FTW_PHYS);
        QByteArrayList expected{root + places.at(0) + own + "/preferences.json",
                                root + places.at(1) + own + "/OWRecentItems.json",
                                root + places.at(1) + "/recently-used.xbel"};
        std::sort(expected.begin(), expected.end());
        std::sort(madeFiles.begin(), madeFiles.end());
        const QByteArrayList found = std::exchange(madeFiles, {});
        QCOMPARE(found, expected);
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

    // The search terms and how many are kept are stored as one change: one new file reaches the disk
    // and is renamed over the old one, once.
    void theSearchTermsAreStoredInOneSave_data()
    {
        QTest::addColumn<QByteArray>("before"); // null: no file yet
        QTest::newRow("no file yet") << QByteArray();
        QTest::newRow("over an earlier save") << QByteArray(R"({"RecentSearches":"old","MaximumRecentSearchItems":3})");
    }
    void theSearchTermsAreStoredInOneSave()
    {
        QFETCH(QByteArray, before);
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("conf"))));
        if (!before.isNull())
            writeFile(before);
        const QByteArray folder = QFile::encodeName(QFileInfo(dir.filePath(QStringLiteral("conf"))).canonicalFilePath());
        Module1::RecentSearches = QStringLiteral("Neu,Aust");
        Module1::MaximumRecentSearchItems = 7;
        std::vector<QByteArray> log;
        {
            JsonPreferenceStore store(file());
            platform::ScopedFake<platform::PreferenceStore> fake(store);
            diskLog = &log;
            Module1::PrefsWrite();
            diskLog = nullptr;
        }
        const auto count = [&log](const QByteArray &prefix) {
            return std::count_if(log.cbegin(), log.cend(), [&](const QByteArray &entry) { return entry.startsWith(prefix); });
        };
        QCOMPARE(count("rename " + folder + "/preferences.json"), 1);
        QCOMPARE(count("fsync " + folder + "/.preferences.json.parlomat-"), 1);
        QCOMPARE(count("rename "), 1);
        const QJsonObject stored = QJsonDocument::fromJson(readFile()).object();
        QCOMPARE(stored.value(QLatin1String("RecentSearches")).toString(), QStringLiteral("Neu,Aust"));
        QCOMPARE(stored.value(QLatin1String("MaximumRecentSearchItems")).toInteger(), 7);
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

    // A file that is there but was not understood: reading takes what it can and changes nothing; the
    // first save keeps the old bytes aside whole. Each later damaged file gets a copy of its own; the
    // same bytes again need none.
    void whatWasNotUnderstoodIsKeptAside_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("terms");
        const QByteArray kept = R"({"RecentSearches":"kept"})";
        QTest::newRow("malformed") << "plain" << QByteArray(R"({"RecentSearches":"kept",)") << QString();
        QTest::newRow("trailing garbage") << "plain" << kept + "x" << QString();
        QTest::newRow("nested beyond the parser") << "plain"
                                                  << "{\"RecentSearches\":\"kept\",\"x\":" + QByteArray(1100, '[')
                + QByteArray(1100, ']') + "}"
                                                  << QString();
        QTest::newRow("array") << "plain" << QByteArray(R"(["kept"])") << QString();
        QTest::newRow("value of another kind") << "plain"
                                               << QByteArray(R"({"RecentSearches":"kept","MaximumRecentSearchItems":"25"})")
                                               << QStringLiteral("kept");
        QTest::newRow("over the size limit")
            << "plain"
            << QJsonDocument(QJsonObject{{"RecentSearches", "kept"},
                                         {"Padding", QString(JsonPreferenceStore::kMaxFileSize, QLatin1Char('x'))}})
                   .toJson(QJsonDocument::Compact)
            << QString();
        // Root reads it all the same: the row runs as an ordinary user.
        QTest::newRow("no permission to read") << "no permission to read" << kept << QString();
        QTest::newRow("link to a damaged file") << "link to a file" << kept + "x" << QString();
    }
    void whatWasNotUnderstoodIsKeptAside()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, content);
        QFETCH(QString, terms);
        QTemporaryDir place;
        const QString path = place.filePath(QStringLiteral("preferences.json"));
        const QString real = kind == QLatin1String("link to a file") ? place.filePath(QStringLiteral("real.json")) : path;
        QVERIFY(testsupport::plantInPlace(kind, path, QStringLiteral("real.json"), content));

        QString read = QStringLiteral("<not run>");
        const bool unreadable = kind == QLatin1String("no permission to read");
        const auto run = [&] {
            JsonPreferenceStore store(path);
            platform::ScopedFake<platform::PreferenceStore> fake(store);
            Module1::PrefsRead();
            read = Module1::RecentSearches;
            // Reading alone changes nothing.
            if (QFileInfo::exists(keptCopy(real)))
                return false;
            Module1::RecentSearches = QStringLiteral("new");
            Module1::MaximumRecentSearchItems = 7;
            Module1::PrefsWrite();
            // Later saves leave the copy alone.
            store.setText(QStringLiteral("RecentSearches"), QStringLiteral("newer"));
            return true;
        };
        QVERIFY(unreadable ? testsupport::asOrdinaryUser(place.path(), run) : run());
        // A child process cannot tell what it read.
        if (!unreadable || ::geteuid() != 0)
            QCOMPARE(read, terms);
        QVERIFY(QFile::setPermissions(keptCopy(real), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(contentOf(keptCopy(real)), content);
        QCOMPARE(QFileInfo(path).isSymLink(), kind == QLatin1String("link to a file"));
        const QJsonObject stored = QJsonDocument::fromJson(contentOf(path)).object();
        QCOMPARE(stored.value(QLatin1String("RecentSearches")).toString(), QStringLiteral("newer"));
        QCOMPARE(stored.value(QLatin1String("MaximumRecentSearchItems")).toInteger(), 7);

        // A hand-edited file with a typo, then the same typo again, then a file cut off by a crash.
        const QString name = QFileInfo(real).fileName();
        const auto later = [&] {
            // Bytes that cannot be read cannot be compared: the later files can be.
            if (!QFile::setPermissions(real, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
                return false;
            for (const QByteArray &text : {QByteArray("{typo"), QByteArray("{typo"), QByteArray("{\"Rec")}) {
                if (!testsupport::plantInPlace(QStringLiteral("plain"), real, {}, text))
                    return false;
                JsonPreferenceStore again(path);
                again.setInteger(QStringLiteral("MaximumRecentSearchItems"), 8);
            }
            return true;
        };
        QVERIFY(unreadable ? testsupport::asOrdinaryUser(place.path(), later) : later());
        QCOMPARE(filesBeside(place.path(), name),
                 (QStringList{name, name + ".unreadable", name + ".unreadable-2", name + ".unreadable-3"}));
        QCOMPARE(contentOf(keptCopy(real)), content);
        QCOMPARE(contentOf(keptCopy(real, 2)), QByteArray("{typo"));
        QCOMPARE(contentOf(keptCopy(real, 3)), QByteArray("{\"Rec"));
        QCOMPARE(QFileInfo(path).isSymLink(), kind == QLatin1String("link to a file"));
    }

    // Only the file as read goes aside: our own saves after it, in this run or the next, never take
    // the place of the user's bytes.
    void theKeptCopyHoldsTheUsersBytes_data()
    {
        QTest::addColumn<bool>("secondRun");
        QTest::addColumn<bool>("askedLate");
        QTest::newRow("two saves in one run") << false << false;
        QTest::newRow("a save in the next run") << true << false;
        QTest::newRow("saves before the value is asked for") << false << true;
    }
    void theKeptCopyHoldsTheUsersBytes()
    {
        QFETCH(bool, secondRun);
        QFETCH(bool, askedLate);
        QTemporaryDir place;
        const QString path = place.filePath(QStringLiteral("preferences.json"));
        const QByteArray original = R"({"RecentSearches":"kept","MaximumRecentSearchItems":"25"})";
        QVERIFY(testsupport::plantInPlace(QStringLiteral("plain"), path, {}, original));
        const QString maximum = QStringLiteral("MaximumRecentSearchItems");
        const QString terms = QStringLiteral("RecentSearches");
        std::optional<JsonPreferenceStore> store(std::in_place, path);
        if (askedLate) {
            // The first save carries the value of another kind on; the file that holds it then goes
            // aside at the next save, so the user's value is still kept.
            store->setText(terms, QStringLiteral("zero"));
            QVERIFY(!store->integer(maximum));
            store->setText(terms, QStringLiteral("one"));
            QCOMPARE(QJsonDocument::fromJson(contentOf(keptCopy(path))).object().value(maximum).toString(),
                     QStringLiteral("25"));
            QCOMPARE(QJsonDocument::fromJson(contentOf(path)).object(), (QJsonObject{{terms, QStringLiteral("one")}}));
            return;
        }
        for (const QString &value : {QStringLiteral("one"), QStringLiteral("two")}) {
            if (secondRun && value == QLatin1String("two"))
                store.emplace(path);
            QVERIFY(!store->integer(maximum));
            QCOMPARE(store->text(terms), value == QLatin1String("one") ? QStringLiteral("kept") : QStringLiteral("one"));
            store->setText(terms, value);
        }
        QCOMPARE(contentOf(keptCopy(path)), original);
        const QJsonObject stored = QJsonDocument::fromJson(contentOf(path)).object();
        QCOMPARE(stored, (QJsonObject{{terms, QStringLiteral("two")}}));
    }

    // The store never writes a file its reader would refuse at the next start.
    void savesStayWithinWhatIsReadBack()
    {
        // A file of exactly the limit is read; the save that keeps its values still fits.
        const QJsonObject full{{"RecentSearches", "kept"}, {"MaximumRecentSearchItems", 20}, {"Padding", ""}};
        const qint64 overhead = QJsonDocument(full).toJson(QJsonDocument::Compact).size();
        QJsonObject padded = full;
        padded.insert(QStringLiteral("Padding"), QString(JsonPreferenceStore::kMaxFileSize - overhead, QLatin1Char('x')));
        writeFile(QJsonDocument(padded).toJson(QJsonDocument::Compact));
        QCOMPARE(QFileInfo(file()).size(), JsonPreferenceStore::kMaxFileSize);
        readAsNewRun();
        QCOMPARE(Module1::RecentSearches, QStringLiteral("kept"));
        {
            JsonPreferenceStore store(file());
            platform::ScopedFake<platform::PreferenceStore> fake(store);
            Module1::PrefsWrite();
        }
        QVERIFY(QFileInfo(file()).size() <= JsonPreferenceStore::kMaxFileSize);
        Module1::RecentSearches.clear();
        readAsNewRun();
        QCOMPARE(Module1::RecentSearches, QStringLiteral("kept"));

        // Terms that no file within the limit holds: the save fails, and the file and later saves of
        // other values are as if it had not been tried.
        QFile::remove(file());
        JsonPreferenceStore store(file());
        store.setText(QStringLiteral("RecentSearches"), QStringLiteral("small"));
        const QByteArray before = readFile();
        QVERIFY_THROWS_EXCEPTION(platform::Error, store.setText(QStringLiteral("RecentSearches"),
                                                                QString(JsonPreferenceStore::kMaxFileSize, QLatin1Char('t'))));
        QCOMPARE(readFile(), before);
        store.setInteger(QStringLiteral("MaximumRecentSearchItems"), 9);
        const QJsonObject stored = QJsonDocument::fromJson(readFile()).object();
        QCOMPARE(stored.value(QLatin1String("RecentSearches")).toString(), QStringLiteral("small"));
        QCOMPARE(stored.value(QLatin1String("MaximumRecentSearchItems")).toInteger(), 9);
        QCOMPARE(JsonPreferenceStore(file()).text(QStringLiteral("RecentSearches")), QStringLiteral("small"));
    }

    void aWriteFailureReachesTheCaller()
    {
        // A folder the user cannot write into: the store cannot be written.
        QTemporaryDir place;
        const QString folder = place.filePath(QStringLiteral("conf"));
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
        const auto run = [&] {
            JsonPreferenceStore store(folder + QStringLiteral("/preferences.json"));
            platform::ScopedFake<platform::PreferenceStore> fake(store);
            try {
                Module1::PrefsWrite();
            } catch (const platform::Error &) {
                return true;
            }
            return false;
        };
        QVERIFY(testsupport::asOrdinaryUser(place.path(), run));
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    }

    // A save that fails again for the same reason (a folder that cannot be written) is said once, not
    // at every save; once a save went through, the next failure is said again.
    void aRepeatedFailureIsSaidOnce()
    {
        QTemporaryDir place;
        const QString folder = place.filePath(QStringLiteral("conf"));
        QVERIFY(QDir().mkpath(folder));
        const QByteArray bytes = QFile::encodeName(folder);
        const auto run = [&] {
            JsonPreferenceStore store(folder + QStringLiteral("/preferences.json"));
            QString said;
            // One letter a save: "s" said, "-" silent, "w" written.
            const auto saveAll = [&](int times) {
                for (int i = 0; i < times; ++i) {
                    const qint64 value = said.size() + 100;
                    try {
                        store.setInteger(QStringLiteral("MaximumRecentSearchItems"), value);
                    } catch (const platform::Error &) {
                        said += QLatin1Char('s');
                        continue;
                    }
                    const QJsonObject stored = QJsonDocument::fromJson(contentOf(store.filePath())).object();
                    said += stored.value(QLatin1String("MaximumRecentSearchItems")).toInteger() == value ? QLatin1Char('w')
                                                                                                       : QLatin1Char('-');
                }
            };
            // Another store of the same file is the same file.
            const auto saveAnew = [&] {
                QString error;
                const bool written = StoredFile(store.filePath(), JsonPreferenceStore::kMaxFileSize).write("{}", &error);
                said += written ? QLatin1Char('w') : error.isEmpty() ? QLatin1Char('-') : QLatin1Char('s');
            };
            if (::chmod(bytes.constData(), 0555) != 0)
                return false;
            saveAll(3);
            saveAnew();
            if (::chmod(bytes.constData(), 0755) != 0)
                return false;
            saveAll(1);
            if (::chmod(bytes.constData(), 0555) != 0)
                return false;
            saveAll(2);
            if (said != QLatin1String("s---ws-"))
                std::fprintf(stderr, "saves: %s\n", qPrintable(said));
            return said == QLatin1String("s---ws-");
        };
        QVERIFY(testsupport::asOrdinaryUser(place.path(), run));
        QCOMPARE(::chmod(bytes.constData(), 0755), 0);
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
        // The link's target folder is not ours to create.
        QTest::newRow("link into a missing folder") << "link into a missing folder" << false;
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
        } else if (kind == QLatin1String("link into a missing folder")) {
            link(QStringLiteral("gone/deeper/target"), path);
        } else if (kind == QLatin1String("loop of links")) {
            link(QStringLiteral("target"), path);
            link(QStringLiteral("file"), target);
        }

        QString error;
        bool saved = false;
        const QByteArray said = testsupport::standardErrorOf([&] { saved = save(path, "new", &error); });
        QCOMPARE(saved, written);
        // Why is said on standard error, once for the program; the save's own error adds nothing.
        QCOMPARE(said.isEmpty(), written);
        QCOMPARE(error, QString());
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
        if (kind.endsWith(QLatin1String("to a folder")) || kind == QLatin1String("folder"))
            QVERIFY(QFileInfo(target).isDir() || QFileInfo(path).isDir());
        QVERIFY(!QFileInfo::exists(place.filePath(QStringLiteral("gone"))));
        // No temporary file is left beside it.
        QVERIFY(QDir(place.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size() <= 3);
    }

    // The new content reads as the old did: a replaced file keeps its permissions, a new one takes the
    // umask's.
    void aSaveKeepsThePermissions()
    {
        QTemporaryDir place;
        const QString kept = place.filePath(QStringLiteral("kept"));
        QVERIFY(testsupport::plantInPlace(QStringLiteral("plain"), kept, {}, "old"));
        QCOMPARE(::chmod(QFile::encodeName(kept).constData(), 0640), 0);
        QVERIFY(save(kept, "new"));
        const mode_t mask = ::umask(022);
        ::umask(mask);
        const QString fresh = place.filePath(QStringLiteral("fresh"));
        QVERIFY(save(fresh, "new"));
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(kept).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0640));
        QCOMPARE(::stat(QFile::encodeName(fresh).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0666 & ~mask));
        QCOMPARE(contentOf(kept), QByteArray("new"));
    }

    // A save cut off by a kill leaves its own file beside the target; the next save removes exactly
    // those. Whatever else stands there, however alike, stays.
    void aSaveRemovesWhatCutOffSavesLeft()
    {
        QTemporaryDir place;
        const QString path = place.filePath(QStringLiteral("preferences.json"));
        QVERIFY(save(path, "{}"));
        const auto files = [&] {
            QStringList names = QDir(place.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
            names.removeOne(QStringLiteral("preferences.json"));
            names.sort();
            return names;
        };
        // A save killed halfway: the file size limit stops it in the middle of its write.
        const pid_t child = ::fork();
        if (child == 0) {
            const rlimit noCore{0, 0};
            const rlimit small{4096, 4096};
            ::setrlimit(RLIMIT_CORE, &noCore);
            ::setrlimit(RLIMIT_FSIZE, &small);
            save(path, QByteArray(64 * 1024, 'x'));
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ, "the save was cut off");
        QCOMPARE(contentOf(path), QByteArray("{}"));
        QCOMPARE(files().size(), 1);

        // The user's own copies and names of nearly the same form.
        QStringList others{"preferences.json.unreadable", "preferences.json.backup", "preferences.json.before",
                           "preferences.json.orig01", "preferences.json.AbC123", "preferences.json.parlomat-AbC123",
                           ".preferences.json.parlomat-AbC12", ".preferences.json.parlomat-AbC1234",
                           ".preferences.json.parlomat-AbC12-", ".other.json.parlomat-AbC123",
                           ".preferences.json.other-AbC123"};
        for (const QString &name : std::as_const(others) + QStringList{".preferences.json.parlomat-xYzWvU"})
            QVERIFY(testsupport::plantInPlace(QStringLiteral("plain"), place.filePath(name), {}, "{\"cut"));
        // A link and a folder of that form are no leftovers; nor is another user's file.
        QVERIFY(QFile::link(QStringLiteral("preferences.json.backup"),
                            place.filePath(QStringLiteral(".preferences.json.parlomat-LnKabc"))));
        QVERIFY(QDir().mkpath(place.filePath(QStringLiteral(".preferences.json.parlomat-DirAbc"))));
        others << ".preferences.json.parlomat-LnKabc";
        if (::geteuid() == 0) {
            const QString foreign = place.filePath(QStringLiteral(".preferences.json.parlomat-NoBody"));
            QVERIFY(testsupport::plantInPlace(QStringLiteral("plain"), foreign, {}, "x"));
            QCOMPARE(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
            others << ".preferences.json.parlomat-NoBody";
        }
        others.sort();

        JsonPreferenceStore store(path);
        store.setText(QStringLiteral("RecentSearches"), QStringLiteral("x"));
        QCOMPARE(files(), others);
        QCOMPARE(contentOf(place.filePath(QStringLiteral("preferences.json.backup"))), QByteArray("{\"cut"));
        QVERIFY(QFileInfo(place.filePath(QStringLiteral(".preferences.json.parlomat-DirAbc"))).isDir());
    }

    // A name as long as the file system takes (255 bytes), at the path or where a link of ours leads:
    // the save's file beside it fits the limit too, and what a cut-off save of such a name left is
    // swept as any other. A damaged file of such a name is kept aside under the name cut short the
    // same way, one copy for each, and the save goes through.
    void aNameOfTheLongestLengthIsSaved_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<qsizetype>("kept"); // letters of the name a kept copy's name keeps, in UTF-16
        const QString n(QLatin1Char('n')), e(QChar(0xe9)), accented = QStringLiteral("e\u0301");
        QTest::newRow("255 bytes") << false << n.repeated(255) << false << qsizetype(0);
        QTest::newRow("a link to 250 bytes") << true << n.repeated(250) << false << qsizetype(0);
        QTest::newRow("254 bytes of two-byte letters") << false << e.repeated(127) << false << qsizetype(0);
        QTest::newRow("damaged, 251 bytes") << false << n.repeated(251) << true << qsizetype(237);
        // "é" is two bytes, so 237 bytes end inside a letter: the copy's name keeps 118 of them.
        QTest::newRow("damaged, 254 bytes of two-byte letters") << false << e.repeated(127) << true << qsizetype(118);
        // An accent is a letter of its own in the text, yet no letter to the user: "n" and 78 "é".
        QTest::newRow("damaged, 250 bytes of accented letters") << false << n + accented.repeated(83) << true
                                                                << qsizetype(1 + 78 * 2);
    }
    void aNameOfTheLongestLengthIsSaved()
    {
        QFETCH(bool, linked);
        QFETCH(QString, name);
        QFETCH(bool, damaged);
        QFETCH(qsizetype, kept);
        const qsizetype length = QFile::encodeName(name).size();
        QTemporaryDir place;
        const QString real = place.filePath(name);
        const QString path = linked ? place.filePath(QStringLiteral("preferences.json")) : real;
        if (linked)
            QVERIFY(QFile::link(name, path));
        QString error;
        QVERIFY2(save(path, "{}", &error), qPrintable(error));
        QCOMPARE(contentOf(real), QByteArray("{}"));
        // What a save killed halfway leaves: the same cut-short name with six letters of its own.
        const QByteArray leftover = '.' + QFile::encodeName(name).left(255 - 17) + ".parlomat-AbC123";
        QCOMPARE(leftover.size(), length >= 238 ? 255 : length + 17);
        QVERIFY(testsupport::plantInPlace(QStringLiteral("plain"), place.filePath(QFile::decodeName(leftover)), {}, "{\"cut"));
        QVERIFY2(save(path, R"({"RecentSearches":"x"})", &error), qPrintable(error));
        QCOMPARE(contentOf(real), QByteArray(R"({"RecentSearches":"x"})"));
        QCOMPARE(filesBeside(place.path()).size(), linked ? 2 : 1);
        if (!damaged)
            return;
        for (const QByteArray &typo : {QByteArray("{typo"), QByteArray("{typo2")}) {
            QVERIFY(testsupport::plantInPlace(QStringLiteral("plain"), real, {}, typo));
            JsonPreferenceStore store(path);
            store.setText(QStringLiteral("RecentSearches"), QStringLiteral("kept aside"));
        }
        // The kept copies' names are text, found as such.
        const QString copy = place.filePath(name.left(kept) + QStringLiteral(".unreadable"));
        QCOMPARE(contentOf(copy), QByteArray("{typo"));
        QCOMPARE(contentOf(copy + QStringLiteral("-2")), QByteArray("{typo2"));
        QCOMPARE(filesBeside(place.path()).size(), 3);
        QCOMPARE(QJsonDocument::fromJson(contentOf(real)).object().value(QLatin1String("RecentSearches")).toString(),
                 QStringLiteral("kept aside"));
    }

    // A replaced file keeps its group (where the user may give it), as it keeps its rights.
    void aSaveKeepsTheGroup()
    {
        if (::geteuid() != 0)
            QSKIP("only root may give a file a group it is not in");
        QTemporaryDir place;
        const QString path = place.filePath(QStringLiteral("preferences.json"));
        QVERIFY(save(path, "{}"));
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 0, 65534), 0);
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        QVERIFY(save(path, R"({"RecentSearches":"x"})"));
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(info.st_gid, gid_t(65534));
        QCOMPARE(info.st_mode & 07777, mode_t(0640));
    }

    // A damaged file larger than the read bound is never read whole to compare it with the copies
    // kept before: it is kept aside as a copy of its own, even beside a copy of the same bytes. One
    // within the bound that equals a kept copy is not kept twice.
    void aLargeDamagedFileIsNotReadToCompare_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("within the bound") << qint64(1000) << QStringList{"preferences.json.unreadable"};
        QTest::newRow("one byte past the bound")
            << qint64(2049) << QStringList{"preferences.json.unreadable", "preferences.json.unreadable-2"};
        QTest::newRow("past the bound")
            << qint64(3000) << QStringList{"preferences.json.unreadable", "preferences.json.unreadable-2"};
    }
    void aLargeDamagedFileIsNotReadToCompare()
    {
        QFETCH(qint64, size);
        QFETCH(QStringList, kept);
        constexpr qint64 kBound = 2048;
        QTemporaryDir place;
        const QString path = place.filePath(QStringLiteral("preferences.json"));
        const QByteArray damaged(size, '{');
        QVERIFY(testsupport::plantInPlace(QStringLiteral("plain"), keptCopy(path), {}, damaged));
        QVERIFY(testsupport::plantInPlace(QStringLiteral("plain"), path, {}, damaged));
        StoredFile file(path, kBound);
        QCOMPARE(file.read(), size <= kBound ? StoredFile::State::Read : StoredFile::State::Damaged);
        if (size <= kBound)
            file.markDamaged();
        QVERIFY(file.write("{}"));
        QCOMPARE(filesBeside(place.path(), QStringLiteral("preferences.json.")), kept);
        QCOMPARE(contentOf(path), QByteArray("{}"));
    }

    // Reading takes memory by the file's own size, not by the limit, and still stops at the limit when
    // the size tells nothing.
    void readsTakeWhatTheFileNeeds()
    {
        writeFile(R"({"a":"short"})");
        StoredFile small(file(), JsonPreferenceStore::kMaxFileSize);
        QCOMPARE(small.read(), StoredFile::State::Read);
        const QByteArray content = small.takeContent();
        QCOMPARE(content, QByteArray(R"({"a":"short"})"));
        QVERIFY2(content.capacity() < 4096, qPrintable(QString::number(content.capacity())));
        // Files under /proc tell a size of 0 and hold more.
        const QString status = QStringLiteral("/proc/self/status");
        StoredFile proc(status, 1024 * 1024);
        QCOMPARE(proc.read(), StoredFile::State::Read);
        QVERIFY(proc.takeContent().startsWith("Name:"));
        QCOMPARE(StoredFile(status, 16).read(), StoredFile::State::Damaged);
    }

    // Only a regular file is ever replaced: a pipe behind a link stays, and no store reaches it. Why is
    // said once, not at every save.
    void whatIsNoRegularFileIsLeftAlone()
    {
        QDir().mkpath(dir.filePath(QStringLiteral("conf")));
        const QString target = dir.filePath(QStringLiteral("conf/target.json"));
        QVERIFY(testsupport::plantInPlace(QStringLiteral("link to a pipe"), file(), target, {}));
        JsonPreferenceStore store(file());
        bool read = true;
        const QByteArray said = testsupport::standardErrorOf([&] {
            read = store.text(QStringLiteral("RecentSearches")).has_value();
            for (const char *value : {"x", "y"})
                store.setText(QStringLiteral("RecentSearches"), QLatin1String(value));
        });
        QVERIFY(!read);
        QCOMPARE(said.count("not a regular file"), 1);
        QVERIFY(isPipe(target));
        QVERIFY(QFileInfo(file()).isSymLink());
        QVERIFY(!QFileInfo::exists(keptCopy(file())));
        QVERIFY(!QFileInfo::exists(keptCopy(target)));
        QFile::remove(file());
        QFile::remove(target);
    }

    // Another user's file, or a link that is another user's or leads to one, is neither read, nor
    // written, nor moved aside; the store says so once on standard error and the program goes on. The first
    // row is root's run in a home that another user controls: that user's link to root's own file.
    void anotherUsersFileIsLeftAlone_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<bool>("foreignLink");
        QTest::addColumn<bool>("foreignFile");
        QTest::addColumn<QByteArray>("content");
        const QByteArray fine = R"({"RecentSearches":"theirs"})";
        QTest::newRow("their link to our file") << true << true << false << fine;
        QTest::newRow("our link to their file") << true << false << true << fine;
        QTest::newRow("our link to their damaged file") << true << false << true << QByteArray("{typo");
        QTest::newRow("their file") << false << false << true << fine;
        QTest::newRow("their damaged file") << false << false << true << QByteArray("{typo");
    }
    void anotherUsersFileIsLeftAlone()
    {
        if (::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        QFETCH(bool, linked);
        QFETCH(bool, foreignLink);
        QFETCH(bool, foreignFile);
        QFETCH(QByteArray, content);
        QTemporaryDir place;
        const QString path = place.filePath(QStringLiteral("preferences.json"));
        const QString real = linked ? place.filePath(QStringLiteral("system.conf")) : path;
        QVERIFY(testsupport::plantInPlace(linked ? QStringLiteral("link to a file") : QStringLiteral("plain"), path,
                                          QStringLiteral("system.conf"), content));
        QCOMPARE(::chmod(QFile::encodeName(real).constData(), 0600), 0);
        if (foreignLink)
            QVERIFY(testsupport::giveToOrdinaryUser(path));
        if (foreignFile)
            QVERIFY(testsupport::giveToOrdinaryUser(real));
        const QStringList before = filesBeside(place.path());

        JsonPreferenceStore store(path);
        platform::ScopedFake<platform::PreferenceStore> fake(store);
        int thrown = 0;
        const QByteArray said = testsupport::standardErrorOf([&] {
            Module1::PrefsRead();
            for (int save = 0; save < 3; ++save) {
                try {
                    Module1::PrefsWrite();
                } catch (const platform::Error &) {
                    ++thrown;
                }
            }
        });
        QCOMPARE(Module1::RecentSearches, QString());
        // Said once, not again at every save.
        QCOMPARE(said.count("another user's"), 1);
        QCOMPARE(thrown, 0);

        QCOMPARE(filesBeside(place.path()), before);
        QCOMPARE(contentOf(real), content);
        QCOMPARE(QFileInfo(path).isSymLink(), linked);
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(real).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0600));
        QCOMPARE(info.st_uid == 0, !foreignFile);
    }

    // The same rule holds for every folder on the way from the home folder to a stored file. Another
    // user's link leads a step of the way elsewhere: the preferences' folder, the data folder, the
    // folder above it, the home itself. Such a link is not followed: nothing there is read, written,
    // created or moved, and standard error says why. A link of our own (or root's) is followed wherever
    // it leads, but root stores nothing in a folder of another user's, wherever a link leads.
    void onlyOurOwnLinksOnTheWayAreFollowed_data()
    {
        QTest::addColumn<QString>("link"); // the step that is a link, below the home ("": the home)
        QTest::addColumn<bool>("theirLink");
        QTest::addColumn<bool>("theirFolder"); // where the link leads
        QTest::addColumn<QString>("stored"); // below the home
        const QString preferences = QStringLiteral(".config/example.kelvado.UbrelParlomat/preferences.json");
        const QString recent = QStringLiteral(".local/share/example.kelvado.UbrelParlomat/OWRecentItems.json");
        QTest::newRow("our link to our folder") << "/.config/example.kelvado.UbrelParlomat" << false << false << preferences;
        QTest::newRow("their link as the preferences' folder")
            << "/.config/example.kelvado.UbrelParlomat" << true << false << preferences;
        QTest::newRow("our link to their folder") << "/.config/example.kelvado.UbrelParlomat" << false << true << preferences;
        QTest::newRow("their link as the data folder")
            << "/.local/share/example.kelvado.UbrelParlomat" << true << false << recent;
        QTest::newRow("their link above the data folder") << "/.local/share" << true << false << recent;
        QTest::newRow("their link as the home") << "" << true << false << preferences;
    }
    void onlyOurOwnLinksOnTheWayAreFollowed()
    {
        QFETCH(QString, link);
        QFETCH(bool, theirLink);
        QFETCH(bool, theirFolder);
        QFETCH(QString, stored);
        if ((theirLink || theirFolder) && ::geteuid() != 0)
            QSKIP("only root can give a link or a folder to another user");
        const bool followed = !theirLink && !theirFolder;
        QTemporaryDir place;
        const QString home = place.filePath(QStringLiteral("home"));
        const QString target = place.filePath(QStringLiteral("target"));
        const QString file = home + QLatin1Char('/') + stored;
        // What the link leads to holds the stored file already where the link is its folder.
        const QString inTarget = target + file.mid(home.size() + link.size());
        QVERIFY(QDir().mkpath(QFileInfo(home + link).absolutePath()));
        QVERIFY(QDir().mkpath(QFileInfo(inTarget).absolutePath()));
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0700), 0);
        const QByteArray before = R"({"RecentSearches":"root's"})";
        if (QFileInfo(inTarget).absolutePath() == target) {
            QFile f(inTarget);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before);
        }
        QVERIFY(QFile::link(target, home + link));
        // The link is as the row says; the home that is a link lies in the other user's folder.
        if (::geteuid() == 0) {
            if (link.isEmpty())
                QVERIFY(testsupport::handOverToOrdinaryUser(place.path()));
            QCOMPARE(::lchown(QFile::encodeName(home + link).constData(), theirLink ? 65534 : 0, theirLink ? 65534 : 0), 0);
            QCOMPARE(::chown(QFile::encodeName(target).constData(), theirFolder ? 65534 : 0, theirFolder ? 65534 : 0), 0);
        }
        const auto tree = [&] { return testsupport::treeOf(target); };
        const QStringList untouched = tree();
        const QByteArray homeBefore = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home));
        const auto restoreHome = qScopeGuard([&] { qputenv("HOME", homeBefore); });

        StoredFile storedFile(file, JsonPreferenceStore::kMaxFileSize);
        StoredFile::State state = StoredFile::State::Unread;
        QString error, laterError;
        bool written = false, writtenLater = false;
        const QByteArray said = testsupport::standardErrorOf([&] {
            state = storedFile.read();
            written = storedFile.write(R"({"RecentSearches":"ours"})", &error);
            // Written later without a read first, as the recent list is: the same.
            if (!followed)
                writtenLater = StoredFile(file, JsonPreferenceStore::kMaxFileSize).write("{}", &laterError);
        });
        if (followed) {
            QCOMPARE(state, StoredFile::State::Read);
            QCOMPARE(storedFile.takeContent(), before);
            QVERIFY2(written, qPrintable(error));
            QCOMPARE(contentOf(inTarget), QByteArray(R"({"RecentSearches":"ours"})"));
            return;
        }
        QCOMPARE(state, StoredFile::State::NotOurs);
        QVERIFY(!written && !writtenLater);
        // The refusal is said once on standard error, not with every save: the saves add nothing.
        QCOMPARE(error, QString());
        QCOMPARE(laterError, QString());
        if (theirLink)
            QCOMPARE(said.count(QFile::encodeName(home + link) + ": a link that is another user's"), 1);
        QCOMPARE(tree(), untouched);
    }

    // A link of root's (or the user's own) may lead anywhere, as the system's layout of homes does, but
    // every step of where it leads is looked at as the way's own steps are; ".." is taken in the folder
    // reached, never as text.
    void everyStepWhereALinkLeadsIsLookedAt_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("stored");
        QTest::newRow("root's link outside the home, for an ordinary user") << "system link" << true;
        QTest::newRow("root's link to a folder that holds their link") << "their link inside" << false;
        QTest::newRow("'..' behind our link") << "dot-dot" << true;
        QTest::newRow("'..' behind their link") << "dot-dot, their link" << false;
        QTest::newRow("our link to a folder that is missing") << "missing" << false;
        QTest::newRow("a loop of links among folders") << "loop" << false;
        QTest::newRow("a link that cannot be read, for an ordinary user") << "unreadable" << false;
    }
    void everyStepWhereALinkLeadsIsLookedAt()
    {
        QFETCH(QString, layout);
        QFETCH(bool, stored);
        const bool root = ::geteuid() == 0;
        const QStringList anyUser{"dot-dot", "missing", "loop"};
        if (!root && !anyUser.contains(layout))
            QSKIP("only root can make root's links for another user, or give a link to another user");
        QTemporaryDir place;
        const auto at = [&](const char *inside) { return place.filePath(QLatin1String(inside)); };
        const auto native = [](const QString &path) { return QFile::encodeName(path); };
        QCOMPARE(::chmod(native(place.path()).constData(), 0755), 0);
        QVERIFY(QDir().mkpath(at("home")) && QDir().mkpath(at("secret/app")));
        QCOMPARE(::chmod(native(at("secret")).constData(), 0700), 0);
        const QByteArray before("{\"RecentSearches\":\"root's\"}");
        QFile secretFile(at("secret/app/preferences.json"));
        QVERIFY(secretFile.open(QIODevice::WriteOnly));
        secretFile.write(before);
        secretFile.close();
        QString file;     // what the program is asked to store
        QString expected; // where it must land ("": nowhere)
        QString said;     // what standard error says when nothing is stored
        const bool asUser = layout == QLatin1String("system link") || layout == QLatin1String("unreadable");
        if (layout == QLatin1String("missing")) {
            // Nothing is made where a link leads: the folder is not ours to build.
            QVERIFY(QDir().mkpath(at("home/.config")));
            QVERIFY(QFile::link(at("elsewhere/gone/app"), at("home/.config/app")));
            file = at("home/.config/app/preferences.json");
            said = QStringLiteral("the folder the link leads to is missing");
        } else if (layout == QLatin1String("loop")) {
            QVERIFY(QDir().mkpath(at("home/.config")));
            QVERIFY(QFile::link(at("home/b/x"), at("home/a")) && QFile::link(at("home/a/y"), at("home/b")));
            QVERIFY(QFile::link(at("home/a/app"), at("home/.config/app")));
            file = at("home/.config/app/preferences.json");
            said = QStringLiteral("too many levels of links");
        } else if (layout == QLatin1String("unreadable")) {
            // Root's link whose target only root may read: the first process's current folder.
            QVERIFY(QDir().mkpath(at("home/.config")));
            QVERIFY(testsupport::giveToOrdinaryUser(at("home")) && testsupport::giveToOrdinaryUser(at("home/.config")));
            QVERIFY(QFile::link(QStringLiteral("/proc/1/cwd/app"), at("home/.config/app")));
            file = at("home/.config/app/preferences.json");
            said = QStringLiteral("the link cannot be read (Permission denied)");
        } else if (layout == QLatin1String("system link")) {
            // /sys → var as root keeps it; the user's own folder lies behind it.
            QVERIFY(QDir().mkpath(at("var/config")));
            QVERIFY(testsupport::giveToOrdinaryUser(at("var/config")) && testsupport::giveToOrdinaryUser(at("home")));
            QVERIFY(QFile::link(at("var"), at("sys")));
            file = at("sys/config/app/preferences.json");
            expected = at("var/config/app/preferences.json");
        } else if (layout == QLatin1String("their link inside")) {
            QVERIFY(QDir().mkpath(at("home/.config")) && QDir().mkpath(at("t")));
            QVERIFY(QFile::link(at("secret"), at("t/inner")));
            QVERIFY(testsupport::giveToOrdinaryUser(at("t/inner")));
            QVERIFY(QFile::link(at("t/inner/app"), at("home/.config/app")));
            file = at("home/.config/app/preferences.json");
        } else {
            // ".config/jump/.." is where jump leads, one up: not ".config" as the text would say.
            QVERIFY(QDir().mkpath(at("home/.config")) && QDir().mkpath(at("elsewhere/deep")));
            QVERIFY(QFile::link(at(layout == QLatin1String("dot-dot") ? "elsewhere/deep" : "secret/app"), at("home/.config/jump")));
            if (layout != QLatin1String("dot-dot"))
                QVERIFY(testsupport::giveToOrdinaryUser(at("home/.config/jump")));
            file = at("home/.config/jump/../app/preferences.json");
            expected = layout == QLatin1String("dot-dot") ? at("elsewhere/app/preferences.json") : QString();
        }
        const QByteArray homeBefore = qgetenv("HOME");
        qputenv("HOME", native(at("home")));
        const auto restoreHome = qScopeGuard([&] { qputenv("HOME", homeBefore); });
        // True: stored, or not stored and standard error says why (the save's own error then adds nothing).
        const auto write = [&file, &said] {
            QString error;
            bool written = false;
            const QByteArray told = testsupport::standardErrorOf(
                [&] { written = StoredFile(file, JsonPreferenceStore::kMaxFileSize).write("{}", &error); });
            return written || (!said.isEmpty() && told.contains(said.toUtf8()) && error.isEmpty());
        };
        bool written = false;
        if (asUser) {
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0)
                ::_exit(testsupport::becomeOrdinaryUser() && write() ? 0 : 1);
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
            written = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            if (!said.isEmpty()) {
                QVERIFY2(written, "standard error says why");
                written = QFileInfo::exists(file);
            }
        } else if (!said.isEmpty()) {
            QVERIFY2(write(), "standard error says why");
            written = QFileInfo::exists(file);
        } else {
            StoredFile storedFile(file, JsonPreferenceStore::kMaxFileSize);
            QCOMPARE(storedFile.read(), stored ? StoredFile::State::Missing : StoredFile::State::NotOurs);
            written = write();
        }
        QCOMPARE(written, stored);
        if (stored)
            QCOMPARE(contentOf(expected), QByteArray("{}"));
        QCOMPARE(contentOf(at("secret/app/preferences.json")), before);
        QCOMPARE(filesBeside(at("secret/app")), QStringList{"preferences.json"});
        QVERIFY(!QFileInfo::exists(at("home/.config/app")) || QFileInfo(at("home/.config/app")).isSymLink());
        if (layout == QLatin1String("missing"))
            QVERIFY(!QFileInfo::exists(at("elsewhere")));
    }

    // A file its owner cannot read is kept aside once, and the new one is written so that its owner
    // can read it back: the next start reads it and keeps nothing more aside.
    void aFileItsOwnerCannotReadIsWrittenBackReadable()
    {
        QTemporaryDir place;
        const QString path = place.filePath(QStringLiteral("preferences.json"));
        QVERIFY(testsupport::plantInPlace(QStringLiteral("plain"), path, {}, R"({"RecentSearches":"old"})"));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0), 0);
        const auto run = [&] {
            StoredFile first(path, JsonPreferenceStore::kMaxFileSize);
            if (first.read() != StoredFile::State::Damaged || !first.write(R"({"RecentSearches":"new"})"))
                return false;
            StoredFile next(path, JsonPreferenceStore::kMaxFileSize);
            return next.read() == StoredFile::State::Read && next.takeContent() == R"({"RecentSearches":"new"})"
                && next.write("{}");
        };
        QVERIFY(testsupport::asOrdinaryUser(place.path(), run));
        QCOMPARE(QFileInfo(path).permissions() & (QFileDevice::ReadOwner | QFileDevice::WriteOwner),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(filesBeside(place.path()), (QStringList{"preferences.json", "preferences.json.unreadable"}));
    }

    // Another user who owns a folder on the way (a shared home, say) swaps the program's folder (or the
    // folder above it) for a link into a folder of the user's own, over and over: each save lands in
    // the folder that was looked at, or nowhere, never behind the link. (Root stores nothing in another
    // user's folder at all: the user here is an ordinary one, the other a user id of no account.)
    void aFolderSwappedForALinkMeanwhileChangesNothing_data()
    {
        QTest::addColumn<QString>("swapped"); // below the home
        QTest::addColumn<QString>("stored");  // below the home
        QTest::newRow("the program's folder") << ".config/example.kelvado.UbrelParlomat"
                                              << ".config/example.kelvado.UbrelParlomat/preferences.json";
        QTest::newRow("the folder above it") << ".local/share" << ".local/share/recently-used.xbel";
    }
    void aFolderSwappedForALinkMeanwhileChangesNothing()
    {
        QFETCH(QString, swapped);
        QFETCH(QString, stored);
        if (::geteuid() != 0)
            QSKIP("only root can run as two other users");
        constexpr uid_t kOther = 4242;
        QTemporaryDir place;
        const auto at = [&](const QString &inside) { return place.filePath(inside); };
        const auto native = [](const QString &path) { return QFile::encodeName(path); };
        QCOMPARE(::chmod(native(place.path()).constData(), 0755), 0);
        const QString home = at(QStringLiteral("home"));
        const QString file = home + QLatin1Char('/') + stored;
        const QString secret = at(QStringLiteral("secret"));
        // The user's own folder holds what the swapped folder would: the save's name is there already.
        const QString inSecret = secret + file.mid(home.size() + swapped.size() + 1);
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()) && QDir().mkpath(QFileInfo(inSecret).absolutePath()));
        QFile secretFile(inSecret);
        QVERIFY(secretFile.open(QIODevice::WriteOnly));
        secretFile.write("the user's");
        secretFile.close();
        QVERIFY(testsupport::handOverToOrdinaryUser(secret));
        QCOMPARE(::chmod(native(secret).constData(), 0700), 0);
        // Beside the swapped folder: a folder moves to another folder only with its own rights.
        const QString decoy = QFileInfo(home + QLatin1Char('/') + swapped).path() + QStringLiteral("/decoy");
        QVERIFY(QFile::link(secret, decoy));
        // The home and the folders in it are the other's, open to all.
        QDirIterator it(home, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        for (QString path = home; !path.isEmpty(); path = it.hasNext() ? it.next() : QString()) {
            QCOMPARE(::lchown(native(path).constData(), kOther, kOther), 0);
            if (!QFileInfo(path).isSymLink())
                QCOMPARE(::chmod(native(path).constData(), 0777), 0);
        }
        const QStringList untouched = testsupport::treeOf(secret);
        const QByteArray homeBefore = qgetenv("HOME");
        qputenv("HOME", native(home));
        const auto restoreHome = qScopeGuard([&] { qputenv("HOME", homeBefore); });

        // The other, swapping as fast as it can.
        const QByteArray folder = native(home + QLatin1Char('/') + swapped);
        const QByteArray link = native(decoy);
        const pid_t swapper = ::fork();
        QVERIFY(swapper >= 0);
        if (swapper == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kOther) != 0 || ::setuid(kOther) != 0)
                ::_exit(1);
            for (;;)
                ::syscall(SYS_renameat2, AT_FDCWD, folder.constData(), AT_FDCWD, link.constData(), RENAME_EXCHANGE);
        }
        const auto stop = qScopeGuard([&] {
            ::kill(swapper, SIGKILL);
            ::waitpid(swapper, nullptr, 0);
        });
        // The user, saving: 0 when some saves landed and none behind the link, 2 when none landed, 3 when
        // the user's folder changed.
        const pid_t user = ::fork();
        QVERIFY(user >= 0);
        if (user == 0) {
            if (!testsupport::becomeOrdinaryUser())
                ::_exit(1);
            // Each refused look says so: thousands of times here.
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
            // Saves for a few seconds, and on a slow machine until one landed (a minute at most).
            QDeadlineTimer deadline(3000);
            const QDeadlineTimer patience(60000);
            int saves = 0;
            while (!deadline.hasExpired() || (saves == 0 && !patience.hasExpired())) {
                StoredFile storedFile(file, JsonPreferenceStore::kMaxFileSize);
                storedFile.read();
                saves += storedFile.write("{}") ? 1 : 0;
                if (testsupport::treeOf(secret) != untouched)
                    ::_exit(3);
            }
            ::_exit(saves > 0 ? 0 : 2);
        }
        int status = 0;
        QCOMPARE(::waitpid(user, &status, 0), user);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(testsupport::treeOf(secret), untouched);
    }

    // Only the file that was read goes aside: one that took its place since is neither moved nor
    // written over; one that went away leaves nothing to keep.
    void onlyTheFileReadGoesAside_data()
    {
        QTest::addColumn<QByteArray>("since");
        QTest::newRow("replaced") << QByteArray(R"({"RecentSearches":"meanwhile"})");
        QTest::newRow("removed") << QByteArray();
    }
    void onlyTheFileReadGoesAside()
    {
        QFETCH(QByteArray, since);
        QTemporaryDir place;
        const QString path = place.filePath(QStringLiteral("preferences.json"));
        QVERIFY(testsupport::plantInPlace(QStringLiteral("plain"), path, {}, "{typo"));
        JsonPreferenceStore store(path);
        QVERIFY(!store.text(QStringLiteral("RecentSearches")));
        if (since.isNull()) {
            QVERIFY(QFile::remove(path));
        } else {
            // Written beside it and renamed over it, as an editor saves: another file in its place.
            const QString beside = place.filePath(QStringLiteral("edited"));
            QVERIFY(testsupport::plantInPlace(QStringLiteral("plain"), beside, {}, since));
            QCOMPARE(::rename(QFile::encodeName(beside).constData(), QFile::encodeName(path).constData()), 0);
        }
        if (!since.isNull()) {
            QVERIFY_THROWS_EXCEPTION(platform::Error, store.setText(QStringLiteral("RecentSearches"), QStringLiteral("x")));
            QCOMPARE(contentOf(path), since);
        } else {
            store.setText(QStringLiteral("RecentSearches"), QStringLiteral("x"));
            QCOMPARE(store.text(QStringLiteral("RecentSearches")), QStringLiteral("x"));
        }
        QCOMPARE(filesBeside(place.path()), QStringList{"preferences.json"});
    }

    // The new content is on disk before it is renamed over the file, and the folder after the rename:
    // a power cut at any moment leaves the old save or the new one.
    void aSaveReachesTheDisk()
    {
        QTemporaryDir place;
        const QString folder = QFileInfo(place.path()).canonicalFilePath();
        const QString path = folder + QStringLiteral("/preferences.json");
        std::vector<QByteArray> log;
        diskLog = &log;
        const bool saved = save(path, "{}");
        diskLog = nullptr;
        QVERIFY(saved);
        const auto at = [&](const QByteArray &entry) {
            return std::find(log.cbegin(), log.cend(), entry) - log.cbegin();
        };
        const auto renamed = at("rename " + QFile::encodeName(path));
        QVERIFY(renamed < qsizetype(log.size()));
        QVERIFY(renamed > 0 && log.at(renamed - 1).startsWith("fsync " + QFile::encodeName(folder + "/.preferences.json.parlomat-")));
        QVERIFY(std::find(log.cbegin() + renamed, log.cend(), "fsync " + QFile::encodeName(folder)) != log.cend());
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
