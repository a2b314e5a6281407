#pragma once
// The date picker: one month as a calendar of seven weekday columns; a click on a day closes it
// and hands the day back.

#include <QDialog>
#include <memory>
#include <string>

#include "runtime/Variant.h"
#include "runtime/VbDate.h"

class QLineEdit;

namespace Ui {
class frmFgDate;
}

namespace tv {

class frmFgDate : public QDialog {
    Q_OBJECT

  public:
    explicit frmFgDate(QWidget* parent = nullptr);
    ~frmFgDate() override;

    // The program's one picker, loaded on first use and afterwards only hidden.
    static frmFgDate& instance();

    // Shows the calendar modally and waits. An Empty date keeps the month shown last; a value
    // that is no date shows today's month. True, with DATEPICKED set, when a day was clicked.
    bool PickDate(const Variant& date = Variant());

    // The double click on a date field: picks a day and writes it into the field in the display
    // form. True when the field was changed; failures leave the field as it was.
    bool PickDateInto(QLineEdit& field);

    // Lays out the month of d with d's day selected.
    void DoCalendar(VbDate d);

    // The day picked by the last successful PickDate.
    Variant DATEPICKED;

    // "" while shown; the picked day as "YYYY/MM/DD" once a day is clicked.
    const std::string& Tag() const { return tag_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    void Load();
    void setUpCalendar();
    void fgCal_Click();
    void stepMonth(const char* tag, int months);
    void cmdExit_Click();

    std::unique_ptr<Ui::frmFgDate> ui_;
    std::string tag_;
    VbDate shown_;  // the day lblDate shows
    bool loaded_ = false;
};

}  // namespace tv
