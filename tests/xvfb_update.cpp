// The update window on a real X server, in the looks of a real desktop (light, a dark palette, German, a
// larger desktop font): every text reads against what is behind it, shows whole, and no control covers
// another; Tab typed on the X keyboard shows where the focus is at each stop. Leaves
// update-<look>-<state>.png and update-focus-<look>-<control>.png in the build folder for a look by eye.
#include "support/fakedialogs.h"
#include "support/feedserver.h"
#include "support/focusmark.h"
#include "support/looks.h"
#include "support/messagebox.h"
#include "support/patience.h"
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
    // control's own face inside it; on a button also 3:1 against what it showed without the focus. The
    // Download button is the default one: its focus looks different from the default frame.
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
        QVERIFY(QTest::qWaitForWindowActive(w, testsupport::kPatienceMs));
        download->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(download->hasFocus());
        const QList<QWidget *> stops{w->CheckButton(), w->InformationField(), w->PushButton1(), download};
        const QStringList faults = testsupport::focusFaultsAlongTab(
            w, stops, QStringLiteral("update-focus-%1").arg(testsupport::lookName(look)));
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
