#include "platform/webaddress.h"

#include "identity.h"
#include "platform/dialogs.h"
#include "platform/webopener.h"
#include "ui/plaintext.h"

#include <QUrl>

namespace platform {

void openMakerHomepage()
{
    webOpener().open(QUrl(QString::fromLatin1(identity::kMakerHomepage)));
}

void openWebAddressOrRefuse(const QString &address, const QString &refusedLead)
{
    // Blanks and braces are common in real download addresses: encoded, not refused.
    const QUrl url(address.trimmed(), QUrl::TolerantMode);
    const QString scheme = url.scheme();
    if (!url.isEmpty()
        && (!url.isValid() || url.host().isEmpty()
            || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))) {
        // The refused address on a line of its own, cut to a line's length.
        constexpr int kMaxChars = 100;
        message(refusedLead + QLatin1Char('\n') + ui::oneLine(address, kMaxChars));
        return;
    }
    webOpener().open(url);
}

} // namespace platform
