/*
 * Builds GLSL programs from source text and owns the resulting GL objects. Build compiles both
 * stages through Compile, links them and hands back either a finished program or a message holding
 * the driver's log from InfoLog. Shader objects live only until the link, while the program object
 * belongs to one GlProgram at a time and moves together with its cached uniform locations.
 */
#include "engine/gl/GlProgram.h"

#include <utility>
#include <vector>

namespace korveld::engine
{
namespace
{

std::string InfoLog(GLuint object, bool isProgram)
{
    GLint length = 0;
    isProgram ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length)
              : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // The reported length includes the terminating zero. At least one zeroed character is kept, so
    // an object without a log yields an empty string.
    std::vector<char> text(static_cast<size_t>(length > 1 ? length : 1));
    isProgram ? glGetProgramInfoLog(object, length, nullptr, text.data())
              : glGetShaderInfoLog(object, length, nullptr, text.data());
    return std::string(text.data());
}

Result<GLuint> Compile(GLenum stage, std::string_view name, std::string_view defines, std::string_view body)
{
    // GLSL wants the version line ahead of other code, so the defines can only go after it.
    const std::string source = "#version 330 core\n" + std::string(defines) + "\n" + std::string(body);
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE)
    {
        // The log has to be read before the shader is deleted, since it goes away with the object.
        std::string log = InfoLog(shader, false);
        glDeleteShader(shader);
        return Result<GLuint>::Fail("shader '" + std::string(name) + "' " +
                                    (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " stage: " + log);
    }
    return Result<GLuint>::Ok(shader);
}

} // namespace

GlProgram::~GlProgram()
{
    if (mProgram != 0)
    {
        glDeleteProgram(mProgram);
    }
}

// The source is left with program 0, so its destructor deletes nothing.
GlProgram::GlProgram(GlProgram&& other) noexcept
    : mProgram(std::exchange(other.mProgram, 0)), mUniforms(std::move(other.mUniforms))
{
}

GlProgram& GlProgram::operator=(GlProgram&& other) noexcept
{
    if (this != &other)
    {
        if (mProgram != 0)
        {
            glDeleteProgram(mProgram);
        }
        mProgram = std::exchange(other.mProgram, 0);
        // Locations belong to one linked program, so the cache has to move along with the
        // program's name.
        mUniforms = std::move(other.mUniforms);
    }
    return *this;
}

Result<GlProgram> GlProgram::Build(std::string_view name, std::string_view defines, std::string_view vertex,
                                   std::string_view fragment)
{
    auto vs = Compile(GL_VERTEX_SHADER, name, defines, vertex);
    if (!vs)
    {
        return Result<GlProgram>::Fail(vs.Error());
    }
    auto fs = Compile(GL_FRAGMENT_SHADER, name, defines, fragment);
    if (!fs)
    {
        // The vertex stage compiled but nothing owns it yet, so it is released by hand on this
        // path.
        glDeleteShader(vs.Value());
        return Result<GlProgram>::Fail(fs.Error());
    }
    GlProgram program;
    program.mProgram = glCreateProgram();
    glAttachShader(program.mProgram, vs.Value());
    glAttachShader(program.mProgram, fs.Value());
    glLinkProgram(program.mProgram);
    // GL keeps a deleted shader alive while it is attached, so both can be flagged right after
    // linking and go away with the program.
    glDeleteShader(vs.Value());
    glDeleteShader(fs.Value());
    GLint ok = GL_FALSE;
    glGetProgramiv(program.mProgram, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE)
    {
        // The log is read while the local program is still alive; its destructor then deletes the
        // failed GL program on return.
        return Result<GlProgram>::Fail("shader '" + std::string(name) + "' link: " + InfoLog(program.mProgram, true));
    }
    return Result<GlProgram>::Ok(std::move(program));
}

GLint GlProgram::Uniform(const char* name)
{
    // The map compares transparently, so a hit needs no temporary string.
    auto it = mUniforms.find(std::string_view(name));
    if (it != mUniforms.end())
    {
        return it->second;
    }
    const GLint location = glGetUniformLocation(mProgram, name);
    // A missing uniform is cached as -1 too, so asking for it again does not go back to the
    // driver.
    mUniforms.emplace(name, location);
    return location;
}

} // namespace korveld::engine
