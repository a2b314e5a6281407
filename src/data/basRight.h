#pragma once
// Users, rights and menus: the log-in handed over by the menu program (per-user settings
// "SYS"/"VX"), the rights of the user's group per program in the menu database (tables VX_User
// and VX_Right), and the users' stored passwords.
#include <string>
#include <string_view>

#include "runtime/Variant.h"

namespace tv {

// The controls of a form as the rights check sees them: by name.
class FormControls {
  public:
    virtual ~FormControls() = default;
    // Hides the named control; a form without it is left as it is.
    virtual void hide(std::string_view name) = 0;
};

// The group and user of development mode, who hold every right.
inline constexpr const char* kDevelopmentLogin = "VXKIT";

// Takes the hand-over over (consumed: later calls find it empty), checks the user and the
// group's right to run the program in the menu database and hides the buttons of the form whose
// flag is not exactly "Y". A refusal sets errorText (not shown); only a failed connection to the
// menu database shows a box. In the development environment everything is granted.
bool SetRight(const Variant& progId, std::string& errorText, FormControls* form = nullptr);

// Whether the group may run the program by VX_Right on gConn: RFlag "Y" in any case.
bool ChkRight(const Variant& grpId, const Variant& progId);

// Stores the password in its coded form (PwdCode) and the time of the change on gConn.
bool UpdUserPwd(const Variant& password, const Variant& userId);

// The menu database of development mode; its password is the setting "MenuDBPwd" of section
// "PARAM" in the parameter file, by default the one the menu database always had.
std::string developmentMenuConnection();

}  // namespace tv
