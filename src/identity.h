#pragma once
// Who the program is, in one place.

namespace identity {
inline constexpr char kBundleIdentifier[] = "example.kelvado.UbrelParlomat";
inline constexpr char kApplicationName[] = "Ubrel Parlomat";
inline constexpr char kOrganizationName[] = "Kelvado";
// The maker's web host and mail address; reserved names until real ones are known.
inline constexpr char kMakerHost[] = "www.kelvado.example";
inline constexpr char kMakerHomepage[] = "http://www.kelvado.example";
inline constexpr char kSupportMail[] = "support@kelvado.example";
} // namespace identity
