#include "ui/StatusLine.h"

#include "runtime/Guard.h"
#include "runtime/Host.h"
#include "runtime/VbError.h"

namespace tv {
namespace {

void setControlProperty(QWidget& control, const char* name, const QVariant& value) {
    if (control.metaObject()->indexOfProperty(name) < 0)
        raise(438, "Object doesn't support this property or method");
    control.setProperty(name, value);
}

}  // namespace

void DispElaMsg(QWidget& statusLine, const Variant& message, int beeps) {
    guardedRun("DispElaMsg", [&] {
        setControlProperty(statusLine, "Caption", QString::fromStdString(message.text()));
        setControlProperty(statusLine, "FloodPercent", 100);
        host().doEvents();
        for (int i = 0; i < beeps; ++i) host().beep();
        Delay(0.2f);
        setControlProperty(statusLine, "FloodPercent", 0);
    });
}

}  // namespace tv
