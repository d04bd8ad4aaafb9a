// What the source tokenizer's hand-offs leave on the run controller: the
// object block tables (with an empty cache row for every block), and the
// function records.
#pragma once

class CInstance;
struct ObjectBlocks;
struct UserFunctionPass;

void ObjectCode_PublishBlocks(CInstance* controller, const ObjectBlocks& blocks);
void ObjectCode_PublishFunctions(CInstance* controller, const UserFunctionPass& pass);
