#pragma once
// The user's own folders, as the XDG base-directory rules name them. Every place that keeps or looks
// for a file of the program's asks here, never the environment or QStandardPaths itself.
//
// A value that is no absolute path counts as unset, an empty one too: taken as it stands it would lead
// somewhere else from each start's current folder (and, for a start from "/", to the root). The
// defaults lie under HOME; a HOME that is no absolute path gives none, and what would go there is not
// stored (standard error says so once).

#include "platform/way.h"

#include <QString>

namespace platform {

// $XDG_CONFIG_HOME, else $HOME/.config; empty when neither is absolute.
QString configHome();
// $XDG_DATA_HOME, else $HOME/.local/share; empty when neither is absolute.
QString dataHome();
// $XDG_CACHE_HOME, else $HOME/.cache; empty when neither is absolute.
QString cacheHome();
// $XDG_RUNTIME_DIR when it is absolute, its way taken as every way to the program's files is (see
// way.h), and a folder of this user's that no one else can write into: the folder reached, held open.
// Else a way that is not Ours: the rules name no default, and the caller falls back on a place of its
// own. Nothing is made.
Way runtimeDir();

} // namespace platform
