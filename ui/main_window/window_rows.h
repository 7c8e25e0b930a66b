#pragma once

#include <array>
#include <span>
#include <string_view>

namespace qav1 {

// The main window's rows as data: the four group boxes with their columns, and the
// visible rows (group, entry, column, top). All figures are twips. An entry shows in the
// group box of its row; entries without a row have no visible control.

// The group boxes that show entries.
enum class WindowGroup { Adb, Communication, Eps, FcpuIdpuPim };

// Left edges of the four elements of a row, within its group box.
struct RowColumn {
    int button;
    int label;
    int value;
    int unit;
};

struct GroupBoxLayout {
    WindowGroup group;
    std::string_view name;     // object name of the group box
    std::string_view caption;
    int left, top, width, height;  // within the window's client area
    std::array<RowColumn, 3> columns;
    int columnCount;
};

struct WindowRow {
    WindowGroup group;
    int entry;
    int column;  // index into the group box's columns
    int top;     // within the group box
};

// Element sizes of a row (width, height).
inline constexpr int kButtonWidth = 255, kButtonHeight = 255;
inline constexpr int kLabelWidth = 1455, kLabelHeight = 255;
inline constexpr int kValueWidth = 735, kValueHeight = 285;
inline constexpr int kUnitHeight = 255;

// The large satellite-time box of entry 1, inside the "FCPU / IDPU / PIM" box.
inline constexpr WindowGroup kSatelliteTimeGroup = WindowGroup::FcpuIdpuPim;
inline constexpr int kSatelliteTimeLeft = 120, kSatelliteTimeTop = 3600;
inline constexpr int kSatelliteTimeWidth = 3615, kSatelliteTimeHeight = 390;

std::span<const GroupBoxLayout> GroupBoxes();

// The 55 rows in display order, group by group.
std::span<const WindowRow> WindowRows();

// Width of the unit label of an entry: most are 615, longer units get 735.
int UnitWidth(int entry);

}  // namespace qav1
