// The "New in this release" window.
#include "about/wnewinthisrelease.h"
#include "support/fakeappearance.h"
#include "support/looks.h"
#include "texts/modulelanguage.h"
#include "texts/textlookup.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

using testsupport::FakeAppearance;

namespace {

// Counts the release-notes windows among the top-level widgets that are not closed; a window
// closed but not yet deleted is still listed as top-level, so isClosed leaves it out.
int openWindows()
{
    int count = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *notes = qobject_cast<wNewInThisRelease *>(w); notes && !notes->isClosed())
            ++count;
    return count;
}

// Leaves no release-notes window behind: the open one is closed, and then its pending deletion is
// run at once.
void closeAll()
{
    if (auto *w = ui::existingInstance<wNewInThisRelease>())
        w->close();
    // Runs pending deleteLater calls now, so the window closed above is destroyed before the next
    // test starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Darkest and lightest grey level among the pixels of an image.
std::pair<int, int> greyRange(const QImage &image)
{
    // Starts inverted so the first pixel sets both ends; an empty image returns {255, 0}.
    int low = 255, high = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int v = qGray(image.pixel(x, y));
            low = std::min(low, v);
            high = std::max(high, v);
        }
    return {low, high};
}

} // namespace

// Each test runs with the fake appearance installed and the program's default language forced in
// init; cleanup closes and destroys any open window, so every test's showSingle builds a fresh
// one.
class TestReleaseNotes : public QObject
{
    Q_OBJECT

    FakeAppearance appearance;
    // Keeps the fake appearance installed while it lives; resetting it in cleanup takes the fake
    // away again.
    std::unique_ptr<platform::ScopedFake<platform::Appearance>> appearanceGuard;

private slots:
    void init()
    {
        // Tests that switch to dark leave the field set, so each test starts light again here.
        appearance.dark = false;
        appearanceGuard = std::make_unique<platform::ScopedFake<platform::Appearance>>(appearance);
        texts::forceCurrentLanguage(QString()); // the program's own defaults
    }
    void cleanup()
    {
        // The window is closed and destroyed while the fake appearance and any text source are
        // still in place.
        closeAll();
        appearanceGuard.reset();
        // Drops any text override a test installed and undoes init's forced language.
        texts::setSource({});
        texts::followSystemLanguage();
    }

    void showsTheNotes()
    {
        wNewInThisRelease *w = ui::showSingle<wNewInThisRelease>();
        QVERIFY(w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("New in this release"));
        QCOMPARE(w->Label1()->text(), w->windowTitle());
        QVERIFY(w->Label1()->font().bold());
        QCOMPARE(w->PushButton1()->text(), QStringLiteral("Close"));
        QCOMPARE(w->TextArea1()->toPlainText(), ModuleLanguage::langNewInThisReleaseText());
        QVERIFY(w->TextArea1()->toPlainText().startsWith(QStringLiteral("Release 26.1.0\n")));
        QVERIFY(w->TextArea1()->isReadOnly());
        QCOMPARE(w->TextArea1()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // At the opening size the button sits 40 px above the bottom (276 − 40 = 236), and the
        // notes run from y 45 to 52 px above the bottom (276 − 45 − 52 = 179).
        QCOMPARE(w->size(), QSize(600, 276));
        QCOMPARE(w->minimumSize(), QSize(64, 64));
        QCOMPARE(w->PushButton1()->geometry(), QRect(241, 236, 119, 20));
        QCOMPARE(w->Label1()->geometry(), QRect(20, 20, 560, 20));
        QCOMPARE(w->TextArea1()->geometry(), QRect(20, 45, 560, 179));
        // The long notes scroll vertically.
        QVERIFY(w->TextArea1()->verticalScrollBar()->maximum() > 0);
        // Tab goes from the button to the notes.
        QWidget *next = w->PushButton1()->nextInFocusChain();
        // Skips chain members without Tab focus, such as the heading label.
        while (!(next->focusPolicy() & Qt::TabFocus))
            next = next->nextInFocusChain();
        QCOMPARE(next, static_cast<QWidget *>(w->TextArea1()));
    }

    void notesAreShownAsTheyStand()
    {
        // Tags, an entity and leading spaces, to show that the notes are not rendered as rich
        // text.
        const QString markup = QStringLiteral("<b>Bold</b> &amp; <a href=\"x\">link</a>\n  - item");
        // Overrides only the notes key; every other key returns nullopt.
        texts::setSource([markup](const QString &key, const QString &) -> std::optional<QString> {
            if (key == QLatin1String("ModuleLanguage.langNewInThisReleaseText"))
                return markup;
            return std::nullopt;
        });
        wNewInThisRelease *w = ui::showSingle<wNewInThisRelease>();
        // The text reads back verbatim, tags and entity included.
        QCOMPARE(w->TextArea1()->toPlainText(), markup);
        // Typing changes nothing.
        QTest::keyClicks(w->TextArea1(), QStringLiteral("abc"));
        QCOMPARE(w->TextArea1()->toPlainText(), markup);
    }

    void germanTexts()
    {
        texts::forceCurrentLanguage(QStringLiteral("de"));
        wNewInThisRelease *w = ui::showSingle<wNewInThisRelease>();
        QCOMPARE(w->windowTitle(), QStringLiteral("Neu in dieser Version"));
        QCOMPARE(w->Label1()->text(), w->windowTitle());
        QCOMPARE(w->PushButton1()->text(), QStringLiteral("Schließen"));
        // The notes come from the lookup for the forced language, not from a fixed German string.
        QCOMPARE(w->TextArea1()->toPlainText(), ModuleLanguage::langNewInThisReleaseText());
    }

    void singleInstance()
    {
        wNewInThisRelease *first = ui::showSingle<wNewInThisRelease>();
        QCOMPARE(ui::showSingle<wNewInThisRelease>(), first);
        QCOMPARE(openWindows(), 1);

        // The QPointer becomes null once the window is deleted.
        QPointer<wNewInThisRelease> gone = first;
        first->PushButton1()->click();
        // Pressing Close schedules the deletion; flushing it here lets the QPointer check see it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(gone.isNull());
        QCOMPARE(openWindows(), 0);

        wNewInThisRelease *second = ui::showSingle<wNewInThisRelease>();
        QVERIFY(second->isVisible());
        QCOMPARE(openWindows(), 1);
        // Return inside the notes closes the window too.
        QTest::keyClick(second->TextArea1(), Qt::Key_Return);
        QVERIFY(second->isClosed());
    }

    void buttonIsCentredOnResize_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("left");
        // Each left edge is (width − 119) / 2, truncated toward zero: 600 → 240, 700 → 290, 119 →
        // 0, and 64 → −55 / 2 = −27, partly off the window.
        QTest::newRow("600") << 600 << 240;
        QTest::newRow("700") << 700 << 290;
        QTest::newRow("119") << 119 << 0;
        QTest::newRow("minimum 64") << 64 << -27;
    }
    void buttonIsCentredOnResize()
    {
        QFETCH(int, width);
        QFETCH(int, left);
        wNewInThisRelease *w = ui::showSingle<wNewInThisRelease>();
        // Before any resize the button is at the opening layout's 241; the centring rule only
        // applies from the first resize.
        QCOMPARE(w->PushButton1()->x(), 241);
        // The height does not matter for the button's left edge.
        w->resize(width, 300);
        QCOMPARE(w->PushButton1()->x(), left);
        QCOMPARE(w->PushButton1()->size(), QSize(119, 20));
    }

    void controlsKeepTheirEdges()
    {
        wNewInThisRelease *w = ui::showSingle<wNewInThisRelease>();
        // Edges follow the size: the label is 800 − 40 wide, the notes are 400 − 97 high and the
        // button is 400 − 40 from the top.
        w->resize(800, 400);
        QCOMPARE(w->Label1()->geometry(), QRect(20, 20, 760, 20));
        QCOMPARE(w->TextArea1()->geometry(), QRect(20, 45, 760, 303));
        QCOMPARE(w->PushButton1()->geometry(), QRect(340, 360, 119, 20));
        w->resize(64, 64);
        QCOMPARE(w->size(), QSize(64, 64));
        // At 64 px the notes' height reads 0 rather than 64 − 97 = −33.
        QCOMPARE(w->TextArea1()->height(), 0);
        QCOMPARE(w->Label1()->width(), 24);
        // The button is 64 − 40 = 24 from the top and (64 − 119) / 2 = −27 from the left.
        QCOMPARE(w->PushButton1()->geometry(), QRect(-27, 24, 119, 20));
    }

    // The desktop switches to a dark palette (and the appearance with it) while the window is open.
    void backgroundFollowsAppearanceAtEachPaint()
    {
        wNewInThisRelease *w = ui::showSingle<wNewInThisRelease>();
        const QColor light(0xEB, 0xEB, 0xEB);
        // grab() paints the window, so the colour is the one chosen at this paint.
        QCOMPARE(w->grab().toImage().pixelColor(3, 3), light);
        QCOMPARE(w->grab().toImage().pixelColor(w->width() - 3, w->height() - 3), light);
        QVERIFY(greyRange(w->Label1()->grab().toImage()).first < 80); // black heading

        // Both the desktop look and the fake appearance switch without reopening the window; the
        // next grab must paint the dark palette's window colour.
        testsupport::applyLook(testsupport::Look::Dark);
        appearance.setDark(true);
        const QColor window = w->palette().color(QPalette::Window);
        QCOMPARE(w->grab().toImage().pixelColor(3, 3), window);
        QVERIFY(qGray(window.rgb()) < 80);
        // The heading in the palette's text colour on the palette's window.
        const QImage heading = w->Label1()->grab().toImage();
        // The heading has no background of its own: its most common colour is the window's.
        QCOMPARE(testsupport::dominantColor(heading, heading.rect()), window);
        QVERIFY(testsupport::textContrast(heading, heading.rect()) >= 7);
        // This test restores the light look itself, because cleanup does not.
        testsupport::applyLook(testsupport::Look::Light);
    }

    // The notes' text and field colours are fixed when the window opens: opened light, they stay
    // black on white through a switch to dark.
    void notesColourIsChosenWhenOpened()
    {
        wNewInThisRelease *w = ui::showSingle<wNewInThisRelease>();
        QCOMPARE(w->TextArea1()->palette().color(QPalette::Text), QColor(Qt::black));
        QCOMPARE(w->TextArea1()->palette().color(QPalette::Base), QColor(Qt::white));
        testsupport::applyLook(testsupport::Look::Dark);
        appearance.setDark(true);
        QCOMPARE(w->TextArea1()->palette().color(QPalette::Text), QColor(Qt::black));
        QCOMPARE(w->TextArea1()->palette().color(QPalette::Base), QColor(Qt::white));
        // Closed and deleted so that the next showSingle builds a new window while the look is
        // dark.
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Opened in the dark: the palette's own text and field colours, kept after a switch back.
        w = ui::showSingle<wNewInThisRelease>();
        // A snapshot of the dark desktop palette, compared against again after the switch back.
        const QPalette desktop = QApplication::palette();
        QCOMPARE(w->TextArea1()->palette().color(QPalette::Text), desktop.color(QPalette::Text));
        QCOMPARE(w->TextArea1()->palette().color(QPalette::Base), desktop.color(QPalette::Base));
        QVERIFY(qGray(desktop.color(QPalette::Base).rgb()) < 80);
        testsupport::applyLook(testsupport::Look::Light);
        appearance.setDark(false);
        // The dark colours chosen at opening are kept after the look turns light.
        QCOMPARE(w->TextArea1()->palette().color(QPalette::Text), desktop.color(QPalette::Text));
        QCOMPARE(w->TextArea1()->palette().color(QPalette::Base), desktop.color(QPalette::Base));
    }

    // The layout's sizes are pixels: a larger desktop font leaves the window's texts as they were.
    void textSizesAreFixed()
    {
        testsupport::applyLook(testsupport::Look::LargeFont);
        wNewInThisRelease *w = ui::showSingle<wNewInThisRelease>();
        // Confirms that the large font took effect before the controls are checked against 13 px.
        QCOMPARE(QFontInfo(QApplication::font()).pixelSize(), 16);
        for (QWidget *control : {static_cast<QWidget *>(w->Label1()), static_cast<QWidget *>(w->TextArea1()),
                                 static_cast<QWidget *>(w->PushButton1())})
            QCOMPARE(QFontInfo(control->font()).pixelSize(), 13);
        testsupport::applyLook(testsupport::Look::Light);
    }
};

QTEST_MAIN(TestReleaseNotes)
#include "tst_releasenotes.moc"
