// The tokenizer's passes over the working text, checked as tables: each
// case's text, put through the pass in place, comes out as the case writes.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <span>
#include <string>

namespace text_pass {

struct TextCase {
    std::string in, out;
};

template <typename Pass>
void ExpectPass(Pass pass, std::span<const TextCase> cases) {
    for (const TextCase& c : cases) {
        std::string text = c.in;
        pass(text);
        EXPECT_EQ(text, c.out) << "in: " << c.in;
    }
}

template <typename Pass>
void ExpectPass(Pass pass, std::initializer_list<TextCase> cases) {
    ExpectPass(pass, std::span<const TextCase>(cases.begin(), cases.size()));
}

}  // namespace text_pass
