// The text family's commands written as language rows (command_rows.h): the
// commands on texts, the ciphers and the dates, each table in the order its
// part of the family tries it.
#pragma once

#include <vector>

#include "app/interpreter/command_block.h"

const std::vector<BlockRow>& Strings_Rows();
const std::vector<BlockRow>& Cipher_Rows();
const std::vector<BlockRow>& Date_Rows();
