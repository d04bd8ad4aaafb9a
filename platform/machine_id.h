// The identifier of this machine: stable across runs on one machine and
// different between machines.
#pragma once

#include <string>

// The systemd or D-Bus machine id, else "NOT SUPPORTED".
std::string Platform_GetMachineGuid();
