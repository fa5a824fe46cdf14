// Language detection: the language popup and its count label.
#include "mainwindow/window1.h"

#include "mainwindow/languagedetection.h"
#include "texts/modulelanguage.h"

#include <QComboBox>
#include <QLabel>

void Window1::DetectLanguages(const QString &bundlePath)
{
    const auto rows = languages::detect(bundlePath);
    // Without Contents/Resources the popup keeps what it showed.
    if (!rows)
        return;
    PopupMenuLanguage->clear();
    PopupMenuLanguage->addItems(*rows);
    PopupMenuLanguage->setCurrentIndex(-1);
    LabelLanguageCount->setText(ModuleLanguage::langDetectedLanguages() + QStringLiteral(": ")
                                + QString::number(PopupMenuLanguage->count()));
}
