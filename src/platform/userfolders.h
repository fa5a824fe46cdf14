#pragma once
// The user's own folders, as the XDG base-directory rules name them. Every place that keeps or looks
// for a file of the program's asks here, never the environment or QStandardPaths itself.
//
// A value that is no absolute path counts as unset, an empty one too: taken as it stands it would lead
// somewhere else from each start's current folder (and, for a start from "/", to the root). The
// defaults lie under HOME; a HOME that is no absolute path gives none, and what would go there is not
// stored (standard error says so once).
//
// A value that is no UTF-8 text (a home named in Latin-1, say) does not survive as Qt decodes file
// names: the folders below come back as text in which each byte that is no UTF-8 stands as a letter of
// its own (see pathText), and pathBytes() gives the folder the environment names, byte for byte. Two
// values that differ in such bytes stay two folders. What cannot take those bytes (a socket's path,
// Qt's own file classes) is not made there.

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

// Text for a path's bytes that gives the same bytes back through pathBytes(): UTF-8 as it stands, and
// each byte that is no part of UTF-8 as the lone surrogate U+DC00 + the byte, which no name that Qt
// decodes holds (it decodes such bytes to U+FFFD, and two names alike but for them to one text).
QString pathText(const QByteArray &bytes);
// The bytes a path stands for: pathText() undone; the rest of the path as Qt encodes file names.
QByteArray pathBytes(const QString &path);
// Whether the path as text names what pathBytes() does: only then may it be handed to Qt's own file
// and socket classes.
bool isExactText(const QString &path);

// Takes the variables that name folders (the XDG ones, TMPDIR) out of the environment where their
// value counts as unset, before Qt, GLib or a program started from here reads them as they stand: a
// value that is no absolute path; a TMPDIR that names no folder the way rules take, or whose name is
// no UTF-8 text; an XDG_RUNTIME_DIR that is no runtimeDir() of the program's (Qt would make it, under
// a changed name, or take another user's). For a settled HOME: the way rules judge from it.
void dropUnsetFolders();

} // namespace platform
