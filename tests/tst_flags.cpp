// Named pictures, the picture type and the flag lookup. Caches live for the whole process, so the
// tests that count loads use names no earlier test has loaded, and the tests that load everything
// run last.

#include "flags/getflag.h"
#include "flags/picture.h"
#include "flags/pictures.h"
#include "support/countingpicturesource.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <deque>

using testsupport::CountingPictureSource;

namespace {

using Accessor = Picture (*)();

const QHash<QString, Accessor> &accessors()
{
    static const QHash<QString, Accessor> map = [] {
        QHash<QString, Accessor> m;
#define PARLOMAT_ADD(name) m.insert(QStringLiteral(#name), &Pictures::name);
        PARLOMAT_INTERFACE_PICTURES(PARLOMAT_ADD)
        PARLOMAT_FLAG_PICTURES(PARLOMAT_ADD)
#undef PARLOMAT_ADD
        return m;
    }();
    return map;
}

QStringList flagNames()
{
    QStringList names;
#define PARLOMAT_ADD(name) names << QStringLiteral(#name);
    PARLOMAT_FLAG_PICTURES(PARLOMAT_ADD)
#undef PARLOMAT_ADD
    return names;
}

QStringList interfaceNames()
{
    QStringList names;
#define PARLOMAT_ADD(name) names << QStringLiteral(#name);
    PARLOMAT_INTERFACE_PICTURES(PARLOMAT_ADD)
#undef PARLOMAT_ADD
    return names;
}

// The lookup table as the fixture lists it: code -> picture name ("none" for no picture).
QList<std::pair<QString, QString>> fixtureCodes()
{
    QList<std::pair<QString, QString>> rows;
    QFile file(QFINDTESTDATA("data/flag_codes.tsv"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("flag_codes.tsv missing");
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).chopped(1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList fields = line.split(u'\t');
        rows.append({fields.at(0), fields.at(1)});
    }
    return rows;
}

// The mapping of flag resources onto drawings, as flags.txt gives it: resource name -> package code or "own".
QHash<QString, QString> flagDrawings()
{
    QHash<QString, QString> drawings;
    QFile file(QFINDTESTDATA("../resources/flags/flags.txt"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("flags.txt missing");
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList fields = line.split(u' ');
        drawings.insert(fields.at(0), fields.value(1));
    }
    return drawings;
}

QString alternateCase(const QString &s)
{
    QString out = s;
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = i % 2 ? out[i].toLower() : out[i].toUpper();
    return out;
}

bool hasInk(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(argb.pixel(x, y)) > 0)
                return true;
    return false;
}

// Mean and largest difference per colour channel (premultiplied) between two images of one size.
std::pair<double, int> channelDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    double sum = 0;
    int largest = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q), qAlpha(p) - qAlpha(q)}) {
                sum += std::abs(d);
                largest = std::max(largest, std::abs(d));
            }
        }
    }
    return {sum / (4.0 * x.width() * x.height()), largest};
}

// The largest difference per colour channel (premultiplied) between the means of any block × block
// square of two images of one size. Edges that two renderers antialias a little differently average out
// in a block; a part drawn in the wrong place or colour does not.
int blockDifference(const QImage &a, const QImage &b, int block)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int largest = 0;
    for (int top = 0; top + block <= x.height(); top += block) {
        for (int left = 0; left + block <= x.width(); left += block) {
            int sums[4] = {};
            for (int row = top; row < top + block; ++row) {
                for (int col = left; col < left + block; ++col) {
                    const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
                    sums[0] += qRed(p) - qRed(q);
                    sums[1] += qGreen(p) - qGreen(q);
                    sums[2] += qBlue(p) - qBlue(q);
                    sums[3] += qAlpha(p) - qAlpha(q);
                }
            }
            for (int s : sums)
                largest = std::max(largest, std::abs(s) / (block * block));
        }
    }
    return largest;
}

// One drawing for librsvg: the SVG file to read and the pixel size to render it at.
struct Drawing
{
    QString name;
    QString svg;
    QSize pixels;
};

// Renders every drawing with librsvg's rsvg-convert into png files in out, several at a time; returns
// one line per drawing it could not render. Each drawing is stretched as a whole onto its size, as the
// program draws it, with its viewBox kept in proportion inside (rsvg-convert with both -w and -h).
QStringList renderWithLibrsvg(const QString &program, const QList<Drawing> &drawings, const QDir &out)
{
    QStringList failures;
    std::deque<std::pair<std::unique_ptr<QProcess>, QString>> running;
    const auto finishOldest = [&] {
        auto [process, name] = std::move(running.front());
        running.pop_front();
        // Only a renderer that hangs meets this; the verdict never depends on it.
        if (!process->waitForFinished(600000) || process->exitStatus() != QProcess::NormalExit
            || process->exitCode() != 0)
            failures << QStringLiteral("%1: %2 (%3)")
                            .arg(name, QString::fromLocal8Bit(process->readAllStandardError()).trimmed(),
                                 process->errorString());
    };
    const int parallel = std::max(2, QThread::idealThreadCount());
    for (const Drawing &d : drawings) {
        if (int(running.size()) >= parallel)
            finishOldest();
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->start(program, {QStringLiteral("-w"), QString::number(d.pixels.width()), QStringLiteral("-h"),
                                 QString::number(d.pixels.height()), QStringLiteral("-o"),
                                 out.filePath(d.name + QStringLiteral(".png")), d.svg});
        running.emplace_back(std::move(process), d.name);
    }
    while (!running.empty())
        finishOldest();
    return failures;
}

} // namespace

class TestFlags : public QObject
{
    Q_OBJECT

    CountingPictureSource source;
    std::unique_ptr<flags::ScopedPictureSource> fake;

private slots:
    void initTestCase() { fake = std::make_unique<flags::ScopedPictureSource>(source); }

    // With every flag missing each accessor call reaches the source, so the counts show exactly which
    // accessors a lookup called. Runs first, while no flag is cached.
    void lookupCallsOnlyItsOwnAccessor_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("picture");
        for (const auto &[code, picture] : fixtureCodes()) {
            QTest::addRow("%s", qPrintable(code)) << code << picture;
            QTest::addRow("%s upper", qPrintable(code)) << code.toUpper() << picture;
            QTest::addRow("%s lower", qPrintable(code)) << code.toLower() << picture;
            QTest::addRow("%s mixed", qPrintable(code)) << alternateCase(code) << picture;
        }
        QTest::addRow("unlisted") << QStringLiteral("XY") << QStringLiteral("DEF70");
    }
    void lookupCallsOnlyItsOwnAccessor()
    {
        QFETCH(QString, code);
        QFETCH(QString, picture);
        source.allFlagsMissing = true;
        source.loads.clear();
        const Picture flag = Module1::GetFlag(code);
        source.allFlagsMissing = false;
        QVERIFY(!flag); // a missing picture is returned as none, never replaced by the default
        if (picture == QLatin1String("none"))
            QVERIFY(source.loads.isEmpty());
        else
            QCOMPARE(source.loads, (QHash<QString, int>{{picture, 1}}));
    }

    void accessorLoadsOnceAndKeepsThePicture()
    {
        QCOMPARE(source.count("RunButton70"), 0);
        const Picture first = Pictures::RunButton70();
        QVERIFY(first);
        std::weak_ptr<const PictureData> weak = first;
        QCOMPARE(source.count("RunButton70"), 1);
        QCOMPARE(source.count("RunButton_dm70"), 0); // loads only its own name

        { const Picture dropped = Pictures::RunButton70(); }
        QVERIFY(!weak.expired());
        QCOMPARE(Pictures::RunButton70(), first);
        QCOMPARE(source.count("RunButton70"), 1);

        QVERIFY(Pictures::RunButton_dm70());
        QVERIFY(Pictures::RunButton_dm70() != first);
        QCOMPARE(source.count("RunButton_dm70"), 1);
    }

    void missingPictureIsAskedForAgain()
    {
        source.missing = {QStringLiteral("Delete16")};
        QVERIFY(!Pictures::Delete16());
        QVERIFY(!Pictures::Delete16());
        QCOMPARE(source.count("Delete16"), 2);
        source.missing.clear();
        const Picture found = Pictures::Delete16();
        QVERIFY(found);
        QCOMPARE(Pictures::Delete16(), found);
        QCOMPARE(source.count("Delete16"), 3);
    }

    void loadErrorReachesCallerAndIsRetried()
    {
        source.failing = {QStringLiteral("Apps16")};
        QVERIFY_THROWS_EXCEPTION(platform::Error, Pictures::Apps16());
        source.failing.clear();
        QVERIFY(Pictures::Apps16());
        QCOMPARE(source.count("Apps16"), 2);

        // Through the lookup as well; the next lookup starts afresh.
        source.failing = {QStringLiteral("LUX70")};
        QVERIFY_THROWS_EXCEPTION(platform::Error, Module1::GetFlag("LU"));
        source.failing.clear();
        QCOMPARE(Module1::GetFlag("LU"), Pictures::LUX70());
    }

    void lookupLoadsOnlyTheFlagItReturns()
    {
        const int before = source.totalLoads;
        const Picture sweden = Module1::GetFlag("SE");
        QVERIFY(sweden);
        QCOMPARE(source.count("SWE70"), 1);
        QCOMPARE(source.totalLoads, before + 1);
        QCOMPARE(Module1::GetFlag("se"), sweden);
        QCOMPARE(source.totalLoads, before + 1);
        QCOMPARE(source.count("SEN70"), 0);
    }

    void lookupMatchesTheTable_data() { lookupCallsOnlyItsOwnAccessor_data(); }
    void lookupMatchesTheTable()
    {
        QFETCH(QString, code);
        QFETCH(QString, picture);
        const Picture flag = Module1::GetFlag(code);
        if (picture == QLatin1String("none")) {
            QVERIFY(!flag);
            return;
        }
        QVERIFY(accessors().contains(picture));
        QVERIFY(flag);
        QCOMPARE(flag, accessors().value(picture)());
    }

    void lookupTraps_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("picture");
        const auto row = [](const char *tag, const QString &code, const char *picture) {
            QTest::newRow(tag) << code << QString::fromLatin1(picture);
        };
        row("SE is Sweden", "SE", "SWE70");
        row("SN is Senegal", "SN", "SEN70");
        row("SK", "sK", "SVK70");
        row("de_CH unlisted", "de_CH", "DEF70");
        row("de_DE unlisted", "de_DE", "DEF70");
        row("DE_at", "DE_at", "AUT70");
        row("IOT is no code", "IOT", "DEF70");
        row("IO", "IO", "IOT70");
        row("ACS is no code", "acs", "DEF70");
        row("OOS is no code", "OOS", "DEF70");
        row("DEF is no code", "DEF", "DEF70");
        row("OS", "os", "OOS70");
        row("empty", "", "DEF70");
        row("blank before", " DE", "DEF70");
        row("blank after", "DE ", "DEF70");
        row("prefix of a code", "D", "DEF70");
        row("code with extra letter", "DEX", "DEF70");
        row("Kelvin sign is not K", QString(QChar(0x212A)) + "E", "DEF70");
        row("long s is not s", QString(QChar(0x017F)) + "E", "DEF70");
        row("dotless i is not i", QString(QChar(0x0131)) + "T", "DEF70");
        row("dotted I is not I", QString(QChar(0x0130)) + "T", "DEF70");
        row("embedded nul", QString("DE") + QChar(0), "DEF70");
        row("sjm", "sjm", "none");
        row("GLP", "GLP", "none");
        row("mtq", "mTq", "none");
    }
    void lookupTraps()
    {
        QFETCH(QString, code);
        QFETCH(QString, picture);
        const Picture flag = Module1::GetFlag(code);
        if (picture == QLatin1String("none"))
            QVERIFY(!flag);
        else
            QCOMPARE(flag, accessors().value(picture)());
    }

    void sharedFlagsAreOneObject()
    {
        QCOMPARE(Module1::GetFlag("FR"), Module1::GetFlag("GP"));
        QCOMPARE(Module1::GetFlag("MQ"), Module1::GetFlag("yt"));
        QCOMPARE(Module1::GetFlag("GG"), Module1::GetFlag("uk_GB"));
        QVERIFY(Module1::GetFlag("GG") != Module1::GetFlag("GGY"));
        QVERIFY(Module1::GetFlag("JE") != Module1::GetFlag("JEY"));
    }

    void noneIsSafeEverywhere()
    {
        const Picture none;
        QVERIFY(pictureSize(none).isEmpty());
        QVERIFY(toPixmap(none, QSize(27, 16), 2.0).isNull());
        QVERIFY(toFittedPixmap(none, QSize(27, 16), 2.0).isNull());
        const QIcon icon = toIcon(none);
        QVERIFY(icon.isNull());
        QAction action;
        action.setIcon(icon);
        QImage canvas(100, 100, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        paintPicture(painter, none, QRectF(0, 0, 70, 70));
        icon.paint(&painter, QRect(0, 0, 16, 16));
        painter.end();
        QVERIFY(!hasInk(canvas));
        QVERIFY(!pictures::fromImage(QImage()));
        QVERIFY(!pictures::fromIcon(QIcon(), {QSize(16, 16)}));
    }

    void oddSizesGiveNothingInsteadOfFailing()
    {
        const Picture flag = Pictures::CHE70();
        QVERIFY(toPixmap(flag, QSize(0, 0), 1.0).isNull());
        QVERIFY(toPixmap(flag, QSize(-5, 10), 1.0).isNull());
        QVERIFY(toPixmap(flag, QSize(100000, 100000), 2.0).isNull());
        QCOMPARE(toPixmap(flag, QSize(27, 16), qQNaN()).size(), QSize(27, 16));
        QCOMPARE(toPixmap(flag, QSize(27, 16), 0).size(), QSize(27, 16));
        QImage canvas(10, 10, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        paintPicture(painter, flag, QRectF(0, 0, 0, 0));
        paintPicture(painter, flag, QRectF(0, 0, -10, 5));
        paintPicture(painter, flag, QRectF(0, 0, 100000, 100000)); // drawn as vectors, no giant bitmap
        painter.end();
        QVERIFY(hasInk(canvas));
    }

    void flagIsSeventyPointsAtItsAspectRatio()
    {
        const Picture flag = Module1::GetFlag("DE");
        QCOMPARE(pictureSize(flag), QSize(93, 70)); // the drawings are 4:3
        const QPixmap row = toPixmap(flag, QSize(27, 16), 2.0);
        QCOMPARE(row.size(), QSize(54, 32));
        QCOMPARE(row.devicePixelRatio(), 2.0);
    }

    // Painting on a 2x device must use a 2x render, not an upscaled 1x one.
    void paintingIsSharpOnHighDpi()
    {
        const Picture logo = Pictures::Parlomat120();
        QImage canvas(240, 240, QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(2.0);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        paintPicture(painter, logo, QRectF(0, 0, 120, 120));
        painter.end();
        QImage expected = toPixmap(logo, QSize(120, 120), 2.0).toImage().convertToFormat(canvas.format());
        canvas.setDevicePixelRatio(1.0);
        expected.setDevicePixelRatio(1.0);
        QCOMPARE(canvas, expected);
    }

    void iconsRenderAtTheRequestedRatio()
    {
        const QIcon icon = toIcon(Pictures::plus16());
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.pixmap(QSize(16, 16), 1.0).size(), QSize(16, 16));
        const QPixmap sharp = icon.pixmap(QSize(16, 16), 2.0);
        QCOMPARE(sharp.size(), QSize(32, 32));
        QVERIFY(hasInk(sharp.toImage()));
        QVERIFY(!icon.pixmap(QSize(16, 16), 1.0, QIcon::Disabled).isNull());
        // A flag icon keeps its aspect ratio inside the asked box.
        QCOMPARE(toIcon(Pictures::FRA70()).actualSize(QSize(27, 27)), QSize(27, 20));
    }

    void rasterAndIconPictures()
    {
        QImage image(64, 32, QImage::Format_ARGB32);
        image.fill(Qt::red);
        image.setDevicePixelRatio(2.0);
        const Picture fromImage = pictures::fromImage(image);
        QCOMPARE(pictureSize(fromImage), QSize(32, 16));
        QCOMPARE(toPixmap(fromImage, QSize(16, 8), 1.0).toImage().pixelColor(3, 3), QColor(Qt::red));

        QPixmap pm(32, 32);
        pm.fill(Qt::blue);
        const Picture fromIcon = pictures::fromIcon(QIcon(pm), {QSize(16, 16), QSize(32, 32)});
        QCOMPARE(pictureSize(fromIcon), QSize(32, 32));
        QCOMPARE(toPixmap(fromIcon, QSize(16, 16), 2.0).size(), QSize(32, 32));
        QVERIFY(!toIcon(fromIcon).isNull());
    }

    // A fixture whose thumbnail differs from its drawing shows which source served each request.
    void thumbnailServesOnlyRendersThatFitIt()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString svg = dir.filePath("red.svg");
        QFile file(svg);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<svg xmlns='http://www.w3.org/2000/svg' width='40' height='30'>"
                   "<rect width='40' height='30' fill='#ff0000'/></svg>");
        file.close();
        QImage green(20, 10, QImage::Format_ARGB32);
        green.fill(QColor(0, 255, 0));
        const QString thumb = dir.filePath("green.png");
        QVERIFY(green.save(thumb));

        const Picture picture = pictures::fromSvg(svg, 70, thumb);
        const auto colourAt = [&](QSize points, qreal dpr) {
            const QImage image = toPixmap(picture, points, dpr).toImage();
            return image.pixelColor(image.width() / 2, image.height() / 2);
        };
        QCOMPARE(colourAt(QSize(10, 5), 1.0), QColor(0, 255, 0));
        QCOMPARE(colourAt(QSize(10, 5), 2.0), QColor(0, 255, 0)); // exactly its size
        QCOMPARE(colourAt(QSize(7, 7), 1.0), QColor(0, 255, 0));
        QCOMPARE(colourAt(QSize(10, 5), 3.0), QColor(255, 0, 0));
        QCOMPARE(colourAt(QSize(21, 4), 1.0), QColor(255, 0, 0));
        QCOMPARE(colourAt(QSize(93, 70), 1.0), QColor(255, 0, 0));
        QCOMPARE(pictureSize(picture), QSize(93, 70)); // the natural size still comes from the drawing

        const Picture noThumbnail = pictures::fromSvg(svg, 70, dir.filePath("missing.png"));
        QCOMPARE(toPixmap(noThumbnail, QSize(10, 5), 1.0).toImage().pixelColor(5, 2), QColor(255, 0, 0));
    }

    // A picture in a box of other proportions keeps its own: as large as fits, centred on whole pixels,
    // the rest of the box transparent, and a round disc in it round.
    void fittedPictureKeepsItsProportions_data()
    {
        QTest::addColumn<QSize>("drawing");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<QRect>("inside"); // where the picture lands, in pixels
        QTest::newRow("4:3 in a list row") << QSize(640, 480) << QSize(27, 16) << 1.0 << QRect(3, 0, 21, 16);
        QTest::newRow("4:3 in a list row at 2x") << QSize(640, 480) << QSize(27, 16) << 2.0 << QRect(5, 0, 43, 32);
        QTest::newRow("tall in a list row") << QSize(100, 200) << QSize(27, 16) << 1.0 << QRect(9, 0, 8, 16);
        QTest::newRow("wide in a square") << QSize(200, 100) << QSize(20, 20) << 1.0 << QRect(0, 5, 20, 10);
        QTest::newRow("wide in a square at 1.5x") << QSize(200, 100) << QSize(20, 20) << 1.5 << QRect(0, 7, 30, 15);
        QTest::newRow("its own proportions") << QSize(640, 480) << QSize(40, 30) << 2.0 << QRect(0, 0, 80, 60);
    }
    void fittedPictureKeepsItsProportions()
    {
        QFETCH(QSize, drawing);
        QFETCH(QSize, box);
        QFETCH(qreal, dpr);
        QFETCH(QRect, inside);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath("disc.svg"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        const int w = drawing.width(), h = drawing.height();
        file.write(QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' width='%1' height='%2'>"
                                  "<rect width='%1' height='%2' fill='#fff'/>"
                                  "<circle cx='%3' cy='%4' r='%5' fill='#00f'/></svg>")
                       .arg(w).arg(h).arg(w / 2.0).arg(h / 2.0).arg(std::min(w, h) * 0.4)
                       .toUtf8());
        file.close();

        const QPixmap fitted = toFittedPixmap(pictures::fromSvg(file.fileName(), 70), box, dpr);
        QCOMPARE(fitted.devicePixelRatio(), dpr);
        QCOMPARE(fitted.deviceIndependentSize(), QSizeF(box));
        const QImage image = fitted.toImage().convertToFormat(QImage::Format_ARGB32);
        double sum = 0, sumX = 0, sumY = 0, sumXX = 0, sumYY = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                QCOMPARE(qAlpha(p), inside.contains(x, y) ? 255 : 0);
                const double blue = std::max(0, qBlue(p) - qRed(p)) / 255.0; // 0 on white, 1 on the disc
                sum += blue;
                sumX += blue * x;
                sumY += blue * y;
                sumXX += blue * x * x;
                sumYY += blue * y * y;
            }
        }
        QVERIFY(sum > 0);
        // A disc's extent is four times the spread of its area along either axis.
        const double width = 4 * std::sqrt(sumXX / sum - (sumX / sum) * (sumX / sum));
        const double height = 4 * std::sqrt(sumYY / sum - (sumY / sum) * (sumY / sum));
        QVERIFY2(std::abs(width / height - 1) < 0.08, qPrintable(QString("disc %1 x %2 pixels").arg(width).arg(height)));
    }

    // Loads every picture: keep last.
    void everyNameIsARealPicture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isFlag");
        for (const QString &n : interfaceNames())
            QTest::newRow(qPrintable(n)) << n << false;
        for (const QString &n : flagNames())
            QTest::newRow(qPrintable(n)) << n << true;
    }
    void everyNameIsARealPicture()
    {
        QFETCH(QString, name);
        QFETCH(bool, isFlag);
        QCOMPARE(accessors().size(), 263);
        QVERIFY(QFile::exists((isFlag ? ":/flags/" : ":/pictures/") + name)); // exact letter case
        const Picture picture = accessors().value(name)();
        QVERIFY(picture);
        const QSize size = picture->size();
        QVERIFY2(!size.isEmpty(), "drawing did not parse");
        if (isFlag) {
            QCOMPARE(size.height(), 70);
            QVERIFY(size.width() >= 70 && size.width() <= 140);
        }
        QVERIFY(hasInk(picture->pixmap(size, 1.0).toImage()));
        if (isFlag) {
            // List rows come from the build-time thumbnail; they must look like the drawing itself. Thin
            // stripes land a fraction of a pixel apart in a downscale and a direct render, hence the slack.
            QVERIFY(QFile::exists(":/flags/thumbs/" + name + ".png"));
            const Picture drawing = pictures::fromSvg(":/flags/" + name, 70);
            for (qreal dpr : {1.0, 2.0}) {
                const QImage row = toFittedPixmap(picture, QSize(27, 16), dpr).toImage();
                const QImage direct = toFittedPixmap(drawing, QSize(27, 16), dpr).toImage();
                QCOMPARE(row.size(), direct.size());
                const auto [mean, largest] = channelDifference(row, direct);
                QVERIFY2(mean < 16.0,
                         qPrintable(QString("mean %1, largest %2 at %3x").arg(mean).arg(largest).arg(dpr)));
            }
        }
    }

    // Places that share a flag share it through the mapping: the lookup hands their codes one picture, or
    // flags.txt names one drawing for their pictures. Any other two pictures must show different flags, in
    // the list's rows and drawn large. Loads every flag: keep last.
    void differentPicturesShowDifferentFlags()
    {
        // The lookup's own grouping: each picture it hands out, its name and the codes that get it ("XY"
        // stands for every code it does not list).
        struct Group
        {
            Picture flag;
            QString name;
            QStringList codes;
        };
        QList<std::pair<QString, QString>> codes{{QStringLiteral("XY"), QStringLiteral("DEF70")}};
        codes << fixtureCodes();
        QList<Group> groups;
        for (const auto &[code, name] : std::as_const(codes)) {
            const Picture flag = Module1::GetFlag(code);
            if (!flag)
                continue;
            const auto group = std::find_if(groups.begin(), groups.end(), [&](const Group &g) { return g.flag == flag; });
            if (group == groups.end())
                groups.append({flag, name, {code}});
            else
                group->codes << code;
        }
        QCOMPARE(groups.size(), flagNames().size());
        const QHash<QString, QString> drawings = flagDrawings();
        QCOMPARE(drawings.size(), flagNames().size());
        const auto sameDrawing = [&](const Group &a, const Group &b) {
            const QString drawing = drawings.value(a.name);
            return drawing != QLatin1String("own") && drawing == drawings.value(b.name);
        };
        QStringList alike;
        for (const auto &[points, dpr] : {std::pair{QSize(27, 16), 1.0}, std::pair{QSize(27, 16), 2.0},
                                          std::pair{QSize(160, 120), 1.0}}) {
            QHash<QByteArray, QList<qsizetype>> seen; // pixels -> the groups that showed them
            for (qsizetype i = 0; i < groups.size(); ++i) {
                const QImage image = toFittedPixmap(groups[i].flag, points, dpr).toImage().convertToFormat(QImage::Format_ARGB32);
                QList<qsizetype> &showing = seen[QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes())];
                for (qsizetype earlier : std::as_const(showing))
                    if (!sameDrawing(groups[earlier], groups[i]))
                        alike << QStringLiteral("%1 and %2 at %3x%4@%5x")
                                     .arg(groups[earlier].codes.join(u'/'), groups[i].codes.join(u'/'))
                                     .arg(points.width()).arg(points.height()).arg(dpr);
                showing << i;
            }
        }
        QVERIFY2(alike.isEmpty(), qPrintable(QStringLiteral("the same flag: ") + alike.join(QStringLiteral("; "))));
    }

    // Qt's SVG renderer leaves parts of SVG out (a clip-path inside a group drawn through <use>, for one):
    // every picture, as the program draws it, must look as librsvg draws the same drawing in the same box.
    // Loads every picture: keep last.
    void everyPictureLooksAsLibrsvgDrawsIt()
    {
        const QString rsvg = QStandardPaths::findExecutable(QStringLiteral("rsvg-convert"));
        if (rsvg.isEmpty())
            QFAIL("rsvg-convert not found: it is in the Debian package librsvg2-bin, which scripts/deps.sh installs");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QList<Drawing> drawings;
        QHash<QString, QImage> ours;
        const auto add = [&](const QString &name, const QString &resource) {
            QFile in(resource);
            QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(resource));
            const QString svg = dir.filePath(name + QStringLiteral(".svg"));
            QFile out(svg);
            QVERIFY(out.open(QIODevice::WriteOnly));
            QVERIFY(out.write(in.readAll()) > 0);
            const Picture picture = accessors().value(name)();
            QVERIFY(picture);
            // Large enough that a part drawn wrong covers whole blocks.
            const QSize box = picture->size().scaled(QSize(160, 160), Qt::KeepAspectRatio);
            ours.insert(name, picture->pixmap(box, 1.0).toImage());
            drawings.append({name, svg, box});
        };
        for (const QString &name : interfaceNames())
            add(name, QStringLiteral(":/pictures/") + name);
        for (const QString &name : flagNames())
            add(name, QStringLiteral(":/flags/") + name);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(drawings.size(), accessors().size());

        const QStringList failures = renderWithLibrsvg(rsvg, drawings, QDir(dir.path()));
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));

        // Two renderers antialias edges a little differently: here a mean of up to about 2 and blocks up
        // to about 55 apart. A part left out or drawn where it does not belong is far above both.
        QStringList wrong;
        for (const Drawing &d : std::as_const(drawings)) {
            const QImage theirs(dir.filePath(d.name + QStringLiteral(".png")));
            const QImage &mine = ours[d.name];
            if (theirs.size() != mine.size()) {
                wrong << QStringLiteral("%1: librsvg drew %2x%3, the program %4x%5")
                             .arg(d.name).arg(theirs.width()).arg(theirs.height()).arg(mine.width()).arg(mine.height());
                continue;
            }
            const double mean = channelDifference(mine, theirs).first;
            const int block = blockDifference(mine, theirs, 4);
            if (mean > 6.0 || block > 96)
                wrong << QStringLiteral("%1 at %2x%3: mean %4, a 4x4 block %5 of 255 apart")
                             .arg(d.name).arg(d.pixels.width()).arg(d.pixels.height()).arg(mean, 0, 'f', 1).arg(block);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("drawn unlike librsvg draws them:\n") + wrong.join(u'\n')));
    }

    void interfacePictureSizes()
    {
        QCOMPARE(pictureSize(Pictures::RunButtonHL70()), QSize(70, 70));
        QCOMPARE(pictureSize(Pictures::EMail_sw16()), QSize(16, 16));
        QCOMPARE(pictureSize(Pictures::Parlomat120()), QSize(120, 120));
        QCOMPARE(pictureSize(Pictures::KelvadoLogoV3Black128()), QSize(128, 71));
        QCOMPARE(pictureSize(Pictures::ParlomatAbout_256()), QSize(600, 300));
    }
};

QTEST_MAIN(TestFlags)
#include "tst_flags.moc"
