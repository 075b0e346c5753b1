#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korveld::engine
{

/// Appends little-endian fields to a growing byte buffer, whatever the host's byte order. Floats are written as
/// their IEEE-754 bit patterns, bools as one byte 0 or 1.
class BinaryWriter
{
public:
    void WriteInt8(std::int8_t value) { WriteUInt8(static_cast<std::uint8_t>(value)); }
    void WriteUInt8(std::uint8_t value) { mBytes.push_back(value); }
    void WriteInt16(std::int16_t value) { WriteUInt16(static_cast<std::uint16_t>(value)); }
    void WriteUInt16(std::uint16_t value);
    void WriteInt32(std::int32_t value) { WriteUInt32(static_cast<std::uint32_t>(value)); }
    void WriteUInt32(std::uint32_t value);
    void WriteInt64(std::int64_t value) { WriteUInt64(static_cast<std::uint64_t>(value)); }
    void WriteUInt64(std::uint64_t value);
    /// IEEE-754 single precision, 4 bytes.
    void WriteFloat(float value);
    /// IEEE-754 double precision, 8 bytes.
    void WriteDouble(double value);
    /// One byte: 1 for true, 0 for false.
    void WriteBool(bool value) { WriteUInt8(value ? 1 : 0); }
    /// Raw bytes, no length.
    void WriteBytes(std::span<const std::uint8_t> bytes);
    /// A uint32 byte count followed by the bytes of `text` as they stand (UTF-8 in this code base).
    void WriteString(std::string_view text);

    /// Everything written so far.
    const std::vector<std::uint8_t>& Bytes() const { return mBytes; }
    /// Hands the buffer out and leaves the writer empty.
    std::vector<std::uint8_t> TakeBytes() { return std::move(mBytes); }
    std::size_t Size() const { return mBytes.size(); }

private:
    std::vector<std::uint8_t> mBytes;
};

} // namespace korveld::engine
