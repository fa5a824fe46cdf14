#pragma once
// The product page offered by the Help menu and the update window.

namespace productpage {
// Opens the address of the localized product-page text, by the rule for addresses from texts.
void open();
} // namespace productpage
