/*
 * Holds the fixed catalogue of telemetry entries: for each row number, a display label, a unit
 * string and a DisplayClass that says how the value is shown. The table is a constexpr std::array
 * in an anonymous namespace, so it is built at compile time, and other files reach it only through
 * EntryCatalogue, which hands out a const reference. Row 0 is a blank entry with no label, no unit
 * and Fixed2. The entries proper start at row 1. The number in each trailing comment is that row's
 * index, so inserting or removing a row shifts every later index.
 */
#include "entry_catalogue.h"

namespace qav1 {
namespace {

// Labels are also the column headers of the CSV export and the row labels of the TLM
// report, so their trailing spaces are part of those formats.
constexpr std::array<CatalogueEntry, kCatalogueRows> kCatalogue{{
    {"", "", DisplayClass::Fixed2},  // 0: no entry
    {"FCPU RTC Time      ", "s", DisplayClass::SatelliteTime},  // 1
    {"PTB RTC Time       ", "s", DisplayClass::Elapsed},  // 2
    {"ResetCount         ", "s", DisplayClass::Count},  // 3
    {"Error Status       ", "", DisplayClass::Count},  // 4
    {"SD Error Status    ", "", DisplayClass::Count},  // 5
    {"UHF 3.3V Current   ", "mA", DisplayClass::Fixed2},  // 6
    {"UHF Vbatt Current  ", "mA", DisplayClass::Fixed2},  // 7
    {"BB Battery Current ", "mA", DisplayClass::Fixed2},  // 8
    {"PTB 3.3V Current   ", "mA", DisplayClass::Fixed2},  // 9
    {"3.3V Current(EPS)  ", "mA", DisplayClass::Fixed2},  // 10
    {"PTB Vbatt Current  ", "mA", DisplayClass::Fixed2},  // 11
    {"5V Current(EPS)    ", "mA", DisplayClass::Fixed2},  // 12
    {"Batt Current(EPS)  ", "mA", DisplayClass::Fixed2},  // 13
    {"Current +X         ", "mA", DisplayClass::Fixed2},  // 14
    {"Current +Y         ", "mA", DisplayClass::Fixed2},  // 15
    {"Current -Y         ", "mA", DisplayClass::Fixed2},  // 16
    {"Current -X         ", "mA", DisplayClass::Fixed2},  // 17
    {"ADB 3.3V Current   ", "mA", DisplayClass::Fixed2},  // 18
    {"ADB 5V Current     ", "mA", DisplayClass::Fixed2},  // 19
    {"IDPU 3.3V Current  ", "mA", DisplayClass::Fixed2},  // 20
    {"IDPU Vbatt Current ", "mA", DisplayClass::Fixed2},  // 21
    {"Solar Connector Cur", "mA", DisplayClass::Fixed2},  // 22
    {"PIM 3.3V Current   ", "mA", DisplayClass::Fixed2},  // 23
    {"PIM PYLD Current   ", "mA", DisplayClass::Fixed2},  // 24
    {"PIM FPGA Current   ", "mA", DisplayClass::Fixed2},  // 25
    {"BB Battery Voltage ", "V", DisplayClass::Fixed2},  // 26
    {"FCPU Temperature   ", "C", DisplayClass::Count},  // 27
    {"MHX Voltage        ", "V", DisplayClass::Fixed2},  // 28
    {"MHX Current        ", "mA", DisplayClass::Fixed2},  // 29
    {"FCPU Current       ", "mA", DisplayClass::Count},  // 30
    {"UHF FN CMD         ", "cmds", DisplayClass::Count},  // 31
    {"UHF Radio Temp     ", "C", DisplayClass::Count},  // 32
    {"UHF Temperature 2  ", "C", DisplayClass::Fixed2},  // 33
    {"UHF RSSI           ", "dBm", DisplayClass::Count},  // 34
    {"Queue Status       ", "packets", DisplayClass::Count},  // 35
    {"UHF #RX            ", "bytes", DisplayClass::Count},  // 36
    {"UHF #TX            ", "bytes", DisplayClass::Count},  // 37
    {"PNI Mag X          ", "Gauss", DisplayClass::Fixed2},  // 38
    {"PNI Mag Y          ", "Gauss", DisplayClass::Fixed2},  // 39
    {"PNI Mag Z          ", "Gauss", DisplayClass::Fixed2},  // 40
    {"Gyro X             ", "deg/sec", DisplayClass::Fixed2},  // 41
    {"Gyro Y             ", "deg/sec", DisplayClass::Fixed2},  // 42
    {"Gyro Z             ", "deg/sec", DisplayClass::Fixed2},  // 43
    {"Gyro Temp X        ", "C", DisplayClass::Fixed2},  // 44
    {"Gyro Temp Y        ", "C", DisplayClass::Fixed2},  // 45
    {"Gyro TempZ         ", "C", DisplayClass::Fixed2},  // 46
    {"Accel X            ", "g", DisplayClass::Fixed2},  // 47
    {"Accel Y            ", "g", DisplayClass::Fixed2},  // 48
    {"Accel Z", "g", DisplayClass::Fixed2},  // 49
    {"Gyro Mag X         ", "Gauss", DisplayClass::Fixed2},  // 50
    {"Gyro Mag Y         ", "Gauss", DisplayClass::Fixed2},  // 51
    {"Gyro Mag Z         ", "Gauss", DisplayClass::Fixed2},  // 52
    {"Mag A +X           ", "Gauss", DisplayClass::Fixed2},  // 53
    {"Mag B +X           ", "Gauss", DisplayClass::Fixed2},  // 54
    {"Sun Sensor +X      ", "V", DisplayClass::Fixed2},  // 55
    {"Temperature +X     ", "C", DisplayClass::Fixed2},  // 56
    {"Mag A -X           ", "Gauss", DisplayClass::Fixed2},  // 57
    {"Mag B -X           ", "Gauss", DisplayClass::Fixed2},  // 58
    {"Sun Sensor -X      ", "V", DisplayClass::Fixed2},  // 59
    {"Temperature -X     ", "C", DisplayClass::Fixed2},  // 60
    {"Mag A +Y           ", "Gauss", DisplayClass::Fixed2},  // 61
    {"Mag B +Y           ", "Gauss", DisplayClass::Fixed2},  // 62
    {"SunSensor +Y       ", "V", DisplayClass::Fixed2},  // 63
    {"Temperature +Y     ", "C", DisplayClass::Fixed2},  // 64
    {"Mag A -Y           ", "Gauss", DisplayClass::Fixed2},  // 65
    {"Mag B -Y           ", "Gauss", DisplayClass::Fixed2},  // 66
    {"SunSensor -Y       ", "V", DisplayClass::Fixed2},  // 67
    {"Temperature -Y     ", "C", DisplayClass::Fixed2},  // 68
    {"Sun A +Z           ", "V", DisplayClass::Fixed2},  // 69
    {"Sun B +Z           ", "V", DisplayClass::Fixed2},  // 70
    {"SunSensor +Z       ", "V", DisplayClass::Fixed2},  // 71
    {"Temperature +Z     ", "C", DisplayClass::Fixed2},  // 72
    {"Sun A -Z           ", "V", DisplayClass::Fixed2},  // 73
    {"vref B -Z          ", "V", DisplayClass::Fixed2},  // 74
    {"SunSensor -Z       ", "V", DisplayClass::Fixed2},  // 75
    {"Temperature -Z     ", "C", DisplayClass::Fixed2},  // 76
    {"PR                 ", "", DisplayClass::Flag},  // 77
    {"PIM                ", "", DisplayClass::Flag},  // 78
    {"IDPU               ", "", DisplayClass::Flag},  // 79
    {"ADB                ", "", DisplayClass::Flag},  // 80
    {"PTB                ", "", DisplayClass::Flag},  // 81
    {"SD Enable          ", "", DisplayClass::Flag},  // 82
    {"MHX                ", "", DisplayClass::Flag},  // 83
    {"UHF                ", "", DisplayClass::Flag},  // 84
    {"Antenna Switch     ", "", DisplayClass::Flag},  // 85
    {"Polarization Switch", "", DisplayClass::Flag},  // 86
    {"ANT_DEP            ", "", DisplayClass::Flag},  // 87
    {"SD_IDPU_SEL        ", "", DisplayClass::Flag},  // 88
    {"SPI_F_SEL          ", "", DisplayClass::Flag},  // 89
    {"CS_SD              ", "", DisplayClass::Flag},  // 90
    {"OE_MHX             ", "", DisplayClass::Flag},  // 91
    {"PPS_SEL            ", "", DisplayClass::Flag},  // 92
    {"PTB_SEL_F          ", "", DisplayClass::Flag},  // 93
    {"UHF_SEL_F          ", "", DisplayClass::Flag},  // 94
    {"ADB_SEL_F          ", "", DisplayClass::Flag},  // 95
    {"PIM_SEL_F          ", "", DisplayClass::Flag},  // 96
    {"ADB_INT            ", "", DisplayClass::Flag},  // 97
    {"PTB_INT            ", "", DisplayClass::Flag},  // 98
    {"UHF_INT            ", "", DisplayClass::Flag},  // 99
    {"SatelliteMode      ", "", DisplayClass::Count},  // 100
    {"GPS Status         ", "", DisplayClass::Count},  // 101
    {"Voltage +X         ", "V", DisplayClass::Fixed2},  // 102
    {"Voltage +Y         ", "V", DisplayClass::Fixed2},  // 103
    {"Voltage -Y         ", "V", DisplayClass::Fixed2},  // 104
    {"Voltage -X         ", "V", DisplayClass::Fixed2},  // 105
    {"EPS Out Reg Temp   ", "C", DisplayClass::Fixed2},  // 106
    {"EPS Temperature 2  ", "C", DisplayClass::Fixed2},  // 107
    {"EPS Temperature 3  ", "C", DisplayClass::Fixed2},  // 108
    {"Batt Board Temp    ", "C", DisplayClass::Fixed2},  // 109
    {"BB Temperature 2   ", "C", DisplayClass::Fixed2},  // 110
    {"BB Temperature 3   ", "C", DisplayClass::Fixed2},  // 111
    {"BB Temperature 4   ", "C", DisplayClass::Fixed2},  // 112
    {"5V Voltage(BB)     ", "V", DisplayClass::Fixed2},  // 113
    {"3.3 V Voltage (BB) ", "V", DisplayClass::Fixed2},  // 114
    {"PTB Board Temp     ", "C", DisplayClass::Fixed2},  // 115
    {"PTB 3.3V Voltage   ", "V", DisplayClass::Fixed2},  // 116
    {"PTB Vbatt Voltage  ", "V", DisplayClass::Fixed2},  // 117
    {"PTB Voltage Ref 1  ", "V", DisplayClass::Fixed2},  // 118
    {"GPS Antenna Temp 1 ", "C", DisplayClass::Fixed2},  // 119
    {"GPS Antenna Temp 2 ", "C", DisplayClass::Fixed2},  // 120
    {"UHF Board Temp     ", "C", DisplayClass::Fixed2},  // 121
    {"UHF 3.3V Voltage   ", "V", DisplayClass::Fixed2},  // 122
    {"Batt Voltage       ", "V", DisplayClass::Fixed2},  // 123
    {"UHF Voltage Ref 1  ", "V", DisplayClass::Fixed2},  // 124
    {"ADB Board Temp     ", "C", DisplayClass::Fixed2},  // 125
    {"ADB 3.3V Voltage   ", "V", DisplayClass::Fixed2},  // 126
    {"ADB 5V Voltage     ", "V", DisplayClass::Fixed2},  // 127
    {"ADB Periph Volt    ", "V", DisplayClass::Fixed2},  // 128
    {"IDPU Board Temp    ", "C", DisplayClass::Fixed2},  // 129
    {"IDPU Voltage Ref   ", "V", DisplayClass::Fixed2},  // 130
    {"IDPU 3.3V Voltage  ", "V", DisplayClass::Fixed2},  // 131
    {"IDPU Vbatt Voltage ", "V", DisplayClass::Fixed2},  // 132
    {"PXA Temperature    ", "C", DisplayClass::Fixed2},  // 133
    {"PIM Board Temp     ", "C", DisplayClass::Fixed2},  // 134
    {"PIM Voltage Ref    ", "C", DisplayClass::Fixed2},  // 135
    {"PIM 3.3V Voltage   ", "V", DisplayClass::Fixed2},  // 136
    {"PIM PYLD Voltage   ", "V", DisplayClass::Fixed2},  // 137
    {"PIM FPGA Core Volt ", "V", DisplayClass::Fixed2},  // 138
    {"PR RF Board Temp   ", "C", DisplayClass::Fixed2},  // 139
    {"PR LO Board Temp   ", "C", DisplayClass::Fixed2},  // 140
    {"PR PS Board Temp   ", "C", DisplayClass::Fixed2},  // 141
    {"PRV Batt Monitor   ", "V", DisplayClass::Fixed2},  // 142
    {"PR 3.3V Monitor    ", "V", DisplayClass::Fixed2},  // 143
    {"PR 5.0V Monitor    ", "V", DisplayClass::Fixed2},  // 144
    {"PR TCXO Temp       ", "C", DisplayClass::Fixed2},  // 145
    {"PR Test Oscillator ", "", DisplayClass::Fixed2},  // 146
    {"FCPU Temp Sensor   ", "C", DisplayClass::Fixed2},  // 147
    {"Command Queue      ", "cmds", DisplayClass::Count},  // 148
}};

}  // namespace

// Returns the one shared table rather than a copy. It has static storage, so the reference stays
// valid for the whole run of the program, and every caller sees the same rows. The array's size is
// kCatalogueRows while its initializer lists 149 rows (0 to 148). An initializer longer than the
// size fails to compile. A shorter one leaves the rows past 148 initialized from empty braces, so
// a row added past the end needs kCatalogueRows raised to match. Entries whose unit is empty, such
// as the Flag rows and the status words, give callers an empty unit string rather than no entry.
const std::array<CatalogueEntry, kCatalogueRows>& EntryCatalogue()
{
    // The index into this array is the row number used throughout. Since the labels also serve as
    // export headers and report rows, changing a label's text or padding changes those outputs for
    // every caller at once.
    return kCatalogue;
}

}  // namespace qav1
