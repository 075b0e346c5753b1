/*
 * Replaces files so that a reader finds either the old content or the new, never a half-written
 * mix, and reads them back with a size limit. A write fills a temporary file beside the target,
 * syncs it, and renames it over the target; that order is what protects the old content. An
 * interrupted write can leave its temporary file behind. The writer's process id is part of the
 * name, so the cleanup methods can tell whether the writer still runs before they delete anything.
 */
#include "engine/prefs/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <csignal>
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
    // Returns the result of close, so a writer can notice an error reported that late. Forgetting
    // the number makes a second call, or the destructor, do nothing; otherwise it could close a
    // descriptor opened since under the same number.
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

// write may take fewer bytes than offered: of 10 bytes it may accept 4, and the loop goes on with
// the other 6. `error` is set only when false is returned.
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

// Gives threads of one process different temporary names; the process id separates processes.
std::atomic<unsigned> gTempCounter{0};

// Used both to build temporary names and to recognise them. After a change, leftovers with the old
// mark would no longer be found.
constexpr std::string_view TEMP_MARK = ".tmp-";

/// What stands at `path` when it is not a regular file, for messages; empty for a regular file or nothing.
std::string NotRegular(const std::filesystem::path& path, int& error)
{
    struct stat info
    {
    };
    error = 0;
    // lstat looks at a symbolic link itself, where stat would describe the file it points to.
    if (::lstat(path.c_str(), &info) != 0)
    {
        // Nothing at the path is fine, since the write will create it; any other failure becomes a
        // message and stops the write.
        error = errno == ENOENT ? 0 : errno;
        return error == 0 ? std::string() : ErrnoText("cannot inspect " + path.string(), error);
    }
    if (S_ISREG(info.st_mode))
        return {};
    const char* kind = S_ISLNK(info.st_mode)    ? "a symbolic link"
                       : S_ISDIR(info.st_mode)  ? "a folder"
                       : S_ISFIFO(info.st_mode) ? "a FIFO"
                       : S_ISSOCK(info.st_mode) ? "a socket"
                       : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? "a device"
                                                                         : "not a regular file";
    return path.string() + " is " + kind + "; only regular files are written";
}

// With `regularOnly` the folder must already exist and the target must be a regular file or
// absent. Otherwise missing folders are created and the target's kind is not checked.
Result<void> WriteFile(const std::filesystem::path& path, std::string_view bytes, mode_t mode,
                       const AtomicFile::FaultHook& fault, bool regularOnly)
{
    // A bare file name has no parent path and means the current folder.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    int error = 0;
    if (regularOnly)
    {
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec))
            return Result<void>::Fail("cannot write " + path.string() + ": the folder " + folder.string() +
                                      " does not exist");
        if (std::string why = NotRegular(path, error); !why.empty())
            return Result<void>::Fail(why);
    }
    else if (auto created = AtomicFile::CreateFolders(folder); !created)
    {
        return created;
    }

    // A fresh, exclusive temporary file in the target's folder, so the rename stays on one file system.
    std::filesystem::path temp;
    int fd = -1;
    // Only a name that is already taken leads to another attempt, with the next counter value; a
    // leftover of an earlier process with the same id can cause that.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        temp = path;
        temp += std::string(TEMP_MARK) + std::to_string(::getpid()) + "-" + std::to_string(gTempCounter.fetch_add(1));
        // O_EXCL makes open fail on an existing name, so no other file is overwritten. O_CLOEXEC
        // keeps the descriptor out of programs started meanwhile, such as the URL opener's.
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
    // Removes the temporary file on an error. Callers build the message as the argument, so errno
    // is read before close and unlink can change it.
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
    // Written in two parts so that the hook can stop between them: 5 bytes go out as 2 and 3, an
    // empty text as 0 and 0.
    const std::size_t half = bytes.size() / 2;
    if (!WriteAll(file.Get(), bytes.data(), half, error))
    {
        return fail(ErrnoText("cannot write " + temp.string(), error));
    }
    if (fault && !fault(AtomicWriteStage::PartlyWritten))
    {
        // Returns without `fail`, so the temporary file stays on disk as after a crash; the target
        // is untouched.
        return Result<void>::Fail("write interrupted");
    }
    if (!WriteAll(file.Get(), bytes.data() + half, bytes.size() - half, error))
    {
        return fail(ErrnoText("cannot write " + temp.string(), error));
    }
    // Must come before the rename: after a power loss the target's name could otherwise stand for
    // content that never reached the disk.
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
    // Looked at again right before the rename, which would replace whatever stands there by now.
    if (regularOnly)
    {
        if (std::string why = NotRegular(path, error); !why.empty())
            return fail(why);
    }
    // The switch is one atomic step. A symbolic link at the target is itself replaced, not the
    // file it points to.
    if (::rename(temp.c_str(), path.c_str()) != 0)
    {
        return fail(ErrnoText("cannot replace " + path.string(), errno));
    }
    // Make the rename itself durable.
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The new file is already in place here, so a folder that cannot be opened or synced does not
    // fail the write.
    if (dir.Get() >= 0)
    {
        ::fsync(dir.Get());
    }
    return Result<void>::Ok();
}

/// True when process `pid` still runs (or runs under another user, which kill answers with EPERM).
bool IsRunning(pid_t pid)
{
    // Signal 0 only tests for existence. Zero and negative ids would address process groups, hence
    // the first check.
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

/// Removes `path` when it is a stale temporary file: a regular file of ours whose writer has gone.
bool RemoveIfStale(const std::filesystem::path& path, pid_t writer)
{
    struct stat info
    {
    };
    // A file of this process may belong to a write under way in another thread and is kept. If a
    // dead writer's id has been taken by a new process, the file also stays until a later cleanup.
    if (writer == ::getpid() || IsRunning(writer) || ::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != ::geteuid())
        return false;
    return ::unlink(path.c_str()) == 0;
}

} // namespace

Result<void> AtomicFile::Write(const std::filesystem::path& path, std::string_view bytes, mode_t mode,
                               const FaultHook& fault)
{
    return WriteFile(path, bytes, mode, fault, false);
}

Result<void> AtomicFile::WriteRegularFile(const std::filesystem::path& path, std::string_view bytes, mode_t mode)
{
    return WriteFile(path, bytes, mode, {}, true);
}

Result<void> AtomicFile::CreateFolders(const std::filesystem::path& folder)
{
    std::error_code ec;
    if (folder.empty() || std::filesystem::is_directory(folder, ec))
        return Result<void>::Ok();
    // From the outermost missing folder inwards, each made owner-only: mkdir's mode is narrowed by the umask
    // (and a umask of 000 would leave 0777), so the mode is set exactly afterwards.
    std::filesystem::path partial;
    // For "/a/b/c" with "/a" present, "/" and "/a" are passed over, then b and c are made. Folders
    // that already exist keep their mode.
    for (const auto& part : folder)
    {
        partial /= part;
        if (std::filesystem::is_directory(partial, ec))
            continue;
        if (::mkdir(partial.c_str(), 0700) != 0)
        {
            // Saved first, because the folder test below may change errno.
            const int error = errno;
            if (error == EEXIST && std::filesystem::is_directory(partial, ec))
                continue; // made by someone else meanwhile
            return Result<void>::Fail(ErrnoText("cannot create folder " + partial.string(), error));
        }
        if (::chmod(partial.c_str(), 0700) != 0)
            return Result<void>::Fail(ErrnoText("cannot restrict folder " + partial.string(), errno));
    }
    return Result<void>::Ok();
}

// Takes a name apart from its last mark: "a.txt.tmp-42-7" leaves "42-7", so the process id is 42
// and the counter 7. `pid` is written only when the whole name fits.
bool AtomicFile::IsTemporaryName(std::string_view name, pid_t& pid)
{
    // "<target>.tmp-<pid>-<counter>", the target's name not empty.
    const std::size_t mark = name.rfind(TEMP_MARK);
    if (mark == std::string_view::npos || mark == 0)
        return false;
    const std::string_view rest = name.substr(mark + TEMP_MARK.size());
    const std::size_t dash = rest.find('-');
    // Both numbers must be present. At most nine digits are allowed for the id, so the sum below
    // stays within 32 bits.
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == rest.size() || dash > 9)
        return false;
    const std::string_view digits = rest.substr(0, dash);
    const std::string_view counter = rest.substr(dash + 1);
    if (digits.find_first_not_of("0123456789") != std::string_view::npos ||
        counter.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    pid_t value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    pid = value;
    return true;
}

std::size_t AtomicFile::RemoveStaleTemporaries(const std::filesystem::path& target)
{
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // For target "a" the prefix is "a.tmp-". The file "a.tmp-5-1.tmp-9-2" starts with it too, but
    // its last mark comes later: it is a temporary of "a.tmp-5-1" and is left alone.
    const std::string prefix = target.filename().string() + std::string(TEMP_MARK);
    std::size_t removed = 0;
    std::error_code ec;
    // A folder that cannot be opened gives an empty walk and a count of 0.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    {
        const std::string name = entry.path().filename().string();
        pid_t writer = 0;
        // The target's own temporaries only: the last mark right after the target's name.
        if (name.rfind(prefix, 0) == 0 && name.rfind(TEMP_MARK) + TEMP_MARK.size() == prefix.size() &&
            IsTemporaryName(name, writer) && RemoveIfStale(entry.path(), writer))
            ++removed;
    }
    return removed;
}

// Covers every target in the folder, not its subfolders; only files whose writer has gone are
// deleted.
std::size_t AtomicFile::RemoveStaleTemporariesIn(const std::filesystem::path& folder)
{
    std::size_t removed = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    {
        pid_t writer = 0;
        if (IsTemporaryName(entry.path().filename().string(), writer) && RemoveIfStale(entry.path(), writer))
            ++removed;
    }
    return removed;
}

Result<AtomicFile::Contents> AtomicFile::Read(const std::filesystem::path& path, std::size_t maxBytes)
{
    Contents contents;
    // O_NONBLOCK: opening a FIFO put in place of the file must not wait for a writer (fstat refuses it next).
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (file.Get() < 0)
    {
        if (errno == ENOENT)
        {
            // A missing file is a success without the `exists` flag, so callers can tell "not
            // there" from "unreadable".
            return Result<Contents>::Ok(std::move(contents));
        }
        return Result<Contents>::Fail(ErrnoText("cannot open " + path.string(), errno));
    }
    struct stat info
    {
    };
    // Inspects the open descriptor, so the checks apply to the very file that is read even if the
    // path is replaced meanwhile.
    if (::fstat(file.Get(), &info) != 0)
    {
        return Result<Contents>::Fail(ErrnoText("cannot inspect " + path.string(), errno));
    }
    if (!S_ISREG(info.st_mode))
    {
        return Result<Contents>::Fail(path.string() + " is not a regular file");
    }
    // A file of exactly maxBytes is accepted. The test comes before the buffer is allocated.
    if (static_cast<std::size_t>(info.st_size) > maxBytes)
    {
        return Result<Contents>::Fail(path.string() + " is too large");
    }
    contents.exists = true;
    // Drops the file type bits and keeps the permissions: 0100600 becomes 0600.
    contents.mode = info.st_mode & 07777;
    contents.owner = info.st_uid;
    contents.bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    // read may return less than asked for, so it repeats until the size seen by fstat is reached;
    // bytes appended after that are not read.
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
    // Cuts off the unfilled rest when the file shrank: 100 expected and 60 read leaves 60 bytes.
    contents.bytes.resize(done);
    return Result<Contents>::Ok(std::move(contents));
}

} // namespace korveld::engine
