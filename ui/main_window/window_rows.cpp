/*
 * Holds the main window's group boxes and visible rows as constant tables in twips and hands them
 * out as read-only spans. UnitWidth gives each entry's unit label width. A row names its group box
 * through WindowGroup and its column as an index into that box's columns, so that index must stay
 * below the box's columnCount.
 */
#include "window_rows.h"

#include <algorithm>

namespace qav1 {

namespace {

// Shared by ADB column 0, Communication and FCPU / IDPU / PIM. The EPS column sits 120 twips
// further right in every element, so its button starts at 240 twips (16 pixels) instead of 120
// (8).
constexpr RowColumn kLeftColumn{120, 480, 2040, 2880};
constexpr RowColumn kEpsColumn{240, 600, 2160, 3000};

// Each box has room for three columns; boxes with a columnCount of 1 leave the other two slots
// zero.
constexpr std::array kGroupBoxes{
    GroupBoxLayout{WindowGroup::Adb, "AdbBox", "ADB", 120, 240, 11775, 2175,
                   {kLeftColumn, RowColumn{4080, 4440, 6000, 6840}, RowColumn{8040, 8400, 9960, 10800}},
                   3},
    GroupBoxLayout{WindowGroup::Communication, "CommunicationBox", "Communication", 120, 2520, 3735, 4215,
                   {kLeftColumn}, 1},
    GroupBoxLayout{WindowGroup::Eps, "EpsBox", "EPS", 3960, 2520, 3975, 4215, {kEpsColumn}, 1},
    GroupBoxLayout{WindowGroup::FcpuIdpuPim, "FcpuIdpuPimBox", "FCPU / IDPU / PIM", 8040, 2520, 3855, 4215,
                   {kLeftColumn}, 1},
};

// Only ADB rows pick a column; the other groups always use column 0.
constexpr WindowRow Adb(int entry, int column, int top) { return {WindowGroup::Adb, entry, column, top}; }
constexpr WindowRow Com(int entry, int top) { return {WindowGroup::Communication, entry, 0, top}; }
constexpr WindowRow Eps(int entry, int top) { return {WindowGroup::Eps, entry, 0, top}; }
constexpr WindowRow Fip(int entry, int top) { return {WindowGroup::FcpuIdpuPim, entry, 0, top}; }

// The wider gaps (ADB after 1080, Communication after 37 and 124, FCPU / IDPU / PIM after
// 148, 115 and 25) separate sub-groups.
constexpr std::array kRows{
    Adb(38, 0, 360),  Adb(39, 1, 360),  Adb(40, 2, 360),
    Adb(41, 0, 600),  Adb(42, 1, 600),  Adb(43, 2, 600),
    Adb(50, 0, 840),  Adb(51, 1, 840),  Adb(52, 2, 840),
    Adb(44, 0, 1080), Adb(45, 1, 1080), Adb(46, 2, 1080),
    Adb(56, 0, 1440), Adb(64, 1, 1440), Adb(72, 2, 1440),
    Adb(60, 0, 1680), Adb(68, 1, 1680), Adb(76, 2, 1680),

    Com(31, 360),  Com(32, 600),  Com(33, 840),  Com(34, 1080), Com(35, 1320),
    Com(36, 1560), Com(37, 1800), Com(121, 2280), Com(123, 2520), Com(124, 2760),
    Com(6, 3240),  Com(7, 3480),  Com(122, 3720),

    Eps(10, 360),   Eps(12, 600),   Eps(13, 840),   Eps(14, 1080),  Eps(15, 1320),
    Eps(16, 1560),  Eps(17, 1800),  Eps(102, 2040), Eps(103, 2280), Eps(104, 2520),
    Eps(105, 2760), Eps(106, 3000), Eps(109, 3240), Eps(113, 3480), Eps(114, 3720),

    Fip(27, 360), Fip(148, 600), Fip(129, 1080), Fip(134, 1320), Fip(115, 1560),
    Fip(23, 2040), Fip(25, 2280), Fip(4, 2760), Fip(5, 3000),
};

// Entries in this list get 735 twips, the same as kValueWidth.
constexpr std::array kWideUnitEntries{34, 36, 37, 40, 45, 46, 51, 56, 60, 64, 68, 72, 76};

}  // namespace

std::span<const GroupBoxLayout> GroupBoxes() { return kGroupBoxes; }

std::span<const WindowRow> WindowRows() { return kRows; }

int UnitWidth(int entry)
{
    // Checked before the list, so entry 12 gets 495 twips even if it were listed.
    if (entry == 12) return 495;
    if (std::ranges::find(kWideUnitEntries, entry) != kWideUnitEntries.end()) return 735;
    return 615;
}

}  // namespace qav1
