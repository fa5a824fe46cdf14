/*
 * Declares the support mails' interface texts. Each one takes a language, and an empty QString
 * when none is given, and passes it on unchanged to the lookup.
 */
#pragma once
// Interface texts of the support requests, looked up under "ModuleErrorAndFeature.<name>".
#include <QString>

namespace ModuleErrorAndFeature {
QString langUseApplication(const QString &language = QString());
QString langProblemBeschreibung(const QString &language = QString());
QString langProblem(const QString &language = QString());
QString langNewFeature(const QString &language = QString());
// Its "&body=" mark is where the mail's subject ends and its body begins.
QString langMailBody(const QString &language = QString());
QString langLocale(const QString &language = QString());
QString langAppQuestion(const QString &language = QString());
QString langQuestionBeschreibung(const QString &language = QString());
} // namespace ModuleErrorAndFeature
