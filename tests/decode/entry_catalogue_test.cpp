/*
 * Checks the fixed table returned by EntryCatalogue. Rows 1 to 148 each carry a label, a unit and
 * a display class, and row 0 is blank, so an entry is looked up by its own number. The tests pin
 * exact spellings, including trailing spaces, which entries have an empty unit, and the display
 * class of selected rows.
 */
#include "entry_catalogue.h"

#include <gtest/gtest.h>

namespace qav1 {
namespace {

TEST(EntryCatalogueTest, LabelsAreNineteenCharactersExceptAccelZ)
{
    const auto& catalogue = EntryCatalogue();
    // Entry 49 is the one label allowed to be shorter than the padded width of 19 characters.
    EXPECT_EQ(catalogue[49].label, "Accel Z");
    for (int entry = 1; entry <= 148; ++entry) {
        if (entry == 49) continue;
        EXPECT_EQ(catalogue[static_cast<std::size_t>(entry)].label.size(), 19U) << "entry " << entry;
    }
}

TEST(EntryCatalogueTest, RowZeroIsEmpty)
{
    const CatalogueEntry& entry = EntryCatalogue()[0];
    EXPECT_EQ(entry.label, "");
    EXPECT_EQ(entry.unit, "");
}

TEST(EntryCatalogueTest, TextsKeepTheirExactSpelling)
{
    const auto& catalogue = EntryCatalogue();
    EXPECT_EQ(catalogue[1].label, "FCPU RTC Time      ");
    EXPECT_EQ(catalogue[22].label, "Solar Connector Cur");
    EXPECT_EQ(catalogue[86].label, "Polarization Switch");
    EXPECT_EQ(catalogue[114].label, "3.3 V Voltage (BB) ");
    EXPECT_EQ(catalogue[148].label, "Command Queue      ");
    for (const int entry : {1, 2, 3}) EXPECT_EQ(catalogue[static_cast<std::size_t>(entry)].unit, "s") << entry;
    EXPECT_EQ(catalogue[135].label, "PIM Voltage Ref    ");
    EXPECT_EQ(catalogue[135].unit, "C");
    EXPECT_EQ(catalogue[41].unit, "deg/sec");
    EXPECT_EQ(catalogue[35].unit, "packets");
}

TEST(EntryCatalogueTest, UnitsAreEmptyForStatusEntriesOnly)
{
    const auto& catalogue = EntryCatalogue();
    for (int entry = 1; entry <= 148; ++entry) {
        // The status entries, whose unit must be empty, are 4, 5, 77 through 101 and 146; every
        // other entry from 1 to 148 must have a unit.
        const bool status = entry == 4 || entry == 5 || (entry >= 77 && entry <= 101) || entry == 146;
        EXPECT_EQ(catalogue[static_cast<std::size_t>(entry)].unit.empty(), status) << "entry " << entry;
    }
}

TEST(EntryCatalogueTest, ClocksAndFlagsHaveTheirDisplayClasses)
{
    const auto& catalogue = EntryCatalogue();
    EXPECT_EQ(catalogue[1].displayClass, DisplayClass::SatelliteTime);
    EXPECT_EQ(catalogue[2].displayClass, DisplayClass::Elapsed);
    // Only 77 to 99 are required to be Flag, although the empty units run on to 101.
    for (int entry = 77; entry <= 99; ++entry) {
        EXPECT_EQ(catalogue[static_cast<std::size_t>(entry)].displayClass, DisplayClass::Flag) << entry;
    }
    EXPECT_EQ(catalogue[27].displayClass, DisplayClass::Count);
    EXPECT_EQ(catalogue[33].displayClass, DisplayClass::Fixed2);
}

}  // namespace
}  // namespace qav1
