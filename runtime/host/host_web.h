// The web module's hooks into the host: the script maps its requests read
// and fill, and the collection of ended request workers at the start of the
// asynchronous pass.
#pragma once

void HostWeb_Install();
