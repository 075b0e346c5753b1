#pragma once

#include <string>
#include <typeindex>
#include <typeinfo>

namespace korveld
{

/// Readable class names for log lines: the full name with namespaces ("korveld::AudioService") and the short name
/// without them ("AudioService").
std::string FullTypeName(const std::type_info& type);
std::string FullTypeName(std::type_index type);
std::string ShortTypeName(const std::type_info& type);

} // namespace korveld
