#include "ui/Rights.h"

#include <QAction>

#include "runtime/Globals.h"
#include "runtime/Guard.h"
#include "util/Paths.h"

namespace tv {

void WidgetControls::hide(std::string_view name) {
    if (auto* control =
            form_.findChild<QWidget*>(QString::fromUtf8(name.data(), qsizetype(name.size()))))
        control->setVisible(false);
}

void EnableMenu(QWidget& form) {
    for (QAction* item : form.findChildren<QAction*>()) {
        const QString name = item->objectName();
        // Nameless actions are Qt's own (a menu's title action, separators), no menu items.
        if (name.isEmpty() || name.startsWith("menu")) continue;
        ignoreErrors([&] {
            const std::string tag = item->property(kTagProperty).toString().toStdString();
            const std::string program = GetFileNameNoExt(GetFileName(tag));
            if (!ChkRight(gGrpID, program)) item->setEnabled(false);
        });
    }
}

}  // namespace tv
