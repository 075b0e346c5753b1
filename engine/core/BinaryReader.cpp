/*
 * Decodes little-endian fields by moving one offset through a borrowed byte span. Fixed-size reads
 * share ReadUnsigned, which checks the bounds, assembles the bytes and then moves the offset;
 * signed, floating-point and bool reads reinterpret its result and pass its error on. Byte blocks
 * and strings check their own size before they allocate, so a count taken from corrupt data cannot
 * cause a huge allocation.
 */
#include "engine/core/BinaryReader.h"

#include <bit>
#include <limits>

namespace korveld::engine
{

std::string BinaryReader::EndError(std::size_t size) const
{
    return "unexpected end of data: " + std::to_string(size) + " byte(s) needed at offset " +
           std::to_string(mPosition) + ", " + std::to_string(Remaining()) + " left";
}

// Puts the byte at index i into bits 8*i and up, so the bytes 34 12 (hex) give 0x1234 on any host.
// Each byte is widened to T before the shift, since shifting a plain int by 32 or more would be
// undefined for 64-bit fields.
template <class T> Result<T> BinaryReader::ReadUnsigned()
{
    if (!Fits(sizeof(T)))
    {
        return Result<T>::Fail(EndError(sizeof(T)));
    }
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
    {
        value = static_cast<T>(value | (static_cast<T>(mBytes[mPosition + i]) << (8 * i)));
    }
    mPosition += sizeof(T);
    return Result<T>::Ok(value);
}

namespace
{

// Keeps the bit pattern: the byte 0xFF becomes -1 as an int8.
template <class S, class U> Result<S> AsSigned(Result<U> raw)
{
    if (!raw)
    {
        return Result<S>::Fail(raw.Error());
    }
    return Result<S>::Ok(static_cast<S>(raw.Value()));
}

} // namespace

Result<std::uint8_t> BinaryReader::ReadUInt8()
{
    return ReadUnsigned<std::uint8_t>();
}

Result<std::int8_t> BinaryReader::ReadInt8()
{
    return AsSigned<std::int8_t>(ReadUnsigned<std::uint8_t>());
}

Result<std::uint16_t> BinaryReader::ReadUInt16()
{
    return ReadUnsigned<std::uint16_t>();
}

Result<std::int16_t> BinaryReader::ReadInt16()
{
    return AsSigned<std::int16_t>(ReadUnsigned<std::uint16_t>());
}

Result<std::uint32_t> BinaryReader::ReadUInt32()
{
    return ReadUnsigned<std::uint32_t>();
}

Result<std::int32_t> BinaryReader::ReadInt32()
{
    return AsSigned<std::int32_t>(ReadUnsigned<std::uint32_t>());
}

Result<std::uint64_t> BinaryReader::ReadUInt64()
{
    return ReadUnsigned<std::uint64_t>();
}

Result<std::int64_t> BinaryReader::ReadInt64()
{
    return AsSigned<std::int64_t>(ReadUnsigned<std::uint64_t>());
}

Result<float> BinaryReader::ReadFloat()
{
    auto raw = ReadUnsigned<std::uint32_t>();
    if (!raw)
    {
        return Result<float>::Fail(raw.Error());
    }
    return Result<float>::Ok(std::bit_cast<float>(raw.Value()));
}

Result<double> BinaryReader::ReadDouble()
{
    auto raw = ReadUnsigned<std::uint64_t>();
    if (!raw)
    {
        return Result<double>::Fail(raw.Error());
    }
    return Result<double>::Ok(std::bit_cast<double>(raw.Value()));
}

Result<bool> BinaryReader::ReadBool()
{
    auto raw = ReadUnsigned<std::uint8_t>();
    if (!raw)
    {
        return Result<bool>::Fail(raw.Error());
    }
    return Result<bool>::Ok(raw.Value() != 0);
}

Result<std::vector<std::uint8_t>> BinaryReader::ReadBytes(std::size_t count)
{
    using R = Result<std::vector<std::uint8_t>>;
    if (!Fits(count))
    {
        return R::Fail(EndError(count));
    }
    const auto first = mBytes.begin() + static_cast<std::ptrdiff_t>(mPosition);
    std::vector<std::uint8_t> out(first, first + static_cast<std::ptrdiff_t>(count));
    mPosition += count;
    return R::Ok(std::move(out));
}

Result<std::string> BinaryReader::ReadString()
{
    using R = Result<std::string>;
    // Remembered so that a bad length can also undo the read of the length field.
    const std::size_t start = mPosition;
    auto length = ReadUnsigned<std::uint32_t>();
    if (!length)
    {
        return R::Fail(length.Error());
    }
    if (!Fits(length.Value()))
    {
        // The offset is that of the length field, while the bytes left are counted after it: a
        // length of 20 with 10 bytes remaining reports 6 left.
        std::string error = "string length " + std::to_string(length.Value()) + " at offset " + std::to_string(start) +
                            " exceeds the " + std::to_string(Remaining()) + " byte(s) left";
        mPosition = start;
        return R::Fail(std::move(error));
    }
    const auto* data = reinterpret_cast<const char*>(mBytes.data() + mPosition);
    std::string out(data, length.Value());
    mPosition += length.Value();
    return R::Ok(std::move(out));
}

bool BinaryReader::CanHold(std::int64_t count, std::size_t itemSize) const
{
    if (count < 0)
    {
        return false;
    }
    // Items of no size fit in any number; answering here also avoids a division by zero below.
    if (itemSize == 0)
    {
        return true;
    }
    // Divide instead of multiplying so huge counts cannot overflow.
    return static_cast<std::uint64_t>(count) <= Remaining() / itemSize;
}

} // namespace korveld::engine
