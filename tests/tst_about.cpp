// The About window: frame, controls, opening and closing, centring, painting, appearance, version
// toggle, links, information panel and QR code.
#include "flags/pictures.h"
#include "platform/qrcode.h"
#include "support/aboutfixture.h"
#include "support/countingpicturesource.h"
#include "support/patience.h"
#include "texts/modulelanguage.h"
#include "ui/canvas.h"

#include <qrencode.h>

#include <QDate>
#include <QLabel>
#include <QRegularExpression>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

using testsupport::AboutFixture;

namespace {

const QString kShortLine = QStringLiteral("Version: 26.1.0  64 Bit");

QColor pixel(const QImage &image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

QColor textColor(const QWidget *control)
{
    return control->palette().color(QPalette::WindowText);
}

// The QR code as the canvas shows it (its backdrop, at its own pixels).
QImage qrImage(wAbout *w)
{
    const Picture picture = w->cvQR()->backdrop();
    return toPixmap(picture, pictureSize(picture), 1.0).toImage();
}

// The product page's address, as the maker publishes it.
const QString kProductPage = QStringLiteral("http://www.kelvado.example/apps/ubrelapp/v");

// The code of text as libqrencode itself makes it (8-bit data, level M, the smallest version), with a
// border of one light module: true for a dark module.
QList<QList<bool>> referenceModules(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    QRcode *code = QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M);
    if (!code)
        return {};
    const int n = code->width + 2;
    QList<QList<bool>> modules(n, QList<bool>(n, false));
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            modules[y + 1][x + 1] = code->data[y * code->width + x] & 1;
    QRcode_free(code);
    return modules;
}

// The picture shows exactly the code of text: each module's centre in its colour, and nothing but the
// two colours anywhere (the modules keep hard edges).
void verifyShowsCode(const QImage &image, const QString &text, QColor fg, QColor bg)
{
    const QList<QList<bool>> modules = referenceModules(text);
    const qsizetype n = modules.size();
    QVERIFY(n > 21);
    for (int my = 0; my < n; ++my)
        for (int mx = 0; mx < n; ++mx) {
            const QColor c = pixel(image, int((mx + 0.5) * image.width() / n), int((my + 0.5) * image.height() / n));
            if (c != (modules[my][mx] ? fg : bg))
                QFAIL(qPrintable(QStringLiteral("module %1,%2 is %3").arg(mx).arg(my).arg(c.name())));
        }
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = pixel(image, x, y);
            if (c != fg && c != bg)
                QFAIL(qPrintable(QStringLiteral("mixed colour %1 at %2,%3").arg(c.name()).arg(x).arg(y)));
        }
}

// Records the key presses that reach a widget.
class KeySpy : public QObject
{
public:
    QList<int> keys;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            keys << static_cast<QKeyEvent *>(event)->key();
        return false;
    }
};

void pointerInto(QWidget *widget)
{
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), widget->mapToGlobal(QPointF(1, 1)));
    QApplication::sendEvent(widget, &enter);
}

void pointerOutOf(QWidget *widget)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
}

} // namespace

class TestAbout : public QObject
{
    Q_OBJECT
    AboutFixture fx;

    // The main window at a known frame, as the About window reads it.
    Window1 *mainWindowAt(const QRect &frame)
    {
        Window1 *main = fx.open();
        main->setGeometry(frame);
        QCoreApplication::processEvents();
        return main;
    }

private slots:
    void init() { fx.resetAll(); }
    void cleanupTestCase()
    {
        fx.closeAbout();
        fx.closeWindow();
    }

    // First: the pictures are cached for the life of the process once found.
    void missingPictures()
    {
        testsupport::CountingPictureSource source;
        source.missing = {QStringLiteral("ParlomatAbout_256"), QStringLiteral("KelvadoLogoV3White128"),
                          QStringLiteral("KelvadoLogoV3Black128")};
        flags::ScopedPictureSource guard(source);
        fx.open();
        wAbout *w = fx.openAbout();
        QVERIFY(Module1::wAboutOpen);
        QVERIFY(!w->cvApp()->backdrop());
        QVERIFY(source.count(QStringLiteral("KelvadoLogoV3Black128")) >= 1);
        fx.appearance.dark = true;
        w->UpdateItems();
        QVERIFY(!w->cvApp()->backdrop());
        QVERIFY(source.count(QStringLiteral("KelvadoLogoV3White128")) >= 1);
        // Without its backdrop the window still paints its footer.
        const QImage image = w->grab().toImage();
        QCOMPARE(pixel(image, 5, 299), QColor(0x2A, 0x2A, 0x2A));
        fx.closeAbout();
    }

    void frameAndTitle_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("title");
        QTest::newRow("default") << QString() << QStringLiteral("About");
        QTest::newRow("from the table") << QStringLiteral("Über") << QStringLiteral("Über");
    }
    void frameAndTitle()
    {
        QFETCH(QString, stored);
        QFETCH(QString, title);
        if (!stored.isNull())
            fx.texts.insert(QStringLiteral("ModuleLanguage.langAbout"), stored);
        fx.open();
        wAbout *w = fx.openAbout();
        QCOMPARE(w->windowTitle(), title);
        QCOMPARE(w->size(), QSize(600, 300));
        QCOMPARE(w->minimumSize(), QSize(600, 300));
        QCOMPARE(w->maximumSize(), QSize(600, 300));
        const Qt::WindowFlags flags = w->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowFullscreenButtonHint));
        QVERIFY(!w->isModal());
        QVERIFY(w->isVisible());
        QVERIFY(wAbout::IsEventImplemented(QStringLiteral("Opening")));
        QVERIFY(wAbout::IsEventImplemented(QStringLiteral("Paint")));
        QVERIFY(wAbout::IsEventImplemented(QStringLiteral("CancelClosing")));
        QVERIFY(!wAbout::IsEventImplemented(QStringLiteral("Resized")));
    }

    void controlsInCreationOrder()
    {
        fx.open();
        wAbout *w = fx.openAbout();
        struct Expected
        {
            const char *name;
            QWidget *control;
            QRect frame;
        };
        // taCompleteInfo is laid out above the top edge and moved to 0 when it opens.
        const QList<Expected> expected = {
            {"VersionsText", w->VersionsText(), {260, 38, 328, 20}},
            {"ProgTitel", w->ProgTitel(), {260, 0, 328, 47}},
            {"PlatformLabel", w->PlatformLabel(), {260, 57, 328, 20}},
            {"TervikHomepage", w->TervikHomepage(), {12, 265, 130, 20}},
            {"TervikMail", w->TervikMail(), {454, 265, 133, 20}},
            {"LabelAppInfo", w->LabelAppInfo(), {260, 102, 328, 68}},
            {"cvApp", w->cvApp(), {260, 173, 128, 71}},
            {"cvQR", w->cvQR(), {518, 172, 72, 72}},
            {"CPULabel", w->CPULabel(), {260, 76, 328, 20}},
            {"taCompleteInfo", w->taCompleteInfo(), {0, 0, 600, 250}},
            {"cvToolbarBorder", w->cvToolbarBorder(), {0, 0, 600, 1}},
            {"CopyrightText", w->CopyrightText(), {163, 265, 272, 20}},
        };
        const QObjectList children = w->children();
        int lastIndex = -1;
        for (const Expected &e : expected) {
            QWidget *found = w->findChild<QWidget *>(QLatin1String(e.name), Qt::FindDirectChildrenOnly);
            QVERIFY2(found && found == e.control, e.name);
            QCOMPARE(found->geometry(), e.frame);
            // Stacked in creation order: each above those before it.
            const int index = int(children.indexOf(found));
            QVERIFY2(index > lastIndex, e.name);
            lastIndex = index;
            QCOMPARE(found->isVisible(), found != w->taCompleteInfo());
        }

        // Upper labels in the palette's text colour (they stand on the window background), footer
        // labels white on the band; only the title is bold. Sizes are pixels, the system size 13.
        for (QLabel *label : {w->VersionsText(), w->ProgTitel(), w->PlatformLabel(), w->LabelAppInfo(), w->CPULabel()})
            QCOMPARE(textColor(label), QApplication::palette().color(QPalette::WindowText));
        for (QLabel *label : {w->TervikHomepage(), w->TervikMail(), w->CopyrightText()})
            QCOMPARE(textColor(label), QColor(Qt::white));
        QCOMPARE(QFontInfo(w->ProgTitel()->font()).pixelSize(), 20);
        for (QLabel *label : {w->VersionsText(), w->PlatformLabel(), w->CPULabel()})
            QCOMPARE(QFontInfo(label->font()).pixelSize(), 11);
        for (QWidget *control : {static_cast<QWidget *>(w->LabelAppInfo()), static_cast<QWidget *>(w->taCompleteInfo())})
            QCOMPARE(QFontInfo(control->font()).pixelSize(), 13);
        // Footer lines at the system size, or a little smaller where the text is wider than the label.
        for (QLabel *label : {w->TervikHomepage(), w->TervikMail(), w->CopyrightText()})
            QVERIFY2(QFontInfo(label->font()).pixelSize() <= 13 && QFontInfo(label->font()).pixelSize() >= 9,
                     qPrintable(label->objectName()));
        QVERIFY(w->ProgTitel()->font().bold());
        QVERIFY(!w->VersionsText()->font().bold());
        QCOMPARE(w->ProgTitel()->text(), QStringLiteral("Ubrel Parlomat"));
        QVERIFY(w->TervikMail()->alignment() & Qt::AlignRight);
        QVERIFY(w->CopyrightText()->alignment() & Qt::AlignHCenter);
        QVERIFY(w->LabelAppInfo()->wordWrap());
        QVERIFY(w->LabelAppInfo()->autoFillBackground());
        QVERIFY(!w->VersionsText()->autoFillBackground());
        QCOMPARE(w->LabelAppInfo()->toolTip(), QStringLiteral("Click for more information"));
        QCOMPARE(w->TervikHomepage()->toolTip(), QStringLiteral("Open Kelvado homepage"));
        QCOMPARE(w->TervikMail()->toolTip(), QStringLiteral("Send e-mail"));
        QCOMPARE(w->taCompleteInfo()->toolTip(), QStringLiteral("Press ESC or click to close window"));
        QVERIFY(w->taCompleteInfo()->isReadOnly());
        QCOMPARE(w->taCompleteInfo()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(w->taCompleteInfo()->palette().color(QPalette::Text), QColor(Qt::black));
        QCOMPARE(w->taCompleteInfo()->palette().color(QPalette::Base), QColor(Qt::white));
        for (QWidget *canvas : {static_cast<QWidget *>(w->cvApp()), static_cast<QWidget *>(w->cvQR()),
                                static_cast<QWidget *>(w->cvToolbarBorder())})
            QCOMPARE(canvas->focusPolicy(), Qt::NoFocus);

        // The copyright range ends with this year.
        const QString year = QString::number(QDate::currentDate().year());
        QVERIFY2(w->CopyrightText()->text().contains(QLatin1Char('-') + year + QLatin1Char(' ')),
                 qPrintable(w->CopyrightText()->text()));
    }

    // Texts from the tables show as written, never as markup.
    void textsShowAsWritten()
    {
        const QString markup = QStringLiteral("<b>b</b> & <a>x</a>");
        for (const char *key : {"langAppInfoTextString", "langKelvadoURLShort", "langKelvadoEmail", "langAppInfoHT"})
            fx.texts.insert(QStringLiteral("ModuleLanguage.") + QLatin1String(key), markup);
        fx.open();
        wAbout *w = fx.openAbout();
        for (QLabel *label : {w->LabelAppInfo(), w->TervikHomepage(), w->TervikMail()}) {
            QCOMPARE(label->text(), markup);
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        QCOMPARE(w->taCompleteInfo()->toPlainText(), markup);
        QVERIFY(w->LabelAppInfo()->toolTip().contains(markup.toHtmlEscaped()));
    }

    void lineTextsFitTheirLabels()
    {
        fx.open();
        wAbout *w = fx.openAbout();
        w->VersionsText_MouseDown(0, 0);
        w->VersionsText_MouseDown(0, 0); // the long line
        // Whole and inside the label, the long version line too.
        QCOMPARE(w->VersionsText()->text(), ModuleErrorAndFeature::BuildString);
        for (QLabel *label : {w->VersionsText(), w->PlatformLabel(), w->CPULabel(), w->TervikHomepage(),
                              w->TervikMail(), w->CopyrightText()}) {
            QVERIFY2(QFontMetrics(label->font()).horizontalAdvance(label->text()) <= label->width() &&
                         !label->text().contains(QChar(0x2026)),
                     qPrintable(label->objectName() + QLatin1Char(' ') + label->text()));
        }
        // The short line goes back to the label's own size.
        const int longSize = QFontInfo(w->VersionsText()->font()).pixelSize();
        w->VersionsText_MouseDown(0, 0);
        QVERIFY(QFontInfo(w->VersionsText()->font()).pixelSize() >= longSize);
        QCOMPARE(w->VersionsText()->font().pixelSize(), 11);

        // A text far too long for any size keeps a readable font and is shortened with "…"; its tooltip
        // shows it whole.
        fx.closeAbout();
        fx.system.osVersion = QString(300, QLatin1Char('W'));
        w = fx.openAbout();
        QLabel *platform = w->PlatformLabel();
        QCOMPARE(platform->font().pixelSize(), 9);
        QCOMPARE(platform->geometry(), QRect(260, 57, 328, 20));
        QVERIFY2(platform->text().endsWith(QChar(0x2026)), qPrintable(platform->text()));
        QVERIFY(QFontMetrics(platform->font()).horizontalAdvance(platform->text()) <= platform->width());
        QCOMPARE(platform->toolTip(), ModuleErrorAndFeature::PlatformString);
        // A link keeps its own tooltip after the whole text.
        fx.closeAbout();
        fx.texts.insert(QStringLiteral("ModuleLanguage.langKelvadoEmail"), QString(80, QLatin1Char('m')));
        w = fx.openAbout();
        QVERIFY(w->TervikMail()->text().endsWith(QChar(0x2026)));
        QCOMPARE(w->TervikMail()->toolTip(), QString(80, QLatin1Char('m')) + QStringLiteral("\nSend e-mail"));
    }

    void openingWork()
    {
        // A long line made before (by a problem report) is replaced by the short one.
        ModuleErrorAndFeature::MakeBuildString(1);
        fx.open();
        QVERIFY(!Module1::wAboutOpen);
        wAbout *w = fx.openAbout();
        QVERIFY(Module1::wAboutOpen);
        QCOMPARE(ModuleErrorAndFeature::BuildString, kShortLine);
        QCOMPARE(w->VersionsText()->text(), kShortLine);
        QCOMPARE(w->PlatformLabel()->text(), QStringLiteral("Platform: TestOS 1.2"));
        QCOMPARE(w->CPULabel()->text(), QStringLiteral("CPU: Test CPU 9000"));
        QVERIFY(!w->ShowBuildInfo);
        QVERIFY(!w->taCompleteInfo()->isVisible());

        // Off Apple silicon the processor name comes from the shell, again at each opening.
        fx.closeAbout();
        fx.system.appleSilicon = false;
        fx.shell.respond = [](const QString &) {
            return platform::Shell::Result{0, QByteArray("      Processor Name: Test Core i9\n"), false};
        };
        w = fx.openAbout();
        QCOMPARE(w->CPULabel()->text(), QStringLiteral("CPU: Test Core i9"));
        QCOMPARE(fx.shell.commands.count(QString::fromLatin1(ModuleErrorAndFeature::kCPUQuery)), 1);
    }

    void centredPosition_data()
    {
        QTest::addColumn<int>("mainPosition");
        QTest::addColumn<int>("mainSize");
        QTest::addColumn<int>("ownSize");
        QTest::addColumn<int>("expected");
        QTest::newRow("800 wide at 100") << 100 << 800 << 600 << 200;
        QTest::newRow("500 high at 80") << 80 << 500 << 300 << 180;
        QTest::newRow("601 at 100: 100.5") << 100 << 601 << 600 << 100;
        QTest::newRow("599 at 100: 99.5") << 100 << 599 << 600 << 99;
        QTest::newRow("601 at -500: -499.5 toward zero") << -500 << 601 << 600 << -499;
        QTest::newRow("599 at -500: -500.5 toward zero") << -500 << 599 << 600 << -500;
        QTest::newRow("299 high at 0: -0.5 toward zero") << 0 << 299 << 300 << 0;
        QTest::newRow("narrower main window") << 100 << 500 << 600 << 50;
    }
    void centredPosition()
    {
        QFETCH(int, mainPosition);
        QFETCH(int, mainSize);
        QFETCH(int, ownSize);
        QFETCH(int, expected);
        QCOMPARE(wAbout::centredPosition(mainPosition, mainSize, ownSize), expected);
    }

    void centresOnMainWindowOnceAndStaysSingle()
    {
        Window1 *main = mainWindowAt(QRect(100, 80, 800, 500));
        QCOMPARE(main->geometry(), QRect(100, 80, 800, 500));
        wAbout *w = fx.openAbout();
        QCOMPARE(w->geometry(), QRect(200, 180, 600, 300));

        // Choosing About again: the same window, not centred again, its lines not remade.
        w->VersionsText_MouseDown(0, 0);
        w->VersionsText_MouseDown(0, 0);
        const QString longLine = w->VersionsText()->text();
        QVERIFY(longLine.contains(QLatin1String("Builddate: ")));
        main->setGeometry(300, 250, 700, 400);
        QCoreApplication::processEvents();
        QCOMPARE(fx.openAbout(), w);
        QCOMPARE(w->geometry().topLeft(), QPoint(200, 180));
        QCOMPARE(w->VersionsText()->text(), longLine);
        QCOMPARE(ModuleErrorAndFeature::BuildString, longLine);
        int abouts = 0;
        for (QWidget *top : QApplication::topLevelWidgets())
            abouts += qobject_cast<wAbout *>(top) && !static_cast<wAbout *>(top)->isClosed();
        QCOMPARE(abouts, 1);

        // After a close, a fresh window: centred on the main window's current frame, short line, toggle reset.
        fx.closeAbout();
        w = fx.openAbout();
        QCOMPARE(w->geometry().topLeft(), QPoint(350, 300));
        QCOMPARE(w->VersionsText()->text(), kShortLine);
        QVERIFY(!w->ShowBuildInfo);
    }

    void closingClearsTheFlag()
    {
        fx.open();
        QPointer<wAbout> w = fx.openAbout();
        QVERIFY(Module1::wAboutOpen);
        QVERIFY(w->close());
        QVERIFY(!Module1::wAboutOpen);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w.isNull());
        // What the appearance change relies on: nothing open, nothing to refresh, nothing built.
        QVERIFY(!ui::existingInstance<wAbout>());

        // A window that goes without closing takes the flag with it.
        w = fx.openAbout();
        QVERIFY(Module1::wAboutOpen);
        delete w.data();
        QVERIFY(!Module1::wAboutOpen);
    }

    void quittingDoesNotWaitForTheWindow()
    {
        fx.open();
        fx.openAbout();
        QVERIFY(Module1::wAboutOpen);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QTimer guard;
        guard.setSingleShot(true);
        bool forced = false;
        connect(&guard, &QTimer::timeout, qApp, [&forced] {
            forced = true;
            QCoreApplication::exit(1);
        });
        guard.start(5000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!forced);
        QVERIFY(!Module1::wAboutOpen);
    }

    void failingOpeningLeavesLayoutTexts()
    {
        mainWindowAt(QRect(100, 80, 800, 500));
        fx.system.failOsVersion = true;
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("system information unavailable")));
        wAbout *w = fx.openAbout();
        QVERIFY(w->isVisible());
        QCOMPARE(w->VersionsText()->text(), QStringLiteral("Version 1.0.0"));
        QCOMPARE(w->PlatformLabel()->text(), QStringLiteral("Platform"));
        QCOMPARE(w->CPULabel()->text(), QStringLiteral("CPU:"));
        QVERIFY(w->geometry().topLeft() != QPoint(200, 180));
        QVERIFY(!Module1::wAboutOpen);
        // The controls' own opening work did run.
        QVERIFY(w->cvQR()->backdrop());
        QVERIFY(!w->CopyrightText()->text().isEmpty());
    }

    void painting_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("band");
        QTest::addColumn<QColor>("line");
        QTest::newRow("light") << false << QColor(0x3E, 0x3E, 0x3E) << QColor(0x66, 0x66, 0x66);
        QTest::newRow("dark") << true << QColor(0x2A, 0x2A, 0x2A) << QColor(0x4C, 0x4C, 0x4C);
    }
    void painting()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, band);
        QFETCH(QColor, line);
        fx.appearance.dark = dark;
        fx.open();
        wAbout *w = fx.openAbout();
        const QImage image = w->grab().toImage();
        QCOMPARE(image.size(), QSize(600, 300));
        QCOMPARE(pixel(image, 5, 250), line);
        QCOMPARE(pixel(image, 595, 250), line);
        QCOMPARE(pixel(image, 5, 251), band);
        QCOMPARE(pixel(image, 5, 299), band);
        QCOMPARE(pixel(image, 595, 299), band);
        QCOMPARE(pixel(image, 300, 256), band);
        // Above the band the backdrop shows, not the band's colours.
        QVERIFY(pixel(image, 5, 248) != line && pixel(image, 5, 248) != band);
    }

    void topBorderLine_data()
    {
        QTest::addColumn<bool>("macOS26");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("line");
        QTest::newRow("new system, dark") << true << true << true;
        QTest::newRow("new system, light") << true << false << false;
        QTest::newRow("older system, dark") << false << true << false;
        QTest::newRow("older system, light") << false << false << false;
    }
    void topBorderLine()
    {
        QFETCH(bool, macOS26);
        QFETCH(bool, dark);
        QFETCH(bool, line);
        fx.appearance.macOS26 = macOS26;
        fx.appearance.dark = dark;
        fx.open();
        wAbout *w = fx.openAbout();
        ui::Canvas *border = w->cvToolbarBorder();
        const QImage drawn = border->grab().toImage();
        // The same canvas without its paint handler: what shows when nothing is drawn.
        const auto paint = border->paint;
        border->paint = nullptr;
        const QImage bare = border->grab().toImage();
        border->paint = paint;
        QCOMPARE(drawn.size(), QSize(600, 1));
        if (!line) {
            QCOMPARE(drawn, bare);
            return;
        }
        // A half-point line of 424242 at y 0.5 across the whole width: darker than the bare strip, and
        // never darker than the line's own colour.
        for (int x : {0, 300, 599}) {
            const QColor c = pixel(drawn, x, 0);
            QVERIFY2(c != pixel(bare, x, 0), qPrintable(c.name()));
            QVERIFY(c.red() >= 0x42 && c.red() < pixel(bare, x, 0).red());
        }
    }

    void logoAndQRFollowAppearance()
    {
        fx.appearance.dark = true;
        fx.open();
        wAbout *w = fx.openAbout();
        QCOMPARE(w->cvApp()->backdrop(), Pictures::KelvadoLogoV3White128());
        verifyShowsCode(qrImage(w), kProductPage, Qt::white, Qt::black);

        // Enlarged under the pointer, then the appearance changes: the code comes back small and light.
        w->cvQR_MouseEnter();
        QCOMPARE(w->cvQR()->geometry(), QRect(354, 8, 236, 236));
        fx.appearance.dark = false;
        w->UpdateItems();
        QCOMPARE(w->cvApp()->backdrop(), Pictures::KelvadoLogoV3Black128());
        QCOMPARE(w->cvQR()->geometry(), QRect(518, 172, 72, 72));
        verifyShowsCode(qrImage(w), kProductPage, Qt::black, Qt::white);
        // The version line and the panel are no appearance items.
        QCOMPARE(w->VersionsText()->text(), kShortLine);
    }

    void qrCodeGrowsUnderThePointer()
    {
        fx.open();
        wAbout *w = fx.openAbout();
        QCOMPARE(w->cvQRleft, 518);
        QCOMPARE(w->cvQRtop, 172);
        QCOMPARE(w->cvQRwidth, 72);
        QCOMPARE(w->cvQRheight, 72);
        QImage image = qrImage(w);
        QCOMPARE(image.size(), QSize(72, 72));
        verifyShowsCode(image, kProductPage, Qt::black, Qt::white);

        // The real pointer: into the small code, around inside the enlarged one, then out of it.
        QWidget *qr = w->cvQR();
        QTest::mouseMove(w->windowHandle(), QPoint(550, 200));
        QTRY_COMPARE(qr->geometry(), QRect(354, 8, 236, 236));
        image = qrImage(w);
        QCOMPARE(image.size(), QSize(236, 236));
        verifyShowsCode(image, kProductPage, Qt::black, Qt::white);
        // Same lower right corner as the small square.
        QCOMPARE(qr->geometry().bottomRight(), QRect(518, 172, 72, 72).bottomRight());
        QTest::mouseMove(w->windowHandle(), QPoint(380, 30));
        QCOMPARE(qr->geometry().size(), QSize(236, 236));
        QTest::mouseMove(w->windowHandle(), QPoint(100, 120));
        QTRY_COMPARE(qr->geometry(), QRect(518, 172, 72, 72));
        QCOMPARE(qrImage(w).size(), QSize(72, 72));

        // Stacking by creation order: the enlarged code lies below the CPU label and the panel.
        const QObjectList children = w->children();
        QVERIFY(children.indexOf(qr) > children.indexOf(w->LabelAppInfo()));
        QVERIFY(children.indexOf(qr) < children.indexOf(w->CPULabel()));
        QVERIFY(children.indexOf(qr) < children.indexOf(w->taCompleteInfo()));
    }

    void qrCodeOfAnUnencodableText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString(QLatin1String(""));
        QTest::newRow("too long") << QString(5000, QLatin1Char('x'));
    }
    void qrCodeOfAnUnencodableText()
    {
        QFETCH(QString, text);
        fx.texts.insert(QStringLiteral("ModuleLanguage.langProductPageURL"), text);
        fx.open();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no QR code")));
        wAbout *w = fx.openAbout();
        QVERIFY(!w->cvQR()->backdrop());
        // Growing and shrinking still work, and a usable text brings the code back.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no QR code")));
        w->cvQR_MouseEnter();
        QCOMPARE(w->cvQR()->size(), QSize(236, 236));
        QVERIFY(!w->cvQR()->backdrop());
        fx.texts.insert(QStringLiteral("ModuleLanguage.langProductPageURL"),
                        QStringLiteral("http://www.kelvado.example/apps/ubrelapp/v"));
        w->cvQR_MouseExit();
        QCOMPARE(qrImage(w).size(), QSize(72, 72));
    }

    void versionToggle()
    {
        fx.open();
        wAbout *w = fx.openAbout();
        QLabel *line = w->VersionsText();
        // First click: the short line again; then the long line and the short one in turn.
        QTest::mouseClick(line, Qt::LeftButton);
        QCOMPARE(line->text(), kShortLine);
        QVERIFY(w->ShowBuildInfo);
        QTest::mouseClick(line, Qt::LeftButton);
        QVERIFY2(line->text().startsWith(QLatin1String("Version: 26.1.0  Builddate: ")), qPrintable(line->text()));
        QCOMPARE(ModuleErrorAndFeature::BuildString, line->text());
        QVERIFY(!w->ShowBuildInfo);
        QTest::mouseClick(line, Qt::LeftButton);
        QCOMPARE(line->text(), kShortLine);
        QTest::mouseClick(line, Qt::LeftButton);
        QVERIFY(line->text().contains(QLatin1String("Builddate: ")));

        // A right click is no click on the line.
        const QString before = line->text();
        QTest::mouseClick(line, Qt::RightButton);
        QCOMPARE(line->text(), before);
    }

    void mailLinkStartsTheProblemReport()
    {
        fx.open();
        wAbout *w = fx.openAbout();
        QTest::mouseClick(w->VersionsText(), Qt::LeftButton); // short again, next click long
        QTest::mouseClick(w->TervikMail(), Qt::LeftButton);
        QCOMPARE(fx.web.opened.size(), 1);
        QCOMPARE(fx.web.opened.first().scheme(), QStringLiteral("mailto"));
        // The report made the long line; the label and the toggle stay as they were.
        QVERIFY(ModuleErrorAndFeature::BuildString.contains(QLatin1String("Builddate: ")));
        QCOMPARE(w->VersionsText()->text(), kShortLine);
        QVERIFY(w->ShowBuildInfo);
        QTest::mouseClick(w->VersionsText(), Qt::LeftButton);
        QVERIFY(w->VersionsText()->text().contains(QLatin1String("Builddate: ")));
    }

    void homepageLinkOpensTheFixedAddress()
    {
        // Whatever the label says, the link opens the maker's home page.
        fx.texts.insert(QStringLiteral("ModuleLanguage.langKelvadoURLShort"), QStringLiteral("http://elsewhere.example"));
        fx.open();
        wAbout *w = fx.openAbout();
        QTest::mouseClick(w->TervikHomepage(), Qt::LeftButton);
        QCOMPARE(fx.web.opened, QList<QUrl>{QUrl(QStringLiteral("http://www.kelvado.example"))});
        QCOMPARE(fx.web.opened.first(), QUrl(wAbout::homepageAddress()));
    }

    void linkHover_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("home page") << QStringLiteral("TervikHomepage");
        QTest::newRow("mail") << QStringLiteral("TervikMail");
    }
    void linkHover()
    {
        QFETCH(QString, name);
        fx.open();
        wAbout *w = fx.openAbout();
        auto *link = w->findChild<QLabel *>(name);
        QVERIFY(link);
        pointerInto(link);
        QCOMPARE(textColor(link), QColor(0x2C, 0xAA, 0xE7));
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        pointerOutOf(link);
        QCOMPARE(textColor(link), QColor(Qt::white));
        QCOMPARE(link->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(fx.web.opened.isEmpty());
    }

    void informationPanel_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << true;
        QTest::newRow("Return") << int(Qt::Key_Return) << false;
        QTest::newRow("space") << int(Qt::Key_Space) << false;
        QTest::newRow("letter") << int(Qt::Key_A) << false;
        QTest::newRow("arrow") << int(Qt::Key_Down) << false;
    }
    void informationPanel()
    {
        QFETCH(int, key);
        QFETCH(bool, closes);
        fx.open();
        wAbout *w = fx.openAbout();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w, testsupport::kPatienceMs));
        QTextEdit *panel = w->taCompleteInfo();
        const QString text = panel->toPlainText();

        QTest::mouseClick(w->LabelAppInfo(), Qt::LeftButton);
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->geometry(), QRect(0, 0, 600, 250));
        QTRY_VERIFY(panel->hasFocus());

        // The text does not change. The Escape that closes the panel goes no further: the window, which
        // Escape closes, stays open until the next one.
        KeySpy spy;
        w->installEventFilter(&spy);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        w->removeEventFilter(&spy);
        QCOMPARE(panel->isVisible(), !closes);
        QCOMPARE(panel->toPlainText(), text);
        if (closes) {
            QCOMPARE(spy.keys, QList<int>());
            QVERIFY(w->isVisible() && !w->isClosed());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
            QVERIFY(w->isClosed());
            return;
        }

        // A click anywhere in the open panel closes it.
        if (!closes) {
            QTest::mouseClick(panel->viewport(), Qt::LeftButton, {}, QPoint(300, 200));
            QVERIFY(!panel->isVisible());
        }
        // And it opens again from the label.
        QTest::mouseClick(w->LabelAppInfo(), Qt::LeftButton);
        QVERIFY(panel->isVisible());
    }

    void escapeWithoutText()
    {
        // A platform that sends Escape without its control character still closes the panel.
        fx.open();
        wAbout *w = fx.openAbout();
        w->LabelAppInfo_MouseDown(0, 0);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString());
        QApplication::sendEvent(w->taCompleteInfo(), &press);
        QVERIFY(!w->taCompleteInfo()->isVisible());
        // An empty key text alone changes nothing.
        w->LabelAppInfo_MouseDown(0, 0);
        QVERIFY(!w->taCompleteInfo_KeyDown(QString()));
        QVERIFY(w->taCompleteInfo()->isVisible());
    }
};

// The QR-code generator and the picture scaling on their own.
class TestQRCode : public QObject
{
    Q_OBJECT
private slots:
    void encodes()
    {
        platform::QRCodeGenerator g;
        QCOMPARE(g.symbology(), 58);
        g.setForeground(QColor(0x12, 0x34, 0x56));
        g.setBackground(QColor(0xFE, 0xDC, 0xBA));
        QVERIFY(g.encode(QStringLiteral("http://www.kelvado.example/apps/ubrelapp/v")));
        const int bare = g.modulesAcross();
        QVERIFY(bare >= 21 && (bare - 21) % 4 == 0); // versions grow by 4 modules
        QCOMPARE(g.picture().size(), QSize(bare, bare) * platform::QRCodeGenerator::kModulePixels);
        g.setBorderWidth(1);
        QVERIFY(g.encode(kProductPage));
        QCOMPARE(g.modulesAcross(), bare + 2);
        verifyShowsCode(g.picture(), kProductPage, QColor(0x12, 0x34, 0x56), QColor(0xFE, 0xDC, 0xBA));
        // Any text, not only the address: non-ASCII goes in as UTF-8.
        const QString other = QStringLiteral("Ünïcödé ✓ & more");
        QVERIFY(g.encode(other));
        verifyShowsCode(g.picture(), other, QColor(0x12, 0x34, 0x56), QColor(0xFE, 0xDC, 0xBA));
    }

    void refuses_data()
    {
        QTest::addColumn<int>("symbology");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << 58 << QString();
        QTest::newRow("too long") << 58 << QString(3000, QLatin1Char('x'));
        QTest::newRow("other symbology") << 20 << QStringLiteral("abc");
    }
    void refuses()
    {
        QFETCH(int, symbology);
        QFETCH(QString, text);
        platform::QRCodeGenerator g;
        QVERIFY(g.encode(QStringLiteral("earlier")));
        g.setSymbology(symbology);
        QVERIFY(!g.encode(text));
        QVERIFY(g.picture().isNull());
        QCOMPARE(g.modulesAcross(), 0);
        QVERIFY(!g.errorText().isEmpty());
    }

    void encodesEveryByte()
    {
        // A NUL inside the text is data, not its end: the code differs from the one of the text before it.
        platform::QRCodeGenerator g;
        QVERIFY(g.encode(QString::fromUtf8("a\0b", 3)));
        const QImage withNul = g.picture();
        QVERIFY(g.encode(QStringLiteral("a")));
        QVERIFY(withNul != g.picture());
        QVERIFY(g.encode(QStringLiteral("Ünïcödé ✓")));
    }

    void scaling_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("small") << QSize(72, 72);
        QTest::newRow("large") << QSize(236, 236);
        QTest::newRow("not square") << QSize(50, 90);
        QTest::newRow("one pixel") << QSize(1, 1);
    }
    void scaling()
    {
        QFETCH(QSize, size);
        QImage source(2, 2, QImage::Format_RGB32);
        source.fill(Qt::white);
        source.setPixel(0, 0, qRgb(0, 0, 0));
        const QImage scaled = platform::scaledPicture(source, size.width(), size.height());
        QCOMPARE(scaled.size(), size);
        if (size.width() >= 2) {
            // Hard edges: only the two colours.
            for (int y = 0; y < scaled.height(); ++y)
                for (int x = 0; x < scaled.width(); ++x) {
                    const QRgb c = scaled.pixel(x, y) & 0xFFFFFF;
                    QVERIFY(c == 0 || c == 0xFFFFFF);
                }
        }
    }

    void scalingNothing()
    {
        QVERIFY(platform::scaledPicture(QImage(), 72, 72).isNull());
        QImage source(4, 4, QImage::Format_RGB32);
        source.fill(Qt::black);
        QVERIFY(platform::scaledPicture(source, 0, 72).isNull());
        QVERIFY(platform::scaledPicture(source, 72, -1).isNull());
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int status = 0;
    {
        TestQRCode qr;
        status |= QTest::qExec(&qr, argc, argv);
    }
    {
        TestAbout about;
        status |= QTest::qExec(&about, argc, argv);
    }
    return status;
}

#include "tst_about.moc"
