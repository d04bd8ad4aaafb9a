// Registration of the internal builtins ("@@...@@" names the language's
// object operators compile to) and the diagnostic builtins "$PRINT", "$FAIL",
// "$ERROR", "ERROR", "testFailed" and "exception_unhandled_handler".
#pragma once

// Adds them to the builtin table in their fixed order.
void JS_RegisterInternalBuiltins();
