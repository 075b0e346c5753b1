#pragma once

#include "engine/core/Result.h"

#include <epoxy/gl.h>

#include <map>
#include <string>
#include <string_view>

namespace korveld::engine
{

/// A linked GLSL program with cached uniform locations. Needs a current GL context for every call.
class GlProgram
{
public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;
    GlProgram(GlProgram&& other) noexcept;
    GlProgram& operator=(GlProgram&& other) noexcept;

    /// Compiles and links `vertex` and `fragment` (GLSL 330 core sources without the version
    /// line); `defines` is inserted after the version line. Fails with the compiler's log.
    static Result<GlProgram> Build(std::string_view name, std::string_view defines, std::string_view vertex,
                                   std::string_view fragment);

    GLuint Id() const { return mProgram; }
    bool IsValid() const { return mProgram != 0; }
    /// Location of a uniform, -1 when the program has none of that name (GL ignores -1).
    GLint Uniform(const char* name);

private:
    GLuint mProgram = 0;
    std::map<std::string, GLint, std::less<>> mUniforms;
};

} // namespace korveld::engine
