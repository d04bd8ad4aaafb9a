/*
 * Tries each path in turn and returns the first line that still has text after trailing spaces and
 * carriage returns go.
 */
#include "platform/machine_id.h"

#include <fstream>

std::string Platform_GetMachineGuid() {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream file(path);
        std::string id;
        if (file && std::getline(file, id)) {
            while (!id.empty() && (id.back() == '\r' || id.back() == ' ')) id.pop_back();
            if (!id.empty()) return id;
        }
    }
    return "NOT SUPPORTED";
}
