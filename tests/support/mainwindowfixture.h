#pragma once
// What the main-window tests share: fakes for the appearance, the preferences and the pointer, texts
// under the test's control, and a clean way to open and close the window.

#include "mainwindow/filetypesdrop.h"
#include "mainwindow/window1.h"
#include "platform/nativewindow.h"
#include "prefs/module1.h"
#include "regions/region.h"
#include "support/fakeappearance.h"
#include "support/fakepreferences.h"
#include "support/patience.h"
#include "texts/textlookup.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QTest>

namespace testsupport {

// Real window geometry; the pointer is wherever the test puts it (native coordinates).
class FakeNativeWindows : public platform::QtNativeWindows
{
public:
    QPointF pointer;
    QPointF mouseLocation() override { return pointer; }
};

class MainWindowFixture
{
public:
    FakeAppearance appearance;
    MemoryPreferenceStore preferences;
    FakeNativeWindows native;
    // Texts that differ from the defaults, by key ("ModuleLanguage.LANG").
    QHash<QString, QString> texts;

    MainWindowFixture()
    {
        // As at start-up: the drop types that the zone and the window accept.
        FileTypesDrop::_Initialize();
        platform::Registry<platform::Appearance>::setOverride(&appearance);
        platform::Registry<platform::PreferenceStore>::setOverride(&preferences);
        platform::Registry<platform::NativeWindows>::setOverride(&native);
        useTestTexts();
    }

    // Texts from the test's table, else the defaults (whatever the interface language).
    void useTestTexts()
    {
        texts::setSource([this](const QString &key, const QString &) -> std::optional<QString> {
            const auto it = this->texts.constFind(key);
            if (it == this->texts.constEnd())
                return std::nullopt;
            return *it;
        });
    }
    // The program's own tables, as in a real run (the German look shows German texts).
    static void useShippedTexts() { texts::setSource({}); }
    ~MainWindowFixture()
    {
        closeWindow();
        texts::setSource({});
        platform::Registry<platform::NativeWindows>::setOverride(nullptr);
        platform::Registry<platform::PreferenceStore>::setOverride(nullptr);
        platform::Registry<platform::Appearance>::setOverride(nullptr);
    }

    // A fresh start of the program's state: nothing kept from an earlier window or run.
    void resetState()
    {
        closeWindow();
        appearance.dark = false;
        appearance.macOS26 = false;
        appearance.rowColors.clear();
        preferences.values.clear();
        preferences.writes.clear();
        texts.clear();
        Module1::RecentSearches.clear();
        Module1::MaximumRecentSearchItems = 20;
        Module1::Regionen.clear();
    }

    Window1 *open()
    {
        Window1 *w = Window1::instance();
        if (!QTest::qWaitForWindowExposed(w, testsupport::kPatienceMs))
            qWarning("main window not exposed");
        return w;
    }

    static void closeWindow()
    {
        if (Window1 *w = ui::existingInstance<Window1>())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
};

} // namespace testsupport
