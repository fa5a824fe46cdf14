#include "texts/modulelanguage.h"
#include "texts/textlookup.h"

#include <QTest>

// Texts are asked for at every start and by every menu rebuild: a lookup must not read a table again.
class BenchTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { texts::forceCurrentLanguage("de"); }

    void shortText()
    {
        QString value;
        QBENCHMARK { value = ModuleLanguage::langStartApp(); }
        QCOMPARE(value, QStringLiteral("Programm starten"));
    }

    void releaseNotes()
    {
        QString value;
        QBENCHMARK { value = ModuleLanguage::langNewInThisReleaseText(); }
        QVERIFY(!value.isEmpty());
    }

    void missingKey()
    {
        QString value;
        QBENCHMARK { value = texts::lookup("ModuleLanguage.none", "default"); }
        QCOMPARE(value, QStringLiteral("default"));
    }
};

QTEST_GUILESS_MAIN(BenchTexts)
#include "bench_texts.moc"
