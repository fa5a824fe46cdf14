#pragma once
// The update window: the running version, the outcome of its own update check, the newest release's
// version, date and notes, a download button for the machine's build, a link to the product page, and
// buttons to check again and to close. A single instance: instance() builds it when none is open, and
// building it starts a check; showing an open one starts none.

#include "ui/window.h"

#include <optional>

class QFrame;
class QLabel;
class QPushButton;
class QTextEdit;
class ProgressWheel;
class VersionCheckSocket;

namespace ui {
class Canvas;
class EdgeLayout;
} // namespace ui

class VersionsCheckWindow : public ui::Window
{
    Q_OBJECT
public:
    static constexpr int kWidth = 626;
    static constexpr int kHeight = 429;
    static constexpr int kMinWidth = 450;
    static constexpr int kMinHeight = 200;
    static constexpr int kMaxSize = 32000;

    // Built, opened (first check started) and shown at once; use instance() rather than constructing one.
    VersionsCheckWindow();

    // The open update window, or a new one (visible, its check started) when none is open.
    static VersionsCheckWindow *instance();

    // --- controls, in creation order ---
    QLabel *StaticText2() const { return staticText2_; }
    QLabel *CurVersionsText() const { return curVersionsText_; }
    QLabel *AktuelleVersionText() const { return aktuelleVersionText_; }
    QLabel *NewVersionText() const { return newVersionText_; }
    QLabel *InfoText() const { return infoText_; }
    QPushButton *CheckButton() const { return checkButton_; }
    QLabel *ProduktInfoText() const { return produktInfoText_; }
    QLabel *StaticText4() const { return staticText4_; }
    QTextEdit *InformationField() const { return informationField_; }
    QPushButton *DownloadBevelButton() const { return downloadBevelButton_; }
    VersionCheckSocket *VersionSocket() const { return versionSocket_; }
    QFrame *Separator1() const { return separator1_; }
    ProgressWheel *Progress() const { return progress_; }
    QPushButton *PushButton1() const { return pushButton1_; }
    QLabel *LabelAppname() const { return labelAppname_; }
    QLabel *LabelReleased() const { return labelReleased_; }
    QLabel *LabelReleasedDate() const { return labelReleasedDate_; }
    ui::Canvas *cvApp() const { return cvApp_; }

    // --- handlers ---
    void StaticText2_Opening();
    void AktuelleVersionText_Opening();
    void CheckButton_Pressed();
    // Opens the product page; false: the press goes no further.
    bool ProduktInfoText_MouseDown(int x, int y);
    void StaticText4_Opening();
    void DownloadBevelButton_Pressed();
    void VersionSocket_Finished(VersionCheckSocket *sender, int code);
    void PushButton1_Pressed();
    void LabelAppname_Opening();
    void Event_Opening();

    // Where a control stands at a given window size, by the edges it keeps.
    QRect placeAt(const QWidget *control, QSize windowSize) const;

    // The medium date style of locale: the long form without the weekday and with a short month name.
    static QString mediumDate(const QDate &date, const QLocale &locale);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The status line's text, in the warning red (true), the palette's text colour (false) or as it was.
    void setStatus(const QString &text, std::optional<bool> warning);
    void placeStatus();
    void applyWindowSettings();
    void createControls();
    void showReleaseDate(const VersionCheckSocket *socket);

    QLabel *staticText2_ = nullptr;
    QLabel *curVersionsText_ = nullptr;
    QLabel *aktuelleVersionText_ = nullptr;
    QLabel *newVersionText_ = nullptr;
    QLabel *infoText_ = nullptr;
    QPushButton *checkButton_ = nullptr;
    QLabel *produktInfoText_ = nullptr;
    QLabel *staticText4_ = nullptr;
    QTextEdit *informationField_ = nullptr;
    QPushButton *downloadBevelButton_ = nullptr;
    VersionCheckSocket *versionSocket_ = nullptr;
    QFrame *separator1_ = nullptr;
    ProgressWheel *progress_ = nullptr;
    QPushButton *pushButton1_ = nullptr;
    QLabel *labelAppname_ = nullptr;
    QLabel *labelReleased_ = nullptr;
    QLabel *labelReleasedDate_ = nullptr;
    ui::Canvas *cvApp_ = nullptr;
    ui::EdgeLayout *edges_ = nullptr;
};
