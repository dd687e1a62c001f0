#include <QApplication>

#include "actions/action_list.h"
#include "app/logon_prompt.h"
#include "app/main_frame.h"
#include "app/network_choice.h"
#include "app/tool_windows.h"
#include "app/update_wiring.h"
#include "app/program_values.h"
#include "platform/curl/curl_ftp.h"
#include "platform/interface_thread.h"
#include "platform/platform.h"
#include "workspace/messages.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    calimor::platform::markInterfaceThread();
    calimor::ProgramValues values =
        calimor::establishProgramValues(QCoreApplication::applicationDirPath().toStdString(), {});
    calimor::copyCatalogIntoConfig(values);

    // The account for computers of a real network, asked when one needs it; questions still
    // waiting when the run ends are answered "no".
    calimor::LogonPrompt logon;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&logon] { logon.cancelAll(); });
    calimor::NetworkChoice network = calimor::openNetwork(
        values, [&logon](const calimor::platform::smb::LogonQuestion& question,
                         calimor::platform::smb::Credentials* account) {
            return logon.ask({question.computer, question.domain, question.lastRefused}, &account->user,
                             &account->domain, &account->password);
        });
    if (!network.platform) {
        calimor::Messages::error(nullptr, QString::fromStdString(network.error));
        return 1;
    }
    values.localComputerName = network.platform->host().computerName();

    calimor::CListeOption actions;  // the main action list, for the whole run
    calimor::platform::CurlFtp updateServer;  // the update check's FTP, for the whole run
    calimor::CMainFrame frame(values, actions, network.platform.get(), nullptr,
                              [&updateServer](calimor::CMainFrame& f) { calimor::installUpdate(f, updateServer); });
    calimor::ToolWindows::install(frame);
    frame.setNetworkText(QString::fromStdString(network.platform->description()));
    frame.show();
    if (!network.error.empty()) calimor::Messages::error(&frame, QString::fromStdString(network.error));
    return QApplication::exec();
}
