// The effect and layer-effect builtins of the resource module.
#pragma once

// Registers the fourteen effect builtins, in their order.
void EffectBuiltins_Register();
