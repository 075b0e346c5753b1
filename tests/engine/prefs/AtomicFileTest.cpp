/*
 * Exercises AtomicFile against a real temporary folder: the modes of folders it creates, the kinds
 * of path it refuses to replace, the clean-up of leftover temporary files and reading something
 * that is not a regular file. Each test first builds the file system state it needs, makes the
 * call, then inspects the folder again, since a correct return value alone would not show a stray
 * file or a changed mode. Temporary names have the form target, ".tmp-", process id, "-", counter,
 * and the process id decides whether a leftover counts as stale.
 */
#include "engine/prefs/AtomicFile.h"

#include "tests/engine/prefs/FileModes.h"
#include "tests/engine/prefs/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace korveld::engine
{
namespace
{

namespace fs = std::filesystem;

using testing::ModeOf;
using testing::UmaskScope;

TEST(AtomicFile, FoldersItCreatesAreOwnerOnlyWhateverTheUmask)
{
    testing::TempFolder folder;
    // Mask 0 leaves every requested permission bit in place, while 0777 strips even the owner's.
    // Getting 0700 under both shows that the result does not depend on the umask.
    for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0777}})
    {
        // to_string prints the mask in decimal, so the folders are umask0, umask18 and umask511; a
        // separate base for each mask makes every round create all three levels anew.
        const fs::path base = folder.Path() / ("umask" + std::to_string(mask));
        {
            // The inner block ends before the modes are checked, so the previous umask is back by
            // then, even if the ASSERT leaves the test early.
            UmaskScope umask(mask);
            ASSERT_TRUE(AtomicFile::Write(base / "a" / "b" / "file", "x"));
        }
        for (const fs::path& created : {base, base / "a", base / "a" / "b"})
        {
            EXPECT_EQ(ModeOf(created), 0700u) << created << " under umask " << mask;
        }
    }
    // Folders that exist keep their mode.
    fs::create_directories(folder.Path() / "shared");
    // Set explicitly, because the mode create_directories gives depends on the umask the tests run
    // under.
    fs::permissions(folder.Path() / "shared", fs::perms(0755));
    ASSERT_TRUE(AtomicFile::CreateFolders(folder.Path() / "shared" / "mine"));
    EXPECT_EQ(ModeOf(folder.Path() / "shared"), 0755u);
    EXPECT_EQ(ModeOf(folder.Path() / "shared" / "mine"), 0700u);
    // A regular file in the middle of the path cannot hold a folder, and this must come back as a
    // failed result.
    std::ofstream(folder.Path() / "plain") << "a file";
    EXPECT_FALSE(AtomicFile::CreateFolders(folder.Path() / "plain" / "below"));
}

TEST(AtomicFile, WriteRegularFileReplacesOnlyRegularFilesInFoldersThatExist)
{
    testing::TempFolder folder;
    const fs::path& root = folder.Path();
    const fs::path fifo = root / "fifo.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path socketPath = root / "socket.png";
    {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", socketPath.c_str());
        // Binding creates the entry in the file system, and closing the descriptor does not remove
        // it, so a socket file stays behind for the refusal below.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
    }
    // link.png points here. Writing through the link would change this text, replacing the link
    // would change the link's own type.
    std::ofstream(root / "target.png") << "not to be touched";
    fs::create_symlink(root / "target.png", root / "link.png");
    fs::create_symlink("/dev/null", root / "device.png");
    fs::create_directory(root / "folder.png");

    const struct
    {
        fs::path path;
        const char* error;
    } refused[] = {
        {fifo, " is a FIFO; only regular files are written"},
        {socketPath, " is a socket; only regular files are written"},
        {root / "link.png", " is a symbolic link; only regular files are written"},
        {root / "device.png", " is a symbolic link; only regular files are written"},
        {root / "folder.png", " is a folder; only regular files are written"},
    };
    for (const auto& c : refused)
    {
        auto written = AtomicFile::WriteRegularFile(c.path, "picture", 0644);
        ASSERT_FALSE(written) << c.path;
        EXPECT_EQ(written.Error(), c.path.string() + c.error);
    }
    // symlink_status looks at the entry itself. With a status that follows links, link.png would
    // show up as the regular file it points to and the check could not succeed.
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
    EXPECT_TRUE(fs::is_socket(fs::symlink_status(socketPath)));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(root / "link.png")));
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(root / "folder.png")));

    const fs::path missing = root / "not" / "there" / "shot.png";
    auto written = AtomicFile::WriteRegularFile(missing, "picture", 0644);
    ASSERT_FALSE(written);
    // The message names the direct parent, root/not/there, although root/not is missing as well.
    EXPECT_EQ(written.Error(), "cannot write " + missing.string() + ": the folder " + missing.parent_path().string() +
                                   " does not exist");
    EXPECT_FALSE(fs::exists(root / "not")) << "no folder is created";

    // Nothing there, or a regular file: written.
    ASSERT_TRUE(AtomicFile::WriteRegularFile(root / "new.png", "picture", 0644));
    // The old text has 17 characters and the new one 7, so reading back exactly "picture" also
    // shows that no tail of the old content remains.
    ASSERT_TRUE(AtomicFile::WriteRegularFile(root / "target.png", "picture", 0644));
    std::ifstream in(root / "target.png");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "picture");
    EXPECT_EQ(ModeOf(root / "new.png"), 0644u);
    // Seven entries are expected: the FIFO, the socket, target.png, link.png, device.png,
    // folder.png and new.png.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 7) << "no temporary file left";
}

TEST(AtomicFile, OnlyStaleTemporariesOfOurOwnWritesAreRemoved)
{
    testing::TempFolder folder;
    const fs::path target = folder.Path() / "preferences.txt";
    // No process has an id this large: these writers are gone.
    const std::string gone = ".tmp-999999999-";
    // The id of this test process, which is certainly alive, so its temporary must be taken for a
    // write still under way.
    const std::string running = ".tmp-" + std::to_string(::getpid()) + "-";
    // The two flags differ for the credentials temporary alone: cleaning up for one target must
    // leave other targets' files, while cleaning the whole folder takes them too.
    const struct
    {
        std::string name;
        bool removedForTarget; ///< by RemoveStaleTemporaries(target)
        bool removedInFolder;  ///< by RemoveStaleTemporariesIn(folder)
    } files[] = {
        {"preferences.txt" + gone + "0", true, true},
        {"preferences.txt" + gone + "17", true, true},
        {"preferences.txt" + running + "0", false, false}, // a save in progress
        {"credentials" + gone + "1", false, true},          // another target's
        {"preferences.txt.tmp-999999999", false, false},    // not our pattern
        {"preferences.txt.tmp-x-1", false, false},
        {"preferences.txt.bad" + gone + "x", false, false},
        {"preferences.txt", false, false},
        {"preferences.txt.1.bad", false, false},
    };
    auto make = [&] {
        for (const auto& f : files)
            std::ofstream(folder.Path() / f.name) << "x";
    };
    make();
    // A link with a temporary name is not removed either: it is not a file of ours.
    fs::create_symlink(folder.Path() / "preferences.txt", folder.Path() / ("preferences.txt" + gone + "9"));

    // Two go: the temporaries of preferences.txt with counters 0 and 17.
    EXPECT_EQ(AtomicFile::RemoveStaleTemporaries(target), 2u);
    for (const auto& f : files)
        EXPECT_EQ(fs::exists(folder.Path() / f.name), !f.removedForTarget) << f.name;
    // Brings back the two files just removed, so the folder-wide pass starts from the full set and
    // finds three: those two and the one of credentials.
    make();
    EXPECT_EQ(AtomicFile::RemoveStaleTemporariesIn(folder.Path()), 3u);
    for (const auto& f : files)
        EXPECT_EQ(fs::exists(folder.Path() / f.name), !f.removedInFolder) << f.name;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder.Path() / ("preferences.txt" + gone + "9"))));
}

TEST(AtomicFile, ReadingAFifoNeitherBlocksNorSucceeds)
{
    testing::TempFolder folder;
    const fs::path fifo = folder.Path() / "preferences.txt";
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so a
    // blocking open would hang this test instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto read = AtomicFile::Read(fifo, 1024);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.Error(), fifo.string() + " is not a regular file");
}

} // namespace
} // namespace korveld::engine
