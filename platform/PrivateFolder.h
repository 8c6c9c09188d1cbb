#pragma once
#include <QString>

namespace platform {

// A folder only its owner may enter: made 0700 (with its parents, which keep
// the usual modes) when missing. True when it exists as a folder of this
// process's user, not a link, and is 0700 now.
bool makePrivateFolder(const QString& path);

// Makes an existing folder of this process's user and the regular files in
// it this user's alone (0700, files without group or other bits), as an
// older version may have left them readable to all. Links, other users'
// entries and subfolders' contents are left alone; nothing is reached by a
// name that could be swapped meanwhile. Returns how many modes were changed,
// or -1 when the folder is not this user's own folder.
int keepPrivate(const QString& folder);

}  // namespace platform
