#pragma once
// The user's own folders, as the XDG base-directory rules name them. Every place that keeps or looks
// for a file of the program's asks here, never the environment or QStandardPaths itself.
//
// A value that is no absolute path counts as unset, an empty one too: taken as it stands it would lead
// somewhere else from each start's current folder (and, for a start from "/", to the root). The
// defaults lie under HOME; a HOME that is no absolute path gives none, and what would go there is not
// stored (standard error says so once).
//
// A value that is no UTF-8 text (a home named in Latin-1, say) does not survive as a QString: the
// folders below come back as text with U+FFFD in its place, and pathBytes() gives the folder the
// environment names, byte for byte. What cannot take those bytes (a socket's path) is not made there.

#include "platform/way.h"

#include <QByteArray>
#include <QString>

namespace platform {

// $XDG_CONFIG_HOME, else $HOME/.config; empty when neither is absolute.
QString configHome();
// $XDG_DATA_HOME, else $HOME/.local/share; empty when neither is absolute.
QString dataHome();
// $XDG_CACHE_HOME, else $HOME/.cache; empty when neither is absolute.
QString cacheHome();
// $XDG_RUNTIME_DIR when it is absolute and UTF-8 text, its way taken as every way to the program's files
// is (see way.h), and a folder of this user's that no one else can write into: the folder reached, held
// open. Else a way that is not Ours: the rules name no default, and the caller falls back on a place of
// its own. Nothing is made.
Way runtimeDir();

// The bytes a path stands for: where it lies in a folder that HOME or an XDG variable names, that part
// as the environment gives it, byte for byte; the rest as Qt encodes file names.
QByteArray pathBytes(const QString &path);
// Whether the path as text names what pathBytes() does: only then may it be handed to Qt's own file
// and socket classes.
bool isExactText(const QString &path);

// Takes the variables that name folders (the XDG ones, TMPDIR) out of the environment where their
// value counts as unset, before Qt, GLib or a program started from here reads them as they stand.
void dropUnsetFolders();

} // namespace platform
