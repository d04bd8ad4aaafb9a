// The graphics back end's builtin modules: matrices, lights, GPU states and
// the batch flushes, registered together by InitGraphicsFunctions.
#pragma once

void InitMatrixFunctions(bool newGameModel);
void InitGpuStateFunctions();
// The GPU module's builtins.
void InitGraphicsFunctions();
// Puts the game's shaders in front of the batch.
void Graphics_InstallBuiltins();
