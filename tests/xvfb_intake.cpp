// The whole road on a real X server: the program starts with an application bundle on its command
// line, the user picks a language and a region and presses the run button, and the tool that stands in
// for /usr/bin/open records exactly the arguments it was given. A second start then hands the running
// program another bundle.
//
// The program runs in this process through the same start-up as main(); the test drives it from a
// timer once its event loop runs, and ends it with the test's result as exit status.
#include "app/singleinstance.h"
#include "app/startup.h"
#include "mainwindow/arlistbox.h"
#include "mainwindow/chosenapp.h"
#include "mainwindow/launchcommand.h"
#include "mainwindow/window1.h"
#include "regions/region.h"
#include "support/intakefixture.h"
#include "support/patience.h"
#include "support/printargs.h"
#include "support/waitfor.h"
#include "ui/canvas.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

struct Scenario
{
    QString bundle;
    QString second;
    QString record;
    QStringList failures;
} scenario;

void fail(const QString &what)
{
    scenario.failures << what;
    std::fprintf(stderr, "FAIL: %s\n", qPrintable(what));
}

using testsupport::waitFor;

QList<QStringList> recorded()
{
    QFile file(scenario.record);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return testsupport::parsePrintedArgs(file.readAll());
}

int regionRow(Window1 *w, const QString &code)
{
    for (int row = 0; row < w->LBRegionen->rowCount(); ++row) {
        const auto *tag = std::any_cast<std::shared_ptr<Region>>(&w->LBRegionen->rowTagAt(row));
        if (tag && *tag && (*tag)->ISO3166_Code == code)
            return row;
    }
    return -1;
}

void drive()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        fail(QStringLiteral("runs on %1, not xcb").arg(QGuiApplication::platformName()));

    Window1 *w = nullptr;
    if (!waitFor([&] {
            w = ui::existingInstance<Window1>();
            return w && w->isVisible() && Module1::DropedApp == scenario.bundle;
        })) {
        fail(QStringLiteral("the bundle on the command line did not become the chosen application"));
        return;
    }
    if (!QTest::qWaitForWindowExposed(w, testsupport::kPatienceMs))
        fail(QStringLiteral("the main window was not exposed"));
    if (w->PopupMenuLanguage->count() != 3 || w->PopupMenuLanguage->currentIndex() != -1)
        fail(QStringLiteral("languages: %1 rows, row %2 selected").arg(w->PopupMenuLanguage->count()).arg(w->PopupMenuLanguage->currentIndex()));

    // The language by keyboard: the popup takes the focus and the user types "d".
    w->activateWindow();
    w->PopupMenuLanguage->setFocus();
    QTest::keyClick(w->PopupMenuLanguage, Qt::Key_D);
    if (w->PopupMenuLanguage->currentText() != QLatin1String("de"))
        fail(QStringLiteral("language chosen: '%1'").arg(w->PopupMenuLanguage->currentText()));

    // The region by a click on its row.
    const int row = regionRow(w, QStringLiteral("AT"));
    if (row < 0) {
        fail(QStringLiteral("no region row AT"));
        return;
    }
    const QModelIndex index = w->LBRegionen->model()->index(row, 1);
    w->LBRegionen->scrollTo(index);
    QCoreApplication::processEvents();
    QTest::mouseClick(w->LBRegionen->viewport(), Qt::LeftButton, Qt::NoModifier,
                      w->LBRegionen->visualRect(index).center());
    if (w->LBRegionen->selectedRowIndex() != row)
        fail(QStringLiteral("region row selected: %1, wanted %2").arg(w->LBRegionen->selectedRowIndex()).arg(row));

    // The run button.
    if (!w->cvRun->isVisible())
        fail(QStringLiteral("the run button is hidden"));
    QTest::mouseClick(w->cvRun, Qt::LeftButton, Qt::NoModifier, QPoint(35, 35));
    if (!waitFor([] { return !recorded().isEmpty(); }))
        fail(QStringLiteral("the stand-in for open recorded nothing"));
    const QStringList expected{scenario.bundle, "--args", "-AppleLanguages", "(de)", "-AppleLocale", "de-AT"};
    const auto calls = recorded();
    if (calls != QList<QStringList>{expected})
        fail(QStringLiteral("recorded: [%1]").arg(calls.isEmpty() ? QString() : calls.first().join(QStringLiteral("] ["))));
    if (!waitFor([&] { return w->LabelRunApp->text() == QStringLiteral("Start Application It's \"Q\" $(x)"); }))
        fail(QStringLiteral("run label: %1").arg(w->LabelRunApp->text()));

    // A second start of the program hands its path to this one and ends.
    bool taken = false;
    QThread *second = QThread::create([&] { taken = app::SingleInstance().handOff({scenario.second}) == app::SingleInstance::HandOff::Taken; });
    second->start();
    waitFor([&] { return second->isFinished(); });
    second->wait();
    delete second;
    if (!taken)
        fail(QStringLiteral("the running program did not take the second start's path"));
    if (!waitFor([&] { return Module1::DropedApp == scenario.second; }))
        fail(QStringLiteral("the second start's bundle was not chosen"));
    else if (w->PopupMenuLanguage->count() != 1 || w->LabelRunApp->text() != QLatin1String("Second"))
        fail(QStringLiteral("the window does not show the second bundle"));
}

void scheduleDriver()
{
    QTimer::singleShot(0, [] {
        drive();
        QCoreApplication::exit(scenario.failures.isEmpty() ? 0 : 1);
    });
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 3;
    scenario.bundle = testsupport::makeBundle(dir.path(), QStringLiteral("It's \"Q\" $(x).app"), {"fr", "de", "en"});
    scenario.second = testsupport::makeBundle(dir.path(), QStringLiteral("Second.app"), {"it"});
    scenario.record = dir.filePath(QStringLiteral("open-args"));
    // Read by the stand-in only; the program itself takes nothing from the environment.
    qputenv("PARLOMAT_ARGS_LOG", QFile::encodeName(scenario.record));
    const launch::ScopedTools tools({testsupport::printArgsTool(), testsupport::printArgsTool()});

    qAddPreRoutine(scheduleDriver);
    QByteArray bundleArg = QFile::encodeName(scenario.bundle);
    char *args[] = {argv[0], bundleArg.data(), nullptr};
    int count = 2;
    (void)argc;
    const int status = startup::run(count, args);
    if (status == 0 && scenario.failures.isEmpty())
        std::printf("PASS: started with the bundle, chose de and AT, recorded the exact arguments\n");
    return status;
}
