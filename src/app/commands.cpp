#include "app/commands.h"

#include "identity.h"
#include "platform/webopener.h"
#include "platform/dialogs.h"
#include "texts/modulelanguage.h"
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
        QString shown = address.left(kMaxChars + 1);
        for (QChar &c : shown)
            if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
                c = QLatin1Char(' ');
        if (shown.size() > kMaxChars)
            shown = shown.left(kMaxChars) + QChar(0x2026);
        platform::message(UpdateLanguage::langAddressRefused() + QLatin1Char('\n') + shown);
        return;
    }
    platform::webOpener().open(url);
}

} // namespace commands
