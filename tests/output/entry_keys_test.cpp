/*
 * Checks the lowercase keys derived from entry labels. KeyOfLabel turns a padded display label
 * into a key, and EntryKeys gives one key per entry, indexed by entry number. Labels that share a
 * key get their entry number appended, which the last suite pins for several pairs.
 */
#include "entry_keys.h"

#include "record_model.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace qav1 {
namespace {

struct LabelCase {
    std::string_view label;
    std::string key;
};

class KeyOfLabelTest : public testing::TestWithParam<LabelCase> {};

TEST_P(KeyOfLabelTest, TrimsLowersAndJoinsWordsWithOneUnderscore)
{
    EXPECT_EQ(KeyOfLabel(GetParam().label), GetParam().key);
}

// Each run of spaces and punctuation becomes one underscore, and underscores at either edge are
// dropped: "3.3 V Voltage (BB) " gives 3_3_v_voltage_bb, and "  +X  " gives just x. The test name
// is "To_" plus the key, which holds only characters gtest accepts in names.
INSTANTIATE_TEST_SUITE_P(Labels, KeyOfLabelTest,
                         testing::Values(LabelCase{"FCPU RTC Time      ", "fcpu_rtc_time"},
                                         LabelCase{"Accel Z", "accel_z"},
                                         LabelCase{"3.3 V Voltage (BB) ", "3_3_v_voltage_bb"},
                                         LabelCase{"3.3V Current(EPS)  ", "3_3v_current_eps"},
                                         LabelCase{"UHF #RX            ", "uhf_rx"},
                                         LabelCase{"ANT_DEP            ", "ant_dep"},
                                         LabelCase{"  +X  ", "x"}),
                         [](const auto& info) { return "To_" + info.param.key; });

TEST(EntryKeysTest, EveryEntryHasItsOwnPlainKey)
{
    const auto& keys = EntryKeys();
    std::set<std::string> seen;
    for (int k = kFirstEntry; k <= kLastEntry; ++k) {
        const std::string& key = keys[static_cast<std::size_t>(k)];
        EXPECT_FALSE(key.empty()) << "entry " << k;
        EXPECT_EQ(key.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_"), std::string::npos) << key;
        EXPECT_NE(key.front(), '_') << key;
        EXPECT_NE(key.back(), '_') << key;
        // std::set::insert reports false for a key already seen, so the message names the entry
        // whose key clashes.
        EXPECT_TRUE(seen.insert(key).second) << "key " << key << " of entry " << k << " is taken";
    }
    // The vector is indexed directly by entry number, so it holds kLastEntry + 1 keys, and index 0
    // belongs to no entry and stays empty.
    EXPECT_EQ(keys.size(), static_cast<std::size_t>(kLastEntry) + 1);
    EXPECT_TRUE(keys[0].empty());
}

struct KeyCase {
    int entry;
    std::string key;
};

class EntryKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(EntryKeyTest, SharedKeysTakeTheirEntryNumber)
{
    EXPECT_EQ(EntryKeys()[static_cast<std::size_t>(GetParam().entry)], GetParam().key);
}

// "Current +X" and "Current -X" both give "current_x"; "Mag A +X" and "Mag A -X" both give
// "mag_a_x"; the labels no other label shares keep their plain key.
INSTANTIATE_TEST_SUITE_P(Entries, EntryKeyTest,
                         testing::Values(KeyCase{1, "fcpu_rtc_time"}, KeyCase{2, "ptb_rtc_time"},
                                         KeyCase{3, "resetcount"}, KeyCase{4, "error_status"},
                                         KeyCase{14, "current_x_14"}, KeyCase{17, "current_x_17"},
                                         KeyCase{53, "mag_a_x_53"}, KeyCase{57, "mag_a_x_57"},
                                         KeyCase{34, "uhf_rssi"}, KeyCase{36, "uhf_rx"},
                                         KeyCase{49, "accel_z"}, KeyCase{148, "command_queue"}),
                         [](const auto& info) { return "Entry" + std::to_string(info.param.entry); });

}  // namespace
}  // namespace qav1
