// The region catalogue against a fixture of all 256 rows, rebuilds, and builds with pictures missing
// or failing. The tests that need flags not yet loaded run first (caches last for the process).

#include "flags/pictures.h"
#include "regions/catalogue.h"
#include "regions/region.h"
#include "support/countingpicturesource.h"

#include <QFile>
#include <QTest>

using testsupport::CountingPictureSource;

namespace {

// One data row of the fixture: the region's code, its German and English names, and the name of
// its flag picture, in the order of the file's columns after the running number.
struct FixtureRow
{
    QString code, german, english, flag;
};

// Reads the fixture file, skipping empty lines and lines starting with '#'; chopped(1) drops each
// line's trailing newline before it is split on tabs.
QList<FixtureRow> fixture()
{
    QList<FixtureRow> rows;
    QFile file(QFINDTESTDATA("data/regions.tsv"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("regions.tsv missing");
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).chopped(1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList f = line.split(u'\t');
        // Each data line needs exactly five fields, and its first must be the running count of
        // rows read so far: the first row carries 1, the next 2, so a gap, repeat or reordering
        // stops the run.
        if (f.size() != 5 || f.at(0).toInt() != rows.size() + 1)
            qFatal("regions.tsv: bad line %s", qPrintable(line));
        rows.append({f.at(1), f.at(2), f.at(3), f.at(4)});
    }
    return rows;
}

// Expands the flag-picture list into one comparison per picture, so a fixture name such as "FRA70"
// returns Pictures::FRA70(); a name not on the list stops the run.
Picture flagByName(const QString &name)
{
#define PARLOMAT_MATCH(n) \
    if (name == QLatin1String(#n)) \
        return Pictures::n();
    PARLOMAT_FLAG_PICTURES(PARLOMAT_MATCH)
#undef PARLOMAT_MATCH
    qFatal("unknown flag %s", qPrintable(name));
}

} // namespace

class TestRegions : public QObject
{
    Q_OBJECT

    CountingPictureSource source;
    std::unique_ptr<flags::ScopedPictureSource> fake;

private slots:
    // The counting source stays installed for the whole run; each test steers it through its
    // failing and missing sets.
    void initTestCase() { fake = std::make_unique<flags::ScopedPictureSource>(source); }

    void failureEndsTheBuildKeepingEarlierEntries()
    {
        source.failing = {QStringLiteral("FRA70")}; // first needed at position 44, "CP"
        // The first needed flag fails at position 44, so the build throws with entries 1 to 43
        // kept, the last being "CN".
        QVERIFY_THROWS_EXCEPTION(platform::Error, regions::addRegions());
        // Cleared at once so the later builds find every flag.
        source.failing.clear();
        QCOMPARE(Module1::Regionen.size(), 43);
        QCOMPARE(Module1::Regionen.last()->ISO3166_Code, QStringLiteral("CN"));
    }

    void missingFlagLeavesEntryWithoutFlag()
    {
        source.missing = {QStringLiteral("FRA70")};
        // A missing picture does not stop the build: the ten entries that use it are built without
        // a flag.
        regions::addRegions();
        source.missing.clear();
        const QList<FixtureRow> rows = fixture();
        QCOMPARE(Module1::Regionen.size(), 256);
        QStringList flagless;
        for (int i = 0; i < 256; ++i) {
            QCOMPARE(Module1::Regionen.at(i)->ISO3166_Code, rows.at(i).code);
            if (!Module1::Regionen.at(i)->Flagge)
                flagless << Module1::Regionen.at(i)->ISO3166_Code;
        }
        QCOMPARE(flagless, QStringList({"CP", "FR", "FX", "GP", "MQ", "YT", "NC", "RE", "BL", "MF"}));
        // The picture found later does not reach entries already built.
        QVERIFY(Pictures::FRA70());
        QVERIFY(!Module1::Regionen.at(63)->Flagge);
    }

    void buildMatchesTheFixture()
    {
        regions::addRegions();
        const QList<FixtureRow> rows = fixture();
        QCOMPARE(rows.size(), 256);
        QCOMPARE(Module1::Regionen.size(), 256);
        for (int i = 0; i < 256; ++i) {
            const Region &r = *Module1::Regionen.at(i);
            const FixtureRow &want = rows.at(i);
            QCOMPARE(r.ISO3166_Code, want.code);
            QCOMPARE(r.German, want.german);
            QCOMPARE(r.English, want.english);
            QVERIFY2(r.Flagge, qPrintable(want.code));
            QCOMPARE(r.Flagge, flagByName(want.flag));
            // DEF70 must not stand in for any entry's flag.
            QVERIFY(r.Flagge != Pictures::DEF70());
            QCOMPARE(r.German, r.German.normalized(QString::NormalizationForm_C));
            QCOMPARE(r.English, r.English.normalized(QString::NormalizationForm_C));
        }
        QCOMPARE(Module1::Regionen.at(169)->German.at(0), QChar(0x00D6)); // "Österreich", composed
    }

    void rebuildMakesNewEntries()
    {
        regions::addRegions();
        // This copy holds the old entries alive, so after the rebuild each index can be compared
        // with its old object.
        const QList<std::shared_ptr<Region>> old = Module1::Regionen;
        Module1::Regionen.append(std::make_shared<Region>()); // a stray entry must not survive
        regions::addRegions();
        QCOMPARE(Module1::Regionen.size(), 256);
        for (int i = 0; i < 256; ++i) {
            QVERIFY(!old.contains(Module1::Regionen.at(i)));
            QCOMPARE(Module1::Regionen.at(i)->ISO3166_Code, old.at(i)->ISO3166_Code);
            QCOMPARE(Module1::Regionen.at(i)->Flagge, old.at(i)->Flagge); // flags are shared, not reloaded
        }
        QCOMPARE(old.size(), 256); // entries held elsewhere stay intact
        QCOMPARE(old.first()->German, QStringLiteral("Afghanistan"));
    }
};

QTEST_MAIN(TestRegions)
#include "tst_regions.moc"
