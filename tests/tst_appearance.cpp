/*
 * Checks platform::SystemAppearance against the application palette: each palette is set, then
 * isDark, the count of changed signals and the alternating colours are read back. Signals are
 * counted from a baseline, since the first light palette may or may not flip.
 */
#include "platform/appearance.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

// The real appearance on Linux: dark is told from the application palette, and only a palette change
// that flips it is reported.
class TestAppearance : public QObject
{
    Q_OBJECT

    static QPalette palette(QColor window, QColor text, QColor base, QColor alternate)
    {
        // Only these four roles are set; the others keep the default QPalette colours.
        QPalette p;
        p.setColor(QPalette::Window, window);
        p.setColor(QPalette::WindowText, text);
        p.setColor(QPalette::Base, base);
        p.setColor(QPalette::AlternateBase, alternate);
        return p;
    }

private slots:
    void darkFollowsThePaletteAndFlipsAreReported()
    {
        platform::SystemAppearance appearance;
        QSignalSpy changed(&appearance, &platform::Appearance::changed);
        const QPalette light = palette(QColor(0xEFEFEF), Qt::black, Qt::white, QColor(0xF5F5F5));
        const QPalette dark = palette(QColor(0x202020), QColor(0xE0E0E0), QColor(0x1E1E1E), QColor(0x2A2A2A));

        QApplication::setPalette(light);
        QVERIFY(!appearance.isDark());
        // Baseline taken after the first light palette, because whether that set emitted depends
        // on the palette before it.
        const int before = changed.size();

        QApplication::setPalette(dark);
        QVERIFY(appearance.isDark());
        QCOMPARE(changed.size(), before + 1);

        // Another dark palette is no change of appearance.
        QApplication::setPalette(palette(QColor(0x101010), Qt::white, Qt::black, QColor(0x303030)));
        QCOMPARE(changed.size(), before + 1);

        QApplication::setPalette(light);
        QVERIFY(!appearance.isDark());
        QCOMPARE(changed.size(), before + 2);
        // Expected pair is the light palette's Base then AlternateBase: white, then 0xF5F5F5.
        QCOMPARE(appearance.alternatingContentBackgroundColors(), (QList<QColor>{Qt::white, QColor(0xF5F5F5)}));
        // On this Linux appearance the macOS check reports false.
        QVERIFY(!appearance.isMacOS26OrLater());
    }
};

QTEST_MAIN(TestAppearance)
#include "tst_appearance.moc"
