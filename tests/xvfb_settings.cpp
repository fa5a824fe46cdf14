// The settings window on a real X server in every look of a real desktop: light, a dark palette, German
// and a larger desktop font. Every text reads against what is behind it, and the buttons show their
// whole captions. Leaves settings-<look>.png in the build folder for a look by eye.
#include "prefs/module1.h"
#include "prefs/wsettings.h"
#include "platform/appearance.h"
#include "support/fakepreferences.h"
#include "support/looks.h"
#include "support/screenshot.h"
#include "ui/window.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QtTest>

using testsupport::Look;

class TestSettingsOnScreen : public QObject
{
    Q_OBJECT
    testsupport::MemoryPreferenceStore store;

    static void closeWindow()
    {
        if (wSettings *w = ui::existingInstance<wSettings>())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        platform::Registry<platform::PreferenceStore>::setOverride(&store);
    }
    void cleanupTestCase()
    {
        testsupport::applyLook(Look::Light);
        platform::Registry<platform::PreferenceStore>::setOverride(nullptr);
    }
    void cleanup()
    {
        closeWindow();
        testsupport::applyLook(Look::Light);
    }

    void everyTextReadableAndWhole_data() { testsupport::addLookRows(); }

    void everyTextReadableAndWhole()
    {
        QFETCH(Look, look);
        testsupport::applyLook(look);
        Module1::MaximumRecentSearchItems = 35;
        wSettings *w = ui::showSingle<wSettings>();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(platform::appearance().isDark(), look == Look::Dark);
        const QImage image = testsupport::screenshot(w, QStringLiteral("settings-%1.png").arg(testsupport::lookName(look)));

        // The value over the slider, the box's title and both buttons' captions.
        const QRect value = testsupport::rectIn(w->LabelVolume(), w);
        QVERIFY2(testsupport::textContrast(image, value) >= 4.5, "LabelVolume");
        QGroupBox *box = w->gbRecentSearches();
        const QRect title(testsupport::rectIn(box, w).topLeft(), QSize(box->width(), box->fontMetrics().height() + 2));
        QVERIFY2(testsupport::textContrast(image, title) >= 4.5, "gbRecentSearches");
        for (QPushButton *button : {w->PushButton1(), w->ButtonRecentSearches()}) {
            const QRect inner = testsupport::rectIn(button, w).adjusted(6, 4, -6, -4);
            QVERIFY2(testsupport::textContrast(image, inner) >= 4.5, qPrintable(button->objectName()));
            // The whole caption fits: the button is as large as its text asks, at least its place.
            QVERIFY2(button->width() >= button->sizeHint().width() && button->height() >= button->sizeHint().height(),
                     qPrintable(QStringLiteral("%1 %2x%3 < %4x%5").arg(button->objectName()).arg(button->width())
                                    .arg(button->height()).arg(button->sizeHint().width()).arg(button->sizeHint().height())));
            QVERIFY(button->geometry().bottom() < button->parentWidget()->height());
        }
        // Texts in pixels, as in the main window: the larger desktop font leaves them as they are.
        QCOMPARE(w->LabelVolume()->font().pixelSize(), 11);
        QCOMPARE(box->font().pixelSize(), 11);
        QCOMPARE(w->LabelVolume()->text(), QStringLiteral("35"));
    }
};

QTEST_MAIN(TestSettingsOnScreen)
#include "xvfb_settings.moc"
