/*
 * Makes type names readable with the demangler of the C++ ABI; the short name is cut from the full
 * one.
 */
#include "game/core/TypeNames.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace korveld
{

namespace
{
std::string Demangled(const char* mangled)
{
    int status = 0;
    // The demangler allocates its result with malloc, so it must be released with free. If it
    // fails, the mangled name is returned as it is.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}
} // namespace

std::string FullTypeName(const std::type_info& type)
{
    return Demangled(type.name());
}

std::string FullTypeName(std::type_index type)
{
    return Demangled(type.name());
}

std::string ShortTypeName(const std::type_info& type)
{
    std::string full = FullTypeName(type);
    // Template arguments may hold "::" too; cut at the last separator before any '<'.
    const std::size_t angle = full.find('<');
    // For "korveld::Box<korveld::Item>" the search runs backwards from the '<' and the result is
    // "Box<korveld::Item>".
    const std::size_t sep = full.rfind("::", angle == std::string::npos ? std::string::npos : angle);
    return sep == std::string::npos ? full : full.substr(sep + 2);
}

} // namespace korveld
