#include "GsmText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quillon;

// 3GPP TS 23.038 6.1.2.1.1: septet n's low bits fill the top of the octet its predecessor left, bit 0
// goes first, and whatever is left in the last octet is zero (93 characters in 82 octets leave 5 bits).
TEST(GsmText, PacksSeptetsAsTheStandardDraws)
{
    const std::vector<uint8_t> septets = {0x41, 0x03, 0x7F, 0x00, 0x55, 0x2A, 0x11, 0x6E};
    const auto packed = GsmText::PackSeptets(septets);
    ASSERT_EQ(packed.size(), 7u);
    for (size_t octet = 0; octet < 7; ++octet) {
        // Octet k holds septet k's bits from bit k on, then septet k+1's lowest k+1 bits on top.
        const unsigned expected = (septets[octet] >> octet) | (unsigned(septets[octet + 1]) << (7 - octet));
        EXPECT_EQ(packed[octet], expected & 0xFF) << octet;
    }
    EXPECT_EQ(GsmText::UnpackSeptets(packed, 0, 8), septets);

    const std::vector<uint8_t> ninetyThree(93, 0x7F);
    const auto full = GsmText::PackSeptets(ninetyThree);
    ASSERT_EQ(full.size(), 82u);
    EXPECT_EQ(full.back(), 0x07);
    EXPECT_EQ(GsmText::UnpackSeptets(full, 0, 93), ninetyThree);

    // Published: "hellohello" is E8 32 9B FD 46 97 D9 EC 37 (Lars Pettersson, "SMS messages and the
    // PDU format"); "How are you?" is C8 F7 1D 14 96 97 41 F9 77 FD 07 (a linuxquestions.org thread).
    const std::pair<std::string, std::string> published[] = {{"hellohello", "E8329BFD4697D9EC37"},
                                                             {"How are you?", "C8F71D14969741F977FD07"}};
    for (const auto& [text, hex] : published) {
        const std::string gsm = GsmText::ToGsm(GsmText::CodePoints(text));
        const std::vector<uint8_t> codes(gsm.begin(), gsm.end());
        EXPECT_EQ(GsmText::ToHex(GsmText::PackSeptets(codes)), hex);
        EXPECT_EQ(GsmText::UnpackSeptets(*GsmText::FromHex(hex), 0, codes.size()), codes);
    }
}

TEST(GsmText, TellsUtf8FromOtherBytes)
{
    const std::pair<std::string, bool> cases[] = {
        {"plain", true},
        {"\xC3\xA8 fatto", true},
        {"\xE2\x82\xAC", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xE8 fatto", false},
        {"\xC3", false},
        {"\xE2\x82", false},
        {"\xC0\xAF", false},
        {"\xF5\x80\x80\x80", false},
    };
    for (const auto& [text, utf8] : cases)
        EXPECT_EQ(GsmText::IsUtf8(text), utf8) << text;
    EXPECT_EQ(GsmText::Utf8(GsmText::CodePoints("Agnès € 😀")), "Agnès € 😀");
}
