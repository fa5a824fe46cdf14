#include "about/moduleerrorandfeature_texts.h"

#include "texts/textlookup.h"

namespace ModuleErrorAndFeature {

QString langAppQuestion(const QString &language)
{
    return texts::lookup(QStringLiteral("ModuleErrorAndFeature.langAppQuestion"),
                         QStringLiteral("Question about the application"), language);
}

} // namespace ModuleErrorAndFeature
