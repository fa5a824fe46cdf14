#pragma once
// Actions that the application and the main window offer under the same menu items.

namespace commands {
// The maker's home page: one fixed address, not a localized text.
void openHomepage();
// The address of the localized product-page text.
void openProductPage();
} // namespace commands
