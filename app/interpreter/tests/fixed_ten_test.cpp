// The fast fixed text with ten decimals against the general conversion, byte
// for byte, and its reading, with the text or alone, against the general
// reading of the same text.
#include "app/interpreter/fixed_ten.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

std::string General(double value) {
    char buffer[400];
    const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 10);
    return std::string(buffer, end.ptr);
}

// Empty where the two agree, else what differs.
std::string Differs(double value) {
    char out[kFixedTenMost];
    double read = -1;
    const std::string fast(out, FixedTen_Write(value, out, &read));
    const std::string general = General(value);
    if (fast != general) return "text of " + std::to_string(value) + ": " + fast + " against " + general;
    double reading = 0;
    std::from_chars(general.data(), general.data() + general.size(), reading);
    if (std::bit_cast<uint64_t>(read) != std::bit_cast<uint64_t>(reading))
        return "reading of " + general + ": " + std::to_string(read);
    if (std::bit_cast<uint64_t>(FixedTen_Read(value)) != std::bit_cast<uint64_t>(reading))
        return "reading alone of " + general + ": " + std::to_string(FixedTen_Read(value));
    return {};
}

void ExpectSame(const std::vector<double>& values) {
    for (double value : values) {
        for (double signed_value : {value, -value}) {
            const std::string fault = Differs(signed_value);
            ASSERT_TRUE(fault.empty()) << fault;
        }
    }
}

TEST(FixedTen, ChosenValuesMatchTheGeneralConversion) {
    const double big = std::numeric_limits<double>::max();
    std::vector<double> values = {
        0.0, 1.0, 0.5, 2.9999999999, 1e-10, 5e-11, 4.9999999999e-11, 5.0000000001e-11,
        std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
        // Either side of the ranges' bounds.
        std::nextafter(9e5, 0.0), 9e5, std::nextafter(9e5, 1e6), 0x1p53, std::nextafter(0x1p53, 0.0),
        std::nextafter(0x1p53, 1e300), 0x1p64, std::nextafter(0x1p64, 0.0), std::nextafter(0x1p64, 1e300),
        // Ties at the tenth decimal, each way to the even digit, and just off them.
        1000000 + 0x1p-11, 1000000 + 3 * 0x1p-11, 1048575 + 0x1p-11, 4503599627370495.5,
        1000000 + 0x1p-11 + 0x1p-33, 1000000 + 0x1p-11 - 0x1p-33, 0.00048828125, 0.00146484375,
        // The fraction rounding up into the whole part.
        std::nextafter(1000000.0, 0.0), std::nextafter(4503599627370496.0, 0.0), std::nextafter(1e6 + 1, 0.0),
        // What x * 1.0001 passes through, a million times over.
        26747109992174762490078489368265078232580096.0, 1.0001e20, 123456789.123456789,
        big, std::nextafter(big, 0.0), big / 3, 0x1p1000 + 0x1p948};
    for (int ten = -12; ten <= 308; ++ten) {
        const double power = std::pow(10.0, ten);
        values.insert(values.end(), {power, std::nextafter(power, 0.0), std::nextafter(power, big), power * 0.5});
    }
    for (int two = -40; two <= 1023; ++two) values.push_back(std::ldexp(1.0, two));
    ExpectSame(values);
}

TEST(FixedTen, RandomValuesMatchTheGeneralConversion) {
    std::mt19937_64 random(20240611);
    std::vector<double> values;
    // Any bits of a finite double.
    for (int n = 0; n < 40000; ++n) {
        const double value = std::bit_cast<double>(random());
        if (std::isfinite(value)) values.push_back(value);
    }
    // Sizes around the digits a loop of products reaches, on every scale from 10^-3 to 10^60.
    std::uniform_real_distribution<double> exponent(-3, 60);
    for (int n = 0; n < 100000; ++n) values.push_back(std::pow(10.0, exponent(random)));
    // Few fraction bits, where ties at the tenth decimal are common.
    for (int n = 0; n < 20000; ++n)
        values.push_back(double(random() % 100000000) + double(random() % 4096) * 0x1p-12);
    ExpectSame(values);
}

}  // namespace
