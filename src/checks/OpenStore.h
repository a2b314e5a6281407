#pragma once
// Opening a store database as the open button does: connect gConn to the Jet file, set the
// dialect and load the store settings (which may reset a bad business date).

#include <string>

namespace tv {

enum class OpenStoreResult { Opened, NotFound, ConnectFailed };

// The connect and settings routines report their own failures through the host; what is left
// for the caller to tell is the result.
OpenStoreResult openStoreDatabase(const std::string& path);

// Whether the path names the store database that is open on gConn, however it is spelled.
bool isOpenStoreFile(const std::string& path);

}  // namespace tv
