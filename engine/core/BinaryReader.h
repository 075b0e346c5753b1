#pragma once

#include "engine/core/Result.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korveld::engine
{

/// Reads little-endian fields from a byte span it does not own (the bytes must outlive the reader). Every read
/// checks the bytes that remain: a read past the end answers an error naming the field size and offset, and
/// leaves the position unchanged, so corrupt or truncated data is rejected instead of over-read.
///
///     BinaryReader reader(bytes);
///     auto count = reader.ReadInt32();
///     if (!count) return Fail(count.Error());
///     if (!reader.CanHold(count.Value(), 7)) return Fail("input count exceeds the data");
class BinaryReader
{
public:
    explicit BinaryReader(std::span<const std::uint8_t> bytes) : mBytes(bytes) {}

    Result<std::int8_t> ReadInt8();
    Result<std::uint8_t> ReadUInt8();
    Result<std::int16_t> ReadInt16();
    Result<std::uint16_t> ReadUInt16();
    Result<std::int32_t> ReadInt32();
    Result<std::uint32_t> ReadUInt32();
    Result<std::int64_t> ReadInt64();
    Result<std::uint64_t> ReadUInt64();
    /// IEEE-754 single precision from its 4-byte bit pattern (NaN and infinities come back as stored).
    Result<float> ReadFloat();
    Result<double> ReadDouble();
    /// One byte: false for 0, true for any other value.
    Result<bool> ReadBool();
    /// `count` raw bytes.
    Result<std::vector<std::uint8_t>> ReadBytes(std::size_t count);
    /// A uint32 byte count and that many bytes (as written by `BinaryWriter::WriteString`); a count larger than
    /// the bytes that remain answers an error without allocating.
    Result<std::string> ReadString();

    /// Bytes not yet read.
    std::size_t Remaining() const { return mBytes.size() - mPosition; }
    /// Offset of the next byte to read.
    std::size_t Position() const { return mPosition; }
    /// True when `count` items of `itemSize` bytes each fit in the remaining bytes (no overflow for any count;
    /// a negative count never fits). Use it to cap counts taken from data before allocating.
    bool CanHold(std::int64_t count, std::size_t itemSize) const;
    bool AtEnd() const { return mPosition == mBytes.size(); }

private:
    /// True when `size` more bytes can be read.
    bool Fits(std::size_t size) const { return size <= Remaining(); }
    std::string EndError(std::size_t size) const;
    template <class T> Result<T> ReadUnsigned();

    std::span<const std::uint8_t> mBytes;
    std::size_t mPosition = 0;
};

} // namespace korveld::engine
