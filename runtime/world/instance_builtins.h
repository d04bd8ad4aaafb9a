// The instance builtins: instance_create_depth, instance_create_layer,
// instance_destroy, instance_exists, instance_number, instance_find,
// instance_nearest, instance_furthest, instance_copy, instance_change,
// instance_id_get and the activation family. They read their arguments and
// write their results; instance_commands.h does the work.
#pragma once

// Registers the builtins (part of the game module).
void InstanceBuiltins_Register();
// Fills the instance module's service entries. The composition root calls
// it once per start.
void Instances_Install();
