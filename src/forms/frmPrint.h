#pragma once
// The print preview window: callers render a document into its print control; when the
// document ends, the window stamps every page with a header (customer, title, print time), a
// footer (program, customer, page i/n) and the logo, then lets the user page through and print.

#include <QImage>
#include <QWidget>
#include <memory>
#include <string>

namespace Ui {
class frmPrint;
}

namespace tv {

class VsPrinter;

class frmPrint : public QWidget {
    Q_OBJECT

  public:
    ~frmPrint() override;

    // The program's one preview window: loaded on first use and afterwards only hidden.
    static frmPrint& instance();
    // What the close box does: the next use loads a fresh window.
    static void unload();
    static bool loaded();

    // Report title and program identifier of the page stamps; they outlive an unload.
    static inline std::string fvHeader;
    static inline std::string fvProgID;

    VsPrinter& vsp();

    // Prints the text of a text box (QPlainTextEdit, QTextEdit or QLineEdit) and shows the
    // window, not modally. "Landscape" turns the pages; anything else keeps them upright.
    void PrintTXT(const QWidget& textBox, const std::string& orientation = {});
    // Prints every page on the chosen printer.
    void cmdPrint_Click();

    // The logo stamped on every page.
    const QImage& logo() const { return logo_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    explicit frmPrint(QWidget* parent = nullptr);

    void Form_Load();
    void loadLogo();
    void vsp_EndDoc();
    void stampPage(int page, int pages);
    void showNavigation();
    bool printerSetUp();
    void printPages(int fromPage, int toPage);

    void cmdFirst_Click();
    void cmdPrevious_Click();
    void cmdNext_Click();
    void cmdLast_Click();
    void cmdPrintPage_Click();
    void cmdSetupPrinter_Click();
    void cmdExit_Click();

    std::unique_ptr<Ui::frmPrint> ui_;
    QImage logo_;
};

}  // namespace tv
