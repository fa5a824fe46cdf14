/*
 * Runs work under an unprivileged account when the process is root: the folder tree is handed
 * over, a forked child drops root and runs work, and the parent waits and then gives the tree back
 * to root.
 */
#include "support/ordinaryuser.h"

#include <QDirIterator>
#include <QFile>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {
// Used as both the user id and the group id of that account.
constexpr uid_t kNobody = 65534;
} // namespace

bool giveToOrdinaryUser(const QString &path)
{
    // lchown changes the entry itself, so a symbolic link is handed over without touching what it
    // points to.
    return ::lchown(QFile::encodeName(path).constData(), kNobody, kNobody) == 0;
}

bool handOverToOrdinaryUser(const QString &folder)
{
    if (!giveToOrdinaryUser(folder))
        return false;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        if (!giveToOrdinaryUser(it.next()))
            return false;
    return true;
}

namespace {
// Gives the folder and all in it back to root: root stores nothing in another user's folder.
bool handBackToRoot(const QString &folder)
{
    bool ok = ::lchown(QFile::encodeName(folder).constData(), 0, 0) == 0;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        ok = ::lchown(QFile::encodeName(it.next()).constData(), 0, 0) == 0 && ok;
    return ok;
}
} // namespace

bool becomeOrdinaryUser()
{
    // Supplementary groups and the group id go first, because after setuid the process may no
    // longer change them.
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

bool asOrdinaryUser(const QString &folder, const std::function<bool()> &work)
{
    if (::geteuid() != 0)
        return work();
    if (!handOverToOrdinaryUser(folder))
        return false;
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // The child leaves with _exit, so no exit handlers or Qt cleanup run in it; its exit
        // status carries work's answer.
        const bool ok = becomeOrdinaryUser() && work();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return false;
    // True only when the tree went back to root and the child exited normally with status 0.
    return handBackToRoot(folder) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace testsupport
