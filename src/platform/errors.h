#pragma once
#include <QString>

#include <stdexcept>
#include <string>

namespace platform {
// Says text on standard error the first time key is said in this process, from whichever thread: for
// a refusal that would otherwise come again at every save.
void sayOnce(const QString &key, const QString &text);
// Says a short line on standard error only when it can take it at once: on the way of an end, where
// standard error that takes nothing more (a pipe nobody reads) must not hold up what is left to do.
void sayWithoutWaiting(const QByteArray &line);

// A platform service failed in a way its caller must hear of (a file that could not be written).
class Error : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
} // namespace platform
