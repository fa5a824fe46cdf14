// Language detection: the language popup and its count label.
#include "mainwindow/window1.h"

#include "mainwindow/languagedetection.h"
#include "platform/bundles.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "texts/modulelanguage.h"

#include <QComboBox>
#include <QLabel>

#include <cstdio>

// Returns whether detection worked; when detect throws, nothing is assigned, so rows keeps
// whatever it held before the call.
bool Window1::readLanguages(const QString &bundlePath, QStringList &rows)
{
    try {
        rows = languages::detect(bundlePath);
        return true;
    } catch (const platform::Error &error) {
        // The error's own text goes to standard error, while the user sees the app-missing message
        // with the bundle's display name.
        std::fprintf(stderr, "%s\n", error.what());
        platform::message(ModuleLanguage::langAppNotExists() + QStringLiteral(": ")
                          + platform::bundles().displayName(bundlePath));
        return false;
    }
}

void Window1::showLanguages(const QStringList &rows)
{
    PopupMenuLanguage->clear();
    PopupMenuLanguage->addItems(rows);
    // Leaves no language chosen, so RunApp passes an empty language until the user picks one.
    PopupMenuLanguage->setCurrentIndex(-1);
    LabelLanguageCount->setText(ModuleLanguage::langDetectedLanguages() + QStringLiteral(": ")
                                + QString::number(PopupMenuLanguage->count()));
}
