// The inflate decoder against zlib's deflate and against hand-made streams, valid and malformed.
#include <functional>
#include <gtest/gtest.h>
#include <zlib.h>

#include "zip_test_support.h"

#include "tests/case_names.h"

namespace {

using TaloCaseNames::PrintTo;

// Data sets that make zlib use every kind of block and match.
std::vector<std::pair<const char*, Bytes>> DataSets() {
    Bytes far = Pattern(30000, 7, false);
    far.insert(far.end(), far.begin(), far.end()); // matches 30000 bytes back
    far.insert(far.end(), 2000, 0);                // long runs: length 258 at distance 1
    const Bytes text = Pattern(40000, 3, true);
    far.insert(far.end(), text.begin(), text.end());
    return {{"one_byte", {0x5A}}, {"one_stretch", Pattern(32768, 1, true)}, {"far_and_long", far}};
}

TEST(Inflate, DecodesZlibStreamsOfEveryLevelAndStrategy) {
    // Z_HUFFMAN_ONLY makes no matches, Z_RLE only matches at distance 1, and Z_FIXED no dynamic
    // codes. Level 0 gives stored blocks.
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    for (const auto& [name, data] : DataSets()) {
        for (int level = 0; level <= 9; ++level) {
            for (int strategy : strategies) {
                SCOPED_TRACE(testing::Message() << name << " level " << level << " strategy " << strategy);
                const Bytes stream = ZlibDeflate(data, level, strategy);
                Bytes out;
                const uint32_t size = static_cast<uint32_t>(data.size());
                // InflateRaw returns the decoded size, and only when the CRC passed in matches, so
                // this one check covers both.
                ASSERT_EQ(InflateRaw(stream, size, ZlibCrc(data), out), size);
                ASSERT_EQ(out, data);
            }
        }
    }
}

// Both vectors are indexed by symbol and are used together by Lit, which needs a code and its
// length.
const std::vector<uint32_t> kFixedCodes = CanonicalCodes(FixedLitLengths());
const std::vector<uint8_t> kFixedLengths = FixedLitLengths();

void Lit(BitWriter& w, int symbol) {
    w.Code(kFixedCodes[symbol], kFixedLengths[symbol]);
}
// Writes a whole stored block. The length field has 16 bits, so data may hold at most 65535 bytes.
void Stored(BitWriter& w, bool last, const Bytes& data) {
    w.Bits(last, 1);
    w.Bits(0, 2);
    // The length fields start on a byte boundary, so the bits left after the three header bits are
    // skipped.
    w.AlignToByte();
    w.Bits(static_cast<uint32_t>(data.size()), 16);
    // The one's complement of the length: 3 is followed by 0xFFFC.
    w.Bits(static_cast<uint32_t>(data.size()) ^ 0xFFFF, 16);
    w.Raw(data);
}
// Sets the last-block bit, so a fixed block made with this must end its stream.
void FixedHeader(BitWriter& w) {
    w.Bits(1, 1);
    w.Bits(1, 2);
}

// A dynamic block of codes up to 15 bits (14 literals, end and length 3), whose code-length zeros
// run across from the literal/length lengths into the distance lengths.
Bytes LongCodeStream() {
    std::vector<uint8_t> lit(262, 0);
    // Lengths 1 to 14, with the two of 15 below, fill the code exactly: 1/2 + 1/4 + ... + 1/16384
    // + 2/32768 = 1.
    for (int s = 0; s < 14; ++s)
        lit[s] = static_cast<uint8_t>(s + 1);
    lit[256] = lit[257] = 15;
    std::vector<CodeLengthItem> items = PlainItems({lit.begin(), lit.begin() + 14});
    // Symbol 18 repeats zero 11 + extra times: 138 + 104 = 242 covers literals 14 to 255. Symbol
    // 17 with 2 gives five zeros, four for symbols 258 to 261 and one for distance code 0. The
    // last 1 is the length of distance code 1.
    items.insert(items.end(), {{18, 127}, {18, 104 - 11}, {15}, {15}, {17, 2}, {1}});
    BitWriter w;
    WriteDynamicHeader(w, true, 262, 2, items);
    const std::vector<uint32_t> codes = CanonicalCodes(lit);
    for (int s = 0; s < 14; ++s)
        w.Code(codes[s], lit[s]);
    w.Code(codes[257], 15); // length 3
    // Distance code 1 is the only one in use, so its code is the single bit 0. The copy overlaps
    // itself: 12, 13, then 12 again.
    w.Code(0, 1);           // distance code 1: distance 2
    w.Code(codes[256], 15);
    return w.Finish();
}

// All 288 literal/length and 32 distance codes declared; the data use ordinary ones only.
Bytes FullAlphabetStream(int litSymbol, int distSymbol) {
    // 224 codes of 8 bits and 64 of 9 fill the code exactly: 224/256 + 64/512 = 1. The 32 distance
    // codes of 5 bits do the same.
    std::vector<uint8_t> lengths(288, 8);
    std::fill(lengths.begin() + 224, lengths.end(), 9);
    std::vector<uint8_t> all = lengths;
    all.insert(all.end(), 32, 5);
    BitWriter w;
    WriteDynamicHeader(w, true, 288, 32, PlainItems(all));
    const std::vector<uint32_t> codes = CanonicalCodes(lengths);
    w.Code(codes['q'], lengths['q']);
    w.Code(codes[litSymbol], lengths[litSymbol]);
    // With all distance lengths equal, the canonical code is the symbol number itself. No extra
    // bits are written, so litSymbol and distSymbol must be ones that take none, such as 258 and
    // 0, or undefined ones.
    if (litSymbol > 256) w.Code(static_cast<uint32_t>(distSymbol), 5);
    w.Code(codes[256], lengths[256]);
    return w.Finish();
}

// The streams are functions, so their bytes are built when a test runs and not while the table is
// initialised.
struct ValidStream {
    const char* name;
    std::function<Bytes()> stream;
    std::function<Bytes()> expected;
};

const ValidStream kValidStreams[] = {
    {"several_stored_blocks",
     [] {
         BitWriter w;
         Stored(w, false, {'a', 'b', 'c'});
         // An empty block that is not the last must be passed over without ending the stream.
         Stored(w, false, {});
         Stored(w, true, {'d', 'e'});
         return w.Finish();
     },
     [] {
         return Bytes{'a', 'b', 'c', 'd', 'e'};
     }},
    {"empty_stored_then_fixed",
     [] {
         BitWriter w;
         Stored(w, false, {});
         FixedHeader(w);
         Lit(w, 'h'), Lit(w, 'i'), Lit(w, 256);
         return w.Finish();
     },
     [] {
         return Bytes{'h', 'i'};
     }},
    {"distance_1_length_258",
     [] {
         BitWriter w;
         FixedHeader(w);
         // Symbol 285 is length 258 and distance code 0 is distance 1, so the one literal grows to
         // 259 bytes.
         Lit(w, 'x'), Lit(w, 285), w.Code(0, 5), Lit(w, 256);
         return w.Finish();
     },
     [] { return Bytes(259, 'x'); }},
    {"match_across_stretch_and_distance_32768",
     [] {
         BitWriter w;
         Stored(w, false, Pattern(32700, 9, false));
         FixedHeader(w);
         // Distance code 29 starts at 24577 and has 13 extra bits, so 8123 is added here. The copy
         // fills positions 32700 to 32957 and so crosses 32768, the size of the deflate window.
         Lit(w, 285), w.Code(29, 5), w.Bits(32700 - 24577, 13); // 258 bytes from 32700 back
         Lit(w, 257), w.Code(29, 5), w.Bits(8191, 13);          // 3 bytes from 32768 back
         Lit(w, 256);
         return w.Finish();
     },
     [] {
         Bytes out = Pattern(32700, 9, false);
         // The size grows with each byte added, so the source moves along with it, as in a real
         // match.
         for (int i = 0; i < 258; ++i)
             out.push_back(out[out.size() - 32700]);
         for (int i = 0; i < 3; ++i)
             out.push_back(out[out.size() - 32768]);
         return out;
     }},
    {"fifteen_bit_codes", LongCodeStream,
     [] { return Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 12, 13, 12}; }},
    {"all_288_and_32_codes_declared", [] { return FullAlphabetStream(258, 0); },
     [] {
         return Bytes{'q', 'q', 'q', 'q', 'q'};
     }},
};

class InflateValid : public testing::TestWithParam<ValidStream> {};

TEST_P(InflateValid, DecodesToTheExpectedBytes) {
    const Bytes stream = GetParam().stream(), expected = GetParam().expected();
    Bytes zlibOut;
    // zlib refuses to declare more than 30 distance codes; every other stream must satisfy it too.
    if (std::string(GetParam().name) != "all_288_and_32_codes_declared") {
        // Checking with zlib first shows that a hand-made stream and its expected bytes are right
        // before InflateRaw is judged by them.
        ASSERT_TRUE(ZlibInflate(stream, expected.size(), zlibOut));
        ASSERT_EQ(zlibOut, expected);
    }
    Bytes out;
    const uint32_t size = static_cast<uint32_t>(expected.size());
    EXPECT_EQ(InflateRaw(stream, size, ZlibCrc(expected), out), size);
    EXPECT_EQ(out, expected);
}
INSTANTIATE_TEST_SUITE_P(Streams, InflateValid, testing::ValuesIn(kValidStreams), TaloCaseNames::CaseName());

struct BadStream {
    const char* name;
    std::function<Bytes()> stream;
    uint32_t capacity;
};

// Writes one fixed block from the pairs. The distance is ignored for literals, and no extra bits
// are written for lengths or distances.
Bytes Fixed(std::initializer_list<std::pair<uint32_t, unsigned>> symbolsAndDistances) {
    BitWriter w;
    FixedHeader(w);
    for (auto [symbol, distance] : symbolsAndDistances) {
        Lit(w, static_cast<int>(symbol));
        if (symbol > 256) w.Code(distance, 5);
    }
    // The end code is still written, so the fault under test is not simply a missing end.
    Lit(w, 256);
    return w.Finish();
}

Bytes Dynamic(int litCount, int distCount, const std::vector<CodeLengthItem>& items) {
    BitWriter w;
    WriteDynamicHeader(w, true, litCount, distCount, items);
    // Padding after the header, so that a decoder reading on finds bits and the bad code lengths,
    // not the end of input, cause the failure.
    w.Bits(0, 32);
    return w.Finish();
}

const Bytes kText = Pattern(10000, 5, true);

const BadStream kBadStreams[] = {
    {"empty_input", [] { return Bytes{}; }, 16},
    {"block_type_3",
     [] {
         // The low three bits of 0x07 are all set: last block, type 3.
         return Bytes{0x07, 0, 0, 0};
     },
     16},
    {"stored_len_nlen_mismatch", [] { return Bytes{0x01, 0x03, 0x00, 0xFC, 0xFE, 'a', 'b', 'c'}; }, 16},
    {"stored_block_past_input_end", [] { return Bytes{0x01, 0x64, 0x00, 0x9B, 0xFF, 'a', 'b'}; }, 200},
    {"stored_block_past_capacity",
     [] {
         BitWriter w;
         Stored(w, true, Bytes(10, 'z'));
         return w.Finish();
     },
     5},
    {"literal_length_286",
     [] {
         // The fixed code assigns bit patterns to 286 and 287, but they stand for no length, so
         // the decoder must reject them after reading them.
         return Fixed({{'a', 0}, {286, 0}});
     },
     300},
    {"literal_length_287",
     [] {
         return Fixed({{'a', 0}, {287, 0}});
     },
     300},
    {"distance_30",
     [] {
         // In the same way 5 bits can express distance codes 30 and 31, which have no distance.
         return Fixed({{'a', 0}, {257, 30}});
     },
     300},
    {"distance_31",
     [] {
         return Fixed({{'a', 0}, {257, 31}});
     },
     300},
    {"distance_before_output_start",
     [] {
         // Distance code 1 is distance 2, but only one byte has been written.
         return Fixed({{'a', 0}, {257, 1}});
     },
     300},
    {"match_past_capacity",
     [] {
         // One literal and a match of 258 need 259 bytes.
         return Fixed({{'a', 0}, {285, 0}});
     },
     100},
    {"literal_past_capacity",
     [] {
         return Fixed({{'a', 0}, {'b', 0}, {'c', 0}});
     },
     2},
    {"over_full_literal_code", [] { return Dynamic(257, 1, PlainItems(std::vector<uint8_t>(258, 1))); }, 16},
    {"over_full_code_length_code",
     [] {
         BitWriter w;
         // Declares 257 literal/length codes, one distance code and all 19 code-length codes;
         // giving each of those 19 one bit overfills a code with room for two.
         w.Bits(1, 1), w.Bits(2, 2), w.Bits(0, 5), w.Bits(0, 5), w.Bits(15, 4);
         for (int i = 0; i < 19; ++i)
             w.Bits(1, 3);
         w.Bits(0, 32);
         return w.Finish();
     },
     16},
    {"repeat_with_no_previous_length",
     [] {
         // Symbol 16 repeats the length before it, and here it comes first.
         return Dynamic(257, 1, {{16, 0}});
     },
     16},
    {"repeat_past_the_count",
     [] {
         // Two runs of 138 zeros make 276 lengths where 258 are declared.
         return Dynamic(257, 1, {{18, 127}, {18, 127}});
     },
     16},
    {"pattern_without_symbol_in_table",
     [] {
         std::vector<uint8_t> lit(257, 0);
         lit['a'] = lit[256] = 2; // two of four 2-bit patterns used
         std::vector<CodeLengthItem> items = PlainItems(lit);
         items.push_back({0});
         BitWriter w;
         WriteDynamicHeader(w, true, 257, 1, items);
         // 'a' gets 00 and the end code 01, so 11 belongs to no symbol.
         w.Code(3, 2);
         return w.Finish();
     },
     16},
    {"pattern_without_symbol_in_tree",
     [] {
         std::vector<uint8_t> lit(257, 0);
         lit['a'] = 1;
         lit[256] = 12; // code 100000000000; 100000000111 leads into the tree's empty half
         std::vector<CodeLengthItem> items = PlainItems(lit);
         items.push_back({0});
         BitWriter w;
         WriteDynamicHeader(w, true, 257, 1, items);
         // Shares its first nine bits with the end code, so the mismatch shows only deep in the
         // code.
         w.Code(0b100000000111, 12);
         return w.Finish();
     },
     16},
    {"declared_literal_length_286", [] { return FullAlphabetStream(286, 0); }, 300},
    {"declared_distance_30", [] { return FullAlphabetStream(257, 30); }, 300},
    {"stream_cut_short",
     [] {
         Bytes s = ZlibDeflate(kText, 6, Z_DEFAULT_STRATEGY);
         s.resize(s.size() / 2);
         return s;
     },
     10000},
};

class InflateBad : public testing::TestWithParam<BadStream> {};

// Each is a data error: 0, and nothing written outside the destination (its exact size).
TEST_P(InflateBad, FailsWithZero) {
    Bytes out;
    EXPECT_EQ(InflateRaw(GetParam().stream(), GetParam().capacity, 0, out), 0u);
}
INSTANTIATE_TEST_SUITE_P(Streams, InflateBad, testing::ValuesIn(kBadStreams), TaloCaseNames::CaseName());

// The same stream is decoded twice and only one bit of the expected CRC differs, so the second
// failure can come from nothing else.
TEST(Inflate, CrcMismatchGivesZero) {
    const Bytes stream = ZlibDeflate(kText, 6, Z_DEFAULT_STRATEGY);
    Bytes out;
    ASSERT_EQ(InflateRaw(stream, 10000, ZlibCrc(kText), out), 10000u);
    EXPECT_EQ(InflateRaw(stream, 10000, ZlibCrc(kText) ^ 1, out), 0u);
}

} // namespace
