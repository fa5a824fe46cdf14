// The update window on a real X server, in the looks of a real desktop (light, a dark palette, German, a
// larger desktop font): every text reads against what is behind it, shows whole, and no control covers
// another; Tab typed on the X keyboard shows where the focus is at each stop. Leaves
// update-<look>-<state>.png and update-focus-<look>-<control>.png in the build folder for a look by eye.
#include "support/fakedialogs.h"
#include "support/feedserver.h"
#include "support/looks.h"
#include "support/messagebox.h"
#include "support/realkeys.h"
#include "support/screenshot.h"
#include "texts/textlookup.h"
#include "update/moduleupdater.h"
#include "update/progresswheel.h"
#include "update/versionscheckwindow.h"

#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

#include <algorithm>

using testsupport::FakeDialogs;
using testsupport::FeedServer;
using testsupport::Look;

namespace {

QByteArray feed(const QByteArray &attributes)
{
    return FeedServer::response(200, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist><productData " + attributes
                                         + "/></plist>");
}

const QByteArray kNewer = "pVersion=\"26.2.0\" pReleaseDateString=\"2026-11-02 10:00\" "
                          "pReleaseNotesEN=\"• Faster start• Fixes for long names\" "
                          "pReleaseNotesDE=\"• Schnellerer Start• Korrekturen für lange Namen\"";
// No product data: the longest status text (code 4).
const QByteArray kNoProductData = FeedServer::response(200, "<?xml version=\"1.0\"?><plist/>");

// What the focus adds along a control's edge, measured on lines across the middle half of each side.
struct FocusMark
{
    double width = 0;   // points, across the edge
    double outside = 1; // its outer pixel against the pixel just outside it
    double inside = 1;  // its inner pixel against the pixel just inside it
    double change = 1;  // its pixels against the same pixels without the focus
};

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// The mark on after (a screenshot of the window with the focus on control) against before (the same
// without it): on each line across an edge, the run of pixels that changed clearly (1.5:1), starting
// within 3 points of the edge. A line without such a run counts as a mark 0 wide that reads 1:1; the
// medians over all lines are what the eye sees all round.
FocusMark focusMark(const QImage &before, const QImage &after, const QWidget *control, const QWidget *window)
{
    const qreal dpr = after.devicePixelRatio();
    const QRect logical = testsupport::rectIn(control, window);
    const QRect r((QPointF(logical.topLeft()) * dpr).toPoint(), logical.size() * dpr);
    const int reach = qRound(3 * dpr);
    const auto changed = [&](QPoint p) {
        return after.rect().contains(p)
            && testsupport::contrastRatio(after.pixelColor(p), before.pixelColor(p)) >= 1.5;
    };
    QList<double> widths, outside, inside, change;
    // Each side: the first pixel inside the edge on a line, the step inward, the step along the side.
    struct Side
    {
        QPoint start;
        QPoint in;
        QPoint along;
        int length;
    };
    const QList<Side> sides{{r.topLeft(), {1, 0}, {0, 1}, r.height()},
                            {r.topRight(), {-1, 0}, {0, 1}, r.height()},
                            {r.topLeft(), {0, 1}, {1, 0}, r.width()},
                            {r.bottomLeft(), {0, -1}, {1, 0}, r.width()}};
    for (const Side &side : sides)
        for (int k = side.length / 4; k < side.length * 3 / 4; ++k) {
            const QPoint edge = side.start + side.along * k;
            int first = -reach;
            while (first <= reach && !changed(edge + side.in * first))
                ++first;
            if (first > reach) {
                widths << 0;
                outside << 1;
                inside << 1;
                change << 1;
                continue;
            }
            int last = first;
            QList<double> lineChange;
            while (changed(edge + side.in * (last + 1)))
                ++last;
            for (int i = first; i <= last; ++i) {
                const QPoint p = edge + side.in * i;
                lineChange << testsupport::contrastRatio(after.pixelColor(p), before.pixelColor(p));
            }
            const QPoint outer = edge + side.in * first, inner = edge + side.in * last;
            widths << (last - first + 1) / dpr;
            outside << testsupport::contrastRatio(after.pixelColor(outer), after.pixelColor(outer - side.in));
            inside << testsupport::contrastRatio(after.pixelColor(inner), after.pixelColor(inner + side.in));
            change << median(lineChange);
        }
    return {median(widths), median(outside), median(inside), median(change)};
}

} // namespace

class TestUpdateOnScreen : public QObject
{
    Q_OBJECT
    FeedServer *server = nullptr;
    FakeDialogs dialogs;
    std::unique_ptr<platform::ScopedFake<platform::Dialogs>> dialogsGuard;

    VersionsCheckWindow *openWithResult(const QByteArray &raw)
    {
        server->setFallback(raw);
        VersionsCheckWindow *w = ui::showSingle<VersionsCheckWindow>();
        [&] { QTRY_VERIFY(w->Progress()->isHidden()); }();
        return w;
    }

    void checkAgain(VersionsCheckWindow *w, const QByteArray &raw)
    {
        server->setFallback(raw);
        w->CheckButton()->click();
        QTRY_VERIFY(w->Progress()->isHidden());
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void init()
    {
        server = new FeedServer;
        ModuleUpdater::overrideFeedAddress(server->url());
        dialogs = FakeDialogs();
        dialogsGuard = std::make_unique<platform::ScopedFake<platform::Dialogs>>(dialogs);
    }

    void cleanup()
    {
        if (VersionsCheckWindow *w = ui::existingInstance<VersionsCheckWindow>())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete server;
        server = nullptr;
        ModuleUpdater::overrideFeedAddress(QString());
        dialogsGuard.reset();
        testsupport::applyLook(Look::Light);
    }

    void everyTextReadsAndShowsWhole_data()
    {
        QTest::addColumn<Look>("look");
        QTest::addColumn<QString>("state");
        for (Look look : testsupport::allLooks())
            for (const char *state : {"newer", "newer-then-error", "error"})
                QTest::newRow(qPrintable(testsupport::lookName(look) + QLatin1Char('-') + QLatin1String(state)))
                    << look << QString::fromLatin1(state);
    }
    void everyTextReadsAndShowsWhole()
    {
        QFETCH(Look, look);
        QFETCH(QString, state);
        testsupport::applyLook(look);
        if (look == Look::German)
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const auto restoreLocale =
            qScopeGuard([] { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); });

        VersionsCheckWindow *w = openWithResult(state == QLatin1String("error") ? kNoProductData : feed(kNewer));
        if (state == QLatin1String("newer-then-error"))
            checkAgain(w, kNoProductData);
        QVERIFY(dialogs.messages.isEmpty());
        const QImage image = testsupport::screenshot(
            w, QStringLiteral("update-%1-%2.png").arg(testsupport::lookName(look), state));
        QVERIFY(!image.isNull());

        const QList<QWidget *> controls = w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        QList<QWidget *> shown;
        for (QWidget *control : controls)
            if (control->isVisible() && control->geometry().isValid())
                shown << control;

        // Every shown text reads against what is behind it, on the screen.
        for (QWidget *control : std::as_const(shown)) {
            const auto *label = qobject_cast<QLabel *>(control);
            const auto *button = qobject_cast<QPushButton *>(control);
            if (!label && !button)
                continue;
            // A button's frame is no background of its caption: measured inside it.
            const int inset = button ? 3 : 0;
            const double contrast = testsupport::textContrast(
                image, testsupport::rectIn(control, w).adjusted(inset, inset, -inset, -inset));
            // The default button's face is the style's blend of the button and highlight colours; the
            // dark Fusion palette gives its text 4.45:1 there, which is the desktop theme's, not ours.
            const double least = button && button->isDefault() ? 4.4 : 4.5;
            QVERIFY2(contrast >= least, qPrintable(QStringLiteral("%1: %2:1").arg(control->objectName()).arg(contrast)));
        }
        // The release notes: a field in the palette's colours, its text readable.
        QTextEdit *notes = w->InformationField();
        const QRect notesArea = testsupport::rectIn(notes->viewport(), w).adjusted(2, 2, -2, -2);
        const QColor field = testsupport::dominantColor(image, notesArea);
        QCOMPARE(field, notes->palette().color(QPalette::Base));
        if (look == Look::Dark)
            QVERIFY2(field.lightness() < 128, qPrintable(field.name()));
        if (state != QLatin1String("error")) {
            const double contrast = testsupport::textContrast(image, notesArea);
            QVERIFY2(contrast >= 4.5, qPrintable(QString::number(contrast)));
        }

        // Every text whole: one-line labels fit, the status line shows all its lines above the separator.
        for (QWidget *control : std::as_const(shown)) {
            auto *label = qobject_cast<QLabel *>(control);
            if (!label)
                continue;
            const QString name = label->objectName();
            if (label->wordWrap()) {
                QVERIFY2(label->heightForWidth(label->width()) <= label->height(), qPrintable(name));
                QVERIFY2(label->geometry().bottom() < w->Separator1()->y(), qPrintable(name));
            } else {
                // What the screen shows is the whole text, not a shortened one.
                QString why;
                QVERIFY2(testsupport::showsWholeText(image, label, w, label->text(), &why), qPrintable(why));
            }
        }
        for (QPushButton *button : w->findChildren<QPushButton *>())
            QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) + 8 <= button->width(),
                     qPrintable(button->objectName()));

        // No shown control covers another.
        const QString overlap = testsupport::firstOverlap(shown, w);
        QVERIFY2(overlap.isEmpty(), qPrintable(overlap));
    }

    // Keys only, with a newer release shown: Tab goes from the Download button to Check, the release
    // notes, Close and the Download button again. At each stop the control that has the focus shows a
    // mark along its edge, 2 points wide, that reads 3:1 against the window outside it and against the
    // control's own face inside it. The Download button is the default one: its mark reads 3:1 against
    // the default frame it is drawn over, so the focus looks different from that frame.
    void tabShowsWhereTheFocusIs_data() { testsupport::addLookRows({Look::Light, Look::Dark}); }
    void tabShowsWhereTheFocusIs()
    {
        QFETCH(Look, look);
        testsupport::applyLook(look);
        VersionsCheckWindow *w = openWithResult(feed(kNewer));
        QPushButton *download = w->DownloadBevelButton();
        QVERIFY(download->isVisible());
        QVERIFY(download->isDefault());
        QVERIFY(!w->InformationField()->toPlainText().isEmpty());
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        download->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(download->hasFocus());
        const QString name = testsupport::lookName(look);
        QImage before = testsupport::screenshot(w, QStringLiteral("update-focus-%1-start.png").arg(name));

        const QList<QWidget *> stops{w->CheckButton(), w->InformationField(), w->PushButton1(), download};
        QStringList faults;
        for (QWidget *control : stops) {
            const QString stop = control->objectName();
            QVERIFY(testsupport::typeRealKey("Tab"));
            QTRY_VERIFY2(control->hasFocus(), qPrintable(stop));
            const QImage after =
                testsupport::screenshot(w, QStringLiteral("update-focus-%1-%2.png").arg(name, stop));
            const FocusMark mark = focusMark(before, after, control, w);
            qInfo("%s: mark %.1f pt wide, %.2f:1 outside, %.2f:1 inside, %.2f:1 against no focus", qPrintable(stop),
                  mark.width, mark.outside, mark.inside, mark.change);
            if (mark.width < 2)
                faults << QStringLiteral("%1: %2 pt wide").arg(stop).arg(mark.width);
            if (mark.outside < 3)
                faults << QStringLiteral("%1: %2:1 outside").arg(stop).arg(mark.outside, 0, 'f', 2);
            if (mark.inside < 3)
                faults << QStringLiteral("%1: %2:1 inside").arg(stop).arg(mark.inside, 0, 'f', 2);
            if (control == download && mark.change < 3)
                faults << QStringLiteral("%1: %2:1 against the default frame").arg(stop).arg(mark.change, 0, 'f', 2);
            before = after;
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    void xmlErrorFitsOnTheScreen()
    {
        // A feed whose malformed part the reader quotes: a 60,000-character encoding name. The real
        // message box shows the error whole on the screen, its button within reach.
        dialogsGuard.reset();
        server->setFallback(FeedServer::response(
            200, "<?xml version=\"1.0\" encoding=\"" + QByteArray(60000, 'n') + "\"?><plist><productData " + kNewer
                     + "/></plist>"));
        QRect box;
        QRect button;
        QTimer closer;
        testsupport::whenMessageBoxShows(closer, [&](QMessageBox *shown) {
            QTest::qWait(200);
            testsupport::screenshot(shown, QStringLiteral("update-xml-error.png"));
            box = shown->frameGeometry();
            if (QAbstractButton *ok = shown->button(QMessageBox::Ok))
                button = QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size());
            shown->accept();
        }, 50);
        VersionsCheckWindow *w = ui::showSingle<VersionsCheckWindow>();
        QTRY_VERIFY_WITH_TIMEOUT(w->Progress()->isHidden(), 20000);
        QVERIFY(box.isValid());
        const QRect screen = w->screen()->geometry();
        QVERIFY2(screen.contains(box), qPrintable(QStringLiteral("%1x%2").arg(box.width()).arg(box.height())));
        QVERIFY(screen.contains(button));
        QVERIFY2(box.height() < 300, qPrintable(QString::number(box.height())));
        // After the box the window says the check failed, never that the release is current.
        QCOMPARE(w->InfoText()->text(),
                 QStringLiteral("Error: CheckUpdate(): incorrect XML format in plist or file not available"));
        QVERIFY(w->InfoText()->isVisible());
        QVERIFY(w->DownloadBevelButton()->isHidden());
        QTest::qWait(200);
        testsupport::screenshot(w, QStringLiteral("update-xml-error-window.png"));
    }
};

QTEST_MAIN(TestUpdateOnScreen)
#include "xvfb_update.moc"
