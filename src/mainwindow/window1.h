#pragma once
#include "ui/window.h"

#include <QPointF>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QMenuBar;
class QTimer;
class ARListBox;
class VersionCheckSocket;

namespace ui {
class ApplicationMenuItem;
class Canvas;
class EdgeLayout;
class Graphics;
class ListBox;
class QuitMenuItem;
class SearchField;
} // namespace ui

// The main window: drop zone, languages, region list with search, run button. Its controls are built
// in the constructor, which then runs the controls' opening work and the window's own.
class Window1 : public ui::Window
{
    Q_OBJECT
public:
    Window1();
    ~Window1() override;
    // The single implicit instance: created, opened and shown on first use and after a close.
    static Window1 *instance();

    // Size of the content area when built, and its limits (the menu bar, where it sits in the window,
    // comes on top of these).
    static constexpr int kWidth = 718;
    static constexpr int kHeight = 287;
    static constexpr int kMinWidth = 660;
    static constexpr int kMinHeight = 287;
    static constexpr int kMaxSize = 32000;
    // Height of the band painted along the bottom edge.
    static constexpr int kBottomBand = 45;

    // The area that holds the controls; all their geometry is in its coordinates.
    QWidget *content() const;

    // --- properties ---
    // Native frame as taken at the last press on the background, and the drag state.
    QRectF windowFrame;
    QPointF currentLocation;
    QPointF initialLocation;
    QPointF newOrigin;
    // Launch without dark appearance; follows CheckBoxDarkMode.
    bool DontUseDarkMode = false;
    // The pointer is inside the run button.
    bool MouseIn = false;

    // --- controls, in creation order (each also carries its name as objectName) ---
    QTimer *TimerRunApp = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *LabelLanguageCount = nullptr;
    QComboBox *PopupMenuLanguage = nullptr;
    // The window's own update-check client; idle until "Check for update".
    VersionCheckSocket *AppVersionsCheck = nullptr;
    QCheckBox *CheckBoxDarkMode = nullptr;
    // Hidden; only sorts the catalogue.
    ui::ListBox *ListboxSort = nullptr;
    ui::SearchField *SearchField1 = nullptr;
    ARListBox *LBRegionen = nullptr;
    ui::Canvas *cvFlag = nullptr;
    QLabel *LabelRegionCount = nullptr;
    ui::Canvas *cvRun = nullptr;
    ui::Canvas *cvToolbarBorder = nullptr;
    ui::Canvas *Canvas1 = nullptr;
    QLabel *LabelRunApp = nullptr;

    // --- window, region list and appearance ---
    void AddRegion();
    // Rebuilds the region list for a search text (empty: every region and the System row).
    void FillRegionValues(const QString &searchText);
    // Brings the appearance-dependent items in line with the system's light or dark appearance.
    void UpdateItems();

    void Event_Opening();
    bool Event_MouseDown(int x, int y);
    void Event_MouseDrag(int x, int y);
    void Event_Paint(ui::Graphics &g);
    void cvToolbarBorder_Paint(ui::Graphics &g);
    void SearchField1_Pressed();
    void SearchField1_FocusLost();
    void SearchField1_Opening();
    void LBRegionen_SelectionChanged();
    void LabelRegionCount_Opening();

    // The German sort key of a name: every Ä becomes "Ae", then every Ö "Oe", either letter case.
    static QString germanSortKey(const QString &german);
    // Whether the region list shows German names (LANG is "de", letter case ignored).
    static bool germanList();

    // Intake, languages and launcher
    // (bodies in window1_intake.cpp, window1_languages.cpp and window1_launcher.cpp)
    // Takes app as the chosen application (Module1::DropedApp) and shows it: icon, languages, run label
    // and button, recent entry. Its languages are read before anything of it is taken: when its
    // Contents/Resources cannot be listed the user is told, and the previous choice stays whole.
    void UpdateApp(const QString &app);
    void ImportApp();
    // Starts the launch of the chosen application and returns; whenDone runs once it has ended (at
    // once when nothing is to run), after any error message.
    void RunApp(std::function<void()> whenDone = {});
    // A drop on the window's background outside the controls; files: the drag's local files.
    void Event_DropObject(const QStringList &files);
    void TimerRunApp_Action();
    void CheckBoxDarkMode_ValueChanged();
    void CheckBoxDarkMode_Opening();
    void cvRun_Opening();
    void cvRun_Paint(ui::Graphics &g);
    void cvRun_MouseEnter();
    void cvRun_MouseExit();
    bool cvRun_MouseDown(int x, int y);
    void Canvas1_Opening();
    void Canvas1_Paint(ui::Graphics &g);
    void Canvas1_DropObject(const QStringList &files);
    void Canvas1_ConstructContextualMenu(QMenu *menu, QPoint pos);
    void Canvas1_ContextualMenuItemSelected(QAction *item);
    void Canvas1_DoublePressed(int x, int y);
    // End of intake, languages and launcher

    // Entries of the window's menu bar by name, typed by kind (bodies in window1_menuentries.cpp). Each
    // raises std::runtime_error when the window has no menu bar or the bar lacks the entry.
    QMenuBar *MenuBar() const;
    QMenu *FileMenu() const;
    QMenu *EditMenu() const;
    QMenu *MnuView() const;
    QMenu *MnuHelp() const;
    ui::QuitMenuItem *FileQuit() const;
    ui::ApplicationMenuItem *MnuAboutWindow() const;
    ui::ApplicationMenuItem *MnuSettings() const;
    QAction *MnuAddApp() const;
    QAction *EditUndo() const;
    QAction *EditSeparator1() const;
    QAction *EditCut() const;
    QAction *EditCopy() const;
    QAction *EditPaste() const;
    QAction *EditClear() const;
    QAction *EditSeparator2() const;
    QAction *EditSelectAll() const;
    QAction *MnuNewInThisRelease() const;
    QAction *MnuCheckUpdate() const;
    QAction *UntitledSeparator0() const;
    QAction *MnuOpenTervikHomepage() const;
    QAction *MnuPrivacyPolicy() const;
    QAction *MnuProductPage() const;
    QAction *MnuNews() const;
    QAction *UntitledSeparator() const;
    QAction *MnuAppQuestion() const;
    QAction *MnuRequestFeature() const;
    QAction *MnuReportProblem() const;

    // Menu commands (bodies in window1_menus.cpp)
    // Registers the window's twelve menu handlers; once per window, when it is created.
    void AddMenuHandlers();
    bool _MnuReportProblem_Action();
    bool _MnuRequestFeature_Action();
    bool _MnuOpenTervikHomepage_Action();
    bool _MnuProductPage_Action();
    bool _MnuAboutWindow_Action();
    bool _MnuAddApp_Action();
    bool _MnuCheckUpdate_Action();
    bool _MnuNewInThisRelease_Action();
    bool _MnuPrivacyPolicy_Action();
    bool _MnuNews_Action();
    bool _MnuAppQuestion_Action();
    bool _MnuSettings_Action();
    void AppVersionsCheck_Finished(VersionCheckSocket *sender, int code);

private:
    // The bundle's languages (none without Contents/Resources), read before the bundle is taken. False
    // when they cannot be read: the user was told, naming the application.
    bool readLanguages(const QString &bundlePath, QStringList &rows);
    void showLanguages(const QStringList &rows);
    // The window closes or the program ends: search terms not stored yet are stored as at a loss of focus.
    void storeSearchTermsAtEnd();
    void buildControls();
    void bindEvents();
    void runOpeningWork();

    ui::Canvas *content_ = nullptr;
    ui::EdgeLayout *edges_ = nullptr;
    bool shown_ = false;
    // The search terms as last read or stored, joined as the store keeps them.
    QString searchTermsStored_;
};
