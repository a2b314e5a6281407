#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "runtime/Cp950.h"
#include "support/QtTestSupport.h"
#include "ui/FormControls.h"
#include "ui/FormHelpers.h"

namespace tv {
namespace {

using FormControlsTest = test::GuiTest;

template <class T>
T* add(QWidget& form, const char* name) {
    auto* control = new T(&form);
    control->setObjectName(name);
    return control;
}

struct Combo {
    explicit Combo(int compareMode) {
        box.setEditable(true);
        box.addItems({"Apple", "Apricot", "Banana"});
        box.setCurrentIndex(-1);
        new ComboMatchFilter(box, compareMode);
    }
    std::string text() const { return box.currentText().toStdString(); }
    std::string selected() const { return box.lineEdit()->selectedText().toStdString(); }
    QComboBox box;
};

TEST_F(FormControlsTest, ComboCompletesFromTheListAsKeysArrive) {
    Combo text(kCompareText);
    QTest::keyClick(&text.box, 'a');
    EXPECT_EQ(text.text(), "Apple");
    EXPECT_EQ(text.selected(), "pple");
    QTest::keyClick(&text.box, 'p');
    EXPECT_EQ(text.text(), "Apple");
    EXPECT_EQ(text.selected(), "ple");
    QTest::keyClick(&text.box, 'r');
    EXPECT_EQ(text.text(), "Apricot");
    EXPECT_EQ(text.selected(), "icot");
    // A text that starts no item stays as typed, the cursor at its end.
    QTest::keyClick(&text.box, 'x');
    EXPECT_EQ(text.text(), "Aprx");
    EXPECT_EQ(text.selected(), "");
    EXPECT_EQ(text.box.lineEdit()->cursorPosition(), 4);
    EXPECT_EQ(text.box.currentIndex(), -1);

    Combo binary(kCompareBinary);
    QTest::keyClick(&binary.box, 'a');
    EXPECT_EQ(binary.text(), "a");
    QTest::keyClick(&binary.box, Qt::Key_Backspace);
    EXPECT_EQ(binary.text(), "");
    QTest::keyClick(&binary.box, 'B');
    EXPECT_EQ(binary.text(), "Banana");
    EXPECT_EQ(binary.box.currentIndex(), 2);
}

TEST_F(FormControlsTest, ComboLeavesChineseTextToTheBox) {
    Combo combo(kCompareText);
    QInputMethodEvent composed;
    composed.setCommitString("蘋果");
    QApplication::sendEvent(combo.box.lineEdit(), &composed);
    EXPECT_EQ(combo.text(), "蘋果");
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, "汁");
    QApplication::sendEvent(&combo.box, &press);
    EXPECT_EQ(combo.text(), "蘋果汁");
    EXPECT_TRUE(boxes().boxes.empty());

    // The routine itself: control keys pass, a box without text entry is reported.
    QComboBox list;
    int key = 13;
    basBase_CBOMatch(list, key, kCompareText);
    EXPECT_EQ(key, 13);
    key = 'a';
    basBase_CBOMatch(list, key, kCompareText);
    ASSERT_EQ(boxes().boxes.size(), 1u);
    EXPECT_NE(boxes().boxes[0].prompt.find("(basBase_CBOMatch)"), std::string::npos);
}

TEST_F(FormControlsTest, LockAndUnlockPickTheirControlsDifferently) {
    QWidget form;
    auto* txtEdit = add<QLineEdit>(form, "txtEdit");
    auto* txtShown = add<QLineEdit>(form, "txtShown");
    txtShown->setFocusPolicy(Qt::NoFocus);
    auto* cboKind = add<QComboBox>(form, "cboKind");
    cboKind->setEditable(true);
    auto* optA = add<QRadioButton>(form, "optA");
    auto* radio = add<QRadioButton>(form, "rbB");
    auto* chkC = add<QCheckBox>(form, "chkC");
    auto* lblD = add<QLabel>(form, "lblD");
    auto back = [](QWidget* w) { return w->palette().color(QPalette::Base); };

    LockControls(form);
    EXPECT_TRUE(txtEdit->isReadOnly());
    EXPECT_EQ(back(txtEdit), kReadOnlyBack);
    EXPECT_FALSE(cboKind->isEnabled());
    EXPECT_EQ(back(cboKind), kReadOnlyBack);
    EXPECT_FALSE(optA->isEnabled());
    EXPECT_TRUE(radio->isEnabled());
    EXPECT_FALSE(chkC->isEnabled());
    EXPECT_FALSE(lblD->autoFillBackground());

    radio->setEnabled(false);
    UnlockControls(form);
    EXPECT_FALSE(txtEdit->isReadOnly());
    EXPECT_EQ(back(txtEdit), kEditableBack);
    EXPECT_TRUE(txtShown->isReadOnly());
    EXPECT_EQ(back(txtShown), kReadOnlyBack);
    EXPECT_TRUE(cboKind->isEnabled());
    EXPECT_EQ(back(cboKind), kEditableBack);
    EXPECT_FALSE(cboKind->lineEdit()->isReadOnly());
    EXPECT_TRUE(optA->isEnabled());
    EXPECT_TRUE(radio->isEnabled());
    EXPECT_FALSE(chkC->isEnabled());
}

TEST_F(FormControlsTest, CaptionsComeFromTheProgramFolder) {
    const std::string programFolder = app().path;
    app().path = temp_.path().string();
    test::writeFile(temp_ / "Caption.txt", toCp950("[frmTest]\r\nfrmCaption=測試畫面\r\n"
                                                   "lblTitle2=第二標題\r\nlblTitle=不用\r\n"
                                                   "cmdOK=確定\r\nfraBox=\r\ntxtName=不變\r\n"));
    QWidget form;
    form.setObjectName("frmTest");
    form.setWindowTitle("designed");
    auto* first = new QLabel("one", &form);
    setControlIndex(*first, "lblTitle", 1);
    auto* second = new QLabel("two", &form);
    setControlIndex(*second, "lblTitle", 2);
    auto* cmdOK = add<QPushButton>(form, "cmdOK");
    auto* fraBox = add<QGroupBox>(form, "fraBox");
    fraBox->setTitle("frame");
    auto* txtName = add<QLineEdit>(form, "txtName");
    txtName->setText("name");

    LoadCaption(form);
    EXPECT_EQ(form.windowTitle(), "測試畫面");
    EXPECT_EQ(first->text(), "one");
    EXPECT_EQ(second->text(), "第二標題");
    EXPECT_EQ(cmdOK->text(), "確定");
    EXPECT_EQ(fraBox->title(), "frame");
    EXPECT_EQ(txtName->text(), "name");

    QWidget other;
    other.setObjectName("frmOther");
    other.setWindowTitle("designed");
    LoadCaption(other);
    EXPECT_EQ(other.windowTitle(), "designed");
    app().path = programFolder;
}

TEST_F(FormControlsTest, EnterAndArrowsMoveTheFocus) {
    QWidget form;
    QLineEdit* edits[3];
    for (auto*& edit : edits) edit = new QLineEdit(&form);
    auto* skipped = new QLabel("label", &form);
    skipped->setFocusPolicy(Qt::NoFocus);
    QWidget::setTabOrder(edits[0], edits[1]);
    QWidget::setTabOrder(edits[1], edits[2]);
    form.show();
    QApplication::setActiveWindow(&form);
    edits[0]->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), edits[0]);

    const struct {
        int key, focused;
    } steps[] = {{kKeyReturn, 1}, {kKeyDown, 2}, {kKeyUp, 1}, {65, 1}, {kKeyUp, 0}};
    for (const auto& step : steps) {
        int key = step.key;
        EnterToTab(key, 0);
        EXPECT_EQ(key, step.key);
        EXPECT_EQ(QApplication::focusWidget(), edits[step.focused]) << step.key;
    }
    EnterToTabV(kKeyReturn);
    EXPECT_EQ(QApplication::focusWidget(), edits[1]);
}

TEST_F(FormControlsTest, SelAllTextSelectsTheWholeText) {
    QLineEdit line("門市代號");
    SelAllText(line);
    EXPECT_EQ(line.selectedText(), "門市代號");
    QComboBox combo;
    combo.setEditable(true);
    combo.setEditText("Apple");
    SelAllText(combo);
    EXPECT_EQ(combo.lineEdit()->selectedText(), "Apple");
}

TEST_F(FormControlsTest, ListMoveSelMovesLastFirstWithItemData) {
    QListWidget source, target;
    source.setSelectionMode(QAbstractItemView::MultiSelection);
    for (int i = 0; i < 5; ++i) {
        auto* item = new QListWidgetItem(QString("item%1").arg(i), &source);
        item->setData(Qt::UserRole, 100 + i);
    }
    for (int i : {1, 3, 4}) source.item(i)->setSelected(true);
    ListMoveSel(source, target);
    ASSERT_EQ(target.count(), 3);
    const int order[] = {4, 3, 1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(target.item(i)->text(), QString("item%1").arg(order[i]));
        EXPECT_EQ(target.item(i)->data(Qt::UserRole).toInt(), 100 + order[i]);
        EXPECT_FALSE(target.item(i)->isSelected());
    }
    ASSERT_EQ(source.count(), 2);
    EXPECT_EQ(source.item(1)->text(), "item2");
}

}  // namespace
}  // namespace tv
