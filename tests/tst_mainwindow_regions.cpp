// The region list of the main window: order in both languages, search, count, flags, painting,
// column fitting, and the search field's recent terms across a restart.
#include "flags/getflag.h"
#include "mainwindow/arlistbox.h"
#include "mainwindow/window1.h"
#include "platform/errors.h"
#include "regions/region.h"
#include "support/mainwindowfixture.h"
#include "support/patience.h"
#include "ui/canvas.h"
#include "ui/listbox.h"
#include "ui/searchfield.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QtTest>

using testsupport::MainWindowFixture;

namespace {

// Collects column 1 of every row. Column 0 is the flag column and holds no text.
QStringList shownNames(const ARListBox *list)
{
    QStringList names;
    for (int r = 0; r < list->rowCount(); ++r)
        names << list->cellTextAt(r, 1);
    return names;
}

// Row tags are std::any. The pointer form of any_cast returns null for an empty tag or another
// type, so this yields nullptr instead of throwing.
std::shared_ptr<Region> regionOf(const ui::ListBox *list, int row)
{
    const auto *region = std::any_cast<std::shared_ptr<Region>>(&list->rowTagAt(row));
    return region ? *region : nullptr;
}

// Focuses the field and presses Return, the way a user would, so the field's own submit path runs.
void search(Window1 *w, const QString &text)
{
    w->SearchField1->setFocus();
    w->SearchField1->setText(text);
    QTest::keyClick(w->SearchField1, Qt::Key_Return);
}

// Measures every text as the width the test gives it.
class MeasuredList : public ARListBox
{
public:
    using ARListBox::ARListBox;
    // Widths per text; any text not listed measures 0.
    QHash<QString, qreal> widths;

protected:
    // Replaces font measuring with the table, so FitColumns gives exact results whatever fonts the
    // platform has.
    qreal measureText(const QString &text) const override { return widths.value(text, 0); }
};

} // namespace

// Each private slot is one test of the region list. init resets the shared fixture before each,
// and the window is closed after the last.
class TestRegionList : public QObject
{
    Q_OBJECT
    MainWindowFixture fx;

private slots:
    void init() { fx.resetState(); }
    void cleanupTestCase() { fx.closeWindow(); }

    void englishList()
    {
        Window1 *w = fx.open();
        // Fill again before anything paints: only the System row has a picture then.
        w->FillRegionValues(QString());
        ARListBox *list = w->LBRegionen;
        QCOMPARE(list->rowCount(), 257);
        QCOMPARE(w->LabelRegionCount->text(), QStringLiteral("Number of regions: 257"));
        const QStringList names = shownNames(list);
        // The System row comes first, then the catalogue sorted by English name.
        QCOMPARE(names.mid(0, 4), (QStringList{"System locale", "Afghanistan", "Aland Islands", "Albania"}));
        QCOMPARE(names.last(), QStringLiteral("Zimbabwe"));
        for (int r = 0; r < list->rowCount(); ++r)
            QCOMPARE(list->cellTextAt(r, 0), QString());

        const auto system = regionOf(list, 0);
        QCOMPARE(system->ISO3166_Code, QStringLiteral("OS"));
        QCOMPARE(system->English, QStringLiteral("System locale"));
        QCOMPARE(system->German, QStringLiteral("System Einstellungen"));
        // The System region is an entry of its own with code OS and is not part of the catalogue.
        QVERIFY(!Module1::Regionen.contains(system));
        // The System flag is 27×16 in device-independent pixels.
        QCOMPARE(list->rowImageAt(0).deviceIndependentSize(), QSizeF(27, 16));
        for (int r = 1; r < list->rowCount(); ++r)
            QVERIFY(list->rowImageAt(r).isNull());

        // The rows carry the catalogue's own entries.
        for (int r = 1; r < list->rowCount(); ++r)
            QVERIFY(Module1::Regionen.contains(regionOf(list, r)));
        // A fill selects nothing.
        QCOMPARE(list->selectedRowIndex(), -1);

        // Each fill without a search text makes a new System entry.
        w->FillRegionValues(QString());
        // The pointers differ, so a fill without a search text creates a new System object each
        // time.
        QVERIFY(regionOf(list, 0) != system);

        // The hidden sort list holds every catalogue entry with its German key.
        QCOMPARE(w->ListboxSort->rowCount(), 256);
        QCOMPARE(w->ListboxSort->sortingColumn(), 2);
        for (int r = 0; r < 256; ++r)
            QCOMPARE(w->ListboxSort->cellTextAt(r, 3), Window1::germanSortKey(w->ListboxSort->cellTextAt(r, 1)));
    }

    // The list counts as German only when LANG equals "de" in any letter case. A regional tag like
    // de-AT falls back to the English order.
    void germanList_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("german");
        QTest::newRow("de") << "de" << true;
        QTest::newRow("DE") << "DE" << true;
        QTest::newRow("De") << "De" << true;
        QTest::newRow("en") << "en" << false;
        QTest::newRow("fr") << "fr" << false;
        QTest::newRow("de-AT") << "de-AT" << false;
    }

    void germanList()
    {
        QFETCH(QString, lang);
        QFETCH(bool, german);
        fx.texts.insert("ModuleLanguage.LANG", lang);
        // The System row's text comes from langSystemLocale in either language.
        fx.texts.insert("ModuleLanguage.langSystemLocale", "Systemeinstellung");
        Window1 *w = fx.open();
        const QStringList names = shownNames(w->LBRegionen);
        QCOMPARE(names.size(), 257);
        QCOMPARE(names.first(), QStringLiteral("Systemeinstellung"));
        if (!german) {
            QCOMPARE(names.at(1), QStringLiteral("Afghanistan"));
            QCOMPARE(names.last(), QStringLiteral("Zimbabwe"));
            return;
        }
        // German order sorts on column 3, the key column.
        QCOMPARE(w->ListboxSort->sortingColumn(), 3);
        // Keys spell umlauts as two letters, so Ägypten sorts as "AEgypten" and lands before
        // Afghanistan because e precedes f.
        QCOMPARE(names.mid(1, 5),
                 (QStringList{"Ägypten", "Äquatorialguinea", "Äthiopien", "Afghanistan", "Aland"}));
        const auto follows = [&](const char *a, const char *b) {
            return names.indexOf(QString::fromUtf8(b)) == names.indexOf(QString::fromUtf8(a)) + 1;
        };
        QVERIFY(follows("Norwegen", "Österreich"));
        QVERIFY(follows("Österreich", "Oman"));
        QVERIFY(follows("Dänemark", "Deutschland"));
        QVERIFY(follows("Griechenland", "Grönland"));
        // ö keys as "Oe" and ß stays, so Grönland ("GrOenland") falls between Griechenland and
        // Großbritannien.
        QVERIFY(follows("Grönland", "Großbritannien und Nordirland"));
        QCOMPARE(names.last(), QStringLiteral("Zypern"));
    }

    void germanSortKey_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        // The rows show ä, Ö and ö each turning into the capital vowel plus a small e, while ü and
        // ß stay as they are.
        QTest::newRow("capital Ö") << "Österreich" << "Oesterreich";
        QTest::newRow("small ä") << "Dänemark" << "DAenemark";
        QTest::newRow("both") << "Färöer" << "FAerOeer";
        QTest::newRow("ü and ß stay") << "Südgroß" << "Südgroß";
    }

    void germanSortKey()
    {
        QFETCH(QString, name);
        QFETCH(QString, key);
        QCOMPARE(Window1::germanSortKey(name), key);
    }

    // Columns: language, search text, expected row count (−1 skips the count check), and names
    // that must and must not be shown.
    void search_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QStringList>("notFound");
        QTest::newRow("land, English") << "en" << "land" << 31 << QStringList{"Finland", "Greenland"} << QStringList{};
        QTest::newRow("LAND, English") << "en" << "LAND" << 31 << QStringList{"Finland"} << QStringList{};
        QTest::newRow("land, German") << "de" << "land" << 17 << QStringList{"Deutschland", "Grönland"}
                                      << QStringList{};
        QTest::newRow("LAND, German") << "de" << "LAND" << 17 << QStringList{"Deutschland"} << QStringList{};
        // "ae" matches literally and not as an umlaut: Israel contains it, Ägypten's shown name
        // does not.
        QTest::newRow("ae is no umlaut") << "de" << "ae" << -1 << QStringList{"Israel"} << QStringList{"Ägypten"};
        QTest::newRow("ägypten") << "de" << "ägypten" << 1 << QStringList{"Ägypten"} << QStringList{};
        QTest::newRow("ÄGYPTEN") << "de" << "ÄGYPTEN" << 1 << QStringList{"Ägypten"} << QStringList{};
        // "sud" matches Sudan and Südsudan, which contains "sudan", but not Südafrika: u never
        // matches ü.
        QTest::newRow("u is not ü") << "de" << "sud" << -1 << QStringList{"Sudan", "Südsudan"}
                                    << QStringList{"Südafrika"};
        // Only shown names are searched: Denmark and Sweden contain "de", Germany does not.
        QTest::newRow("codes are not searched") << "en" << "de" << -1 << QStringList{"Denmark", "Sweden"}
                                                << QStringList{"Germany"};
        // The German name is not searched while the list is English.
        QTest::newRow("other language not searched") << "en" << "deutschland" << 0 << QStringList{}
                                                     << QStringList{};
        // Any search text hides the System row, even one matching its name.
        QTest::newRow("System row hidden") << "en" << "system" << 0 << QStringList{} << QStringList{};
        // A single space is not trimmed away: it keeps only names that contain a space.
        QTest::newRow("spaces are a search text") << "en" << " " << -1 << QStringList{"United States of America"}
                                                  << QStringList{"Germany", "System locale"};
        QTest::newRow("no hits") << "en" << "qqq" << 0 << QStringList{} << QStringList{};
    }

    void search()
    {
        QFETCH(QString, lang);
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QStringList, found);
        QFETCH(QStringList, notFound);
        fx.texts.insert("ModuleLanguage.LANG", lang);
        Window1 *w = fx.open();
        ::search(w, text);
        const QStringList names = shownNames(w->LBRegionen);
        if (count >= 0)
            QCOMPARE(names.size(), count);
        // The System row is absent under every search text in these rows.
        QVERIFY(!names.contains(QStringLiteral("System locale")));
        for (const QString &name : found)
            QVERIFY2(names.contains(name), qPrintable(name));
        for (const QString &name : notFound)
            QVERIFY2(!names.contains(name), qPrintable(name));
        // The count label always reports the rows shown.
        QCOMPARE(w->LabelRegionCount->text(), QStringLiteral("Number of regions: %1").arg(names.size()));
        if (names.isEmpty())
            QCOMPARE(w->LBRegionen->columnWidths(), QStringLiteral("32,32"));
        QCOMPARE(w->LBRegionen->selectedRowIndex(), -1);

        // Return in the emptied field brings back everything.
        ::search(w, QString());
        QCOMPARE(w->LBRegionen->rowCount(), 257);
        QCOMPARE(regionOf(w->LBRegionen, 0)->ISO3166_Code, QStringLiteral("OS"));
    }

    // The selected row drives cvFlag: its picture, its tooltip and whether it is visible.
    void selectedRegionsFlag()
    {
        Window1 *w = fx.open();
        ARListBox *list = w->LBRegionen;
        const int germany = shownNames(list).indexOf("Germany");
        list->setSelectedRowIndex(germany);
        QVERIFY(!w->cvFlag->isHidden());
        QCOMPARE(w->cvFlag->toolTip(), QStringLiteral("Germany"));
        // The canvas shows the very flag object stored on the region.
        QCOMPARE(w->cvFlag->backdrop(), regionOf(list, germany)->Flagge);
        QVERIFY(w->cvFlag->backdrop());

        list->setSelectedRowIndex(0);
        QCOMPARE(w->cvFlag->toolTip(), QStringLiteral("System locale"));
        // The System row shows the flag GetFlag returns for "OS".
        QCOMPARE(w->cvFlag->backdrop(), Module1::GetFlag("OS"));

        list->setSelectedRowIndex(-1);
        // With no selection the canvas is hidden and its tooltip cleared.
        QVERIFY(w->cvFlag->isHidden());
        QCOMPARE(w->cvFlag->toolTip(), QString());

        // Drawn at the picture's own size, not fitted into the canvas.
        list->setSelectedRowIndex(germany);
        // The flag is rendered at its own size and the pixels at (2, 2) and (60, 60) are compared.
        // A flag scaled to fit the canvas would differ there.
        const QImage canvas = w->cvFlag->grab().toImage();
        const QImage own = toPixmap(regionOf(list, germany)->Flagge, pictureSize(regionOf(list, germany)->Flagge))
                               .toImage()
                               .convertToFormat(canvas.format());
        QCOMPARE(canvas.pixel(2, 2), own.pixel(2, 2));
        QCOMPARE(canvas.pixel(60, 60), own.pixel(60, 60));
    }

    void germanTooltip()
    {
        fx.texts.insert("ModuleLanguage.LANG", "de");
        Window1 *w = fx.open();
        w->LBRegionen->setSelectedRowIndex(shownNames(w->LBRegionen).indexOf("Deutschland"));
        QCOMPARE(w->cvFlag->toolTip(), QStringLiteral("Deutschland"));
    }

    void paintsStripesSelectionAndFlags()
    {
        const QColor even(0x10, 0x20, 0x30), odd(0x40, 0x50, 0x60), orange(0xFF, 0x80, 0x00);
        fx.appearance.rowColors = {even, odd};
        Window1 *w = fx.open();
        ARListBox *list = w->LBRegionen;
        ::search(w, "germany");
        // Only Germany matches, so all positions below row 0 are empty.
        QCOMPARE(list->rowCount(), 1);

        // Row 0 and the empty positions below it alternate, also with nothing selected.
        const auto at = [&](int y) { return QColor(list->viewport()->grab().toImage().pixel(150, y)); };
        QCOMPARE(at(13), even);
        QCOMPARE(at(39), odd);
        QCOMPARE(at(65), even);
        QCOMPARE(at(91), odd);

        list->setSelectedRowIndex(0);
        // The selection paints orange over the even stripe; the row below keeps its odd stripe.
        QCOMPARE(at(13), orange);
        QCOMPARE(at(39), odd);

        // Without alternate rows nothing of this class fills an unselected row; the selection stays orange.
        list->bAlternateRows = false;
        QCOMPARE(at(13), orange);
        QCOMPARE(at(39), list->palette().color(QPalette::Base));
        list->bAlternateRows = true;

        // Flags come when their row is painted, and only for rows that come into view.
        ::search(w, QString());
        // After a refill the flags are empty again until their rows paint.
        QVERIFY(list->rowImageAt(1).isNull());
        // A grab paints only the visible rows, so row 1 gets its flag while row 200, out of view,
        // stays empty.
        list->viewport()->grab();
        QCOMPARE(list->rowImageAt(1).deviceIndependentSize(), QSizeF(27, 16));
        QVERIFY(list->rowImageAt(200).isNull());

        // A row selected before it was ever painted unselected gets its flag once it is painted unselected.
        list->setSelectedRowIndex(200);
        list->scrollTo(list->model()->index(200, 0));
        list->viewport()->grab();
        QVERIFY(list->rowImageAt(200).isNull());
        list->setSelectedRowIndex(-1);
        list->viewport()->grab();
        QVERIFY(!list->rowImageAt(200).isNull());
    }

    // A width is the widest measured text in the column, header included, rounded to whole pixels
    // plus 4: 100.9 gives 105 and 120.99 gives 125. A column whose texts all measure 0 gets 32,
    // and a column headed ":" gets 0.
    void fitColumns_data()
    {
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QString>("widths");
        const QList<QStringList> rows{{"", "wide"}, {"", "narrow"}};
        QTest::newRow("flag column and widest name") << QStringList{"", ""} << rows << "32,105";
        QTest::newRow("header counts") << QStringList{"", "header"} << rows << "32,125";
        QTest::newRow("colon header is zero") << QStringList{":", ""} << rows << "0,105";
        QTest::newRow("no rows") << QStringList{"", ""} << QList<QStringList>{} << "32,32";
        QTest::newRow("one column") << QStringList{""} << QList<QStringList>{{"wide"}} << "105";
    }

    void fitColumns()
    {
        QFETCH(QStringList, headers);
        QFETCH(QList<QStringList>, rows);
        QFETCH(QString, widths);
        // The list gets one column per header.
        MeasuredList list(int(headers.size()));
        list.widths = {{"wide", 100.9}, {"narrow", 12.2}, {"header", 120.99}};
        for (int c = 0; c < headers.size(); ++c)
            list.setHeaderAt(c, headers.at(c));
        for (const QStringList &row : rows)
            list.addRow(row);
        list.FitColumns();
        // columnWidths returns the widths as a comma-separated list.
        QCOMPARE(list.columnWidths(), widths);
    }

    // The stored terms are split at commas, and terms beyond the maximum are dropped from the end.
    void recentTermsAtOpening_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<qint64>("maximum");
        QTest::addColumn<QStringList>("terms");
        QTest::newRow("two") << "a,b" << qint64(20) << QStringList{"a", "b"};
        QTest::newRow("none") << "" << qint64(20) << QStringList{};
        // A comma is always a separator; there is no escaping, so one stored term can come back as
        // two.
        QTest::newRow("comma inside a term splits it") << "new,york,x" << qint64(20)
                                                       << QStringList{"new", "york", "x"};
        QTest::newRow("beyond the maximum") << "a,b,c" << qint64(2) << QStringList{"a", "b"};
    }

    void recentTermsAtOpening()
    {
        QFETCH(QString, stored);
        QFETCH(qint64, maximum);
        QFETCH(QStringList, terms);
        // The module state is set before opening because the window reads it when built.
        Module1::RecentSearches = stored;
        Module1::MaximumRecentSearchItems = maximum;
        Window1 *w = fx.open();
        QCOMPARE(w->SearchField1->maximumRecentItems(), int(maximum));
        QCOMPARE(w->SearchField1->recentItems(), terms);
    }

    void recentTermsSurviveARestart()
    {
        Window1 *w = fx.open();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w, testsupport::kPatienceMs));
        ::search(w, "land");
        ::search(w, "ger");
        ::search(w, "land");
        QCOMPARE(w->SearchField1->recentItems(), (QStringList{"land", "ger"}));

        // Every loss of focus stores the terms, whether they changed or not.
        w->LBRegionen->setFocus();
        QCOMPARE(Module1::RecentSearches, QStringLiteral("land,ger"));
        QCOMPARE(fx.preferences.values.value("RecentSearches").toString(), QStringLiteral("land,ger"));
        QCOMPARE(fx.preferences.values.value("MaximumRecentSearchItems").toLongLong(), 20);
        // The write count before the next focus change; one more loss of focus must add exactly
        // one write, though nothing changed.
        const int writes = int(fx.preferences.writes.count("RecentSearches"));
        w->SearchField1->setFocus();
        w->LBRegionen->setFocus();
        QCOMPARE(int(fx.preferences.writes.count("RecentSearches")), writes + 1);

        // A new run: the module state starts empty and the preferences bring the terms back.
        fx.closeWindow();
        Module1::RecentSearches.clear();
        Module1::PrefsRead();
        w = fx.open();
        QCOMPARE(w->SearchField1->recentItems(), (QStringList{"land", "ger"}));

        // The menu: heading, terms, clear; clearing and leaving the field stores the empty text.
        QMenu menu;
        w->SearchField1->buildRecentMenu(&menu);
        QStringList texts;
        for (QAction *a : menu.actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(texts, (QStringList{"Recent searches", "land", "ger", "-", "Clear"}));
        // The action at index 2 is "ger". Triggering it fills the field and runs the search.
        menu.actions().at(2)->trigger(); // a chosen term searches at once
        QCOMPARE(w->SearchField1->text(), QStringLiteral("ger"));
        // The row count equals the number of shown names containing "ger", so every shown row
        // matches.
        QCOMPARE(w->LBRegionen->rowCount(), shownNames(w->LBRegionen).filter("ger", Qt::CaseInsensitive).size());
        // The chosen term moves to the front.
        QCOMPARE(w->SearchField1->recentItems(), (QStringList{"ger", "land"}));
        // The last action is Clear, which empties the terms.
        menu.actions().last()->trigger();
        QVERIFY(w->SearchField1->recentItems().isEmpty());
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w, testsupport::kPatienceMs));
        w->SearchField1->setFocus();
        w->LBRegionen->setFocus();
        // Leaving the field after clearing stores an empty text.
        QCOMPARE(fx.preferences.values.value("RecentSearches").toString(), QString());
    }

    // A history of 100,000 terms under a stored maximum of 100,000: all are kept and stored again, and
    // the menu behind the magnifier lists the newest of them; it is made once and shown again as it
    // is until the terms change.
    void aLongHistoryKeepsItsMenu()
    {
        // Terms are stored as "term 0" to "term 99999", with term 0 first and therefore newest.
        QStringList stored;
        for (int i = 0; i < 100000; ++i)
            stored << QStringLiteral("term %1").arg(i);
        Module1::RecentSearches = stored.join(QLatin1Char(','));
        Module1::MaximumRecentSearchItems = 100000;
        Window1 *w = fx.open();
        QCOMPARE(w->SearchField1->recentItems().size(), 100000);

        const auto termsOf = [](const QMenu *menu) {
            QList<QAction *> terms;
            for (QAction *a : menu->actions())
                if (a->objectName() == QLatin1String("recentSearch"))
                    terms << a;
            return terms;
        };
        // The menu lists only the first kMaxMenuTerms terms, starting at term 0, and ends with the
        // clear entry.
        QMenu *menu = w->SearchField1->recentMenu();
        const QList<QAction *> shown = termsOf(menu);
        QCOMPARE(shown.size(), ui::SearchField::kMaxMenuTerms);
        QCOMPARE(shown.constFirst()->text(), QStringLiteral("term 0"));
        QCOMPARE(shown.constLast()->text(), QStringLiteral("term %1").arg(ui::SearchField::kMaxMenuTerms - 1));
        QCOMPARE(menu->actions().constLast()->objectName(), QStringLiteral("recentSearchesClear"));
        // The same menu object comes back while the terms are unchanged, with the same actions.
        QCOMPARE(w->SearchField1->recentMenu(), menu);
        QCOMPARE(termsOf(w->SearchField1->recentMenu()), shown);

        // Choosing a term moves it to the top: the next opening shows that.
        shown.at(5)->trigger();
        QCOMPARE(termsOf(w->SearchField1->recentMenu()).constFirst()->text(), QStringLiteral("term 5"));
        QCOMPARE(w->SearchField1->recentItems().size(), 100000);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w, testsupport::kPatienceMs));
        w->SearchField1->setFocus();
        w->LBRegionen->setFocus();
        // 99999 commas means all 100000 terms were stored; none was dropped at the maximum.
        QCOMPARE(Module1::RecentSearches.count(QLatin1Char(',')), 99999);
        QCOMPARE(Module1::MaximumRecentSearchItems, 100000);

        // Clearing leaves a menu with no term actions.
        w->SearchField1->clearRecentItems();
        QVERIFY(termsOf(w->SearchField1->recentMenu()).isEmpty());
    }

    void failedStoreIsReported()
    {
        // A store that cannot write: the focus moves on and the window keeps working.
        class FailingStore : public testsupport::MemoryPreferenceStore
        {
        public:
            // Every write of a text throws platform::Error with the message "disk full".
            void setText(const QString &, const QString &) override { throw platform::Error("disk full"); }
        } failing;
        // While fake is in scope the window writes through failing, as the expected "disk full"
        // message shows.
        platform::ScopedFake<platform::PreferenceStore> fake(failing);
        Window1 *w = fx.open();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w, testsupport::kPatienceMs));
        ::search(w, "land");
        // The failed store must log a critical message containing "disk full"; QTest fails the
        // test if the expected message never arrives.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("disk full"));
        w->LBRegionen->setFocus();
        // The focus still reaches the list despite the failed write.
        QCOMPARE(QApplication::focusWidget(), w->LBRegionen);
        // The "land" search result of 31 rows is still in place.
        QCOMPARE(w->LBRegionen->rowCount(), 31);
        // The window closes while the failing store is still installed.
        fx.closeWindow();
    }
};

QTEST_MAIN(TestRegionList)
#include "tst_mainwindow_regions.moc"
