#include <gtest/gtest.h>

#include "runtime/Cp950.h"
#include "runtime/Globals.h"
#include "runtime/VbError.h"
#include "support/TestSupport.h"
#include "util/ByteArrays.h"
#include "util/Ini.h"

namespace tv {
namespace {

using ByteArraysTest = test::RuntimeTest;

TEST_F(ByteArraysTest, CopyNeverGrowsTheTarget) {
    const Bytes source{1, 2, 3, 4, 5};
    const struct {
        Bytes target;
        std::optional<long> count;
        bool result;
        Bytes after;
    } cases[] = {
        {Bytes(5, 9), std::nullopt, true, {1, 2, 3, 4, 5}},
        {Bytes(6, 9), 3, true, {1, 2, 3, 9, 9, 9}},
        {Bytes(6, 9), 0, true, Bytes(6, 9)},
        {Bytes(3, 9), std::nullopt, false, {1, 2, 3}},
        {Bytes(9, 9), 7, false, {1, 2, 3, 4, 5, 9, 9, 9, 9}},
    };
    size_t failures = 0;
    for (auto c : cases) {
        EXPECT_EQ(BArrayCopy(source, c.target, c.count), c.result);
        EXPECT_EQ(c.target, c.after);
        failures += !c.result;
    }
    ASSERT_EQ(host_.boxes.size(), failures);
    EXPECT_NE(host_.boxes[0].prompt.find("(BArrayCopy)"), std::string::npos);
}

TEST_F(ByteArraysTest, AppendGrowsByAtMostTheSource) {
    const Bytes source{1, 2, 3, 4};
    Bytes target;
    EXPECT_TRUE(BArrayAppend(source, target));
    EXPECT_EQ(target, source);
    EXPECT_TRUE(BArrayAppend(source, target, 10));
    EXPECT_EQ(target.size(), 8u);
    EXPECT_TRUE(BArrayAppend(source, target, 2));
    EXPECT_EQ(target, (Bytes{1, 2, 3, 4, 1, 2, 3, 4, 1, 2}));
    EXPECT_THROW(BArrayAppend(Bytes{}, target), VbError);
    EXPECT_THROW(BArrayAppend(source, target, -1), VbError);
    EXPECT_EQ(target.size(), 10u);
}

TEST_F(ByteArraysTest, MovePlacesAtTheOffset) {
    Bytes target{7, 7};
    EXPECT_TRUE(BArrayMove(Bytes{1, 2, 3}, target, 5));
    EXPECT_EQ(target, (Bytes{7, 7, 0, 0, 0, 1, 2, 3}));
    EXPECT_TRUE(BArrayMove(Bytes{9}, target, "1"));
    EXPECT_TRUE(BArrayMove(Bytes{4, 4}, target));
    EXPECT_EQ(target, (Bytes{4, 4, 0, 0, 0, 1, 2, 3}));
    EXPECT_FALSE(BArrayMove(Bytes{}, target, 1));
    EXPECT_TRUE(host_.boxes.empty());
    EXPECT_FALSE(BArrayMove(Bytes{1}, target, "far"));
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_NE(host_.boxes[0].prompt.find("(BArrayMove)"), std::string::npos);
    EXPECT_EQ(target.size(), 8u);
}

// Offsets and upper bounds are Longs: beyond them the move is reported, nothing is allocated.
TEST_F(ByteArraysTest, BArrayMoveHoldsToThirtyTwoBits) {
    const Variant refused[] = {Variant(3e9), Variant(int64_t{2147483648}), Variant("2147483648"),
                               Variant(int64_t{2147483647}), Variant(-3e9)};
    for (const Variant& offset : refused) {
        Bytes target{1, 2};
        EXPECT_FALSE(BArrayMove(Bytes{5, 6}, target, offset)) << offset.text();
        EXPECT_EQ(target, (Bytes{1, 2}));
    }
    EXPECT_EQ(host_.boxes.size(), std::size(refused));
    for (const auto& box : host_.boxes)
        EXPECT_NE(box.prompt.find("(BArrayMove)"), std::string::npos);
    Bytes target;
    EXPECT_TRUE(BArrayMove(Bytes{5}, target, int64_t{3}));
    EXPECT_EQ(target, (Bytes{0, 0, 0, 5}));
}

TEST_F(ByteArraysTest, HexRenderings) {
    const struct {
        std::string got, expected;
    } cases[] = {
        {HexDump("AB"), ".41 00 42 00 "},
        {HexDump("ABCDEF", 4), ".41 00 42 00 \r\n.43 00 44 00 \r\n.45 00 46 00 "},
        {HexDump(""), ""},
        {HexDump("門"), ".80 95 "},
        {HexDump(Variant(Bytes{0xAA, 0xF9}), 1), ".AA \r\n.F9 "},
        {HexDumpA(Bytes{0, 0x0F, 0xFF}), ".00 0F FF "},
        {HexDumpA(Bytes{1, 2, 3}, 2), ".01 02 \r\n.03 "},
        {HexOut("A"), "4100"},
        {HexOut("Ab門"), "410062008095"},
        {HexOut(""), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
    EXPECT_TRUE(host_.boxes.empty());
    EXPECT_EQ(HexDump("AB", 0), "");
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_NE(host_.boxes[0].prompt.find("(HexDump)"), std::string::npos);
}

TEST_F(ByteArraysTest, EncryptTwiceGivesTheTextBack) {
    const struct {
        const char *text, *key;
    } cases[] = {{"secret", "Tv7#qZ"},
                 {"a much longer password", "k"},
                 {"", "key"},
                 {"7093", "Tv7#qZ"},
                 {"門市", "A"}};
    for (const auto& c : cases) {
        const std::string once = Encrypt(c.text, c.key);
        EXPECT_EQ(charLength(once), charLength(c.text)) << c.text;
        if (*c.text) {
            EXPECT_NE(once, c.text);
        }
        EXPECT_EQ(Encrypt(once, c.key), c.text) << c.text;
    }
    EXPECT_EQ(Encrypt("A", "A"), std::string(1, '\0'));
    EXPECT_EQ(Encrypt("ab", "\x03"), "ba");
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(ByteArraysTest, EncryptReportsAnEmptyKey) {
    EXPECT_EQ(Encrypt("text", ""), "");
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_NE(host_.boxes[0].prompt.find("(Encrypt)"), std::string::npos);
}

TEST_F(ByteArraysTest, EncryptCyclesTheKey) {
    EXPECT_EQ(Encrypt("AAAAAAA", "\x01\x02\x03"), "@CB@CB@");
    // A double-byte key character changes the whole code of a single-byte one.
    EXPECT_EQ(Encrypt("AA", "門A"), Encrypt("A", "門") + std::string(1, '\0'));
}

// Every CP950 character (single bytes and every lead/trail pair that is a character) at every
// position of the six-character key: the scrambled text differs, and unscrambles to the start.
TEST_F(ByteArraysTest, EncryptRoundTripsEveryCp950CharacterAtEveryKeyPosition) {
    std::string all;
    size_t count = 0;
    const auto add = [&](const std::string& bytes) {
        const std::string text = fromCp950(bytes);
        if (charLength(text) != 1 || toCp950(text) != bytes) return;
        all += text;
        ++count;
    };
    for (int byte = 1; byte < 0x80; ++byte) add(std::string(1, static_cast<char>(byte)));
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail)
            add({static_cast<char>(lead), static_cast<char>(trail)});
    ASSERT_GT(count, 13000u);
    const std::string key = frameworkKey();
    for (size_t shift = 0; shift < key.size(); ++shift) {
        const std::string text = std::string(shift, 'x') + all;
        const std::string once = Encrypt(text, key);
        ASSERT_EQ(charLength(once), charLength(text));
        EXPECT_EQ(Encrypt(once, key), text) << "key position " << shift;
    }
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(ByteArraysTest, PwdCodeUsesTheFrameworkKey) {
    EXPECT_EQ(frameworkKey().size(), 6u);
    EXPECT_EQ(PwdCode("7093"), HexOut(Encrypt("7093", frameworkKey())));
    EXPECT_EQ(PwdCode(""), "");

    gParamINI = (temp_ / "VXPARAM.INI").string();
    WriteINI(gParamINI, "PARAM", "PwdKey", "SiteKey");
    EXPECT_EQ(frameworkKey(), "SiteKey");
    EXPECT_EQ(PwdCode("ab"), HexOut(Encrypt("ab", "SiteKey")));
    EXPECT_EQ(PwdCode("ab"), "32000B00");
    WriteINI(gParamINI, "PARAM", "PwdKey", "Y");
    // 0xAAF9 ^ 0x59 = 0xAAA0 is no character: its private-use carrier U+FAAA0 is stored.
    EXPECT_EQ(PwdCode("門"), "AADBA0DE");
    EXPECT_EQ(Encrypt(Encrypt("門", "Y"), "Y"), "門");
    WriteINI(gParamINI, "PARAM", "PwdKey", "");
    EXPECT_NE(PwdCode("密碼"), "");
    EXPECT_NE(PwdCode("秘密"), "");
    EXPECT_NE(PwdCode("密碼"), PwdCode("秘密"));
    EXPECT_TRUE(host_.boxes.empty());
}

}  // namespace
}  // namespace tv
