#pragma once
// The main window: header, date range, the three pages (store database, set-meal check,
// gift-voucher check) and the status band.

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

namespace Ui {
class fmTorvane;
}

namespace tv {

class FlexGrid;
class FlexGridView;

class fmTorvane : public QWidget {
    Q_OBJECT

  public:
    explicit fmTorvane(QWidget* parent = nullptr);
    ~fmTorvane() override;

    // The file-open dialog; tests put their own in its place.
    std::function<QString(QWidget* parent, const QString& filter)> openFileDialog;

    Ui::fmTorvane& ui() { return *ui_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Load();
    void InitForm();
    void Form_Paint();
    void setUpResultGrids();
    void clearStatus();
    void showTableReading(const std::string& table, int64_t read, int64_t rows);

    void tabPage_Switch();
    void cmdExit_Click();
    void cmdSelectFile_Click();
    void cmdOpenDB_Click();
    void cmdCK01_Click();
    void cmdList01_Click();
    void cmdCK02_Click();
    void cmdList02_Click();
    void cmdPrint_Click(const char* tag, FlexGridView& grid);
    void showOrder(const char* tag, FlexGrid& grid, int orderCol);
    template <class Check>
    void runCheck(FlexGrid& grid, Check&& check, const char* stoppedNote);

    std::unique_ptr<Ui::fmTorvane> ui_;
    QString lastPickedFile_;
    bool flashing_ = false;
    bool ending_ = false;
    bool readingTable_ = false;
    QString captionBeforeReading_;
};

// Ends the program at once: every window goes without further questions.
void EndProgram();

}  // namespace tv
