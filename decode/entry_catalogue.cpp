#include "entry_catalogue.h"

namespace qav1 {
namespace {

// Labels are also the column headers of the CSV export and the row labels of the TLM
// report, so their trailing spaces are part of those formats.
constexpr std::array<CatalogueEntry, kCatalogueRows> kCatalogue{{
    {"", "", DisplayClass::Fixed2, WindowGroup::None},  // 0: placeholder
    {"FCPU RTC Time      ", "s", DisplayClass::SatelliteTime, WindowGroup::FcpuIdpuPim},  // 1
    {"PTB RTC Time       ", "s", DisplayClass::Elapsed, WindowGroup::None},  // 2
    {"ResetCount         ", "s", DisplayClass::Count, WindowGroup::None},  // 3
    {"Error Status       ", "", DisplayClass::Count, WindowGroup::FcpuIdpuPim},  // 4
    {"SD Error Status    ", "", DisplayClass::Count, WindowGroup::FcpuIdpuPim},  // 5
    {"UHF 3.3V Current   ", "mA", DisplayClass::Fixed2, WindowGroup::Communication},  // 6
    {"UHF Vbatt Current  ", "mA", DisplayClass::Fixed2, WindowGroup::Communication},  // 7
    {"BB Battery Current ", "mA", DisplayClass::Fixed2, WindowGroup::None},  // 8
    {"PTB 3.3V Current   ", "mA", DisplayClass::Fixed2, WindowGroup::None},  // 9
    {"3.3V Current(EPS)  ", "mA", DisplayClass::Fixed2, WindowGroup::Eps},  // 10
    {"PTB Vbatt Current  ", "mA", DisplayClass::Fixed2, WindowGroup::None},  // 11
    {"5V Current(EPS)    ", "mA", DisplayClass::Fixed2, WindowGroup::Eps},  // 12
    {"Batt Current(EPS)  ", "mA", DisplayClass::Fixed2, WindowGroup::Eps},  // 13
    {"Current +X         ", "mA", DisplayClass::Fixed2, WindowGroup::Eps},  // 14
    {"Current +Y         ", "mA", DisplayClass::Fixed2, WindowGroup::Eps},  // 15
    {"Current -Y         ", "mA", DisplayClass::Fixed2, WindowGroup::Eps},  // 16
    {"Current -X         ", "mA", DisplayClass::Fixed2, WindowGroup::Eps},  // 17
    {"ADB 3.3V Current   ", "mA", DisplayClass::Fixed2, WindowGroup::None},  // 18
    {"ADB 5V Current     ", "mA", DisplayClass::Fixed2, WindowGroup::None},  // 19
    {"IDPU 3.3V Current  ", "mA", DisplayClass::Fixed2, WindowGroup::None},  // 20
    {"IDPU Vbatt Current ", "mA", DisplayClass::Fixed2, WindowGroup::None},  // 21
    {"Solar Connector Cur", "mA", DisplayClass::Fixed2, WindowGroup::None},  // 22
    {"PIM 3.3V Current   ", "mA", DisplayClass::Fixed2, WindowGroup::FcpuIdpuPim},  // 23
    {"PIM PYLD Current   ", "mA", DisplayClass::Fixed2, WindowGroup::None},  // 24
    {"PIM FPGA Current   ", "mA", DisplayClass::Fixed2, WindowGroup::FcpuIdpuPim},  // 25
    {"BB Battery Voltage ", "V", DisplayClass::Fixed2, WindowGroup::None},  // 26
    {"FCPU Temperature   ", "C", DisplayClass::Count, WindowGroup::FcpuIdpuPim},  // 27
    {"MHX Voltage        ", "V", DisplayClass::Fixed2, WindowGroup::None},  // 28
    {"MHX Current        ", "mA", DisplayClass::Fixed2, WindowGroup::None},  // 29
    {"FCPU Current       ", "mA", DisplayClass::Count, WindowGroup::None},  // 30
    {"UHF FN CMD         ", "cmds", DisplayClass::Count, WindowGroup::Communication},  // 31
    {"UHF Radio Temp     ", "C", DisplayClass::Count, WindowGroup::Communication},  // 32
    {"UHF Temperature 2  ", "C", DisplayClass::Fixed2, WindowGroup::Communication},  // 33
    {"UHF RSSI           ", "dBm", DisplayClass::Count, WindowGroup::Communication},  // 34
    {"Queue Status       ", "packets", DisplayClass::Count, WindowGroup::Communication},  // 35
    {"UHF #RX            ", "bytes", DisplayClass::Count, WindowGroup::Communication},  // 36
    {"UHF #TX            ", "bytes", DisplayClass::Count, WindowGroup::Communication},  // 37
    {"PNI Mag X          ", "Gauss", DisplayClass::Fixed2, WindowGroup::Adb},  // 38
    {"PNI Mag Y          ", "Gauss", DisplayClass::Fixed2, WindowGroup::Adb},  // 39
    {"PNI Mag Z          ", "Gauss", DisplayClass::Fixed2, WindowGroup::Adb},  // 40
    {"Gyro X             ", "deg/sec", DisplayClass::Fixed2, WindowGroup::Adb},  // 41
    {"Gyro Y             ", "deg/sec", DisplayClass::Fixed2, WindowGroup::Adb},  // 42
    {"Gyro Z             ", "deg/sec", DisplayClass::Fixed2, WindowGroup::Adb},  // 43
    {"Gyro Temp X        ", "C", DisplayClass::Fixed2, WindowGroup::Adb},  // 44
    {"Gyro Temp Y        ", "C", DisplayClass::Fixed2, WindowGroup::Adb},  // 45
    {"Gyro TempZ         ", "C", DisplayClass::Fixed2, WindowGroup::Adb},  // 46
    {"Accel X            ", "g", DisplayClass::Fixed2, WindowGroup::None},  // 47
    {"Accel Y            ", "g", DisplayClass::Fixed2, WindowGroup::None},  // 48
    {"Accel Z", "g", DisplayClass::Fixed2, WindowGroup::None},  // 49
    {"Gyro Mag X         ", "Gauss", DisplayClass::Fixed2, WindowGroup::Adb},  // 50
    {"Gyro Mag Y         ", "Gauss", DisplayClass::Fixed2, WindowGroup::Adb},  // 51
    {"Gyro Mag Z         ", "Gauss", DisplayClass::Fixed2, WindowGroup::Adb},  // 52
    {"Mag A +X           ", "Gauss", DisplayClass::Fixed2, WindowGroup::None},  // 53
    {"Mag B +X           ", "Gauss", DisplayClass::Fixed2, WindowGroup::None},  // 54
    {"Sun Sensor +X      ", "V", DisplayClass::Fixed2, WindowGroup::None},  // 55
    {"Temperature +X     ", "C", DisplayClass::Fixed2, WindowGroup::Adb},  // 56
    {"Mag A -X           ", "Gauss", DisplayClass::Fixed2, WindowGroup::None},  // 57
    {"Mag B -X           ", "Gauss", DisplayClass::Fixed2, WindowGroup::None},  // 58
    {"Sun Sensor -X      ", "V", DisplayClass::Fixed2, WindowGroup::None},  // 59
    {"Temperature -X     ", "C", DisplayClass::Fixed2, WindowGroup::Adb},  // 60
    {"Mag A +Y           ", "Gauss", DisplayClass::Fixed2, WindowGroup::None},  // 61
    {"Mag B +Y           ", "Gauss", DisplayClass::Fixed2, WindowGroup::None},  // 62
    {"SunSensor +Y       ", "V", DisplayClass::Fixed2, WindowGroup::None},  // 63
    {"Temperature +Y     ", "C", DisplayClass::Fixed2, WindowGroup::Adb},  // 64
    {"Mag A -Y           ", "Gauss", DisplayClass::Fixed2, WindowGroup::None},  // 65
    {"Mag B -Y           ", "Gauss", DisplayClass::Fixed2, WindowGroup::None},  // 66
    {"SunSensor -Y       ", "V", DisplayClass::Fixed2, WindowGroup::None},  // 67
    {"Temperature -Y     ", "C", DisplayClass::Fixed2, WindowGroup::Adb},  // 68
    {"Sun A +Z           ", "V", DisplayClass::Fixed2, WindowGroup::None},  // 69
    {"Sun B +Z           ", "V", DisplayClass::Fixed2, WindowGroup::None},  // 70
    {"SunSensor +Z       ", "V", DisplayClass::Fixed2, WindowGroup::None},  // 71
    {"Temperature +Z     ", "C", DisplayClass::Fixed2, WindowGroup::Adb},  // 72
    {"Sun A -Z           ", "V", DisplayClass::Fixed2, WindowGroup::None},  // 73
    {"vref B -Z          ", "V", DisplayClass::Fixed2, WindowGroup::None},  // 74
    {"SunSensor -Z       ", "V", DisplayClass::Fixed2, WindowGroup::None},  // 75
    {"Temperature -Z     ", "C", DisplayClass::Fixed2, WindowGroup::Adb},  // 76
    {"PR                 ", "", DisplayClass::Flag, WindowGroup::None},  // 77
    {"PIM                ", "", DisplayClass::Flag, WindowGroup::None},  // 78
    {"IDPU               ", "", DisplayClass::Flag, WindowGroup::None},  // 79
    {"ADB                ", "", DisplayClass::Flag, WindowGroup::None},  // 80
    {"PTB                ", "", DisplayClass::Flag, WindowGroup::None},  // 81
    {"SD Enable          ", "", DisplayClass::Flag, WindowGroup::None},  // 82
    {"MHX                ", "", DisplayClass::Flag, WindowGroup::None},  // 83
    {"UHF                ", "", DisplayClass::Flag, WindowGroup::None},  // 84
    {"Antenna Switch     ", "", DisplayClass::Flag, WindowGroup::None},  // 85
    {"Polarization Switch", "", DisplayClass::Flag, WindowGroup::None},  // 86
    {"ANT_DEP            ", "", DisplayClass::Flag, WindowGroup::None},  // 87
    {"SD_IDPU_SEL        ", "", DisplayClass::Flag, WindowGroup::None},  // 88
    {"SPI_F_SEL          ", "", DisplayClass::Flag, WindowGroup::None},  // 89
    {"CS_SD              ", "", DisplayClass::Flag, WindowGroup::None},  // 90
    {"OE_MHX             ", "", DisplayClass::Flag, WindowGroup::None},  // 91
    {"PPS_SEL            ", "", DisplayClass::Flag, WindowGroup::None},  // 92
    {"PTB_SEL_F          ", "", DisplayClass::Flag, WindowGroup::None},  // 93
    {"UHF_SEL_F          ", "", DisplayClass::Flag, WindowGroup::None},  // 94
    {"ADB_SEL_F          ", "", DisplayClass::Flag, WindowGroup::None},  // 95
    {"PIM_SEL_F          ", "", DisplayClass::Flag, WindowGroup::None},  // 96
    {"ADB_INT            ", "", DisplayClass::Flag, WindowGroup::None},  // 97
    {"PTB_INT            ", "", DisplayClass::Flag, WindowGroup::None},  // 98
    {"UHF_INT            ", "", DisplayClass::Flag, WindowGroup::None},  // 99
    {"SatelliteMode      ", "", DisplayClass::Count, WindowGroup::None},  // 100
    {"GPS Status         ", "", DisplayClass::Count, WindowGroup::None},  // 101
    {"Voltage +X         ", "V", DisplayClass::Fixed2, WindowGroup::Eps},  // 102
    {"Voltage +Y         ", "V", DisplayClass::Fixed2, WindowGroup::Eps},  // 103
    {"Voltage -Y         ", "V", DisplayClass::Fixed2, WindowGroup::Eps},  // 104
    {"Voltage -X         ", "V", DisplayClass::Fixed2, WindowGroup::Eps},  // 105
    {"EPS Out Reg Temp   ", "C", DisplayClass::Fixed2, WindowGroup::Eps},  // 106
    {"EPS Temperature 2  ", "C", DisplayClass::Fixed2, WindowGroup::None},  // 107
    {"EPS Temperature 3  ", "C", DisplayClass::Fixed2, WindowGroup::None},  // 108
    {"Batt Board Temp    ", "C", DisplayClass::Fixed2, WindowGroup::Eps},  // 109
    {"BB Temperature 2   ", "C", DisplayClass::Fixed2, WindowGroup::None},  // 110
    {"BB Temperature 3   ", "C", DisplayClass::Fixed2, WindowGroup::None},  // 111
    {"BB Temperature 4   ", "C", DisplayClass::Fixed2, WindowGroup::None},  // 112
    {"5V Voltage(BB)     ", "V", DisplayClass::Fixed2, WindowGroup::Eps},  // 113
    {"3.3 V Voltage (BB) ", "V", DisplayClass::Fixed2, WindowGroup::Eps},  // 114
    {"PTB Board Temp     ", "C", DisplayClass::Fixed2, WindowGroup::FcpuIdpuPim},  // 115
    {"PTB 3.3V Voltage   ", "V", DisplayClass::Fixed2, WindowGroup::None},  // 116
    {"PTB Vbatt Voltage  ", "V", DisplayClass::Fixed2, WindowGroup::None},  // 117
    {"PTB Voltage Ref 1  ", "V", DisplayClass::Fixed2, WindowGroup::None},  // 118
    {"GPS Antenna Temp 1 ", "C", DisplayClass::Fixed2, WindowGroup::None},  // 119
    {"GPS Antenna Temp 2 ", "C", DisplayClass::Fixed2, WindowGroup::None},  // 120
    {"UHF Board Temp     ", "C", DisplayClass::Fixed2, WindowGroup::Communication},  // 121
    {"UHF 3.3V Voltage   ", "V", DisplayClass::Fixed2, WindowGroup::Communication},  // 122
    {"Batt Voltage       ", "V", DisplayClass::Fixed2, WindowGroup::Communication},  // 123
    {"UHF Voltage Ref 1  ", "V", DisplayClass::Fixed2, WindowGroup::Communication},  // 124
    {"ADB Board Temp     ", "C", DisplayClass::Fixed2, WindowGroup::None},  // 125
    {"ADB 3.3V Voltage   ", "V", DisplayClass::Fixed2, WindowGroup::None},  // 126
    {"ADB 5V Voltage     ", "V", DisplayClass::Fixed2, WindowGroup::None},  // 127
    {"ADB Periph Volt    ", "V", DisplayClass::Fixed2, WindowGroup::None},  // 128
    {"IDPU Board Temp    ", "C", DisplayClass::Fixed2, WindowGroup::FcpuIdpuPim},  // 129
    {"IDPU Voltage Ref   ", "V", DisplayClass::Fixed2, WindowGroup::None},  // 130
    {"IDPU 3.3V Voltage  ", "V", DisplayClass::Fixed2, WindowGroup::None},  // 131
    {"IDPU Vbatt Voltage ", "V", DisplayClass::Fixed2, WindowGroup::None},  // 132
    {"PXA Temperature    ", "C", DisplayClass::Fixed2, WindowGroup::None},  // 133
    {"PIM Board Temp     ", "C", DisplayClass::Fixed2, WindowGroup::FcpuIdpuPim},  // 134
    {"PIM Voltage Ref    ", "C", DisplayClass::Fixed2, WindowGroup::None},  // 135
    {"PIM 3.3V Voltage   ", "V", DisplayClass::Fixed2, WindowGroup::None},  // 136
    {"PIM PYLD Voltage   ", "V", DisplayClass::Fixed2, WindowGroup::None},  // 137
    {"PIM FPGA Core Volt ", "V", DisplayClass::Fixed2, WindowGroup::None},  // 138
    {"PR RF Board Temp   ", "C", DisplayClass::Fixed2, WindowGroup::None},  // 139
    {"PR LO Board Temp   ", "C", DisplayClass::Fixed2, WindowGroup::None},  // 140
    {"PR PS Board Temp   ", "C", DisplayClass::Fixed2, WindowGroup::None},  // 141
    {"PRV Batt Monitor   ", "V", DisplayClass::Fixed2, WindowGroup::None},  // 142
    {"PR 3.3V Monitor    ", "V", DisplayClass::Fixed2, WindowGroup::None},  // 143
    {"PR 5.0V Monitor    ", "V", DisplayClass::Fixed2, WindowGroup::None},  // 144
    {"PR TCXO Temp       ", "C", DisplayClass::Fixed2, WindowGroup::None},  // 145
    {"PR Test Oscillator ", "", DisplayClass::Fixed2, WindowGroup::None},  // 146
    {"FCPU Temp Sensor   ", "C", DisplayClass::Fixed2, WindowGroup::None},  // 147
    {"Command Queue      ", "cmds", DisplayClass::Count, WindowGroup::FcpuIdpuPim},  // 148
    {"", "", DisplayClass::Fixed2, WindowGroup::None},  // 149: placeholder
}};

}  // namespace

const std::array<CatalogueEntry, kCatalogueRows>& EntryCatalogue()
{
    return kCatalogue;
}

}  // namespace qav1
