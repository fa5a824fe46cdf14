// The main window on a real X server: the full region list with its flags as the screen shows it, the
// window in every look of a real desktop (light, a dark palette, German, larger fonts; CTest runs it
// once more at scale 2), the drop zone's inscription, whole names and the list's sideways position,
// the list under keys typed on the X keyboard, the run button under the real pointer and keyboard, and
// the run label with a long name.
// Leaves mainwindow*.png in the build folder for a look by eye.
#include "mainwindow/arlistbox.h"
#include "mainwindow/window1.h"
#include "mainwindow/window1_launch.h"
#include "platform/dialogs.h"
#include "support/intakefixture.h"
#include "support/looks.h"
#include "support/mainwindowfixture.h"
#include "support/messagebox.h"
#include "support/patience.h"
#include "support/realkeys.h"
#include "support/screenshot.h"
#include "support/testhome.h"
#include "texts/modulelanguage.h"
#include "ui/canvas.h"
#include "ui/elidedlabel.h"
#include "ui/searchfield.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFontInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QWindow>
#include <QToolTip>
#include <QtTest>

#include <climits>
#include <cmath>
#include <memory>

using testsupport::IntakeFakes;
using testsupport::Look;
using testsupport::MainWindowFixture;

namespace {

// Where the list starts a cell's text, from the cell's left edge.
constexpr int kNameInset = 4;
// A key row's "row" when the keys choose none.
constexpr int kNoRow = INT_MIN;

// The region list's row with the widest name.
int longestNameRow(ARListBox *list)
{
    int row = -1;
    for (int r = 0; r < list->rowCount(); ++r)
        if (row < 0 || list->textWidth(list->cellTextAt(r, 1)) > list->textWidth(list->cellTextAt(row, 1)))
            row = r;
    return row;
}


// The smallest rect within rect (image coordinates) holding every pixel that differs clearly from
// background; empty when there is none.
QRect inkBounds(const QImage &image, const QRect &rect, const QColor &background)
{
    int left = INT_MAX, right = -1, top = INT_MAX, bottom = -1;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int diff = qMax(qAbs(c.red() - background.red()),
                                  qMax(qAbs(c.green() - background.green()), qAbs(c.blue() - background.blue())));
            if (diff > 24) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
        }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The ink of text drawn whole in font at the scale dpr, in device pixels from the pen's start.
QRect inkOf(const QString &text, const QFont &font, qreal dpr)
{
    const QFontMetrics metrics(font);
    QImage image(QSize(metrics.horizontalAdvance(text) + 20, metrics.height() + 4) * dpr, QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(10, 2 + metrics.ascent()), text);
    }
    return inkBounds(image, image.rect(), Qt::white).translated(-qRound(10 * dpr), 0);
}
// Columns of rect (in image coordinates) where a pixel differs clearly from background.
QPair<int, int> inkColumns(const QImage &image, const QRect &rect, const QColor &background)
{
    const QRect ink = inkBounds(image, rect, background);
    return ink.isEmpty() ? QPair<int, int>(INT_MAX, -1) : QPair<int, int>(ink.left(), ink.right());
}

// A logical rect of widget (its own coordinates) in device pixels of a screenshot of window.
QRect devicePixelsOf(const QImage &image, const QWidget *widget, const QWidget *window, const QRect &rect)
{
    const qreal dpr = image.devicePixelRatio();
    const QPoint topLeft = widget->mapTo(window, rect.topLeft());
    return QRect((QPointF(topLeft) * dpr).toPoint(), rect.size() * dpr);
}

// The ink of text in area of control (its own coordinates) on a screenshot of window is as tall as
// the control's font draws that text whole: nothing of it is cut at the top or bottom.
bool showsWholeHeight(const QImage &image, const QWidget *window, const QWidget *control, const QRect &area,
                      const QString &text, QString *why)
{
    const QRect px = devicePixelsOf(image, control, window, area);
    const QColor background = testsupport::dominantColor(image, QRect(control->mapTo(window, area.topLeft()), area.size()));
    const int shown = inkBounds(image, px, background).height();
    const int whole = inkOf(text, control->font(), image.devicePixelRatio()).height();
    *why = QStringLiteral("%1: ink %2 px high, \"%3\" whole is %4 px high")
               .arg(control->objectName()).arg(shown).arg(text).arg(whole);
    // Grey letters lose an antialiased pixel row to the ink threshold where black ones keep it.
    return shown >= whole - 2;
}

// White text against the lightest face around it: the word's box is taken 2 points wider on every
// side, and its edge, where no letter reaches, is the background the letters must read on.
double wordContrast(const QImage &image, const QWidget *window, const QWidget *canvas, const QRect &word)
{
    const QRect box = devicePixelsOf(image, canvas, window, word.adjusted(-2, -2, 2, 2));
    QColor text = Qt::black, lightest = Qt::black;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const bool edge = y == box.top() || y == box.bottom() || x == box.left() || x == box.right();
            QColor &keep = edge ? lightest : text;
            if (testsupport::contrastRatio(c, Qt::black) > testsupport::contrastRatio(keep, Qt::black))
                keep = c;
        }
    return testsupport::contrastRatio(text, lightest);
}

// Counts the keys that come up in a window: each reaches the window once, whichever widget takes it.
class KeyReleases : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::KeyRelease ? 1 : 0;
        return false;
    }
};

// Types stroke ("Tab", "Control_L+End": X key names, held keys first) on the X keyboard and waits until
// window has seen every key of it come up again.
bool typeKeys(QWidget *window, const QString &stroke)
{
    KeyReleases releases;
    window->windowHandle()->installEventFilter(&releases);
    const QStringList names = stroke.split(QLatin1Char('+'));
    std::vector<QByteArray> held;
    for (qsizetype i = 0; i + 1 < names.size(); ++i)
        held.push_back(names.at(i).toLatin1());
    std::vector<const char *> heldNames;
    for (const QByteArray &name : held)
        heldNames.push_back(name.constData());
    if (!testsupport::typeRealKey(names.last().toLatin1().constData(), heldNames))
        return false;
    return QTest::qWaitFor([&] { return releases.count >= names.size(); }, 10000);
}

// How many pixels of the flag's place in row of the list (the first column, inset as the list draws
// the picture) differ from the row's background on image, a screenshot of window.
int flagPixels(const QImage &image, const QWidget *window, const ARListBox *list, int row, const QColor &background)
{
    const QRect cell = list->visualRect(list->model()->index(row, 0));
    const QRect place = devicePixelsOf(image, list->viewport(), window,
                                       QRect(cell.left() + 3, cell.top() + 6, 26, 14));
    int count = 0;
    for (int y = place.top(); y <= place.bottom(); ++y)
        for (int x = place.left(); x <= place.right(); ++x)
            count += image.pixelColor(x, y) != background ? 1 : 0;
    return count / int(image.devicePixelRatio() * image.devicePixelRatio());
}

} // namespace

class TestMainWindowOnScreen : public QObject
{
    Q_OBJECT
    MainWindowFixture fx;
    std::unique_ptr<IntakeFakes> intake;

    // The window as a desktop in that look shows it: the appearance is told from the real palette.
    Window1 *openIn(Look look)
    {
        fx.resetState();
        intake->reset();
        testsupport::applyLook(look);
        fx.useShippedTexts();
        platform::Registry<platform::Appearance>::setOverride(nullptr);
        return fx.open();
    }

    QImage shoot(Window1 *w, const QString &fileName)
    {
        return testsupport::screenshot(w, fileName);
    }

private slots:
    void initTestCase() { intake = std::make_unique<IntakeFakes>(); }
    void cleanupTestCase()
    {
        fx.closeWindow();
        testsupport::applyLook(Look::Light);
        intake.reset();
    }
    void cleanup()
    {
        fx.closeWindow();
        testsupport::applyLook(Look::Light);
        fx.useTestTexts();
        platform::Registry<platform::Appearance>::setOverride(&fx.appearance);
        platform::Registry<platform::Dialogs>::setOverride(&intake->dialogs);
    }

    void showsTheRegionListWithFlags()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        fx.resetState();
        Window1 *w = fx.open();
        ARListBox *list = w->LBRegionen;
        QCOMPARE(list->rowCount(), 257);
        QCOMPARE(w->content()->size(), QSize(718, 287));
        const QImage image = shoot(w, QStringLiteral("mainwindow.png"));
        QVERIFY(!image.isNull());

        // Every row in view has its flag, and the screen shows it in the flag column.
        const int visibleRows = list->viewport()->height() / 26;
        QVERIFY(visibleRows >= 4);
        for (int r = 0; r < visibleRows; ++r)
            QCOMPARE(list->rowImageAt(r).deviceIndependentSize(), QSizeF(27, 16));
        QVERIFY(list->rowImageAt(256).isNull());

        const qreal dpr = image.devicePixelRatio();
        const QPoint listOnWindow = list->viewport()->mapTo(w, QPoint(0, 0));
        const QColor stripe = Module1::RowColorOdd;
        int flagPixels = 0;
        for (int x = 3; x < 29; ++x)
            for (int y = 26 + 6; y < 26 + 20; ++y) {
                const QPoint p = (QPointF(listOnWindow + QPoint(x, y)) * dpr).toPoint();
                if (QColor(image.pixel(p)) != stripe)
                    ++flagPixels;
            }
        QVERIFY2(flagPixels > 200, qPrintable(QString::number(flagPixels)));

        // The bottom band as the screen shows it.
        const QPoint band = (QPointF(w->content()->mapTo(w, QPoint(5, 287 - 10))) * dpr).toPoint();
        QCOMPARE(QColor(image.pixel(band)), QColor(0xC0C0C0));
    }

    void showsTheSelectedRegion()
    {
        Window1 *w = Window1::instance();
        ARListBox *list = w->LBRegionen;
        int row = -1;
        for (int r = 0; r < list->rowCount() && row < 0; ++r)
            if (list->cellTextAt(r, 1) == QLatin1String("Germany"))
                row = r;
        QVERIFY(row > 0);
        list->setSelectedRowIndex(row);
        list->scrollTo(list->model()->index(row, 0));
        const QImage image = shoot(w, QStringLiteral("mainwindow-selected.png"));
        QVERIFY(!w->cvFlag->isHidden());

        const qreal dpr = image.devicePixelRatio();
        const int rowMiddle = list->visualRect(list->model()->index(row, 0)).center().y();
        const QPoint inRow =
            (QPointF(list->viewport()->mapTo(w, QPoint(list->viewport()->width() - 3, rowMiddle))) * dpr).toPoint();
        QCOMPARE(QColor(image.pixel(inRow)), QColor(0xFF8000));
    }

    // A row's flag keeps its proportions inside the 27 × 16 row picture: Japan's disc is as wide as it is
    // high, at the screen's own scale (CTest runs this once more at scale 2), and the rest of the picture
    // beside the flag is transparent.
    void rowFlagsKeepTheirProportions()
    {
        fx.resetState();
        Window1 *w = fx.open();
        ARListBox *list = w->LBRegionen;
        int row = -1;
        for (int r = 0; r < list->rowCount() && row < 0; ++r)
            if (list->cellTextAt(r, 1) == QLatin1String("Japan"))
                row = r;
        QVERIFY(row > 0);
        list->scrollTo(list->model()->index(row, 0));
        QTRY_VERIFY_WITH_TIMEOUT(!list->rowImageAt(row).isNull(), 60000);

        const QPixmap picture = list->rowImageAt(row);
        const qreal dpr = list->devicePixelRatioF();
        QCOMPARE(picture.devicePixelRatio(), dpr);
        QCOMPARE(picture.deviceIndependentSize(), QSizeF(27, 16));
        const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(qRound(27 * dpr), qRound(16 * dpr)));

        // The red disc: its extent along each axis from the spread of its red (four times it for a disc).
        double sum = 0, sumX = 0, sumY = 0, sumXX = 0, sumYY = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                const double red = std::max(0, qRed(p) - qGreen(p)) / 255.0 * qAlpha(p) / 255.0;
                sum += red;
                sumX += red * x;
                sumY += red * y;
                sumXX += red * x * x;
                sumYY += red * y * y;
            }
        QVERIFY(sum > 0);
        const double discWidth = 4 * std::sqrt(sumXX / sum - (sumX / sum) * (sumX / sum));
        const double discHeight = 4 * std::sqrt(sumYY / sum - (sumY / sum) * (sumY / sum));
        QVERIFY2(std::abs(discWidth / discHeight - 1) < 0.08,
                 qPrintable(QStringLiteral("disc %1 x %2 pixels").arg(discWidth).arg(discHeight)));

        // The flag: the columns that hold anything, every pixel of them opaque, every other one clear.
        int left = image.width(), right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 0) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        QVERIFY(right >= left);
        for (int y = 0; y < image.height(); ++y)
            for (int x = left; x <= right; ++x)
                QCOMPARE(qAlpha(image.pixel(x, y)), 255);
        const int flagWidth = right - left + 1;
        QVERIFY2(std::abs(flagWidth - image.height() * 4.0 / 3.0) <= 1.0, qPrintable(QString::number(flagWidth)));
        QVERIFY(std::abs(left - (image.width() - 1 - right)) <= 1);
    }

    void everyTextReadable_data() { testsupport::addLookRows(); }

    void everyTextReadable()
    {
        QFETCH(Look, look);
        Window1 *w = openIn(look);
        w->UpdateApp(intake->bundle(QStringLiteral("Text Edit.app"), {"de", "pt-br"}, Qt::darkCyan));
        const int ptbr = w->PopupMenuLanguage->findText(QStringLiteral("pt-br"));
        QVERIFY(ptbr >= 0);
        w->PopupMenuLanguage->setCurrentIndex(ptbr);
        w->LBRegionen->setSelectedRowIndex(3);
        const QImage image = shoot(w, QStringLiteral("mainwindow-%1.png").arg(testsupport::lookName(look)));
        const bool dark = look == Look::Dark;
        QCOMPARE(platform::appearance().isDark(), dark);
        QCOMPARE(w->CheckBoxDarkMode->isVisible(), dark);

        QList<QLabel *> texts{w->Label1, w->LabelLanguageCount, w->LabelRegionCount, w->LabelRunApp};
        for (QLabel *label : texts) {
            const double contrast = testsupport::textContrast(image, testsupport::rectIn(label, w));
            QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("%1: %2").arg(label->objectName()).arg(contrast)));
            // The screen shows each label's whole text.
            QString why;
            QVERIFY2(testsupport::showsWholeText(image, label, w, label->text(), &why), qPrintable(why));
        }
        // No shown control covers another.
        QList<QWidget *> shown;
        for (QWidget *control : w->content()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (control->isVisible())
                shown << control;
        const QString overlap = testsupport::firstOverlap(shown, w);
        QVERIFY2(overlap.isEmpty(), qPrintable(overlap));
        if (dark) {
            // The caption only, beside the box.
            const QRect caption = testsupport::rectIn(w->CheckBoxDarkMode, w).adjusted(24, 0, 0, 0);
            QVERIFY2(testsupport::textContrast(image, caption) >= 4.5, "CheckBoxDarkMode");
        }
        // The names of unselected rows on their stripes, and of the selected row on orange.
        ARListBox *list = w->LBRegionen;
        for (int row : {1, 2, 3}) {
            const QRect cell = list->visualRect(list->model()->index(row, 1));
            const QRect onWindow(list->viewport()->mapTo(w, cell.topLeft()), cell.size());
            const double contrast = testsupport::textContrast(image, onWindow);
            QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("row %1: %2").arg(row).arg(contrast)));
        }
        // The rows reach the list's right edge.
        QVERIFY(list->columnWidth(0) + list->columnWidth(1) >= list->viewport()->width());

        // The fixed-height popup and search field hold their letters whole, descenders included, at
        // any desktop font: inside their frames, left of the popup's arrow, right of the magnifier.
        QString why;
        QComboBox *popup = w->PopupMenuLanguage;
        QVERIFY2(showsWholeHeight(image, w, popup, QRect(4, 2, popup->width() - 26, popup->height() - 4),
                                  QStringLiteral("pt-br"), &why),
                 qPrintable(why));
        QLineEdit *search = w->SearchField1;
        QVERIFY2(showsWholeHeight(image, w, search, QRect(30, 2, search->width() - 60, search->height() - 4),
                                  search->placeholderText(), &why),
                 qPrintable(why));
    }

    // The empty zone's three lines sit centred inside the dashed border and read against its fill.
    void inscriptionCentredInsideTheBorder_data() { testsupport::addLookRows(); }

    void inscriptionCentredInsideTheBorder()
    {
        QFETCH(Look, look);
        Window1 *w = openIn(look);
        const QImage image = shoot(w, QStringLiteral("mainwindow-zone-%1.png").arg(testsupport::lookName(look)));
        const QRect zone = testsupport::rectIn(w->Canvas1, w);
        const qreal dpr = image.devicePixelRatio();
        const QImage z = image.copy(QRect((QPointF(zone.topLeft()) * dpr).toPoint(), zone.size() * dpr));
        const QColor fill = testsupport::dominantColor(z, QRect(4, 12, 120, 104));
        for (int i = 0; i < 3; ++i) {
            const int baseline = 32 + 40 * i;
            // Inside the dashed border, above the next line and clear of the rounded corners.
            const QRect band = QRect(QPoint(4, baseline - 19), QPoint(123, baseline + 2));
            const QRect px((QPointF(band.topLeft()) * dpr).toPoint(), band.size() * dpr);
            const auto [left, right] = inkColumns(z, px, fill);
            QVERIFY2(right >= 0, qPrintable(QStringLiteral("line %1 shows nothing").arg(i)));
            const qreal l = left / dpr, r = (right + 1) / dpr;
            QVERIFY2(l >= 5 && r <= 123, qPrintable(QStringLiteral("line %1 spans %2 … %3").arg(i).arg(l).arg(r)));
            // Centred on what shows: the gaps either side differ by a pixel at most.
            QVERIFY2(qAbs(l - (128 - r)) <= 2,
                     qPrintable(QStringLiteral("line %1 spans %2 … %3 of 128").arg(i).arg(l).arg(r)));
            // Large text, so 3:1 against the zone's fill.
            const double contrast = testsupport::textContrast(z, band);
            qInfo("inscription line %d: %.2f:1", i, contrast);
            QVERIFY2(contrast >= 3.0, qPrintable(QStringLiteral("line %1: %2:1").arg(i).arg(contrast, 0, 'f', 2)));
        }
    }

    // The name column is as wide as the widest name, which shows whole; the bar to reach it shows
    // only while something lies beyond the list's width.
    void namesShowWhole_data() { testsupport::addLookRows({Look::Light, Look::German, Look::Font16}); }

    void namesShowWhole()
    {
        QFETCH(Look, look);
        Window1 *w = openIn(look);
        ARListBox *list = w->LBRegionen;
        QScrollBar *sideways = list->horizontalScrollBar();
        const int row = longestNameRow(list);
        const QString name = list->cellTextAt(row, 1);
        QVERIFY(sideways->isVisible()); // the widest names are wider than the list in every look
        list->scrollTo(list->model()->index(row, 1));
        sideways->setValue(sideways->maximum()); // as the user drags the bar to its end
        const QImage image = shoot(w, QStringLiteral("mainwindow-widest-%1.png").arg(testsupport::lookName(look)));

        // The name's end shows where the whole name ends: it is not shortened to fit its column.
        const QRect cell = list->visualRect(list->model()->index(row, 1));
        const QRect inView = cell.intersected(list->viewport()->rect());
        const QRect px = devicePixelsOf(image, list->viewport(), w, inView);
        const QColor stripe =
            testsupport::dominantColor(image, QRect(list->viewport()->mapTo(w, inView.topLeft()), inView.size()));
        const int shownRight = inkBounds(image, px, stripe).right();
        const qreal dpr = image.devicePixelRatio();
        const int textStart = qRound(list->viewport()->mapTo(w, QPoint(cell.left() + kNameInset, 0)).x() * dpr);
        const int wholeRight = textStart + inkOf(name, list->font(), dpr).right();
        QVERIFY2(qAbs(shownRight - wholeRight) <= 1,
                 qPrintable(QStringLiteral("\"%1\" ends at %2, whole at %3").arg(name).arg(shownRight).arg(wholeRight)));

        // A few short names fit: no bar.
        w->SearchField1->setFocus();
        w->SearchField1->setText(QStringLiteral("Chad"));
        QTest::keyClick(w->SearchField1, Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(list->rowCount() >= 1);
        QVERIFY(!sideways->isVisible());
    }

    // A click on a name or a key that selects a row never slides the list sideways: the flags stay in
    // view, and where the user has scrolled it to, it stays.
    void selectingKeepsTheSidewaysPosition()
    {
        Window1 *w = openIn(Look::Font16);
        ARListBox *list = w->LBRegionen;
        QScrollBar *sideways = list->horizontalScrollBar();
        QVERIFY(list->verticalScrollBar()->isVisible());
        QVERIFY(sideways->isVisible());
        const int row = longestNameRow(list);
        const QModelIndex name = list->model()->index(row, 1);
        list->scrollTo(name);
        QCoreApplication::processEvents();
        QCOMPARE(sideways->value(), 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualRect(name).center() + QPoint(list->visualRect(name).width() / 3, 0));
        QCOMPARE(list->selectedRowIndex(), row);
        QCOMPARE(sideways->value(), 0);
        QCOMPARE(list->columnViewportPosition(0), 0);
        QCOMPARE(list->columnWidth(0), 32);

        // The flag of a neighbouring, unselected row shows in its column.
        const QImage image = shoot(w, QStringLiteral("mainwindow-longname.png"));
        const int other = row > 0 ? row - 1 : row + 1;
        const QRect cell = list->visualRect(list->model()->index(other, 0));
        const QRect onWindow(list->viewport()->mapTo(w, cell.topLeft()), cell.size());
        const QColor stripe = testsupport::dominantColor(image, onWindow.adjusted(30, 0, 0, 0));
        int flagPixels = 0;
        const qreal dpr = image.devicePixelRatio();
        for (int x = 3; x < 29; ++x)
            for (int y = 6; y < 20; ++y) {
                const QPoint p = (QPointF(onWindow.topLeft() + QPoint(x, y)) * dpr).toPoint();
                flagPixels += QColor(image.pixel(p)) != stripe;
            }
        QVERIFY2(flagPixels > 200, qPrintable(QString::number(flagPixels)));

        // Keys that move the selection, down a page and across the columns.
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Right, Qt::Key_End, Qt::Key_Home}) {
            QTest::keyClick(list, key);
            QCOMPARE(sideways->value(), 0);
        }
        // Scrolled to the far end by the user, the list stays there while rows are chosen.
        sideways->setValue(sideways->maximum());
        const int end = sideways->value();
        QVERIFY(end > 0);
        QTest::keyClick(list, Qt::Key_Down);
        const QModelIndex next = list->model()->index(list->selectedRowIndex() + 1, 0);
        list->scrollTo(next);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(list->viewport()->width() / 2, list->visualRect(next).center().y()));
        QCOMPARE(list->selectedRowIndex(), next.row());
        QCOMPARE(sideways->value(), end);
    }

    void runButtonHoverFollowsThePointer()
    {
        Window1 *w = openIn(Look::Light);
        w->UpdateApp(intake->bundle(QStringLiteral("Fails.app"), {"de"}));
        w->PopupMenuLanguage->setCurrentIndex(0);
        intake->shell.respond = [](const QString &) { return platform::Shell::Result{1, {}, false}; };
        // A real message box, closed with the pointer elsewhere.
        platform::Registry<platform::Dialogs>::setOverride(nullptr);
        w->activateWindow();
        const QPoint inside = w->cvRun->mapToGlobal(QPoint(35, 35));
        QCursor::setPos(inside);
        QTRY_VERIFY(w->MouseIn);
        bool boxShown = false;
        QTimer poll;
        testsupport::whenMessageBoxShows(poll, [&](QMessageBox *box) {
            boxShown = true;
            QCursor::setPos(w->Label1->mapToGlobal(QPoint(5, 5)));
            QTest::qWait(200);
            box->button(QMessageBox::Ok)->click();
        });
        QTest::mouseClick(w->cvRun, Qt::LeftButton, Qt::NoModifier, QPoint(35, 35));
        QTRY_VERIFY(boxShown);
        QTRY_VERIFY(!launcher::launching());
        QCOMPARE(intake->shell.commands.size(), 1);
        QTRY_VERIFY(!w->MouseIn);
        const QImage away = w->cvRun->grab().toImage();
        shoot(w, QStringLiteral("mainwindow-run-after-message.png"));
        // Back over the button the highlight returns.
        QCursor::setPos(inside);
        QTRY_VERIFY(w->MouseIn);
        QVERIFY(w->cvRun->grab().toImage() != away);
    }

    // The box that reports a failed start breaks the command line at blanks only, never inside an
    // option: what it shows is the whole line, and it draws as many lines as its text has. Names of
    // growing length move the ends of the lines across the options.
    void errorMessageBreaksAtBlanks_data() { testsupport::addLookRows({Look::Light, Look::Font16}); }

    void errorMessageBreaksAtBlanks()
    {
        QFETCH(Look, look);
        Window1 *w = openIn(look);
        intake->shell.respond = [](const QString &) { return platform::Shell::Result{1, {}, false}; };
        platform::Registry<platform::Dialogs>::setOverride(nullptr);
        w->activateWindow();
        for (int extra = 0; extra < 24; ++extra) {
            intake->shell.commands.clear();
            w->UpdateApp(intake->bundle(QStringLiteral("Fails to Start") + QString(extra, QLatin1Char('x'))
                                        + QStringLiteral(".app"), {"de"}));
            w->PopupMenuLanguage->setCurrentIndex(0);
            for (int row = 0; row < w->LBRegionen->rowCount(); ++row)
                if (w->LBRegionen->cellTextAt(row, 1) == QStringLiteral("Austria"))
                    w->LBRegionen->setSelectedRowIndex(row);

            QString shown;
            QImage drawn;
            QTimer poll;
            testsupport::whenMessageBoxShows(poll, [&](QMessageBox *box) {
                if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
                    shown = label->text();
                    drawn = label->grab().toImage();
                }
                if (extra == 0)
                    testsupport::screenshot(box, QStringLiteral("mainwindow-error-%1.png").arg(testsupport::lookName(look)));
                box->button(QMessageBox::Ok)->click();
            }, 10);
            QTest::mouseClick(w->cvRun, Qt::LeftButton, Qt::NoModifier, QPoint(35, 35));
            QTRY_VERIFY(!shown.isEmpty());
            QTRY_VERIFY(!launcher::launching());
            QCOMPARE(intake->shell.commands.size(), 1);
            const QString command = intake->shell.commands.first();
            QVERIFY(command.contains(QStringLiteral(" -AppleLocale ")));

            QString joined = shown;
            joined.replace(QLatin1Char('\n'), QLatin1Char(' '));
            QCOMPARE(joined, QStringLiteral("Error while starting: ") + command);
            // Rows of ink, apart from each other by blank rows: the lines the box drew.
            const QColor background =
                testsupport::dominantColor(drawn, QRect(QPoint(), drawn.deviceIndependentSize().toSize()));
            int lines = 0;
            bool inLine = false;
            for (int y = 0; y < drawn.height(); ++y) {
                bool ink = false;
                for (int x = 0; x < drawn.width() && !ink; ++x) {
                    const QColor c = drawn.pixelColor(x, y);
                    ink = qMax(qAbs(c.red() - background.red()), qAbs(c.green() - background.green())) > 60;
                }
                lines += ink && !inLine;
                inLine = ink;
            }
            QVERIFY2(lines == shown.count(QLatin1Char('\n')) + 1,
                     qPrintable(QStringLiteral("%1 lines drawn for:\n%2").arg(lines).arg(shown)));
            QVERIFY2(lines >= 2, "the line is long enough to need breaking");
        }
    }

    // Keys only: from the search field Tab into the list, then the keys that choose a row. The first
    // Down takes the first row; Home and End (with Ctrl or without) go to the first and the last row.
    // Rows are chosen whole: the list never slides sideways and the chosen row's flag stays in view.
    // Left and Right have nothing to move across: they change neither the chosen row nor the column
    // the keys stand on, nor where the user has slid the list sideways.
    void keysChooseRows_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<int>("row"); // counted from the end when negative; kNoRow: none is chosen
        // The row was in view before it was chosen: a row gets its picture when it is drawn unchosen.
        QTest::addColumn<bool>("flag");
        // The user has slid the list sideways to its far end before the keys.
        QTest::addColumn<bool>("slid");

        const QString all;
        QTest::newRow("down") << all << QStringList{"Down"} << 0 << true << false;
        QTest::newRow("down down") << all << QStringList{"Down", "Down"} << 1 << true << false;
        QTest::newRow("up") << all << QStringList{"Up"} << 0 << true << false;
        QTest::newRow("down, one hit") << QStringLiteral("Chad") << QStringList{"Down"} << 0 << true << false;
        QTest::newRow("end") << all << QStringList{"End"} << -1 << false << false;
        QTest::newRow("end home") << all << QStringList{"End", "Home"} << 0 << true << false;
        QTest::newRow("home") << all << QStringList{"Home"} << 0 << true << false;
        QTest::newRow("ctrl+end") << all << QStringList{"Control_L+End"} << -1 << false << false;
        QTest::newRow("ctrl+end ctrl+home")
            << all << QStringList{"Control_L+End", "Control_L+Home"} << 0 << true << false;
        QTest::newRow("page down, page up") << all << QStringList{"Down", "Page_Down", "Page_Up"} << 0 << true << false;
        QTest::newRow("ctrl+end, few hits")
            << QStringLiteral("Guinea") << QStringList{"Control_L+End"} << -1 << true << false;
        QTest::newRow("ctrl+end, more hits than shown")
            << QStringLiteral("ala") << QStringList{"Control_L+End"} << -1 << false << false;
        QTest::newRow("end, few hits") << QStringLiteral("Guinea") << QStringList{"Down", "End"} << -1 << true << false;
        QTest::newRow("ctrl+home, few hits")
            << QStringLiteral("Guinea") << QStringList{"Control_L+End", "Control_L+Home"} << 0 << true << false;

        QTest::newRow("left") << all << QStringList{"Left"} << kNoRow << false << false;
        QTest::newRow("right") << all << QStringList{"Right"} << kNoRow << false << false;
        QTest::newRow("right left") << all << QStringList{"Right", "Left"} << kNoRow << false << false;
        QTest::newRow("right down") << all << QStringList{"Right", "Down"} << 0 << true << false;
        QTest::newRow("down right") << all << QStringList{"Down", "Right"} << 0 << true << false;
        QTest::newRow("down left") << all << QStringList{"Down", "Left"} << 0 << true << false;
        QTest::newRow("down right down") << all << QStringList{"Down", "Right", "Down"} << 1 << true << false;
        QTest::newRow("end right") << all << QStringList{"End", "Right"} << -1 << false << false;
        QTest::newRow("end left") << all << QStringList{"End", "Left"} << -1 << false << false;
        QTest::newRow("right, one hit") << QStringLiteral("Chad") << QStringList{"Right"} << kNoRow << false << false;
        QTest::newRow("down right, one hit")
            << QStringLiteral("Chad") << QStringList{"Down", "Right"} << 0 << true << false;
        QTest::newRow("slid, right") << all << QStringList{"Right"} << kNoRow << false << true;
        QTest::newRow("slid, left") << all << QStringList{"Left"} << kNoRow << false << true;
        QTest::newRow("slid, down left") << all << QStringList{"Down", "Left"} << 0 << false << true;
        QTest::newRow("slid, end right") << all << QStringList{"End", "Right"} << -1 << false << true;
    }

    void keysChooseRows()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, keys);
        QFETCH(int, row);
        QFETCH(bool, flag);
        QFETCH(bool, slid);
        Window1 *w = openIn(Look::Light);
        ARListBox *list = w->LBRegionen;
        QScrollBar *sideways = list->horizontalScrollBar();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w, testsupport::kPatienceMs));
        w->SearchField1->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(w->SearchField1->hasFocus());
        if (!search.isEmpty()) {
            w->SearchField1->setText(search);
            QVERIFY(typeKeys(w, QStringLiteral("Return")));
            QTRY_VERIFY(list->rowCount() < 257);
            // Short names fit: nothing lies beside the list.
            QTRY_VERIFY(!sideways->isVisible());
        }
        if (slid) {
            sideways->setValue(sideways->maximum()); // as the user drags the bar to its end
            QVERIFY(sideways->value() > 0);
        }
        const int across = sideways->value();
        QCOMPARE(list->selectedRowIndex(), -1);
        const bool regionShown = w->cvFlag->isVisible();
        const QString region = w->cvFlag->toolTip();
        const bool sidewaysBar = sideways->isVisible();
        const bool chosen = row != kNoRow;
        // With none chosen, the keys still start from the first row.
        const int expected = !chosen ? 0 : row < 0 ? list->rowCount() + row : row;

        QVERIFY(typeKeys(w, QStringLiteral("Tab")));
        QTRY_VERIFY(list->hasFocus());
        for (const QString &key : keys)
            QVERIFY2(typeKeys(w, key), qPrintable(key));
        QCOMPARE(list->selectedRowIndex(), chosen ? expected : -1);
        QCOMPARE(list->currentIndex().row(), expected);
        QCOMPARE(list->currentIndex().column(), 0);
        QVERIFY(list->hasFocus());
        // The chosen row is the chosen region; with none chosen, the region stays as it was.
        QCOMPARE(w->cvFlag->isVisible(), chosen || regionShown);
        QCOMPARE(w->cvFlag->toolTip(), chosen ? list->cellTextAt(expected, 1) : region);

        // Up and down only.
        QCOMPARE(sideways->isVisible(), sidewaysBar);
        QCOMPARE(sideways->value(), across);
        QCOMPARE(list->columnViewportPosition(0), -across);
        const QRect shown = list->visualRect(list->model()->index(expected, 1));
        QVERIFY(list->viewport()->rect().contains(QRect(0, shown.top(), 1, shown.height())));

        // As the screen shows it: the row orange to the list's right edge, its flag in the first column;
        // with none chosen, no orange row.
        QString file = QString::fromLatin1(QTest::currentDataTag());
        file.replace(QRegularExpression(QStringLiteral("\\W+")), QStringLiteral("-"));
        const QImage image = shoot(w, QStringLiteral("mainwindow-keys-%1.png").arg(file));
        const QPoint inRow = list->viewport()->mapTo(w, QPoint(list->viewport()->width() - 3, shown.center().y()));
        const QColor rowColour(image.pixel((QPointF(inRow) * image.devicePixelRatio()).toPoint()));
        if (!chosen) {
            QVERIFY2(rowColour != QColor(0xFF8000), "no row is orange");
            return;
        }
        QCOMPARE(rowColour, QColor(0xFF8000));
        if (flag) {
            const int pixels = flagPixels(image, w, list, expected, QColor(0xFF8000));
            QVERIFY2(pixels > 200, qPrintable(QStringLiteral("%1 flag pixels").arg(pixels)));
        }
    }

    // Tabbed into with nothing chosen, the list shows where the keys start: the row they take first is
    // marked while the list has the keyboard focus, in a colour that reads 3:1 on the rows. The other
    // rows stay as they were; the mark goes with the focus and once the row is chosen.
    void tabShowsWhereKeysStart_data() { testsupport::addLookRows({Look::Light, Look::Dark}); }

    void tabShowsWhereKeysStart()
    {
        QFETCH(Look, look);
        Window1 *w = openIn(look);
        ARListBox *list = w->LBRegionen;
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w, testsupport::kPatienceMs));
        w->SearchField1->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(w->SearchField1->hasFocus());
        const QString name = testsupport::lookName(look);
        const QImage before = shoot(w, QStringLiteral("mainwindow-tab-before-%1.png").arg(name));
        QVERIFY(typeKeys(w, QStringLiteral("Tab")));
        QTRY_VERIFY(list->hasFocus());
        const QImage after = shoot(w, QStringLiteral("mainwindow-tab-%1.png").arg(name));
        QCOMPARE(list->selectedRowIndex(), -1);

        // Inside the list's focus frame: the first row against what it showed before.
        const qreal dpr = after.devicePixelRatio();
        const QRect inner = list->viewport()->rect().adjusted(2, 2, -2, -2);
        const QRect first = list->visualRect(list->model()->index(0, 1));
        const QRect firstRow = QRect(0, first.top(), list->viewport()->width(), first.height()).intersected(inner);
        const QRect others = QRect(0, first.bottom() + 1, list->viewport()->width(), inner.height()).intersected(inner);
        const auto changes = [&](const QImage &a, const QImage &b, const QRect &area) {
            const QRect px = devicePixelsOf(a, list->viewport(), w, area);
            QList<QPoint> changed;
            for (int y = px.top(); y <= px.bottom(); ++y)
                for (int x = px.left(); x <= px.right(); ++x)
                    if (a.pixel(x, y) != b.pixel(x, y))
                        changed << QPoint(x, y);
            return changed;
        };
        const QList<QPoint> mark = changes(before, after, firstRow);
        // Along the row's edges, not a spot: at least its length twice.
        QVERIFY2(mark.size() >= 2 * (firstRow.width() - 8) * dpr, qPrintable(QString::number(mark.size())));
        const QColor stripe = before.pixelColor(mark.first());
        QList<double> contrasts;
        for (const QPoint &p : mark)
            contrasts << testsupport::contrastRatio(after.pixelColor(p), stripe);
        std::sort(contrasts.begin(), contrasts.end());
        const double contrast = contrasts.at(contrasts.size() / 2);
        qInfo("first row's mark on %s: %.2f:1", qPrintable(stripe.name()), contrast);
        QVERIFY2(contrast >= 3.0, qPrintable(QString::number(contrast)));
        QCOMPARE(changes(before, after, others).size(), 0);

        // Back to the search field: the row shows as before.
        QVERIFY(typeKeys(w, QStringLiteral("Shift_L+Tab")));
        QTRY_VERIFY(w->SearchField1->hasFocus());
        const QImage away = shoot(w, QStringLiteral("mainwindow-tab-away-%1.png").arg(name));
        QCOMPARE(changes(before, away, firstRow).size(), 0);

        // In again and Down: the marked row is chosen, orange, unmarked.
        QVERIFY(typeKeys(w, QStringLiteral("Tab")));
        QTRY_VERIFY(list->hasFocus());
        QVERIFY(typeKeys(w, QStringLiteral("Down")));
        QCOMPARE(list->selectedRowIndex(), 0);
        const QImage chosen = shoot(w, QStringLiteral("mainwindow-tab-down-%1.png").arg(name));
        // Where the mark ran along the row's top and bottom, the row is orange now.
        for (const QRect &edge : {QRect(firstRow.left(), firstRow.top(), firstRow.width(), 2),
                                  QRect(firstRow.left(), firstRow.bottom() - 1, firstRow.width(), 2)}) {
            const QRect px = devicePixelsOf(chosen, list->viewport(), w, edge);
            for (int y = px.top(); y <= px.bottom(); ++y)
                for (int x = px.left(); x <= px.right(); ++x)
                    QVERIFY2(chosen.pixelColor(x, y) == QColor(0xFF8000),
                             qPrintable(QStringLiteral("%1 at %2,%3").arg(chosen.pixelColor(x, y).name()).arg(x).arg(y)));
        }
    }

    // The white word on the run button reads on its face in both looks, with and without the
    // highlight under the pointer; the keyboard focus shows as a ring that reads against the window.
    void runButtonReadable_data() { testsupport::addLookRows({Look::Light, Look::Dark}); }

    void runButtonReadable()
    {
        QFETCH(Look, look);
        Window1 *w = openIn(look);
        w->UpdateApp(intake->bundle(QStringLiteral("Run.app"), {"de"}));
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w, testsupport::kPatienceMs));
        ui::Canvas *button = w->cvRun;
        QFont font = button->font();
        font.setPixelSize(12);
        const QRect word = QFontMetrics(font).tightBoundingRect(ModuleLanguage::langStart()).translated(10, 37);
        // Clear of the pointer and of the focus first.
        QCursor::setPos(w->Label1->mapToGlobal(QPoint(5, 5)));
        w->LBRegionen->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(!w->MouseIn);
        const QString name = testsupport::lookName(look);
        QImage image = shoot(w, QStringLiteral("mainwindow-run-%1.png").arg(name));
        double contrast = wordContrast(image, w, button, word);
        QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("plain: %1").arg(contrast)));

        // The ring's place, just outside the round face, is the window's own colour without the focus.
        const QColor window = testsupport::dominantColor(image, QRect(button->mapTo(w, QPoint(-20, 10)), QSize(16, 50)));
        const auto ringContrast = [&](const QImage &shot) {
            double best = 1.0;
            const qreal dpr = shot.devicePixelRatio();
            for (int y = 0; y < 70; ++y)
                for (int x = 0; x < 70; ++x) {
                    const double r = std::hypot(x + 0.5 - 35, y + 0.5 - 35);
                    if (r < 33.5 || r > 34.5)
                        continue;
                    const QPoint p = (QPointF(button->mapTo(w, QPoint(x, y))) * dpr).toPoint();
                    best = qMax(best, testsupport::contrastRatio(window, shot.pixelColor(p)));
                }
            return best;
        };
        QVERIFY2(ringContrast(image) < 1.5, qPrintable(QString::number(ringContrast(image))));

        QCursor::setPos(button->mapToGlobal(QPoint(60, 60)));
        QTRY_VERIFY(w->MouseIn);
        image = shoot(w, QStringLiteral("mainwindow-run-hover-%1.png").arg(name));
        contrast = wordContrast(image, w, button, word);
        QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("under the pointer: %1").arg(contrast)));

        QCursor::setPos(w->Label1->mapToGlobal(QPoint(5, 5)));
        QTRY_VERIFY(!w->MouseIn);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(button->hasFocus());
        image = shoot(w, QStringLiteral("mainwindow-run-focus-%1.png").arg(name));
        QVERIFY2(ringContrast(image) >= 3.0, qPrintable(QString::number(ringContrast(image))));
        QVERIFY2(wordContrast(image, w, button, word) >= 4.5, "with the focus");
    }

    // A name too long for the run label is drawn smaller, whole, with no tooltip; one too long even at
    // the least size ends in "…" on a whole letter, and the label's tooltip holds the whole text.
    void runLabelShortensLongNames()
    {
        Window1 *w = openIn(Look::Light);
        const QString name = QStringLiteral("Wwwwwwww Application With A Name Longer Than The Window Is Wide Mmmmm");
        w->UpdateApp(intake->bundle(name + QStringLiteral(".app"), {"de"}));
        auto *label = qobject_cast<ui::ElidedLabel *>(w->LabelRunApp);
        QVERIFY(label);
        QCOMPARE(label->text(), name);
        QVERIFY(QFontMetrics(label->font()).horizontalAdvance(name) > label->width());
        QImage image = shoot(w, QStringLiteral("mainwindow-runlabel-smaller.png"));
        QString why;
        QVERIFY2(testsupport::showsWholeText(image, label, w, name, &why), qPrintable(why));

        const auto tooltipAt = [&](QLabel *l) -> QString {
            QToolTip::hideText();
            if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, testsupport::kPatienceMs))
                return QStringLiteral("(a tooltip that does not go)");
            QHelpEvent help(QEvent::ToolTip, QPoint(10, 10), l->mapToGlobal(QPoint(10, 10)));
            QCoreApplication::sendEvent(l, &help);
            QCoreApplication::processEvents();
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QCOMPARE(tooltipAt(label), QString());

        const QString longer = name + QStringLiteral(" ") + name + QStringLiteral(" ") + name;
        label->setText(longer);
        QVERIFY(label->shownText().endsWith(QChar(0x2026)));
        image = shoot(w, QStringLiteral("mainwindow-runlabel-long.png"));
        QVERIFY(!testsupport::showsWholeText(image, label, w, longer, &why));
        const QColor band = testsupport::dominantColor(image, testsupport::rectIn(label, w));
        // What shows is the shortened text whole, "…" included, not the long one cut at the edge.
        const int shown = inkBounds(image, devicePixelsOf(image, label, w, label->rect()), band).width();
        const int drawn = inkOf(label->shownText(), label->shownFont(), image.devicePixelRatio()).width();
        QVERIFY2(qAbs(shown - drawn) <= 1, qPrintable(QStringLiteral("%1 shown, %2 drawn").arg(shown).arg(drawn)));
        QCOMPARE(tooltipAt(label), longer);

        label->setText(QStringLiteral("Short"));
        QCOMPARE(label->shownText(), QStringLiteral("Short"));
        QCOMPARE(tooltipAt(label), QString());

        // A name that looks like markup shows in the tooltip as written.
        const QString markup = QStringLiteral("<b>Bold</b> ") + longer;
        label->setText(markup);
        QVERIFY(label->shownText().endsWith(QChar(0x2026)));
        QCOMPARE(QTextDocumentFragment::fromHtml(tooltipAt(label)).toPlainText(), markup);
    }

    // The keyboard focus on the popup, the search field, the check box and the region list shows as a
    // frame that reads at least 3:1 against the window: the pixels that change as the focus arrives,
    // against the window. The list's frame leaves its rows as they were: the stripes and the selected row.
    void keyboardFocusShows_data() { testsupport::addLookRows(); }
    void keyboardFocusShows()
    {
        QFETCH(Look, look);
        Window1 *w = openIn(look);
        w->UpdateApp(intake->bundle(QStringLiteral("Focus.app"), {"de", "fr"}));
        w->LBRegionen->setSelectedRowIndex(2);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w, testsupport::kPatienceMs));
        QList<QWidget *> controls{w->PopupMenuLanguage, w->SearchField1, w->LBRegionen};
        if (look == Look::Dark)
            controls << w->CheckBoxDarkMode;
        QVERIFY(controls.last()->isVisible());
        const QString name = testsupport::lookName(look);
        for (QWidget *control : controls) {
            QWidget *elsewhere = control == w->LBRegionen ? static_cast<QWidget *>(w->SearchField1) : w->LBRegionen;
            elsewhere->setFocus(Qt::MouseFocusReason);
            const QImage before = shoot(w, QStringLiteral("mainwindow-nofocus-%1-%2.png").arg(control->objectName(), name));
            // By the keyboard, as the user gets there: on to the next control and back.
            control->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(control, Qt::Key_Tab);
            QVERIFY(!control->hasFocus());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
            QVERIFY(control->hasFocus());
            const QImage after = shoot(w, QStringLiteral("mainwindow-focus-%1-%2.png").arg(control->objectName(), name));
            const QRect around = testsupport::rectIn(control, w).adjusted(-3, -3, 3, 3);
            const qreal dpr = after.devicePixelRatio();
            const QRect px((QPointF(around.topLeft()) * dpr).toPoint(), around.size() * dpr);
            const QColor window = before.pixelColor((QPointF(around.topLeft()) * dpr).toPoint());
            // The mark's outer edge, where it meets the window: the outermost changed pixel of each row and
            // column, from either side. Its median contrast against the window is what the eye sees.
            const auto changed = [&](int x, int y) { return after.pixel(x, y) != before.pixel(x, y); };
            QList<double> edge;
            int count = 0;
            for (int y = px.top(); y <= px.bottom(); ++y) {
                QList<int> xs;
                for (int x = px.left(); x <= px.right(); ++x)
                    if (changed(x, y))
                        xs << x;
                count += int(xs.size());
                for (int x : xs.isEmpty() ? QList<int>() : QList<int>{xs.first(), xs.last()})
                    edge << testsupport::contrastRatio(after.pixelColor(x, y), window);
            }
            for (int x = px.left(); x <= px.right(); ++x) {
                QList<int> ys;
                for (int y = px.top(); y <= px.bottom(); ++y)
                    if (changed(x, y))
                        ys << y;
                for (int y : ys.isEmpty() ? QList<int>() : QList<int>{ys.first(), ys.last()})
                    edge << testsupport::contrastRatio(after.pixelColor(x, y), window);
            }
            // A frame around the control, not a blinking caret.
            QVERIFY2(count >= 2 * (control->height() + 20) * dpr,
                     qPrintable(QStringLiteral("%1: %2 pixels change").arg(control->objectName()).arg(count)));
            std::sort(edge.begin(), edge.end());
            const double contrast = edge.at(edge.size() / 2);
            qInfo("%s focus against %s: %.2f:1", qPrintable(control->objectName()), qPrintable(window.name()), contrast);
            QVERIFY2(contrast >= 3.0, qPrintable(QStringLiteral("%1: on %2, %3:1")
                                                     .arg(control->objectName(), window.name())
                                                     .arg(contrast, 0, 'f', 2)));
            if (control != w->LBRegionen)
                continue;
            // Inside its 2-point frame the list shows what it showed without the focus.
            const QRect inner = testsupport::rectIn(control, w).adjusted(2, 2, -2, -2);
            const QRect innerPx((QPointF(inner.topLeft()) * dpr).toPoint(), inner.size() * dpr);
            int covered = 0;
            for (int y = innerPx.top(); y <= innerPx.bottom(); ++y)
                for (int x = innerPx.left(); x <= innerPx.right(); ++x)
                    covered += changed(x, y) ? 1 : 0;
            QVERIFY2(covered == 0, qPrintable(QStringLiteral("%1 pixels of the rows changed").arg(covered)));
        }
    }

    // At a desktop font too tall for the closed popup, the closed popup draws it smaller; the open list
    // has room and shows its rows in the desktop font.
    void openLanguageListInTheDesktopFont_data() { testsupport::addLookRows({Look::Light, Look::Font16}); }
    void openLanguageListInTheDesktopFont()
    {
        QFETCH(Look, look);
        Window1 *w = openIn(look);
        w->UpdateApp(intake->bundle(QStringLiteral("List.app"), {"de", "pt-br"}));
        QComboBox *popup = w->PopupMenuLanguage;
        const QFont desktop = QApplication::font();
        if (look == Look::Font16)
            QVERIFY(QFontInfo(popup->font()).pixelSize() < QFontInfo(desktop).pixelSize());
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w, testsupport::kPatienceMs));
        popup->showPopup();
        QAbstractItemView *list = popup->view();
        QTRY_VERIFY(list->isVisible());
        const QString text = QStringLiteral("pt-br");
        const int row = popup->findText(text);
        QVERIFY(row >= 0);
        QWidget *shown = list->window();
        const QImage image =
            testsupport::screenshot(shown, QStringLiteral("mainwindow-languagelist-%1.png").arg(testsupport::lookName(look)));
        const QRect cell = list->visualRect(list->model()->index(row, 0));
        // The row as far as the list shows it, inside its frame.
        const QRect px = devicePixelsOf(image, list->viewport(), shown, cell).intersected(image.rect().adjusted(2, 0, -2, 0));
        const QColor back = testsupport::dominantColor(image, QRect(list->viewport()->mapTo(shown, cell.topLeft()), cell.size()));
        const QRect inkRect = inkBounds(image, px, back);
        const int inkHeight = inkRect.height();
        const int wholeHeight = inkOf(text, desktop, image.devicePixelRatio()).height();
        popup->hidePopup();
        QVERIFY2(qAbs(inkHeight - wholeHeight) <= 2,
                 qPrintable(QStringLiteral("\"%1\" %2 px high, %3 px in the desktop font").arg(text).arg(inkHeight).arg(wholeHeight)));
    }

    void runButtonKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("space") << int(Qt::Key_Space);
        QTest::newRow("return") << int(Qt::Key_Return);
        QTest::newRow("enter") << int(Qt::Key_Enter);
    }

    void runButtonKeys()
    {
        QFETCH(int, key);
        Window1 *w = openIn(Look::Light);
        w->UpdateApp(intake->bundle(QStringLiteral("Keys.app"), {"fr"}));
        w->PopupMenuLanguage->setCurrentIndex(0);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w, testsupport::kPatienceMs));
        // Tab from the region list reaches the run button, as the user gets there.
        w->LBRegionen->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(w->cvRun->hasFocus());
        QTest::keyClick(w->cvRun, Qt::Key(key));
        QCOMPARE(intake->shell.commands.size(), 1);
        QVERIFY(intake->shell.commands.first().contains(QStringLiteral("'(fr)'")));
        QTRY_COMPARE(w->LabelRunApp->text(), QStringLiteral("Start Application Keys"));
        QVERIFY(w->TimerRunApp->isActive());
        if (key == Qt::Key_Space)
            shoot(w, QStringLiteral("mainwindow-run-focus.png"));
    }
};

QTEST_MAIN(TestMainWindowOnScreen)
#include "xvfb_mainwindow.moc"
