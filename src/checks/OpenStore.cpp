#include "checks/OpenStore.h"

#include "data/Globals.h"
#include "data/basADODB.h"
#include "runtime/FileExists.h"
#include "store/fdMZ7.h"

namespace tv {

OpenStoreResult openStoreDatabase(const std::string& path) {
    if (!FileExists(path)) return OpenStoreResult::NotFound;
    if (!ConnectMDB(path, gConn)) return OpenStoreResult::ConnectFailed;
    SetDBType();
    InitMZ7();
    return OpenStoreResult::Opened;
}

}  // namespace tv
