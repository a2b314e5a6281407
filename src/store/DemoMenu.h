#pragma once
// The menu database of the demos and tests, as SQLite in the store schema's style: the users
// (VX_User) and the rights of each group per program (VX_Right) that the rights check reads.
#include <filesystem>
#include <string_view>

namespace tv {

// The two tables, empty. Raises error 58 when the file exists.
void createMenuDatabase(const std::filesystem::path& path);

// The tables with demo users and groups: MGR may do everything, CLERK may run the programs but
// not delete, GUEST may run none. Users ADMIN (group MGR) and CLERK1 (group CLERK); their stored
// passwords are the coded form of the demo password. Replaces an existing file when force.
void buildDemoMenu(const std::filesystem::path& path, bool force);

// The file name the demo generator writes beside the store database.
inline constexpr std::string_view kDemoMenuFile = "MZ72MENU.MDB";

}  // namespace tv
