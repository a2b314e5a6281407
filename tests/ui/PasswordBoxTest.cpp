// The password box of the Qt host hides what is typed.

#include <gtest/gtest.h>

#include <QInputDialog>
#include <QLineEdit>
#include <QTimer>
#include <optional>
#include <string>

#include "support/QtTestSupport.h"
#include "ui/QtHost.h"

namespace tv {
namespace {

TEST(PasswordBox, HidesWhatIsTypedAndCancelGivesNothing) {
    test::qtApp();
    QtHost host;
    for (const bool accept : {true, false}) {
        QLineEdit::EchoMode echo = QLineEdit::Normal;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            echo = dialog->textEchoMode();
            dialog->setTextValue("typed");
            accept ? dialog->accept() : dialog->reject();
        });
        const auto answer = host.passwordBox("Provider=X", "資料庫連線密碼", "****");
        EXPECT_EQ(echo, QLineEdit::Password);
        EXPECT_EQ(answer, accept ? std::optional<std::string>("typed") : std::nullopt);
    }
}

}  // namespace
}  // namespace tv
