#pragma once
// Documents handed to the program as addresses. The desktop starts a program whose entry takes "%u"
// with a file address (file:///Apps/My%20Tool.app) where a shell hands a path; both name a local file.

#include <QByteArray>

#include <optional>

namespace platform {

// The local file that one argument names, in the file system's bytes: a path stands for itself; a
// file address on this machine (no host, "localhost" or this machine's name) for its decoded path.
// std::nullopt for any other address: another scheme, another host, a malformed escape, an escaped
// "/" or NUL, a fragment. Such an address names no file here and never becomes some other path.
std::optional<QByteArray> localFileOf(const QByteArray &argument);

} // namespace platform
