/*
 * Builds KISS byte streams and beacon frame contents for tests. KissEscape and KissFrame wrap
 * arbitrary content in FENDs with C0 and DB escaped, and Append and Join concatenate pieces into a
 * capture. BeaconFrameBuilder keeps 252 content bytes addressed by 1-based slot. Every setter
 * writes through Byte, which checks the slot, so a multi-byte write that runs past slot 252 throws
 * only after storing the bytes that fit. LoadInto copies the content into a FrameBuffer with a
 * closing FEND, and Kiss gives the escaped wire form.
 */
#include "frame_builder.h"

#include <bit>
#include <stdexcept>

namespace qav1::testsupport {

std::vector<std::uint8_t> KissEscape(std::span<const std::uint8_t> content)
{
    std::vector<std::uint8_t> escaped;
    // The reservation is only a capacity hint; content with many C0 or DB bytes still makes the
    // vector grow.
    escaped.reserve(content.size() + content.size() / 32 + 2);
    for (const std::uint8_t byte : content) {
        // Each C0 or DB becomes two bytes, so {C0, 01} becomes {DB, DC, 01}. A lone DC or DD
        // passes through unchanged.
        if (byte == kFend) {
            escaped.push_back(kFesc);
            escaped.push_back(kTfend);
        } else if (byte == kFesc) {
            escaped.push_back(kFesc);
            escaped.push_back(kTfesc);
        } else {
            escaped.push_back(byte);
        }
    }
    return escaped;
}

std::vector<std::uint8_t> KissFrame(std::span<const std::uint8_t> content)
{
    // Empty content gives just C0 C0.
    std::vector<std::uint8_t> frame{kFend};
    Append(frame, KissEscape(content));
    frame.push_back(kFend);
    return frame;
}

void Append(std::vector<std::uint8_t>& a, std::span<const std::uint8_t> b)
{
    a.insert(a.end(), b.begin(), b.end());
}

std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> pieces)
{
    std::vector<std::uint8_t> joined;
    for (const auto& piece : pieces) Append(joined, piece);
    return joined;
}

// Slot 1, the type, stays 0; the two addresses fill slots 2..8 and 9..15.
BeaconFrameBuilder::BeaconFrameBuilder() : content_(kContentBytes, 0)
{
    FirstAddress("QAV", SsidByte(1));
    SecondAddress("CQ", SsidByte(0));
}

BeaconFrameBuilder& BeaconFrameBuilder::Type(std::uint8_t type)
{
    return Byte(1, type);
}

BeaconFrameBuilder& BeaconFrameBuilder::FirstAddress(std::string_view callsign, std::uint8_t ssidByte)
{
    return Address(2, callsign, ssidByte);
}

BeaconFrameBuilder& BeaconFrameBuilder::SecondAddress(std::string_view callsign, std::uint8_t ssidByte)
{
    return Address(9, callsign, ssidByte);
}

BeaconFrameBuilder& BeaconFrameBuilder::Address(int firstSlot, std::string_view callsign,
                                                std::uint8_t ssidByte)
{
    // An overlong callsign throws before any slot is written. A shorter one is padded with spaces.
    if (callsign.size() > 6) throw std::invalid_argument("callsign longer than six characters");
    for (int k = 0; k < 6; ++k) {
        const auto character = k < static_cast<int>(callsign.size())
                                   ? static_cast<std::uint8_t>(callsign[static_cast<std::size_t>(k)])
                                   : std::uint8_t{' '};
        // Each character is shifted left by one bit within a byte, so 'Q' (0x51) becomes 0xA2, and
        // a byte's top bit is lost.
        Byte(firstSlot + k, static_cast<std::uint8_t>(character << 1));
    }
    return Byte(firstSlot + 6, ssidByte);
}

BeaconFrameBuilder& BeaconFrameBuilder::Byte(int slot, std::uint8_t value)
{
    // Slots 1..252 map to indices 0..251, so slot 0 or 253 throws out_of_range.
    if (slot < 1 || slot > kContentBytes) throw std::out_of_range("slot outside the frame content");
    content_[static_cast<std::size_t>(slot - 1)] = value;
    return *this;
}

BeaconFrameBuilder& BeaconFrameBuilder::Bytes(int firstSlot, std::initializer_list<std::uint8_t> values)
{
    int slot = firstSlot;
    // A list that runs past slot 252 throws after the earlier values are stored.
    for (const std::uint8_t value : values) Byte(slot++, value);
    return *this;
}

BeaconFrameBuilder& BeaconFrameBuilder::U16(int firstSlot, std::uint16_t value)
{
    // The low byte goes first: 0x1234 puts 34 at firstSlot and 12 at the next slot.
    Byte(firstSlot, static_cast<std::uint8_t>(value & 0xFF));
    return Byte(firstSlot + 1, static_cast<std::uint8_t>(value >> 8));
}

BeaconFrameBuilder& BeaconFrameBuilder::S16(int firstSlot, std::int16_t value)
{
    // Two's complement through the cast: -2 becomes 0xFFFE, stored as FE FF.
    return U16(firstSlot, static_cast<std::uint16_t>(value));
}

BeaconFrameBuilder& BeaconFrameBuilder::U32(int firstSlot, std::uint32_t value)
{
    // Byte k is (value >> 8k) & 0xFF, so 0x11223344 is stored as 44 33 22 11.
    for (int k = 0; k < 4; ++k) Byte(firstSlot + k, static_cast<std::uint8_t>((value >> (8 * k)) & 0xFF));
    return *this;
}

BeaconFrameBuilder& BeaconFrameBuilder::S32(int firstSlot, std::int32_t value)
{
    return U32(firstSlot, static_cast<std::uint32_t>(value));
}

BeaconFrameBuilder& BeaconFrameBuilder::F32(int firstSlot, float value)
{
    // The float's IEEE bit pattern is stored, so 1.0f (0x3F800000) becomes 00 00 80 3F.
    return U32(firstSlot, std::bit_cast<std::uint32_t>(value));
}

BeaconFrameBuilder& BeaconFrameBuilder::Fill(int firstSlot, int lastSlot, std::uint8_t value)
{
    // A lastSlot below firstSlot writes nothing.
    for (int slot = firstSlot; slot <= lastSlot; ++slot) Byte(slot, value);
    return *this;
}

void BeaconFrameBuilder::LoadInto(FrameBuffer& buffer) const
{
    // Slots 1..252 take the content and slot 253 takes the FEND.
    for (int slot = 1; slot <= kContentBytes; ++slot) buffer.Store(slot, At(slot));
    buffer.Store(kContentBytes + 1, kFend);
}

}  // namespace qav1::testsupport
