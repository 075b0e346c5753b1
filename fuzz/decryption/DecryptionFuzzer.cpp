// libFuzzer target for the decryption of the remembered password (Base64 text of AES-256-CBC). Any text decrypts to
// an error or to UTF-8 text that encrypts and decrypts back to itself. The settings are test values.
// Seeds: tests/game/model/util/corpus/decryption/.

#include "fuzz/FuzzSupport.h"
#include "game/model/util/StringEncryption.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using korveld::StringEncryption;
using korveld::fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    korveld::fuzzing::MuteLog();
    static const StringEncryption encryption({"fuzzPassword20chars0", "fuzzSaltKey20chars00", "fuzzInitVector16"});
    auto plain = encryption.Decrypt(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!plain)
        return 0;
    auto cipher = encryption.Encrypt(plain.Value());
    Require(static_cast<bool>(cipher));
    auto again = encryption.Decrypt(cipher.Value());
    Require(again && again.Value() == plain.Value());
    return 0;
}
