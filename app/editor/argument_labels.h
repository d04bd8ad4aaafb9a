// The description of an argument label of the hint line (argument_labels.cpp).
#pragma once

#include <string_view>
#include <utility>
#include <vector>

// For a label no row describes.
extern const char* const kNoDescription;

// `sel` is the label under the pointer, `hint` the whole hint line.
const char* Hint_Describe(std::string_view sel, std::string_view hint);

// Every row in its order, label and description, for the tests.
std::vector<std::pair<const char*, const char*>> Hint_Labels();
