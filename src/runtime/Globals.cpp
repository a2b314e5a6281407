#include "runtime/Globals.h"

namespace tv {

void resetGlobals() {
    for (std::string* value :
         {&gSQL,     &gPrompt,  &gNowSQL,   &gDateQuote, &gLikeChar,   &gDBName,   &gParamINI,
          &gLogFile, &gErrFile, &gCalendar, &gDateSep,   &gAmtFmt,     &gCustName, &gCorpName,
          &gUserID,  &gLoginWS, &gLogoFile, &gGrpID,     &gMenuCntStr, &gCNT,      &gDBPwd})
        value->clear();
}

}  // namespace tv
