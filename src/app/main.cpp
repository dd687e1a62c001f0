#include <QApplication>
#include <QSysInfo>

#include "actions/action_list.h"
#include "app/main_frame.h"
#include "app/program_values.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    calimor::ProgramValues values = calimor::establishProgramValues(
        QCoreApplication::applicationDirPath().toStdString(),
        QSysInfo::machineHostName().toUpper().toStdString());
    calimor::copyCatalogIntoConfig(values);

    calimor::CListeOption actions;  // the main action list, for the whole run
    calimor::CMainFrame frame(values, actions);
    frame.show();
    return QApplication::exec();
}
