// An exclusive advisory lock on a file, held by this process until it is
// released or the process ends in any way (a kill included): the kernel lets
// go of it with the process, so a lock never outlives its holder.
#pragma once

// Opens (creating it when missing) and locks the file without waiting.
// Answers the held lock's handle, -1 when another holder has it, or
// PLATLOCK_UNOPENED when the file cannot be opened (errno says why).
constexpr int PLATLOCK_UNOPENED = -2;
int PlatLock_TryExclusive(const char* path);
// Lets go of a lock that PlatLock_TryExclusive gave; -1 is ignored.
void PlatLock_Release(int handle);
