#pragma once
// Actions that the application and the main window offer under the same menu items.

#include <QString>

namespace commands {
// The maker's home page: one fixed address, not a localized text.
void openHomepage();
// The address of the localized product-page text, by the rule of openWebAddress.
void openProductPage();
// Opens an address from a text or the feed in the browser. Only web addresses (http or https with a
// host) are opened; anything else could start a local program and is refused with a message naming it.
// An empty or blank address is handed on as the empty address: there is nothing in it to refuse.
void openWebAddress(const QString &address);
} // namespace commands
