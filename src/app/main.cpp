#include <QApplication>
#include <QMainWindow>

#include "resources/main_strings.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString productName = QString::fromStdString(calimor::mainString(calimor::str::ProductName));
    QApplication::setApplicationName(productName);
    QMainWindow frame;
    frame.setObjectName("CMainFrame");
    frame.setWindowTitle(productName);
    frame.resize(1000, 700);
    frame.show();
    return QApplication::exec();
}
