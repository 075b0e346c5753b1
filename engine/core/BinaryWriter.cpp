/*
 * Appends each field to the end of one byte buffer, lowest byte first, in the layout BinaryReader
 * decodes. Floating-point values go through the unsigned writers as bit patterns.
 */
#include "engine/core/BinaryWriter.h"

#include <bit>

namespace korveld::engine
{

void BinaryWriter::WriteUInt16(std::uint16_t value)
{
    mBytes.push_back(static_cast<std::uint8_t>(value));
    mBytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Shifting the value, not copying its memory, fixes the order: 0x01020304 is stored as 04 03 02
// 01.
void BinaryWriter::WriteUInt32(std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        mBytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void BinaryWriter::WriteUInt64(std::uint64_t value)
{
    for (int shift = 0; shift < 64; shift += 8)
    {
        mBytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void BinaryWriter::WriteFloat(float value)
{
    WriteUInt32(std::bit_cast<std::uint32_t>(value));
}

void BinaryWriter::WriteDouble(double value)
{
    WriteUInt64(std::bit_cast<std::uint64_t>(value));
}

void BinaryWriter::WriteBytes(std::span<const std::uint8_t> bytes)
{
    mBytes.insert(mBytes.end(), bytes.begin(), bytes.end());
}

void BinaryWriter::WriteString(std::string_view text)
{
    // The prefix counts bytes, not characters, and no terminating zero follows the text.
    WriteUInt32(static_cast<std::uint32_t>(text.size()));
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    mBytes.insert(mBytes.end(), data, data + text.size());
}

} // namespace korveld::engine
