#include "app/commands.h"

#include "identity.h"
#include "platform/webopener.h"
#include "texts/modulelanguage.h"

#include <QUrl>

namespace commands {

void openHomepage()
{
    platform::webOpener().open(QUrl(QString::fromLatin1(identity::kMakerHomepage)));
}

void openProductPage()
{
    platform::webOpener().open(QUrl(ModuleLanguage::langProductPageURL()));
}

} // namespace commands
