// One addition to a long recent-applications list, its save included: the cost must follow the
// list's length, not its square.
#include "prefs/ow_sandbox_kit.h"
#include "prefs/owrecentitems.h"
#include "support/fakerecentdocuments.h"

#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

class BenchRecentItems : public QObject
{
    Q_OBJECT
    QTemporaryDir home;
    testsupport::FakeRecentDocuments recent;

private slots:
    void initTestCase()
    {
        // A data folder of the benchmark's own, never the user's.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("share"))));
    }

    void oneAddition_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("shown");
        for (int n : {30000, 120000, 324000})
            QTest::addRow("%d entries, menu not opened yet", n) << n << false;
        // An opened menu holds a line for every entry, which takes long to make before the measure.
        for (int n : {30000, 120000})
            QTest::addRow("%d entries, menu opened", n) << n << true;
    }
    void oneAddition()
    {
        QFETCH(int, entries);
        QFETCH(bool, shown);
        platform::ScopedFake<platform::RecentDocuments> fake(recent);
        QStringList paths;
        for (int i = 0; i < entries; ++i)
            paths << QStringLiteral("/Applications/Application %1.app").arg(i);
        const QString file = OWRecentItems::recentItemsFile();
        QVERIFY(OW_Sandbox_Kit::writeToFile(OW_Sandbox_Kit::listText(paths, OW_Sandbox_Kit::kMaxJsonFileSize), file));
        auto fileMenu = std::make_unique<QMenu>();
        OWRecentItems::InstallRecentMenu(fileMenu.get(), 0);
        QMenu *menu = fileMenu->actions().at(0)->menu();
        QCOMPARE(OWRecentItems::entries(shown ? menu : nullptr).size(), shown ? entries : 0);
        int added = 0;
        // The list read at start-up is taken apart at its first use: that is left out of the measure.
        OWRecentItems::addToRecentMenu(QStringLiteral("/Applications/New %1.app").arg(added++));
        QBENCHMARK {
            OWRecentItems::addToRecentMenu(QStringLiteral("/Applications/New %1.app").arg(added++));
        }
        fileMenu.reset();
        QFile::remove(file);
    }
};

QTEST_MAIN(BenchRecentItems)
#include "bench_recentitems.moc"
