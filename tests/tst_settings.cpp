/*
 * Tests the recent-searches settings window, opened through ui::showSingle, against an in-memory
 * preference store that records every write and a fake appearance. init installs both fakes and
 * resets Module1's shared statics, and cleanup closes and destroys the window before removing the
 * fakes. The window opens in a loading phase, during which TimerLoaded repeats and SettingsLoaded
 * is false; changes in that phase reach Module1 but are not written, and each change after it is
 * written at once. The tests also check the fixed frameless layout, value clamping, the default
 * button, closing keys, the background, a failing store and placement on the owner window.
 */
#include "platform/errors.h"
#include "prefs/module1.h"
#include "prefs/wsettings.h"
#include "support/fakeappearance.h"
#include "support/fakepreferences.h"
#include "support/patience.h"
#include "texts/textlookup.h"
#include "ui/menus.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QtTest>

using testsupport::FakeAppearance;
using testsupport::MemoryPreferenceStore;

namespace {

// A store that cannot keep anything.
class FailingStore : public MemoryPreferenceStore
{
public:
    // Every write throws; reads still come from the memory store, so the window can open and load
    // as usual.
    void setText(const QString &, const QString &) override { throw platform::Error("disk full"); }
    void setInteger(const QString &, qint64) override { throw platform::Error("disk full"); }
};

// The next widget that the Tab key reaches.
QWidget *nextTabStop(QWidget *widget)
{
    // Follows the focus chain until a widget takes Tab focus, and stops back at the start if none
    // does.
    QWidget *next = widget->nextInFocusChain();
    while (next != widget && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

// What the program holds before anything is read or set, as at a fresh start.
const qint64 kMaximumAtStart = Module1::MaximumRecentSearchItems;

QRect inWindow(const QWidget *control)
{
    // The control's rectangle in its window's coordinates, so that controls inside the group box
    // compare with window positions.
    return QRect(control->mapTo(control->window(), QPoint(0, 0)), control->size());
}

} // namespace

// A fresh memory store and the reset Module1 statics give every test the same start; tests read
// store.writes to see what the window wrote.
class TestSettings : public QObject
{
    Q_OBJECT

    MemoryPreferenceStore store;
    FakeAppearance appearance;
    // Keeps the memory store installed as the platform's preference store until reset in cleanup.
    std::unique_ptr<platform::ScopedFake<platform::PreferenceStore>> storeGuard;
    std::unique_ptr<platform::ScopedFake<platform::Appearance>> appearanceGuard;

    // Counts write records for the key, so writing the same value twice counts twice.
    int storedMaximums() const { return store.writes.count(QStringLiteral("MaximumRecentSearchItems")); }

    void waitUntilLoaded(wSettings *w)
    {
        // Polls while running the event loop, which lets TimerLoaded fire; it fails if loading
        // does not finish within the default QTRY timeout.
        QTRY_VERIFY(w->SettingsLoaded);
    }

private slots:
    void initTestCase()
    {
        // Every key gets nullopt, so the window shows its built-in English texts, which the checks
        // below expect.
        texts::setSource([](const QString &, const QString &) { return std::optional<QString>(); });
    }

    void init()
    {
        // Clears both the stored values and the write log from the last test.
        store = MemoryPreferenceStore();
        appearance.dark = false;
        storeGuard = std::make_unique<platform::ScopedFake<platform::PreferenceStore>>(store);
        appearanceGuard = std::make_unique<platform::ScopedFake<platform::Appearance>>(appearance);
        // Module1's statics are shared by all tests and changed by many, so they are reset to the
        // start value of 20 here.
        Module1::MaximumRecentSearchItems = 20;
        Module1::RecentSearches.clear();
    }

    void cleanup()
    {
        // The window is destroyed before the store and appearance fakes go away.
        if (wSettings *w = ui::existingInstance<wSettings>())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        storeGuard.reset();
        appearanceGuard.reset();
    }

    void layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::newRow("close") << "PushButton1" << QRect(121, 168, 121, 20) << "Close";
        QTest::newRow("group") << "gbRecentSearches" << QRect(20, 20, 323, 127) << "Count of recent searches";
        QTest::newRow("default") << "ButtonRecentSearches" << QRect(40, 106, 126, 20) << "Default value";
        // The label shows the maximum of 20 set in init.
        QTest::newRow("label") << "LabelVolume" << QRect(40, 46, 281, 20) << "20";
        QTest::newRow("slider") << "SliderRecentSearches" << QRect(40, 63, 281, 23) << "";
    }

    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        wSettings *w = ui::showSingle<wSettings>();
        QVERIFY(w->isVisible());
        // Minimum and maximum equal the size, so the window cannot be resized.
        QCOMPARE(w->size(), QSize(363, 208));
        QCOMPARE(w->minimumSize(), QSize(363, 208));
        QCOMPARE(w->maximumSize(), QSize(363, 208));
        QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(w->windowTitle().isEmpty());

        auto *control = w->findChild<QWidget *>(name);
        QVERIFY(control);
        QVERIFY(control->isVisible() && control->isEnabled());
        // A button may be larger than its row: it must cover the listed rectangle, keep its centre
        // within 1 px of it and be no smaller than its size hint in either direction.
        if (auto *button = qobject_cast<QPushButton *>(control)) {
            // A button grows around its place when its whole text needs more room.
            QVERIFY(inWindow(control).contains(geometry));
            QVERIFY((inWindow(control).center() - geometry.center()).manhattanLength() <= 1);
            QVERIFY(button->size().expandedTo(button->sizeHint()) == button->size());
            QCOMPARE(button->text(), text);
        } else {
            // Controls other than buttons must match exactly.
            QCOMPARE(inWindow(control), geometry);
        }
        if (auto *box = qobject_cast<QGroupBox *>(control))
            QCOMPARE(box->title(), text);
        else if (auto *label = qobject_cast<QLabel *>(control))
            QCOMPARE(label->text(), text);
    }

    void controlSettings()
    {
        wSettings *w = ui::showSingle<wSettings>();
        QSlider *slider = w->SliderRecentSearches();
        QCOMPARE(slider->minimum(), 0);
        // The range 0–50 is what stored values are clamped to when the window opens.
        QCOMPARE(slider->maximum(), 50);
        QCOMPARE(slider->singleStep(), 1);
        QCOMPARE(slider->pageStep(), 5);
        QCOMPARE(slider->tickPosition(), QSlider::NoTicks);
        QVERIFY(slider->hasTracking());
        QVERIFY(w->PushButton1()->isDefault());
        QVERIFY(!w->ButtonRecentSearches()->isDefault());
        QCOMPARE(w->LabelVolume()->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        // Sizes in logical pixels, as in the main window, whatever the desktop font.
        QCOMPARE(w->gbRecentSearches()->font().pixelSize(), 11);
        QCOMPARE(w->LabelVolume()->font().pixelSize(), 11);
        // A repeating 100 ms timer that is running at opening; the loading phase ends when it
        // stops.
        QCOMPARE(w->TimerLoaded()->interval(), 100);
        QVERIFY(w->TimerLoaded()->isActive());
        QVERIFY(!w->TimerLoaded()->isSingleShot());
        // Tab order: down the window, the slider, "Default value" below it, Close, and round again.
        QCOMPARE(nextTabStop(w->SliderRecentSearches()), w->ButtonRecentSearches());
        QCOMPARE(nextTabStop(w->ButtonRecentSearches()), w->PushButton1());
        QCOMPARE(nextTabStop(w->PushButton1()), w->SliderRecentSearches());
    }

    void opensWithTheMaximumAndWritesNothingWhileLoading_data()
    {
        QTest::addColumn<qint64>("maximum");
        QTest::addColumn<int>("shown");
        QTest::newRow("start value") << qint64(20) << 20;
        QTest::newRow("stored 35") << qint64(35) << 35;
        QTest::newRow("zero") << qint64(0) << 0;
        QTest::newRow("fifty") << qint64(50) << 50;
        // Out-of-range stored values show at the nearest end: 99 → 50, −7 → 0, and 2147483648,
        // just past the int range, → 50 like any value above the range.
        QTest::newRow("edited store: above the range") << qint64(99) << 50;
        QTest::newRow("edited store: below the range") << qint64(-7) << 0;
        QTest::newRow("edited store: beyond int") << qint64(1) + std::numeric_limits<int>::max() << 50;
    }

    void opensWithTheMaximumAndWritesNothingWhileLoading()
    {
        QFETCH(qint64, maximum);
        QFETCH(int, shown);
        // Module1 reads the stored value, and the write log is emptied so only the window's own
        // writes are seen.
        store.values.insert(QStringLiteral("MaximumRecentSearchItems"), QVariant::fromValue<qint64>(maximum));
        Module1::PrefsRead();
        store.writes.clear();

        wSettings *w = ui::showSingle<wSettings>();
        QVERIFY(!w->SettingsLoaded);
        QCOMPARE(w->SliderRecentSearches()->value(), shown);
        QCOMPARE(w->LabelVolume()->text(), QString::number(shown));
        // Showing a clamped value does not write it back, neither at opening nor once loading
        // ends.
        QVERIFY(store.writes.isEmpty());
        waitUntilLoaded(w);
        QVERIFY(!w->TimerLoaded()->isActive());
        QVERIFY(store.writes.isEmpty());
    }

    void changesAreStoredOnceLoaded()
    {
        Module1::MaximumRecentSearchItems = 35;
        wSettings *w = ui::showSingle<wSettings>();
        // A change in the loading phase is held but not stored.
        w->SliderRecentSearches()->setValue(30);
        QCOMPARE(Module1::MaximumRecentSearchItems, 30);
        QCOMPARE(storedMaximums(), 0);
        waitUntilLoaded(w);

        // Each step of the knob is stored, not only the last.
        w->SliderRecentSearches()->setFocus();
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(w->SliderRecentSearches(), Qt::Key_Right);
        QCOMPARE(storedMaximums(), 3);
        QCOMPARE(w->LabelVolume()->text(), QStringLiteral("33"));
        QCOMPARE(store.values.value("MaximumRecentSearchItems").toLongLong(), 33);

        w->SliderRecentSearches()->setValue(0);
        QCOMPARE(w->LabelVolume()->text(), QStringLiteral("0"));
        QCOMPARE(Module1::MaximumRecentSearchItems, 0);
        QCOMPARE(store.values.value("MaximumRecentSearchItems").toLongLong(), 0);
        // The maximum is stored as a 64-bit integer.
        QCOMPARE(store.values.value("MaximumRecentSearchItems").typeId(), QMetaType::LongLong);
    }

    void defaultValueButton()
    {
        Module1::MaximumRecentSearchItems = 35;
        wSettings *w = ui::showSingle<wSettings>();
        waitUntilLoaded(w);
        // The default is 20; going from 35 to 20 writes once.
        QTest::mouseClick(w->ButtonRecentSearches(), Qt::LeftButton);
        QCOMPARE(w->SliderRecentSearches()->value(), 20);
        QCOMPARE(w->LabelVolume()->text(), QStringLiteral("20"));
        QCOMPARE(Module1::MaximumRecentSearchItems, 20);
        QCOMPARE(store.values.value("MaximumRecentSearchItems").toLongLong(), 20);
        QCOMPARE(storedMaximums(), 1);
        // Already at 20: nothing changes.
        QTest::mouseClick(w->ButtonRecentSearches(), Qt::LeftButton);
        QCOMPARE(storedMaximums(), 1);
        QVERIFY(w->isVisible());
    }

    // A fresh home keeps 20 terms, and "Default value" puts back just what a fresh home has.
    void aFreshHomeKeepsTwentyTerms()
    {
        // With the start value restored, reading an empty store leaves 20.
        Module1::MaximumRecentSearchItems = kMaximumAtStart;
        Module1::PrefsRead();
        QCOMPARE(Module1::MaximumRecentSearchItems, 20);
        wSettings *w = ui::showSingle<wSettings>();
        waitUntilLoaded(w);
        QCOMPARE(w->LabelVolume()->text(), QStringLiteral("20"));
        w->SliderRecentSearches()->setValue(35);
        QTest::mouseClick(w->ButtonRecentSearches(), Qt::LeftButton);
        // The default button gives the same value as a fresh start.
        QCOMPARE(Module1::MaximumRecentSearchItems, kMaximumAtStart);
    }

    void oneInstanceAndAFreshOneAfterClosing()
    {
        wSettings *first = ui::showSingle<wSettings>();
        waitUntilLoaded(first);
        first->SliderRecentSearches()->setValue(12);
        // Asking again while it is open shows the same window as it stands.
        Module1::MaximumRecentSearchItems = 44;
        QCOMPARE(ui::showSingle<wSettings>(), first);
        QVERIFY(first->SettingsLoaded);
        QCOMPARE(first->SliderRecentSearches()->value(), 12);
        // Matches the value the slider holds, so the fresh window below opens at 12 from Module1.
        Module1::MaximumRecentSearchItems = 12;

        QPointer<wSettings> gone = first;
        QTest::mouseClick(first->PushButton1(), Qt::LeftButton);
        // Close closes the window at once; its deletion waits for the posted events flushed next.
        QVERIFY(first->isClosed());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!gone);

        // Emptied so that the second window's opening can be shown to write nothing.
        store.writes.clear();
        wSettings *second = ui::showSingle<wSettings>();
        // A new window starts a new loading phase.
        QVERIFY(!second->SettingsLoaded);
        QCOMPARE(second->SliderRecentSearches()->value(), 12);
        QCOMPARE(second->LabelVolume()->text(), QStringLiteral("12"));
        QVERIFY(store.writes.isEmpty());
    }

    // Return and, with no title bar to close it by, Escape press Close wherever the focus is.
    void keysPressClose_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("focus");
        QTest::newRow("return on the default-value button") << int(Qt::Key_Return) << "ButtonRecentSearches";
        QTest::newRow("enter on the slider") << int(Qt::Key_Enter) << "SliderRecentSearches";
        QTest::newRow("escape on the default-value button") << int(Qt::Key_Escape) << "ButtonRecentSearches";
        QTest::newRow("escape on the slider") << int(Qt::Key_Escape) << "SliderRecentSearches";
    }
    void keysPressClose()
    {
        QFETCH(int, key);
        QFETCH(QString, focus);
        wSettings *w = ui::showSingle<wSettings>();
        waitUntilLoaded(w);
        w->SliderRecentSearches()->setValue(30);
        int pressed = 0;
        // Counts Close presses; pressed is captured by reference and read before the test returns.
        connect(w->PushButton1(), &QPushButton::clicked, this, [&] { ++pressed; });
        auto *control = w->findChild<QWidget *>(focus);
        QVERIFY(control);
        control->setFocus();
        // The data column holds an int, so it is cast back to a key.
        QTest::keyClick(control, Qt::Key(key));
        QCOMPARE(pressed, 1);
        QVERIFY(w->isClosed());
        // Closing by key keeps the value set before it.
        QCOMPARE(Module1::MaximumRecentSearchItems, 30);
    }

    void backgroundFollowsTheAppearance()
    {
        wSettings *w = ui::showSingle<wSettings>();
        // The palette's window colour is set to a distinct colour, so the checks can tell which
        // colour was painted.
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, QColor(0x20, 0x30, 0x40));
        w->setPalette(palette);

        // In the light appearance the fixed light grey is painted whatever the palette holds, here
        // at both corners (363 × 208).
        QCOMPARE(w->grab().toImage().pixelColor(5, 5), QColor(0xEB, 0xEB, 0xEB));
        QCOMPARE(w->grab().toImage().pixelColor(360, 205), QColor(0xEB, 0xEB, 0xEB));
        // The field is set directly; the next paint already uses the palette's colour.
        appearance.dark = true;
        QCOMPARE(w->grab().toImage().pixelColor(5, 5), QColor(0x20, 0x30, 0x40));
    }

    void aStoreThatFailsStopsNothing()
    {
        FailingStore failing;
        // A local guard puts the failing store in front of the one from init for the rest of this
        // test.
        platform::ScopedFake<platform::PreferenceStore> guard(failing);
        wSettings *w = ui::showSingle<wSettings>();
        waitUntilLoaded(w);
        // The write failure must be logged as a critical message that mentions "disk full"; the
        // test fails if it is not.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("disk full"));
        w->SliderRecentSearches()->setValue(7);
        // The window still shows the value and Module1 keeps it although nothing could be stored.
        QCOMPARE(w->LabelVolume()->text(), QStringLiteral("7"));
        QCOMPARE(Module1::MaximumRecentSearchItems, 7);
        QVERIFY(w->isVisible());
    }

    // Opened by a window's Settings command, it is a window of that window, centred on it and whole on
    // the offscreen platform's 800×800 screen; with any other window in front it stands alone.
    void placedOnTheWindowWhoseCommandOpensIt_data()
    {
        QTest::addColumn<QRect>("owner");
        QTest::addColumn<bool>("handlesSettings");
        QTest::addColumn<QPoint>("at");
        // Position = owner origin + (owner size − 363 × 208) / 2, truncated: 100 + 337 / 2 = 268
        // and 100 + 192 / 2 = 196.
        QTest::newRow("centred") << QRect(100, 100, 700, 400) << true << QPoint(268, 196);
        // The centred position (668, 696) would go past the screen, so it is pulled back to 800 −
        // 363 = 437 and 800 − 208 = 592.
        QTest::newRow("owner past the right and bottom edges") << QRect(500, 600, 700, 400) << true << QPoint(437, 592);
        // The centred position (−432, −204) is pulled in to the screen's corner.
        QTest::newRow("owner past the left and top edges") << QRect(-600, -300, 700, 400) << true << QPoint(0, 0);
        QTest::newRow("window without the command") << QRect(100, 100, 700, 400) << false << QPoint();
    }
    void placedOnTheWindowWhoseCommandOpensIt()
    {
        QFETCH(QRect, owner);
        QFETCH(bool, handlesSettings);
        QFETCH(QPoint, at);
        // The expected positions rely on the screen's 800 × 800 available area.
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 800, 800));
        QWidget front;
        front.setGeometry(owner);
        front.show();
        // A handler for MnuSettings is what makes front a window with the Settings command.
        if (handlesSettings)
            ui::MenuHandlers::add(&front, QStringLiteral("MnuSettings"), [] { return true; });
        ui::MenuHandlers::setFrontmostWindowForTest(&front);
        // Clears the frontmost window however the test ends, including the early return below.
        const auto reset = qScopeGuard([] { ui::MenuHandlers::setFrontmostWindowForTest(nullptr); });

        wSettings *w = ui::showSingle<wSettings>();
        QVERIFY(w->isWindow());
        QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
        if (!handlesSettings) {
            QCOMPARE(w->parentWidget(), nullptr);
            return;
        }
        QCOMPARE(w->parentWidget(), &front);
        QCOMPARE(w->windowType(), Qt::Dialog);
        // The window keeps its fixed size at the placed position.
        QCOMPARE(w->geometry(), QRect(at, QSize(363, 208)));
    }
};

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
