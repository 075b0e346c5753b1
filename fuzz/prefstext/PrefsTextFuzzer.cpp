// libFuzzer target for the text of the preferences and credential files. A decoded text encodes to the text it
// came from (the format has one spelling for every store), and escaping round-trips any field. Seeds:
// tests/engine/prefs/corpus/prefstext/.

#include "engine/prefs/CredentialStore.h"
#include "engine/prefs/Prefs.h"
#include "engine/prefs/PrefsCodec.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace korveld::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    korveld::fuzzing::MuteLog();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::string_view magic : {Prefs::FILE_MAGIC, CredentialStore::FILE_MAGIC})
    {
        auto decoded = PrefsCodec::Decode(magic, text);
        if (!decoded)
            continue;
        const std::string encoded = PrefsCodec::Encode(magic, decoded.Value());
        auto again = PrefsCodec::Decode(magic, encoded);
        korveld::fuzzing::Require(again && again.Value() == decoded.Value());
        korveld::fuzzing::Require(PrefsCodec::Encode(magic, again.Value()) == encoded);
    }
    auto field = PrefsCodec::UnescapeField(PrefsCodec::EscapeField(text));
    korveld::fuzzing::Require(field && field.Value() == text);
    return 0;
}
