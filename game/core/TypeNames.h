#pragma once

#include <string>
#include <typeinfo>

namespace korveld
{

/// Readable class names for log lines: the full name with namespaces ("korveld::AudioService") and the short name
/// without them ("AudioService").
std::string FullTypeName(const std::type_info& type);
std::string ShortTypeName(const std::type_info& type);

} // namespace korveld
