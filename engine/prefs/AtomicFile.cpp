#include "engine/prefs/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace korveld::engine
{

namespace
{

std::string ErrnoText(std::string_view what, int error)
{
    return std::string(what) + ": " + std::strerror(error);
}

/// Closes a descriptor on every exit path.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : mFd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { Close(); }
    int Get() const { return mFd; }
    int Close()
    {
        int result = 0;
        if (mFd >= 0)
        {
            result = ::close(mFd);
            mFd = -1;
        }
        return result;
    }

private:
    int mFd;
};

bool WriteAll(int fd, const char* data, std::size_t size, int& error)
{
    while (size > 0)
    {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            error = errno;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

std::atomic<unsigned> gTempCounter{0};

} // namespace

Result<void> AtomicFile::Write(const std::filesystem::path& path, std::string_view bytes, mode_t mode,
                               const FaultHook& fault)
{
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::error_code ec;
    if (!std::filesystem::exists(folder, ec))
    {
        std::filesystem::create_directories(folder, ec);
        if (ec)
        {
            return Result<void>::Fail("cannot create folder " + folder.string() + ": " + ec.message());
        }
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
    }

    // A fresh, exclusive temporary file in the target's folder, so the rename stays on one file system.
    std::filesystem::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        temp = path;
        temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(gTempCounter.fetch_add(1));
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0 && errno != EEXIST)
        {
            return Result<void>::Fail(ErrnoText("cannot create " + temp.string(), errno));
        }
    }
    if (fd < 0)
    {
        return Result<void>::Fail("cannot create a temporary file next to " + path.string());
    }
    FileDescriptor file(fd);
    auto fail = [&](const std::string& message)
    {
        file.Close();
        ::unlink(temp.c_str());
        return Result<void>::Fail(message);
    };

    // The umask may have narrowed the mode; set it exactly.
    if (::fchmod(file.Get(), mode) != 0)
    {
        return fail(ErrnoText("cannot set the mode of " + temp.string(), errno));
    }
    int error = 0;
    const std::size_t half = bytes.size() / 2;
    if (!WriteAll(file.Get(), bytes.data(), half, error))
    {
        return fail(ErrnoText("cannot write " + temp.string(), error));
    }
    if (fault && !fault(AtomicWriteStage::PartlyWritten))
    {
        return Result<void>::Fail("write interrupted");
    }
    if (!WriteAll(file.Get(), bytes.data() + half, bytes.size() - half, error))
    {
        return fail(ErrnoText("cannot write " + temp.string(), error));
    }
    if (::fsync(file.Get()) != 0)
    {
        return fail(ErrnoText("cannot sync " + temp.string(), errno));
    }
    if (file.Close() != 0)
    {
        return fail(ErrnoText("cannot close " + temp.string(), errno));
    }
    if (fault && !fault(AtomicWriteStage::BeforeRename))
    {
        return Result<void>::Fail("write interrupted");
    }
    if (::rename(temp.c_str(), path.c_str()) != 0)
    {
        return fail(ErrnoText("cannot replace " + path.string(), errno));
    }
    // Make the rename itself durable.
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0)
    {
        ::fsync(dir.Get());
    }
    return Result<void>::Ok();
}

Result<AtomicFile::Contents> AtomicFile::Read(const std::filesystem::path& path, std::size_t maxBytes)
{
    Contents contents;
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (file.Get() < 0)
    {
        if (errno == ENOENT)
        {
            return Result<Contents>::Ok(std::move(contents));
        }
        return Result<Contents>::Fail(ErrnoText("cannot open " + path.string(), errno));
    }
    struct stat info
    {
    };
    if (::fstat(file.Get(), &info) != 0)
    {
        return Result<Contents>::Fail(ErrnoText("cannot inspect " + path.string(), errno));
    }
    if (!S_ISREG(info.st_mode))
    {
        return Result<Contents>::Fail(path.string() + " is not a regular file");
    }
    if (static_cast<std::size_t>(info.st_size) > maxBytes)
    {
        return Result<Contents>::Fail(path.string() + " is too large");
    }
    contents.exists = true;
    contents.mode = info.st_mode & 07777;
    contents.owner = info.st_uid;
    contents.bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < contents.bytes.size())
    {
        const ssize_t got = ::read(file.Get(), contents.bytes.data() + done, contents.bytes.size() - done);
        if (got < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            return Result<Contents>::Fail(ErrnoText("cannot read " + path.string(), errno));
        }
        if (got == 0)
        {
            break; // shrank while reading: take what is there; the decoder rejects a cut text
        }
        done += static_cast<std::size_t>(got);
    }
    contents.bytes.resize(done);
    return Result<Contents>::Ok(std::move(contents));
}

} // namespace korveld::engine
