#pragma once
// The About window: title, version line (click to switch short/long), platform and CPU lines, a short
// description that opens the full text, the maker's logo, a QR code of the product page that grows while
// the pointer rests on it, and a footer band with the home-page link, copyright and mail link.
// There is at most one; Module1::wAboutOpen tells the rest of the program whether it is open.

#include "ui/window.h"

#include <QColor>
#include <QString>

class QCloseEvent;
class QLabel;
class QTextEdit;

namespace ui {
class Canvas;
class Graphics;
} // namespace ui

class wAbout : public ui::Window
{
    Q_OBJECT
public:
    // Window frame in points; fixed size.
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 300;
    static constexpr int kMinWidth = 550;
    static constexpr int kMinHeight = 300;
    static constexpr int kMaxSize = 32000;
    // Height of the footer band painted along the bottom edge.
    static constexpr int kFooterHeight = 50;
    // The enlarged QR code: this much further left and up, this big, whatever the small size.
    static constexpr int kQRGrowth = 164;
    static constexpr int kQRLargeSize = 236;

    static constexpr QRgb kLinkColor = 0xFFFFFFFF;
    static constexpr QRgb kLinkHoverColor = 0xFF2CAAE7;

    // Builds the window: frame, controls, their opening work, the window's opening work; then shows
    // it. Use instance() rather than constructing one.
    wAbout();
    ~wAbout() override;

    // The open About window, or a new one (built, opened and shown) when none is open.
    static wAbout *instance();

    // Where a window of ownSize goes to be centred on a main window at mainPosition of mainSize:
    // (mainSize - ownSize) / 2 + mainPosition, truncated toward zero.
    static int centredPosition(int mainPosition, int mainSize, int ownSize);
    // The maker's home page, the one address the home-page link opens.
    static QString homepageAddress();
    // The copyright line for a given last year of the range.
    static QString copyrightText(int year);
    // Whether the window handles the named window event ("Opening", "Paint", "CancelClosing").
    static bool IsEventImplemented(const QString &eventName);

    // --- properties ---
    // True: the next click on the version line shows the long line; false: the short one.
    bool ShowBuildInfo = false;
    // The QR canvas's frame as laid out, kept when it opens.
    int cvQRwidth = 0;
    int cvQRheight = 0;
    int cvQRleft = 0;
    int cvQRtop = 0;

    // --- controls, by name, in creation order ---
    QLabel *VersionsText() const;
    QLabel *ProgTitel() const;
    QLabel *PlatformLabel() const;
    QLabel *TervikHomepage() const;
    QLabel *TervikMail() const;
    QLabel *LabelAppInfo() const;
    ui::Canvas *cvApp() const;
    ui::Canvas *cvQR() const;
    QLabel *CPULabel() const;
    QTextEdit *taCompleteInfo() const;
    ui::Canvas *cvToolbarBorder() const;
    QLabel *CopyrightText() const;

    // --- control events; a mouse-down result of false leaves the click unhandled ---
    bool VersionsText_MouseDown(int x, int y);
    bool TervikHomepage_MouseDown(int x, int y);
    void TervikHomepage_MouseEnter();
    void TervikHomepage_MouseExit();
    void TervikMail_MouseEnter();
    void TervikMail_MouseExit();
    bool TervikMail_MouseDown(int x, int y);
    bool LabelAppInfo_MouseDown(int x, int y);
    void cvApp_Opening();
    void cvQR_Opening();
    void cvQR_MouseExit();
    void cvQR_MouseEnter();
    bool taCompleteInfo_MouseDown(int x, int y);
    void taCompleteInfo_Opening();
    // key: the key's text; only Escape (code 27) hides the panel. The key is never consumed.
    bool taCompleteInfo_KeyDown(const QString &key);
    void cvToolbarBorder_Paint(ui::Graphics &g);
    void CopyrightText_Opening();

    // --- window events ---
    void Event_Opening();
    void Event_Paint(ui::Graphics &g);
    // True would keep the window open; the About window never does.
    bool CancelClosing(bool appQuitting);

    // Remakes the version line, short or long in turn, and shows it.
    void ToggleBuildString();
    // Draws the QR code of the product page afresh, in the enlarged frame or the kept one, in the
    // current appearance's colours.
    void MakeQRCode(bool large);
    // After an appearance change: the logo and the QR code (back at its kept size) follow it.
    void UpdateItems();

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyLayout();
    void CreateControls();
    void _CreateControls0();
    void runOpeningWork();
    void setLinkHover(QLabel *link, bool over);

    QLabel *versionsText_ = nullptr;
    QLabel *progTitel_ = nullptr;
    QLabel *platformLabel_ = nullptr;
    QLabel *tervikHomepage_ = nullptr;
    QLabel *tervikMail_ = nullptr;
    QLabel *labelAppInfo_ = nullptr;
    ui::Canvas *cvApp_ = nullptr;
    ui::Canvas *cvQR_ = nullptr;
    QLabel *cpuLabel_ = nullptr;
    QTextEdit *taCompleteInfo_ = nullptr;
    ui::Canvas *cvToolbarBorder_ = nullptr;
    QLabel *copyrightText_ = nullptr;
    // This window set Module1::wAboutOpen and has not cleared it yet.
    bool markedOpen_ = false;
};
