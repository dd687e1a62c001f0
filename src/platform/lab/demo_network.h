#pragma once

#include <functional>
#include <string>

#include "platform/lab/lab.h"

namespace calimor::platform::lab {

// Fills an empty lab with the demo network: a small company domain (controller, servers and
// workstations of NT 4, 2000, 2003, XP and Vista, one computer off, one with its remote
// registry stopped, users of every group logged on, the registry keys the system information
// report reads, BOOT.INI files, directory accounts outside the browse list) and an old NT 4
// domain. `localName` is the computer marked local, with HKCU, HKCR and HKCC.
bool seedDemoNetwork(Lab& lab, const std::string& localName, std::string* error);

// Fills an empty lab with `count` computers of one domain (a controller and workstations),
// each with a small registry, for benchmarks. The local computer is added as well. Both
// networks are made in one transaction: all of it or nothing. `progress`, when given, hears
// the number of computers made after each thousand.
bool seedGeneratedNetwork(Lab& lab, int count, const std::string& localName, std::string* error,
                          const std::function<void(int made)>& progress = {});


}  // namespace calimor::platform::lab
