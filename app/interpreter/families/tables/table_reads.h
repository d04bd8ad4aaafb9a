// What the table cell reads keep on the compiled walk (table_reads.cpp), as
// the run host lets it go.
#pragma once

// Every read's record dropped: a new run tokenizes its program, and the
// instances of the one before are gone.
void Table_ForgetReads();
