// The readers that pick the properties standing for a runtime state go by
// their kind, which must say exactly what the table's built-in pointers say.
#include <gtest/gtest.h>

#include "app/interpreter/element_properties.h"

namespace {

TEST(ElementProperties, AKindStandsForAStateExactlyWhereTheRowNamesOne) {
    for (const ElementProperty& property : kElementProperties)
        EXPECT_EQ(property.builtin != nullptr, property.StandsForState()) << property.label;
}

}  // namespace
