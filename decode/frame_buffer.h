#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace qav1 {

// The 512 slots (numbered 1..512) that every KISS frame is unescaped into.
// One buffer serves the whole process: it starts zero-filled and is never cleared,
// so a frame overwrites only the slots it writes and every other slot keeps what an
// earlier frame, of this decode run or an earlier one, left there.
class FrameBuffer {
public:
    static constexpr int kFirstSlot = 1;
    static constexpr int kLastSlot = 512;

    static constexpr bool Holds(long long slot) { return slot >= kFirstSlot && slot <= kLastSlot; }

    // The byte in a slot; slot must lie in 1..512.
    std::uint8_t At(int slot) const { return bytes_[static_cast<std::size_t>(slot)]; }

    // Stores into a slot; a store outside 1..512 is dropped.
    void Store(long long slot, std::uint8_t byte)
    {
        if (Holds(slot)) bytes_[static_cast<std::size_t>(slot)] = byte;
    }

    // Raw access for bulk copies: Slots()[k] is slot k; index 0 is never a slot.
    std::uint8_t* Slots() { return bytes_.data(); }
    const std::uint8_t* Slots() const { return bytes_.data(); }

private:
    std::array<std::uint8_t, kLastSlot + 1> bytes_{};  // index 0 unused
};

// The byte that ends a KISS frame, stored in the slot after the frame's last byte.
inline constexpr std::uint8_t kFrameEnd = 0xC0;

// A beacon frame as the reader leaves it: its bytes from the type byte on in slots
// 1..252 (kBeaconContentBytes), the closing FEND in slot 253 (kBeaconSlots).
inline constexpr int kBeaconSlots = 253;
inline constexpr int kBeaconContentBytes = kBeaconSlots - 1;

// Puts a frame back into the buffer as the reader leaves one: the type byte in slot 1,
// the frame's bytes from slot 2 on, the closing FEND after them; stores past slot 512 are
// dropped. Returns the slots the frame counts, the FEND included.
inline long long PutFrame(FrameBuffer& buffer, std::uint8_t typeByte, std::span<const std::uint8_t> frame)
{
    long long slot = FrameBuffer::kFirstSlot;
    buffer.Store(slot++, typeByte);
    for (const std::uint8_t byte : frame) buffer.Store(slot++, byte);
    buffer.Store(slot, kFrameEnd);
    return slot;
}

}  // namespace qav1
