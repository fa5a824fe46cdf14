#include "app/commands.h"

#include "identity.h"
#include "platform/webopener.h"
#include "platform/dialogs.h"
#include "texts/modulelanguage.h"
#include "ui/plaintext.h"
#include "update/updatelanguage.h"

#include <QUrl>

namespace commands {

void openHomepage()
{
    platform::webOpener().open(QUrl(QString::fromLatin1(identity::kMakerHomepage)));
}

void openProductPage()
{
    openWebAddress(ModuleLanguage::langProductPageURL());
}

void openWebAddress(const QString &address)
{
    // Blanks and braces are common in real download addresses: encoded, not refused.
    const QUrl url(address.trimmed(), QUrl::TolerantMode);
    const QString scheme = url.scheme();
    if (!url.isEmpty()
        && (!url.isValid() || url.host().isEmpty()
            || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))) {
        // The refused address on a line of its own, cut to a line's length.
        constexpr int kMaxChars = 100;
        platform::message(UpdateLanguage::langAddressRefused() + QLatin1Char('\n') + ui::oneLine(address, kMaxChars));
        return;
    }
    platform::webOpener().open(url);
}

} // namespace commands
