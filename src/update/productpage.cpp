/*
 * Passes the localized product-page address and the refusal message to
 * platform::openWebAddressOrRefuse.
 */
#include "update/productpage.h"

#include "platform/webaddress.h"
#include "texts/modulelanguage.h"
#include "update/updatelanguage.h"

namespace productpage {

void open()
{
    platform::openWebAddressOrRefuse(ModuleLanguage::langProductPageURL(), UpdateLanguage::langAddressRefused());
}

} // namespace productpage
