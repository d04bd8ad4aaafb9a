// The element commands that test for elements, destroy them or move them
// towards a point, offered each statement of the element family at j.
#pragma once

#include <vector>

struct CommandRow;

class CInstance;
struct StmtHead;

// Whether the statement names one of these commands.
bool ElementDestroy_Takes(const StmtHead& head);

// Runs the command of the statement at j when it is one of these; true when
// one ran, so the family tries no other.
bool ElementDestroy_Commands(CInstance* self, CInstance* other, int j);

// These commands' language rows.
std::vector<const CommandRow*> ElementDestroy_Rows();
