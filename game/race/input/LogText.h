#pragma once

#include <string>

namespace korveld
{

/// Text forms of values in race log lines: floats in their shortest exact form ("0.02", "1200"), booleans as
/// "True" / "False".
class LogText
{
public:
    static std::string Float(float value);
    static std::string Double(double value);
    static const char* Bool(bool value) { return value ? "True" : "False"; }
};

} // namespace korveld
