/*
 * Supplies the texts of the support mails, each looked up by its own name in the
 * "ModuleErrorAndFeature" group for the given language, with an English default handed along.
 * Every function goes through the one helper below.
 */
#include "about/moduleerrorandfeature_texts.h"

#include "texts/textlookup.h"

namespace ModuleErrorAndFeature {

namespace {
// The defaults are decoded as UTF-8, since some of them carry the « sign.
QString text(const char *name, const char *defaultText, const QString &language)
{
    return texts::moduleText("ModuleErrorAndFeature", name, QString::fromUtf8(defaultText), language);
}
} // namespace

QString langUseApplication(const QString &language)
{
    return text("langUseApplication", "I use your application:", language);
}

QString langProblemBeschreibung(const QString &language)
{
    return text("langProblemBeschreibung", "<Describe your problem here>", language);
}

QString langProblem(const QString &language)
{
    // Ends in an opening «: this is the subject's prefix, which the program's name follows.
    return text("langProblem", "I have this problem with «", language);
}

QString langNewFeature(const QString &language)
{
    return text("langNewFeature", "I would like to have this new feature in «", language);
}

QString langMailBody(const QString &language)
{
    // The "&body=" mark splits this greeting: what comes before it ends the mail's subject, and
    // the rest opens the body.
    return text("langMailBody", "&body=Hello Kelvado,", language);
}

QString langLocale(const QString &language)
{
    return text("langLocale", "Locale", language);
}

QString langAppQuestion(const QString &language)
{
    return text("langAppQuestion", "Question about the application", language);
}

QString langQuestionBeschreibung(const QString &language)
{
    return text("langQuestionBeschreibung", "<Describe your question here>", language);
}

} // namespace ModuleErrorAndFeature
