// The baseline of bench/first_window.sh: a bare Qt Widgets window of the application's
// size, linking nothing but Qt Widgets.

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(1280, 800);
    window.show();
    return QApplication::exec();
}
