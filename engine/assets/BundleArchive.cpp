/*
 * Keeps named entries in memory as a map from path to bytes and converts the whole map to and from
 * zip bytes with libzip. Write compresses the map into a memory buffer and copies the result out.
 * Read opens the given bytes, checks the number and announced sizes of the entries, and only then
 * inflates them into a new map. Much of the code deals with ownership, since sources, archives and
 * error objects of libzip need explicit release.
 */
#include "engine/assets/BundleArchive.h"

#include <zip.h>

#include <cstring>
#include <memory>
#include <vector>

namespace korveld::engine
{

namespace
{
// 1980-01-01 00:00 in DOS date/time: a fixed stamp keeps the archive bytes reproducible.
constexpr zip_uint16_t FIXED_DOS_TIME = 0;
// Bits 9 and up hold the years since 1980, bits 5 to 8 the month and bits 0 to 4 the day, giving 0
// + 32 + 1 = 33.
constexpr zip_uint16_t FIXED_DOS_DATE = (0 << 9) | (1 << 5) | 1;

// Returns a copy, because libzip's text belongs to the error object and may be gone after
// zip_error_fini. Callers therefore fetch the text first.
std::string ZipErrorText(zip_error_t* error)
{
    return zip_error_strerror(error);
}
} // namespace

void BundleArchive::Put(const std::string& path, std::vector<uint8_t> data)
{
    mEntries[path] = std::move(data);
}

void BundleArchive::PutText(const std::string& path, std::string_view text)
{
    mEntries[path] = std::vector<uint8_t>(text.begin(), text.end());
}

bool BundleArchive::Has(const std::string& path) const
{
    return mEntries.count(path) != 0;
}

const std::vector<uint8_t>* BundleArchive::Get(const std::string& path) const
{
    // The returned pointer refers into the map. Adding other paths does not move it, but Put on
    // the same path replaces the bytes behind it.
    auto it = mEntries.find(path);
    return it == mEntries.end() ? nullptr : &it->second;
}

Result<std::vector<uint8_t>> BundleArchive::Write() const
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (target == nullptr)
    {
        std::string text = ZipErrorText(&error);
        zip_error_fini(&error);
        return Result<std::vector<uint8_t>>::Fail("could not create archive buffer: " + text);
    }
    // Keep the source alive after zip_close so its bytes can be read back.
    zip_source_keep(target);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (archive == nullptr)
    {
        std::string text = ZipErrorText(&error);
        zip_error_fini(&error);
        zip_source_free(target);
        return Result<std::vector<uint8_t>>::Fail("could not open archive for writing: " + text);
    }
    for (const auto& [path, data] : mEntries)
    {
        // With the last argument 0, libzip does not take ownership of the data. It reads straight
        // from mEntries, as late as in zip_close, so the entries must not change before then.
        zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
        zip_int64_t index =
            source == nullptr ? -1 : zip_file_add(archive, path.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0)
        {
            // zip_file_add takes over the source only on success; after a failure it still has to
            // be freed here.
            if (source != nullptr)
                zip_source_free(source);
            std::string text = zip_strerror(archive);
            zip_discard(archive);
            zip_source_free(target);
            zip_error_fini(&error);
            return Result<std::vector<uint8_t>>::Fail("could not add " + path + ": " + text);
        }
        // Method, level and time stamp all shape the archive bytes, so changing one gives the same
        // entries another content hash.
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 6);
        zip_file_set_dostime(archive, static_cast<zip_uint64_t>(index), FIXED_DOS_TIME, FIXED_DOS_DATE, 0);
    }
    // Compression and writing happen in this call. Success frees the archive, while failure leaves
    // it open, so it is discarded once its error text has been copied.
    if (zip_close(archive) != 0)
    {
        std::string text = zip_strerror(archive);
        zip_discard(archive);
        zip_source_free(target);
        zip_error_fini(&error);
        return Result<std::vector<uint8_t>>::Fail("could not write archive: " + text);
    }
    // Staying empty is the sign of failure: a failed stat or open, a short read and a length of
    // zero all lead to the error below.
    std::vector<uint8_t> bytes;
    zip_stat_t stat;
    if (zip_source_stat(target, &stat) == 0 && zip_source_open(target) == 0)
    {
        bytes.resize(stat.size);
        zip_int64_t got = zip_source_read(target, bytes.data(), bytes.size());
        zip_source_close(target);
        if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size)
            bytes.clear();
    }
    // Gives back the reference taken with zip_source_keep; the archive's own reference went with
    // zip_close.
    zip_source_free(target);
    zip_error_fini(&error);
    if (bytes.empty())
        return Result<std::vector<uint8_t>>::Fail("could not read back archive bytes");
    return Result<std::vector<uint8_t>>::Ok(std::move(bytes));
}

Result<BundleArchive> BundleArchive::Read(std::span<const uint8_t> zipBytes)
{
    zip_error_t error;
    zip_error_init(&error);
    // The source refers to zipBytes without copying them, so they must stay unchanged until this
    // method returns.
    zip_source_t* source = zip_source_buffer_create(zipBytes.data(), zipBytes.size(), 0, &error);
    if (source == nullptr)
    {
        std::string text = ZipErrorText(&error);
        zip_error_fini(&error);
        return Result<BundleArchive>::Fail("could not read archive: " + text);
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (archive == nullptr)
    {
        std::string text = ZipErrorText(&error);
        zip_error_fini(&error);
        zip_source_free(source);
        return Result<BundleArchive>::Fail("damaged archive: " + text);
    }
    zip_error_fini(&error);
    // The archive now owns the source, and the guard releases both on each return below.
    // Discarding fits because nothing was changed that would need writing.
    std::unique_ptr<zip_t, decltype(&zip_discard)> guard(archive, &zip_discard);

    zip_int64_t count = zip_get_num_entries(archive, 0);
    // Checked before stats is sized by count. At 76 bytes per entry, an archive of 7600 bytes may
    // list at most 100 entries.
    if (count < 0 || static_cast<uint64_t>(count) > MAX_ENTRIES ||
        static_cast<uint64_t>(count) > zipBytes.size() / MIN_ENTRY_BYTES)
        return Result<BundleArchive>::Fail("archive has too many entries");

    // Every announced size is checked before any entry is inflated.
    std::vector<zip_stat_t> stats(static_cast<size_t>(count));
    uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i)
    {
        zip_stat_t& stat = stats[static_cast<size_t>(i)];
        zip_stat_init(&stat);
        // The call can succeed with some fields unknown, so the valid bits are tested before name
        // and size are used.
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME) ||
            !(stat.valid & ZIP_STAT_SIZE))
            return Result<BundleArchive>::Fail("archive entry " + std::to_string(i) + " is unreadable");
        if (stat.size > MAX_ENTRY_SIZE)
            return Result<BundleArchive>::Fail(std::string("archive entry too large: ") + stat.name + " (over " +
                                               std::to_string(MAX_ENTRY_SIZE >> 20) + " MiB)");
        total += stat.size;
        // Two entries of 256 MiB just pass, and one byte more is refused. Stopping at the first
        // excess also keeps the sum far from overflowing.
        if (total > MAX_TOTAL_SIZE)
            return Result<BundleArchive>::Fail("archive entries too large: over " +
                                               std::to_string(MAX_TOTAL_SIZE >> 20) + " MiB together");
    }

    BundleArchive result;
    for (zip_int64_t i = 0; i < count; ++i)
    {
        const zip_stat_t& stat = stats[static_cast<size_t>(i)];
        std::string name = stat.name;
        if (!name.empty() && name.back() == '/')
            continue; // folder entry
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (file == nullptr)
            return Result<BundleArchive>::Fail("cannot open archive entry " + name);
        std::vector<uint8_t> data(stat.size);
        zip_int64_t got = data.empty() ? 0 : zip_fread(file, data.data(), data.size());
        // A final read checks the CRC and that no data follows the announced size.
        uint8_t extra = 0;
        zip_int64_t more = zip_fread(file, &extra, 1);
        zip_fclose(file);
        // Only 0 in more is a proper end: 1 means further data, and a negative value an error such
        // as a wrong CRC. The file is closed beforehand so that this return does not leak it.
        if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size || more != 0)
            return Result<BundleArchive>::Fail("archive entry " + name + " is damaged");
        // When a name occurs twice, the later entry replaces the earlier one.
        result.mEntries[name] = std::move(data);
    }
    return Result<BundleArchive>::Ok(std::move(result));
}

} // namespace korveld::engine
