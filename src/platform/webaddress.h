#pragma once
// Opening addresses that come from texts or the feed: the rule for which of them reach the browser.

#include <QString>

namespace platform {

// The maker's home page: one fixed address, not a localized text.
void openMakerHomepage();

// Opens an address from a text or the feed in the browser. Only web addresses (http or https with a
// host) are opened; anything else could start a local program and is refused with a message:
// refusedLead, then the address that was refused. An empty or blank address is handed on as the empty
// address: there is nothing in it to refuse.
void openWebAddressOrRefuse(const QString &address, const QString &refusedLead);

} // namespace platform
