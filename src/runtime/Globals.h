#pragma once
// The module-level values shared by the whole program: one instance each, text, empty until set.
// The main connection gConn lives with the data layer.

#include <string>

namespace tv {

inline std::string gSQL;     // the statement being built; keeps the last one
inline std::string gPrompt;  // the last message text

// Dialect texts (SetDBType).
inline std::string gNowSQL;
inline std::string gDateQuote;
inline std::string gLikeChar;
inline std::string gDBName;

// Settings loader values (InitGlobal), empty in the check program.
inline std::string gParamINI;
inline std::string gLogFile;
inline std::string gErrFile;
inline std::string gCalendar;
inline std::string gDateSep;
inline std::string gAmtFmt;
inline std::string gCustName;
inline std::string gCorpName;
inline std::string gUserID;
inline std::string gLoginWS;
inline std::string gLogoFile;  // the settings loader's default; the store settings may replace it

// Users and rights; framework connection.
inline std::string gGrpID;
inline std::string gMenuCntStr;
inline std::string gCNT;
inline std::string gDBPwd;

// Puts every module-level value back to empty (tests, and a fresh start-up).
void resetGlobals();

}  // namespace tv
