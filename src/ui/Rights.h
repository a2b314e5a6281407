#pragma once
// The rights of the user's group on Qt windows: buttons hidden by SetRight, menu items disabled
// by EnableMenu.
#include <QWidget>

#include "data/basRight.h"

namespace tv {

// The controls of a window by object name, for SetRight.
class WidgetControls : public FormControls {
  public:
    explicit WidgetControls(QWidget& form) : form_(form) {}
    void hide(std::string_view name) override;

  private:
    QWidget& form_;
};

// The property that holds a menu item's program, as the item's Tag did.
inline constexpr const char* kTagProperty = "Tag";

// Disables every named menu action of the window (object name not beginning with "menu") whose
// program, the file name of its Tag without folder and extension, the group gGrpID may not run.
void EnableMenu(QWidget& form);

}  // namespace tv
