// Quit signals: SIGTERM and SIGINT ask the program to end. The handler only
// records the request, all a signal handler may safely do; the message pump
// turns it into the program's ordinary quit, and code that runs for long
// without pumping (a program's statements) reads it to stop early. The first
// signal puts the default action back, so a second one ends a program that
// does not answer the usual way.
#pragma once

// Installs the handlers (again after a signal has reset them) and keeps the
// window layer from installing its own. Call before the window layer starts.
void PlatSignal_InstallQuitHandlers();
// A quit signal came and has not been cleared.
bool PlatSignal_QuitRequested();
// The number of that signal (0 for none): a program that ends because of it
// can end the way the signal ends a process once it has tidied up.
int PlatSignal_QuitSignal();
// Forgets a signal that was seen (for tests that send one to themselves).
void PlatSignal_ClearQuit();
