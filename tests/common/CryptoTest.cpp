#include "common/Blowfish.h"
#include "common/MachineId.h"
#include "common/Md5.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

using namespace quillon;
using namespace std::string_literals;

namespace {

std::array<uint8_t, 8> fromHex(const char* hex)
{
    std::array<uint8_t, 8> out{};
    for (size_t i = 0; i < 8; ++i)
        out[i] = static_cast<uint8_t>(std::stoi(std::string(hex + 2 * i, 2), nullptr, 16));
    return out;
}

// Published vectors are in the big-endian block order; the program's blocks have little-endian halves.
std::array<uint8_t, 8> swapHalves(std::array<uint8_t, 8> b)
{
    std::reverse(b.begin(), b.begin() + 4);
    std::reverse(b.begin() + 4, b.end());
    return b;
}

std::string keyOf(const std::array<uint8_t, 8>& k)
{
    return std::string(k.begin(), k.end());
}

} // namespace

TEST(Md5, KnownDigests)
{
    EXPECT_EQ(Md5::hexDigest(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5::hexDigest("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Md5::hexDigest("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
    const uint8_t bytes[] = {0x00, 0x0F, 0xA0};
    EXPECT_EQ(Md5::toHex(bytes, 3), "000fa0");
}

TEST(Blowfish, EricYoungEcbVectorsWithLittleEndianHalves)
{
    struct Vector
    {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Vector vectors[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
        {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
        {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
        {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
        {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
        {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
        {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
        {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
        {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
        {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
        {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
        {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
        {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
        {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    };
    for (const Vector& v : vectors) {
        const Blowfish bf(keyOf(fromHex(v.key)));
        std::array<uint8_t, 8> block = swapHalves(fromHex(v.plain));
        ASSERT_TRUE(bf.encrypt(block.data(), block.size()));
        EXPECT_EQ(block, swapHalves(fromHex(v.cipher))) << v.key << " " << v.plain;
        ASSERT_TRUE(bf.decrypt(block.data(), block.size()));
        EXPECT_EQ(block, swapHalves(fromHex(v.plain)));
    }
}

TEST(Blowfish, VariableKeyLengthVectors)
{
    const std::string fullKey = "\xF0\xE1\xD2\xC3\xB4\xA5\x96\x87\x78\x69\x5A\x4B"
                                "\x3C\x2D\x1E\x0F\x00\x11\x22\x33\x44\x55\x66\x77"s;
    ASSERT_EQ(fullKey.size(), 24u);
    const char* ciphers[] = {"F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05",
                             "B39E44481BDB1E6E", "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82",
                             "15750E7A4F4EC577", "122BA70B3AB64AE0", "3A833C9AFFC537F6", "9409DA87A90F6BF2",
                             "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F", "93142887EE3BE15C",
                             "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
                             "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080"};
    for (size_t n = 1; n <= 24; ++n) {
        const Blowfish bf(fullKey.substr(0, n));
        std::array<uint8_t, 8> block = swapHalves(fromHex("FEDCBA9876543210"));
        bf.encrypt(block.data(), block.size());
        EXPECT_EQ(block, swapHalves(fromHex(ciphers[n - 1]))) << n;
    }
}

TEST(Blowfish, StandardOrderCheckAndBufferRules)
{
    const Blowfish bf("abcdefghijklmnopqrstuvwxyz");
    const std::array<uint8_t, 8> plain = swapHalves({'B', 'L', 'O', 'W', 'F', 'I', 'S', 'H'});
    std::array<uint8_t, 16> data{};
    std::copy(plain.begin(), plain.end(), data.begin());
    std::copy(plain.begin(), plain.end(), data.begin() + 8);
    ASSERT_TRUE(bf.encrypt(data.data(), data.size()));
    for (size_t at : {0, 8}) { // ECB: equal blocks encipher alike
        std::array<uint8_t, 8> block{};
        std::copy(data.begin() + at, data.begin() + at + 8, block.begin());
        EXPECT_EQ(swapHalves(block), fromHex("324ED0FEF413A203"));
    }

    uint8_t odd[12] = {1, 2, 3};
    EXPECT_FALSE(bf.encrypt(odd, sizeof odd));
    EXPECT_EQ(odd[0], 1);
    EXPECT_TRUE(bf.encrypt(odd, 0));
}

TEST(Blowfish, LongKeysCountUpTo72Bytes)
{
    std::string key;
    for (int i = 0; i < 100; ++i)
        key += static_cast<char>('A' + i % 50);
    auto encrypted = [](const std::string& k) {
        std::array<uint8_t, 8> block{1, 2, 3, 4, 5, 6, 7, 8};
        Blowfish(k).encrypt(block.data(), block.size());
        return block;
    };
    // Bytes 57 to 72 change the result; bytes past 72 do not.
    EXPECT_NE(encrypted(key.substr(0, 60)), encrypted(key.substr(0, 56)));
    EXPECT_NE(encrypted(key.substr(0, 72)), encrypted(key.substr(0, 71)));
    EXPECT_EQ(encrypted(key.substr(0, 73)), encrypted(key.substr(0, 72)));
    EXPECT_EQ(encrypted(key), encrypted(key.substr(0, 72)));

    std::array<uint8_t, 8> block{1, 2, 3, 4, 5, 6, 7, 8};
    const Blowfish bf(key);
    bf.encrypt(block.data(), block.size());
    bf.decrypt(block.data(), block.size());
    EXPECT_EQ(block, (std::array<uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(MachineId, FirstEightHexDigitsOfTheFile)
{
    EXPECT_EQ(MachineId::parse("0123abcdef456789\n"), 0x0123ABCDu);
    EXPECT_EQ(MachineId::parse("ffffffff"), 0xFFFFFFFFu);
    EXPECT_EQ(MachineId::parse("0123abc"), 0u);
    EXPECT_EQ(MachineId::parse("0123abcx"), 0u);

    quillon::test::TempDir dir;
    quillon::test::writeAll(dir.file("machine-id"), "9a8b7c6d5e4f30211203f4e5d6c7b8a9\n");
    MachineId::setPath(dir.file("machine-id"));
    EXPECT_EQ(MachineId::number(), 0x9A8B7C6Du);
    MachineId::setOverride(42u);
    EXPECT_EQ(MachineId::number(), 42u);
    MachineId::setOverride(std::nullopt);
    MachineId::setPath(dir.file("absent"));
    EXPECT_EQ(MachineId::number(), 0u);
    MachineId::setPath(MachineId::defaultPath());
}
