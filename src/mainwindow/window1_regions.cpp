// The region list: the catalogue sorted in the interface language, the search, the count and the
// selected region's flag, and the search field's recent terms.
#include "mainwindow/window1.h"

#include "flags/getflag.h"
#include "mainwindow/arlistbox.h"
#include "prefs/module1.h"
#include "regions/catalogue.h"
#include "regions/region.h"
#include "texts/modulelanguage.h"
#include "ui/canvas.h"
#include "ui/listbox.h"
#include "ui/searchfield.h"

#include <QLabel>
#include <limits>
#include <memory>

namespace {

enum SortColumn { kCode = 0, kGerman = 1, kEnglish = 2, kGermanKey = 3 };

std::shared_ptr<Region> regionAt(const ui::ListBox *list, int row)
{
    const auto *region = std::any_cast<std::shared_ptr<Region>>(&list->rowTagAt(row));
    return region ? *region : nullptr;
}

} // namespace

QString Window1::germanSortKey(const QString &german)
{
    QString key = german;
    key.replace(QStringLiteral("Ä"), QStringLiteral("Ae"), Qt::CaseInsensitive);
    key.replace(QStringLiteral("Ö"), QStringLiteral("Oe"), Qt::CaseInsensitive);
    return key;
}

bool Window1::germanList()
{
    // Only A-Z fold here; "de" has no other spelling.
    const QString lang = ModuleLanguage::LANG();
    return lang.size() == 2 && (lang[0] == QLatin1Char('d') || lang[0] == QLatin1Char('D'))
        && (lang[1] == QLatin1Char('e') || lang[1] == QLatin1Char('E'));
}

void Window1::AddRegion()
{
    regions::addRegions();
}

void Window1::FillRegionValues(const QString &searchText)
{
    // Removing the selected row is a change of selection: the flag must not show a region that a
    // launch would no longer pass.
    const bool hadSelection = LBRegionen->selectedRowIndex() >= 0;
    ListboxSort->removeAllRows();
    LBRegionen->removeAllRows();
    if (hadSelection)
        LBRegionen_SelectionChanged();

    if (searchText.isEmpty()) {
        auto system = std::make_shared<Region>();
        system->ISO3166_Code = QStringLiteral("OS");
        system->German = QStringLiteral("System Einstellungen");
        system->English = QStringLiteral("System locale");
        system->Flagge = Module1::GetFlag(system->ISO3166_Code);
        LBRegionen->addRow({QString(), ModuleLanguage::langSystemLocale()});
        const int row = LBRegionen->lastAddedRowIndex();
        // Without its picture the row still stands, just without a flag.
        LBRegionen->setRowImageAt(row, toFittedPixmap(system->Flagge,
                                                      QSize(ARListBox::kRowPictureWidth, ARListBox::kRowPictureHeight),
                                                      LBRegionen->devicePixelRatioF()));
        LBRegionen->setRowTagAt(row, std::move(system));
    }

    for (const std::shared_ptr<Region> &region : std::as_const(Module1::Regionen)) {
        ListboxSort->addRow({region->ISO3166_Code, region->German, region->English, germanSortKey(region->German)});
        ListboxSort->setRowTagAt(ListboxSort->lastAddedRowIndex(), region);
    }

    const bool german = germanList();
    const int sortColumn = german ? kGermanKey : kEnglish;
    ListboxSort->setColumnSortDirection(sortColumn, Qt::AscendingOrder);
    ListboxSort->setSortingColumn(sortColumn);
    ListboxSort->sort();

    const QString needle = searchText.toLower();
    const int shownColumn = german ? kGerman : kEnglish;
    const int rows = ListboxSort->rowCount();
    for (int r = 0; r < rows; ++r) {
        const QString name = ListboxSort->cellTextAt(r, shownColumn);
        if (searchText.isEmpty() || name.toLower().contains(needle)) {
            LBRegionen->addRow({QString(), name});
            LBRegionen->setRowTagAt(LBRegionen->lastAddedRowIndex(), regionAt(ListboxSort, r));
        }
    }

    LBRegionen->FitColumns();
    LabelRegionCount->setText(ModuleLanguage::langAnzahlRegionen() + QStringLiteral(": ")
                              + QString::number(LBRegionen->rowCount()));
}

void Window1::LBRegionen_SelectionChanged()
{
    const int row = LBRegionen->selectedRowIndex();
    if (row < 0) {
        cvFlag->hide();
        cvFlag->setToolTip(QString());
        return;
    }
    const std::shared_ptr<Region> region = regionAt(LBRegionen, row);
    cvFlag->setBackdrop(region ? region->Flagge : Picture());
    cvFlag->setToolTip(LBRegionen->cellTextAt(row, 1));
    cvFlag->show();
}

void Window1::LabelRegionCount_Opening()
{
    LabelRegionCount->setText(QString());
}

void Window1::SearchField1_Pressed()
{
    FillRegionValues(SearchField1->text());
}

void Window1::SearchField1_Opening()
{
    const qint64 maximum = Module1::MaximumRecentSearchItems;
    SearchField1->setMaximumRecentItems(
        int(qBound(qint64(std::numeric_limits<int>::min()), maximum, qint64(std::numeric_limits<int>::max()))));
    // The stored terms, split at every ",", only as far as the field's maximum reaches.
    SearchField1->addRecentItems(Module1::RecentSearches, QLatin1Char(','));
    searchTermsStored_ = SearchField1->recentItems().join(QLatin1Char(','));
}

void Window1::SearchField1_FocusLost()
{
    Module1::RecentSearches = SearchField1->recentItems().join(QLatin1Char(','));
    Module1::PrefsWrite();
    searchTermsStored_ = Module1::RecentSearches;
}

void Window1::storeSearchTermsAtEnd()
{
    // Only terms that changed since they were read or stored: an end without a search writes nothing.
    if (SearchField1->recentItems().join(QLatin1Char(',')) != searchTermsStored_)
        SearchField1_FocusLost();
}
