#pragma once

#include "frame_buffer.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace qav1::testsupport {

// KISS special bytes.
inline constexpr std::uint8_t kFend = 0xC0;
inline constexpr std::uint8_t kFesc = 0xDB;
inline constexpr std::uint8_t kTfend = 0xDC;
inline constexpr std::uint8_t kTfesc = 0xDD;

// The SSID byte of an AX.25 address field with the usual reserved bits (0x60) set.
constexpr std::uint8_t SsidByte(int ssid) { return static_cast<std::uint8_t>(0x60 | ((ssid & 0x0F) << 1)); }

// KISS-escapes frame content: C0 becomes DB DC and DB becomes DB DD.
std::vector<std::uint8_t> KissEscape(std::span<const std::uint8_t> content);

// FEND, the escaped content, FEND.
std::vector<std::uint8_t> KissFrame(std::span<const std::uint8_t> content);

// Builds the 252 content bytes of a beacon frame, addressed by frame slot (1..252): by
// default type byte 00, first address "QAV" SSID 1, second address "CQ" SSID 0, and every
// other slot zero. Setters write little-endian; a field must lie inside the content.
class BeaconFrameBuilder {
public:
    static constexpr int kContentBytes = 252;

    BeaconFrameBuilder();

    BeaconFrameBuilder& Type(std::uint8_t type);
    // Six characters (padded with spaces) shifted left by one bit, then the SSID byte.
    BeaconFrameBuilder& FirstAddress(std::string_view callsign, std::uint8_t ssidByte);
    BeaconFrameBuilder& SecondAddress(std::string_view callsign, std::uint8_t ssidByte);

    BeaconFrameBuilder& Byte(int slot, std::uint8_t value);
    BeaconFrameBuilder& Bytes(int firstSlot, std::initializer_list<std::uint8_t> values);
    BeaconFrameBuilder& U16(int firstSlot, std::uint16_t value);
    BeaconFrameBuilder& S16(int firstSlot, std::int16_t value);
    BeaconFrameBuilder& U32(int firstSlot, std::uint32_t value);
    BeaconFrameBuilder& S32(int firstSlot, std::int32_t value);
    BeaconFrameBuilder& F32(int firstSlot, float value);
    // Sets every slot from firstSlot to lastSlot to value.
    BeaconFrameBuilder& Fill(int firstSlot, int lastSlot, std::uint8_t value);

    // The unescaped content: slot k is element k - 1.
    const std::vector<std::uint8_t>& Content() const { return content_; }
    std::uint8_t At(int slot) const { return content_.at(static_cast<std::size_t>(slot - 1)); }

    // Puts the frame into the buffer as the reader leaves an accepted frame: the content
    // in slots 1..252 and the closing FEND in slot 253.
    void LoadInto(FrameBuffer& buffer) const;

    // The content KISS-escaped between two FENDs.
    std::vector<std::uint8_t> Kiss() const { return KissFrame(content_); }

private:
    BeaconFrameBuilder& Address(int firstSlot, std::string_view callsign, std::uint8_t ssidByte);

    std::vector<std::uint8_t> content_;
};

// Appends b to a.
void Append(std::vector<std::uint8_t>& a, std::span<const std::uint8_t> b);

// The pieces one after another: a capture made of frames and stray bytes.
std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> pieces);

}  // namespace qav1::testsupport
