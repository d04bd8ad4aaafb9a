// The file layer's hooks into the host: the sandbox's two folders, INI
// storage through the sandbox, and the teardown of files and buffers.
#pragma once

// At start-up, before the builtins register.
void HostFiles_Install();
// At shutdown and before another runner starts: every buffer and pending
// asynchronous buffer request goes.
void HostFiles_Shutdown();
