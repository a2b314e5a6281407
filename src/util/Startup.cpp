#include "util/Startup.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include "runtime/Globals.h"
#include "runtime/Guard.h"
#include "runtime/Host.h"
#include "runtime/VbString.h"
#include "util/FileIo.h"
#include "util/Ini.h"
#include "util/PathMap.h"
#include "util/Process.h"
#include "util/Settings.h"
#include "util/SystemNames.h"

namespace tv {
namespace {

constexpr size_t kUserIdChars = 20;
constexpr double kDefaultSizeKB = 100;

void checkSize(const std::string& file, const Variant& sizeKB) {
    ignoreErrors([&] {
        const double limit = (sizeKB.isEmpty() ? kDefaultSizeKB : Val(sizeKB.text())) * 1024;
        const auto path = mapPath(file);
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        if (!ec && static_cast<double>(size) > limit) std::filesystem::remove(path, ec);
    });
}

// A setting of the parameter file, or its default when the file gives "".
struct ParamSetting {
    std::string* target;
    const char* key;
    const char* fallback;
};

void readParams(std::initializer_list<ParamSetting> settings) {
    for (const ParamSetting& setting : settings) {
        *setting.target = ReadINI(gParamINI, "PARAM", setting.key);
        if (setting.target->empty()) *setting.target = setting.fallback;
    }
}

}  // namespace

void InitGlobal(std::string_view iniName, std::string_view folder) {
    guardedRun("InitGlobal", [&] {
        if (::chdir(mapPath(app().path).c_str()) != 0) fileio::raiseFileError(errno, true);
        const std::string ini = iniName.empty() ? "VXPARAM.INI" : std::string(iniName);
        const std::string exe = app().exeName;
        if (folder.empty()) {
            gParamINI = app().path + "\\..\\DAT\\" + ini;
            gLogFile = app().path + "\\..\\LOG\\" + exe + ".LOG";
            gErrFile = app().path + "\\..\\LOG\\" + exe + ".ERR";
        } else {
            gParamINI = std::string(folder) + "\\" + ini;
            gLogFile = std::string(folder) + "\\" + exe + ".LOG";
            gErrFile = std::string(folder) + "\\" + exe + ".ERR";
        }
        ChkLogSize(100);
        ChkErrSize(100);
        readParams({{&gCustName, "CustName", ""},
                    {&gCorpName, "CorpName", ""},
                    {&gCalendar, "Calendar", "YYYY/MM/DD"},
                    {&gDateSep, "DateSep", "/"},
                    {&gLogoFile, "LogoFile", ""}});
        gUserID = Left(GetLogonName(), kUserIdChars);
        gLoginWS = GetPCName();
        readParams({{&gAmtFmt, "AmtFmt", "#,##0"}});
        gDateQuote = "'";
    });
}

void ChkLogSize(const Variant& sizeKB) {
    checkSize(gLogFile, sizeKB);
}

void ChkErrSize(const Variant& sizeKB) {
    checkSize(gErrFile, sizeKB);
}

bool SetVXRun(std::string_view commandLine) {
    return guarded<bool>("SetVXRun", false, [&] {
        SaveSetting("SYS", "VX", "VXMENUCNTSTR", gMenuCntStr);
        SaveSetting("SYS", "VX", "GrpID", gGrpID);
        SaveSetting("SYS", "VX", "UserID", gUserID);
        Shell(commandLine, vbwin::NormalFocus);
        return true;
    });
}

}  // namespace tv
