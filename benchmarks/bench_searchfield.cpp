#include "ui/searchfield.h"

#include <QApplication>
#include <QMenu>
#include <QTest>

// The stored search history is read into the search field at every start; its cost must not follow
// how many terms have piled up in the preferences.
class BenchSearchField : public QObject
{
    Q_OBJECT

    // Term i of a history with many repeats, as a year of searches leaves it.
    static QString history(int terms)
    {
        QStringList list;
        list.reserve(terms);
        for (int i = 0; i < terms; ++i)
            list << QStringLiteral("term %1").arg(i % (terms / 2 + 1));
        return list.join(QLatin1Char(','));
    }

private slots:
    void storedHistory_data()
    {
        QTest::addColumn<int>("terms");
        QTest::addColumn<int>("maximum");
        QTest::newRow("100 terms, maximum 20") << 100 << 20;
        QTest::newRow("100,000 terms, maximum 20") << 100000 << 20;
        QTest::newRow("100,000 terms, maximum 1,000") << 100000 << 1000;
        QTest::newRow("100,000 terms, no maximum") << 100000 << -1;
    }
    void storedHistory()
    {
        QFETCH(int, terms);
        QFETCH(int, maximum);
        const QString stored = history(terms);
        int kept = 0;
        QBENCHMARK {
            ui::SearchField field;
            field.setMaximumRecentItems(maximum);
            field.addRecentItems(stored, QLatin1Char(','));
            kept = field.recentItems().size();
        }
        QCOMPARE(kept, maximum < 0 ? terms / 2 + 1 : maximum);
    }

    // The menu behind the magnifier with 100,000 terms under a maximum of 100,000: opened again as it
    // is, and opened after a search changed the terms.
    void recentMenu_data()
    {
        QTest::addColumn<bool>("searchBefore");
        QTest::newRow("opened again") << false;
        QTest::newRow("opened after a search") << true;
    }
    void recentMenu()
    {
        QFETCH(bool, searchBefore);
        QStringList terms;
        for (int i = 0; i < 100000; ++i)
            terms << QStringLiteral("term %1").arg(i);
        ui::SearchField field;
        field.setMaximumRecentItems(100000);
        field.addRecentItems(terms);
        field.recentMenu()->grab();
        int n = 0;
        QBENCHMARK {
            if (searchBefore) {
                field.setText(QStringLiteral("term %1").arg(n++ % 100));
                field.submit();
            }
            // Laid out and drawn, as when it pops up.
            field.recentMenu()->grab();
        }
        QCOMPARE(field.recentItems().size(), 100000);
    }
};

QTEST_MAIN(BenchSearchField)
#include "bench_searchfield.moc"
