#include "checks/OpenStore.h"

#include <filesystem>

#include "data/Globals.h"
#include "data/basADODB.h"
#include "runtime/FileExists.h"
#include "store/fdMZ7.h"
#include "util/PathMap.h"

namespace tv {
namespace {

std::filesystem::path openedFile;

}  // namespace

OpenStoreResult openStoreDatabase(const std::string& path) {
    openedFile.clear();
    if (!FileExists(path)) return OpenStoreResult::NotFound;
    if (!ConnectMDB(path, gConn)) return OpenStoreResult::ConnectFailed;
    openedFile = mapPath(path);
    SetDBType();
    InitMZ7();
    return OpenStoreResult::Opened;
}

bool isOpenStoreFile(const std::string& path) {
    if (openedFile.empty() || gConn.State() != ado::adStateOpen) return false;
    std::error_code ec;
    return std::filesystem::equivalent(mapPath(path), openedFile, ec);
}

}  // namespace tv
