#pragma once

#include <string>

namespace calimor {

// The program-wide values established once at start-up.
struct ProgramValues {
    std::string productName;      // "Calimor": folder name and settings profile name
    std::string catalogFileName;  // the catalog library's file name
    std::string programFolder;    // folder of the running program, no trailing "/"
    std::string appDataFolder;    // <profile root>/Ostrel/<productName>
    std::string configFolder;     // appDataFolder + "/Config": every data file lives below
    std::string localComputerName;
    std::string todayText;        // dd-MM-yyyy, used in the change log's file names

    std::string stateFilePath() const { return configFolder + "/View/Sta_Act.ini"; }
    std::string personalFilePath() const { return configFolder + "/My_Act.csv"; }
    std::string catalogPath() const { return configFolder + "/" + catalogFileName; }
    // The day's change log; empty without a configuration folder.
    std::string logFilePath() const {
        if (configFolder.empty() || todayText.empty()) return {};
        return configFolder + "/Log/" + todayText + ".csv";
    }
};

// The root below which the application data folder is built: $CALIMOR_PROFILE when set,
// else $XDG_DATA_HOME, else ~/.local/share (the Linux counterpart of "Application Data").
std::string profileRoot();

// Establishes the values and creates the folders Ostrel, <product>, Config, Config/View and
// Config/Log below the profile root, each only when absent, and points the settings profile
// (QSettings) at the same root. When the profile root cannot be
// had, the folders keep empty values and nothing is created.
ProgramValues establishProgramValues(const std::string& programFolder,
                                     const std::string& localComputerName);

// Copies the catalog library from the program folder into the configuration folder when it is
// there and not yet in the configuration folder. Never overwrites: an updated library placed in
// the configuration folder survives restarts. True when a copy was made.
bool copyCatalogIntoConfig(const ProgramValues& values);

// Today's local date as "dd-MM-yyyy".
std::string todayText();

}  // namespace calimor
