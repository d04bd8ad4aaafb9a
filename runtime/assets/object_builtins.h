// The object builtins: object definitions read and changed by scripts.
#pragma once

// Registers them with the resource module.
void ObjectBuiltins_Register();
