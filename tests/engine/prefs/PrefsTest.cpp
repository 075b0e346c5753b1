/*
 * Tests Prefs as a store in memory that reads its file on Load and writes it on Save, with most of
 * the weight on what happens when either goes wrong. Interrupted saves are produced through a
 * fault callback that is asked at stages of the write, or by a forked child that exits inside it.
 * Files that cannot be used are planted at mFile before Load, which should move them to a numbered
 * .bad name so that the next Save has a free path. Results are read back through a fresh Prefs or
 * as raw bytes, so they show the disk and not memory.
 */
#include "engine/prefs/Prefs.h"

#include "engine/core/Log.h"
#include "tests/engine/prefs/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace korveld::engine
{
namespace
{

// Copies the stream buffer in binary mode, so NUL and other non-text bytes are kept. A file that
// cannot be opened gives an empty string, not an error.
std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces the whole content. It creates no folders and reports no failure, so the parent folder
// must exist before the call.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Each test gets its own folder. mFolder is declared first because mFile's initialiser uses it.
// The "user" folder does not exist yet, so a test either lets Save create it or creates it before
// planting files.
class PrefsTest : public ::testing::Test
{
protected:
    testing::TempFolder mFolder;
    std::filesystem::path mFile = mFolder.Path() / "user" / "preferences.txt";
};

TEST_F(PrefsTest, TypedValuesDefaultsAndDeletionSurviveSaveAndLoad)
{
    Prefs prefs(mFile);
    ASSERT_TRUE(prefs.Load()); // no file yet: empty, fine
    EXPECT_EQ(prefs.GetInt("Missing", 7), 7);
    EXPECT_EQ(prefs.GetString("Missing", "dflt"), "dflt");

    prefs.SetInt("Stats_p1_DownhillStarts", 12);
    prefs.SetFloat("MusicVolume", 0.35f);
    prefs.SetString("Login", "user name with spaces\nand a newline");
    prefs.SetString("Mixed", "text");
    prefs.SetInt("Mixed", 3); // a key holds one type at a time
    prefs.SetInt("Gone", 1);
    prefs.DeleteKey("Gone");
    ASSERT_TRUE(prefs.Save());
    EXPECT_TRUE(std::filesystem::exists(mFile));

    Prefs again(mFile);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.GetInt("Stats_p1_DownhillStarts"), 12);
    EXPECT_FLOAT_EQ(again.GetFloat("MusicVolume"), 0.35f);
    EXPECT_EQ(again.GetString("Login"), "user name with spaces\nand a newline");
    EXPECT_EQ(again.GetInt("Mixed"), 3);
    // Asking for another type than the stored one gives the caller's default; the number 3 is not
    // converted to text. The float lookup on the next line follows the same rule.
    EXPECT_EQ(again.GetString("Mixed", "other type"), "other type");
    EXPECT_EQ(again.GetFloat("Stats_p1_DownhillStarts", -1.0f), -1.0f);
    EXPECT_FALSE(again.HasKey("Gone"));
    // Four keys remain: the statistic, the volume, the login and "Mixed", which counts once
    // although it was set twice.
    EXPECT_EQ(again.Count(), 4u);

    again.DeleteAll();
    // Deleting everything and saving must leave a file that still loads, with no entries.
    ASSERT_TRUE(again.Save());
    Prefs cleared(mFile);
    ASSERT_TRUE(cleared.Load());
    EXPECT_EQ(cleared.Count(), 0u);
}

TEST_F(PrefsTest, ACrashDuringSaveLeavesTheOldFileWhole)
{
    Prefs prefs(mFile);
    prefs.SetString("Key", "old value");
    ASSERT_TRUE(prefs.Save());
    // The reference for both rounds: the comparison is of raw bytes, so even a harmless-looking
    // rewrite of the old file would show.
    const std::string oldBytes = ReadBytes(mFile);

    for (AtomicWriteStage crashAt : {AtomicWriteStage::PartlyWritten, AtomicWriteStage::BeforeRename})
    {
        prefs.SetString("Key", "new value that is a lot longer than the old one");
        // The callback returns true to let the write go on and false to break it off, so the save
        // stops exactly at crashAt.
        prefs.SetWriteFaultForTesting([crashAt](AtomicWriteStage stage) { return stage != crashAt; });
        LogCapture log;
        EXPECT_FALSE(prefs.Save());
        EXPECT_TRUE(log.HasLine(LogLevel::Error, "Preferences could not be saved: write interrupted"));
        EXPECT_EQ(ReadBytes(mFile), oldBytes);

        // A partial temporary file is left behind, as after a real crash; the reader ignores it.
        Prefs reader(mFile);
        ASSERT_TRUE(reader.Load());
        EXPECT_EQ(reader.GetString("Key"), "old value");
    }
    std::size_t leftovers = 0;
    for (const auto& entry : std::filesystem::directory_iterator(mFile.parent_path()))
    {
        leftovers += entry.path().filename().string().find(".tmp-") != std::string::npos ? 1 : 0;
    }
    // One leftover for each stage. The loads in between did not remove them, because their names
    // carry the id of this process, which is still running.
    EXPECT_EQ(leftovers, 2u);

    // An empty function takes the fault away. No value is set after this, so the save succeeds
    // with the new text only if the failed ones did not mark it as saved.
    prefs.SetWriteFaultForTesting({});
    ASSERT_TRUE(prefs.Save()); // still dirty after the failed saves
    Prefs reader(mFile);
    ASSERT_TRUE(reader.Load());
    EXPECT_EQ(reader.GetString("Key"), "new value that is a lot longer than the old one");
}

TEST_F(PrefsTest, AProcessKilledInsideSaveLeavesOldOrNewContentNeverAMix)
{
    Prefs prefs(mFile);
    prefs.SetString("Key", "old");
    ASSERT_TRUE(prefs.Save());
    for (AtomicWriteStage dieAt : {AtomicWriteStage::PartlyWritten, AtomicWriteStage::BeforeRename})
    {
        // The child works on its own copy of the process but on the same files, so its death is
        // real for the file system while the test goes on in the parent.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            // The child dies abruptly in the middle of the write: no destructors, no clean-up.
            Prefs writer(mFile);
            (void)writer.Load();
            // Far longer than the old value, so a file holding parts of both could not pass for
            // the old one.
            writer.SetString("Key", std::string(100000, 'n'));
            writer.SetWriteFaultForTesting(
                [dieAt](AtomicWriteStage stage)
                {
                    // Exit code 0 means the child died at the intended stage. If Save returned
                    // instead, the child would leave with 1, and the parent's check would show
                    // that the crash never took place.
                    if (stage == dieAt)
                    {
                        ::_exit(0);
                    }
                    return true;
                });
            (void)writer.Save();
            ::_exit(1);
        }
        int status = 0;
        // Waiting for the child to end makes sure that nothing is still writing when the file is
        // read.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        Prefs reader(mFile);
        ASSERT_TRUE(reader.Load());
        // Both stages come before the rename, so in this test the surviving content is the old one
        // each time.
        EXPECT_EQ(reader.GetString("Key"), "old");
    }
}

TEST_F(PrefsTest, EveryDamagedFileIsLoggedKeptUnderItsOwnNumberAndIgnored)
{
    const std::string good = [&]
    {
        Prefs prefs(mFile);
        prefs.SetInt("A", 1);
        prefs.SetInt("B", 2);
        EXPECT_TRUE(prefs.Save());
        return ReadBytes(mFile);
    }();
    // The good text ends in "end 2" and a newline; dropping four characters leaves "en", so
    // neither the end line nor its newline is complete. The garbage text needs its length of 11
    // because it begins with a NUL, where a plain literal would count as empty.
    const std::string damaged[] = {good.substr(0, good.size() - 4),           // cut short by a non-atomic writer
                                   "korveld-prefs 9\nend 0\n",                // written by an unknown future version
                                   std::string("\x00\xff garbage\n", 11),     // not text at all
                                   "korveld-prefs 1\ni A 1\ni A 2\nend 2\n"}; // duplicate key
    // Builds the expected name of a kept copy: number 1 gives preferences.txt.1.bad beside the
    // original.
    auto keptAs = [&](int number)
    {
        std::filesystem::path bad = mFile;
        bad += "." + std::to_string(number) + ".bad";
        return bad;
    };
    int number = 0;
    for (const std::string& bytes : damaged)
    {
        WriteBytes(mFile, bytes);
        LogCapture log;
        Prefs prefs(mFile);
        EXPECT_FALSE(prefs.Load());
        EXPECT_EQ(prefs.Count(), 0u);
        ++number;
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "is damaged"));
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "kept as " + keptAs(number).string()));
        // The damaged file is moved, not copied, which leaves the path free for the save further
        // down.
        EXPECT_FALSE(std::filesystem::exists(mFile));
        // Each damaged file has its own copy; a later one never replaces an earlier one.
        for (int earlier = 1; earlier <= number; ++earlier)
        {
            // Copies are numbered from 1 and the array from 0, hence the minus one. Checking all
            // earlier copies each round shows that none was overwritten.
            EXPECT_EQ(ReadBytes(keptAs(earlier)), damaged[earlier - 1]) << earlier;
        }

        // After a failed load the store is empty but usable, and its save starts a new file. The
        // next round overwrites that file with the next damaged text.
        prefs.SetInt("Fresh", 5);
        ASSERT_TRUE(prefs.Save());
        Prefs reader(mFile);
        ASSERT_TRUE(reader.Load());
        EXPECT_EQ(reader.GetInt("Fresh"), 5);
    }
}

TEST_F(PrefsTest, AnOversizedFileIsRefusedWithoutReadingIt)
{
    std::filesystem::create_directories(mFile.parent_path());
    WriteBytes(mFile, "korveld-prefs 1\n");
    // One byte over the limit, the smallest size that must be refused.
    std::filesystem::resize_file(mFile, PrefsCodec::MAX_TEXT_BYTES + 1); // sparse: cheap to make
    LogCapture log;
    Prefs prefs(mFile);
    EXPECT_FALSE(prefs.Load());
    EXPECT_EQ(prefs.Count(), 0u);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "too large"));
}

TEST_F(PrefsTest, AFileThatCannotBeReadIsKeptAsideNotLost)
{
    std::filesystem::create_directories(mFile.parent_path());
    // Holds a valid preferences text, so the link case below cannot fail because of what the link
    // points to.
    const std::filesystem::path elsewhere = mFolder.Path() / "elsewhere.txt";
    WriteBytes(elsewhere, "korveld-prefs 1\nend 0\n");
    // make plants the obstacle at mFile, reason is the text expected in the warning, and isKept
    // checks that the entry under the .bad name is still the same kind of thing, so it was renamed
    // and not read and rewritten.
    struct Case
    {
        const char* what;
        std::function<void()> make;
        const char* reason;
        std::function<bool(const std::filesystem::path&)> isKept;
    };
    // The order matters only for the numbers in the kept names. The reason in the link case is the
    // system's message for ELOOP, which an open that does not follow links reports. The predicates
    // for the FIFO and the link use symlink_status to see the entry itself.
    const std::vector<Case> cases = {
        {"too large",
         [&] {
             WriteBytes(mFile, "korveld-prefs 1\n");
             std::filesystem::resize_file(mFile, PrefsCodec::MAX_TEXT_BYTES + 1); // sparse: cheap to make
         },
         "is too large",
         [](const std::filesystem::path& p) { return std::filesystem::file_size(p) == PrefsCodec::MAX_TEXT_BYTES + 1; }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(mFile.c_str(), 0600), 0); }, "is not a regular file",
         [](const std::filesystem::path& p) { return std::filesystem::is_fifo(std::filesystem::symlink_status(p)); }},
        {"a link", [&] { std::filesystem::create_symlink(elsewhere, mFile); }, "Too many levels of symbolic links",
         [](const std::filesystem::path& p) { return std::filesystem::is_symlink(std::filesystem::symlink_status(p)); }},
        {"a folder", [&] { std::filesystem::create_directory(mFile); }, "is not a regular file",
         [](const std::filesystem::path& p) { return std::filesystem::is_directory(p); }},
    };
    int number = 0;
    for (const Case& c : cases)
    {
        // In the first round there is nothing to remove, which is not an error for remove.
        std::filesystem::remove(mFile); // the fresh file the previous case saved
        c.make();
        LogCapture log;
        Prefs prefs(mFile);
        EXPECT_FALSE(prefs.Load()) << c.what;
        // Kept files from earlier cases stay in the folder, so the four cases end up as numbers 1
        // to 4.
        ++number;
        std::filesystem::path kept = mFile;
        kept += "." + std::to_string(number) + ".bad";
        EXPECT_TRUE(log.Contains(LogLevel::Warning, c.reason)) << c.what;
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "the file was kept as " + kept.string())) << c.what;
        EXPECT_TRUE(c.isKept(kept)) << c.what;
        prefs.SetInt("Fresh", number);
        // A regular file can be saved only if Load moved the obstacle out of the way.
        ASSERT_TRUE(prefs.Save()) << c.what;
    }
    EXPECT_EQ(ReadBytes(elsewhere), "korveld-prefs 1\nend 0\n") << "a link's target is never written";
}

TEST_F(PrefsTest, AFileThatCannotBeKeptAsideIsNeitherReportedKeptNorSavedOver)
{
    std::filesystem::create_directories(mFile.parent_path());
    // Occupies every number a kept copy could get, 1 to 1000 as the message below states, so Load
    // finds no name left for the damaged file.
    for (int number = 1; number <= Prefs::MAX_KEPT_FILES; ++number)
    {
        std::filesystem::path kept = mFile;
        kept += "." + std::to_string(number) + ".bad";
        WriteBytes(kept, "an earlier damaged file");
    }
    WriteBytes(mFile, "damaged");
    LogCapture log;
    Prefs prefs(mFile);
    EXPECT_FALSE(prefs.Load());
    EXPECT_FALSE(log.Contains("was kept as"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "could not be kept aside (there are already 1000 kept copies), so it "
                                                "stays where it is and will not be saved over"));
    // Gives Save a change to write, so its failure is a refusal and not a lack of work.
    prefs.SetInt("Fresh", 1);
    EXPECT_FALSE(prefs.Save());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Preferences not saved"));
    // The damaged file is then the sole copy of its content, so it must still be there byte for
    // byte.
    EXPECT_EQ(ReadBytes(mFile), "damaged");
}

TEST_F(PrefsTest, TemporaryFilesOfInterruptedSavesAreRemovedAtLoad)
{
    Prefs prefs(mFile);
    prefs.SetInt("A", 1);
    // Crashes inside saves leave their temporary files behind...
    LogCapture crashes;
    for (int crash = 0; crash < 3; ++crash)
    {
        // Stopping just before the rename leaves a temporary file and never a preferences.txt, so
        // the folder holds nothing but temporaries.
        prefs.SetWriteFaultForTesting([](AtomicWriteStage stage) { return stage != AtomicWriteStage::BeforeRename; });
        EXPECT_FALSE(prefs.Save());
    }
    // ...named after their writer; this process still runs, so give them the id of one that does not.
    int left = 0;
    for (const auto& entry : std::filesystem::directory_iterator(mFile.parent_path()))
    {
        std::string name = entry.path().filename().string();
        const std::size_t mark = name.find(".tmp-");
        ASSERT_NE(mark, std::string::npos) << name;
        // Takes the counter with its dash, for example "-1". Keeping it in the new name keeps the
        // three files distinct, as in preferences.txt.tmp-999999999-1.
        const std::string counter = name.substr(name.rfind('-'));
        std::filesystem::rename(entry.path(), mFile.parent_path() / (name.substr(0, mark) + ".tmp-999999999" + counter));
        ++left;
    }
    // Three failed saves must have left three files, so each one used a name of its own.
    EXPECT_EQ(left, 3);
    LogCapture log;
    Prefs reader(mFile);
    EXPECT_TRUE(reader.Load());
    // Load removes all three and creates no preferences file of its own.
    EXPECT_TRUE(std::filesystem::is_empty(mFile.parent_path()));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Removed 3 temporary files left by interrupted saves of"));
}

TEST_F(PrefsTest, ValuesNeverReachTheLog)
{
    LogCapture log;
    Prefs prefs(mFolder.Path() / "not-a-folder" / "preferences.txt");
    // A file now stands where the store needs its folder. Constructing the store first is fine
    // here, as the path matters once Save tries to write.
    WriteBytes(mFolder.Path() / "not-a-folder", "a file where a folder should be");
    prefs.SetString("Key", "value-that-must-not-be-logged");
    EXPECT_FALSE(prefs.Save());
    // One failed save gives exactly one error line, and the value just set must not appear in it.
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_FALSE(log.Contains("value-that-must-not-be-logged"));
}

} // namespace
} // namespace korveld::engine
