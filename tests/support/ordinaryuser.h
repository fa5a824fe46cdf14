#pragma once
#include <QString>

#include <functional>

namespace testsupport {
// Runs work where permissions hold: in this process for an ordinary user; as root (who reads every
// file) in a child process that hands folder and all in it to the "nobody" account and becomes it.
// True when work returned true. In the child, work must not use the QTest macros. The folder is root's
// again afterwards.
bool asOrdinaryUser(const QString &folder, const std::function<bool()> &work);

// The pieces of that for a child started otherwise (a QProcess's child process modifier):
// hands folder and all in it to the "nobody" account,
bool handOverToOrdinaryUser(const QString &folder);
// and, in the child after fork, drops root to become that account. False when a step failed.
bool becomeOrdinaryUser();
// Gives path itself (a link, not what it leads to) to that account: another user's file, for root.
bool giveToOrdinaryUser(const QString &path);
} // namespace testsupport
