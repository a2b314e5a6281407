// A bare Qt Widgets window, the yardstick of bench_window_start: it shows one empty window, or
// with --text one label in the font the program's windows use, which shows what drawing any
// text at all costs at start (the font configuration, the font list, loading the font).
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const bool text = argc > 1 && QByteArray(argv[1]) == "--text";
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(640, 480);
    if (text) {
        auto* label = new QLabel(QStringLiteral("營業日 2024/03/01 套餐 Set meal"), &window);
        label->setFont(QFont(QStringLiteral("細明體"), 9));
        label->move(8, 8);
    }
    window.show();
    return QApplication::exec();
}
