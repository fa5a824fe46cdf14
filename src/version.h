#pragma once
// The program's version and build moment, in one place for every window that shows or compares them.

#include <QDateTime>

namespace version {
inline constexpr int kMajor = 26;
inline constexpr int kMinor = 1;
inline constexpr int kBug = 0;
inline constexpr int kNonRelease = 0;
inline constexpr int kStage = 3; // final release

// A fresh object at each read, shown in the local time zone: 2026-10-11 05:06:52 UTC.
inline QDateTime buildDateTime()
{
    return QDateTime::fromSecsSinceEpoch(1791695212).toLocalTime();
}
} // namespace version
