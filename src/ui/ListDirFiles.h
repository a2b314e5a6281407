#pragma once
// A folder's plain files into a list box.

#include <QListWidget>

#include "runtime/Variant.h"

namespace tv {

// Clears the list and adds the name of every plain file of the folder (no folders, no hidden
// dot files, no devices, pipes or sockets), sorted by name without regard to case. A missing
// folder leaves the list empty; other failures are raised.
void ListDirFiles(QListWidget& list, const Variant& folder);

}  // namespace tv
