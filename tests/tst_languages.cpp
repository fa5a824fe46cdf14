// Language detection on real bundles made in a temporary folder.
#include "mainwindow/languagedetection.h"
#include "platform/errors.h"
#include "support/filetree.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// Each bundle is named B1.app, B2.app and so on from counter_, so no two rows share a folder in
// tmp_.
class TestLanguages : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp_;
    int counter_ = 0;

    // A bundle whose Contents/Resources holds the entries; a name ending in "/" is a folder.
    QString makeBundle(const QStringList &entries)
    {
        const QString bundle = tmp_.filePath(QStringLiteral("B%1.app").arg(++counter_));
        const QString resources = bundle + QStringLiteral("/Contents/Resources");
        if (!QDir().mkpath(resources))
            qFatal("cannot make %s", qPrintable(resources));
        for (const QString &entry : entries) {
            if (entry.endsWith(QLatin1Char('/'))) {
                // An entry ending in "/" becomes a folder, any other an empty file.
                QDir().mkpath(resources + QLatin1Char('/') + entry);
            } else {
                QFile file(resources + QLatin1Char('/') + entry);
                if (!file.open(QIODevice::WriteOnly))
                    qFatal("cannot write %s", qPrintable(file.fileName()));
            }
        }
        return bundle;
    }

private slots:
    void sortKey()
    {
        // The key is the name without its ending, in lower case, then "|" and the name as written,
        // so case only breaks ties between names that are equal once lower-cased.
        QCOMPARE(languages::sortKey(QStringLiteral("en-GB.lproj")), QStringLiteral("en-gb|en-GB"));
        QCOMPARE(languages::sortKey(QStringLiteral("Base.LPROJ")), QStringLiteral("base|Base"));
    }

    void detect_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("rows");

        QTest::newRow("plain") << QStringList{"fr.lproj/", "de.lproj/", "en.lproj/"}
                               << QStringList{"de", "en", "fr"};
        // "|" ranks above "-", "_" and letters: a name sorts after every longer name it begins.
        QTest::newRow("regions before the bare language")
            << QStringList{"en.lproj/", "en_AU.lproj/", "en-GB.lproj/", "zh.lproj/", "zh-Hans.lproj/", "zh_TW.lproj/"}
            << QStringList{"en-gb", "en_au", "en", "zh-hans", "zh_tw", "zh"};
        // Base counts as a language. "english" comes before "en" because, at the third character,
        // "|" in "en|EN" ranks above the "g" in "english|English".
        QTest::newRow("names lower-cased, Base counts")
            << QStringList{"Base.lproj/", "EN.lproj/", "English.lproj/"} << QStringList{"base", "english", "en"};
        // The ending matches in any case, and plain files named so count like folders.
        QTest::newRow("ending in capitals, and files count")
            << QStringList{"DE.LPROJ/", "ja.lproj", "it.LProj"} << QStringList{"de", "it", "ja"};
        // Only names ending exactly in ".lproj" with something before it count, so "lproj/",
        // "x.lprojx" and "de.lproj.bak/" are ignored while ".hidden.lproj/" gives ".hidden".
        QTest::newRow("other entries ignored")
            << QStringList{"Info.plist", "de.lproj.bak/", "lproj/", "x.lprojx", "MainMenu.nib/", "nl.lproj/", ".hidden.lproj/"}
            << QStringList{".hidden", "nl"};
        // "de" and "DE" lower-case alike but stay two rows.
        QTest::newRow("names differing in case give two rows")
            << QStringList{"de.lproj/", "DE.lproj/", "pt.lproj/"} << QStringList{"de", "de", "pt"};
        QTest::newRow("bar in the name") << QStringList{"a|b.lproj/", "a.lproj/"} << QStringList{"a", "a"};
        QTest::newRow("no localizations") << QStringList{"icon.icns", "Scripts/"} << QStringList{};
        // Non-ASCII names are lower-cased too; "ünï" sorts after "ab".
        QTest::newRow("non-ASCII") << QStringList{"Ünï.lproj/", "ab.lproj/"} << QStringList{"ab", "ünï"};
    }

    void detect()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, rows);
        QCOMPARE(languages::detect(makeBundle(entries)), rows);
    }

    void withoutResourcesThereIsNoLanguage_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("missing item") << "gone.app" << QStringList{} << QStringList{};
        QTest::newRow("plain file") << "doc.txt" << QStringList{} << QStringList{"doc.txt"};
        QTest::newRow("no Contents") << "Empty.app" << QStringList{"Empty.app"} << QStringList{};
        QTest::newRow("no Resources") << "NoRes.app" << QStringList{"NoRes.app/Contents/MacOS"} << QStringList{};
        QTest::newRow("Contents is a file") << "F.app" << QStringList{"F.app"} << QStringList{"F.app/Contents"};
    }

    void withoutResourcesThereIsNoLanguage()
    {
        QFETCH(QString, relative);
        QFETCH(QStringList, folders);
        QFETCH(QStringList, files);
        QTemporaryDir dir;
        QVERIFY(testsupport::makeTree(dir.path(), folders, files));
        // Each row also checks that the empty path gives no languages.
        QCOMPARE(languages::detect(dir.filePath(relative)), QStringList());
        QCOMPARE(languages::detect(QString()), QStringList());
    }

    void followsLinks()
    {
        const QString real = makeBundle({"sv.lproj/", "fi.lproj/"});
        const QString link = tmp_.filePath(QStringLiteral("Link.app"));
        // A link to a whole bundle is followed.
        QVERIFY(QFile::link(real, link));
        QCOMPARE(languages::detect(link), (QStringList{"fi", "sv"}));
        // Resources itself a link to a folder elsewhere.
        const QString other = makeBundle({"ko.lproj/"});
        const QString bundle = tmp_.filePath(QStringLiteral("Linked.app"));
        QVERIFY(QDir().mkpath(bundle + QStringLiteral("/Contents")));
        // Resources is a link into another bundle, and the path below ends in a slash; both must
        // still give the other bundle's language.
        QVERIFY(QFile::link(other + QStringLiteral("/Contents/Resources"), bundle + QStringLiteral("/Contents/Resources")));
        QCOMPARE(languages::detect(bundle + QLatin1Char('/')), QStringList{"ko"});
    }

    void unreadableResourcesIsAnError()
    {
        // The superuser ignores permissions, so the folder would stay readable.
        if (::geteuid() == 0)
            QSKIP("permissions do not bind the superuser");
        const QString bundle = makeBundle({"de.lproj/"});
        const QString resources = bundle + QStringLiteral("/Contents/Resources");
        // With every permission removed, Resources cannot be listed; detect must throw
        // platform::Error instead of returning an empty list as it does for a missing Resources.
        QVERIFY(QFile::setPermissions(resources, QFileDevice::Permissions()));
        QVERIFY_THROWS_EXCEPTION(platform::Error, languages::detect(bundle));
        // Owner permissions are given back so the temporary folder can be removed.
        QFile::setPermissions(resources, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
};

QTEST_GUILESS_MAIN(TestLanguages)
#include "tst_languages.moc"
