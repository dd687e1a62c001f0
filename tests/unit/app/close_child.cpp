// The main window of the profile in CALIMOR_PROFILE, started as the program starts it and then
// closed as the user closes it. It writes "closing" on its output when the close begins and
// "closed" once every file of the close is written, so that a test can kill it in between.
//   frame_close_child PROGRAM_FOLDER
#include <QApplication>
#include <unistd.h>

#include "actions/action_list.h"
#include "app/main_frame.h"
#include "app/program_values.h"

namespace {
void say(const char* text) {
    const std::size_t length = std::char_traits<char>::length(text);
    if (::write(STDOUT_FILENO, text, length) != static_cast<ssize_t>(length)) std::_Exit(3);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    calimor::ProgramValues values = calimor::establishProgramValues(argv[1], "PC");
    calimor::CListeOption actions;
    calimor::CMainFrame frame(values, actions);
    frame.show();
    QApplication::processEvents();
    say("closing\n");
    frame.close();
    say("closed\n");
    return 0;
}
