/*
 * Unpacks a gzip-compressed word list into one byte buffer and finds words in it by binary search,
 * with no separate index. load() checks the gzip trailer and the file header, then sets buffer,
 * count and data start together, so a count of zero marks an empty dictionary. Entries are not
 * checked at load time; lookup() bounds-checks each one it visits. The two process-wide
 * dictionaries are filled behind one once flag, which the public accessors pass before handing out
 * a reference.
 */
#include "lyrics/PronunciationDictionary.h"

#include "lyrics/SyllableRecords.h"

#include "DictionaryData.h"

#include <juce_core/juce_core.h>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace
{
    constexpr std::size_t headerSize = 16;
    constexpr char magic[8] = { 'B', 'K', '6', '4', 'D', 'I', 'C', 'T' };

    std::uint32_t readLE32 (const std::uint8_t* p) noexcept
    {
        return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8)
             | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[3] << 24);
    }

    // A gzip member ends with the CRC-32 and the length (modulo 2^32) of its
    // content. JUCE's stream stops quietly at a damaged block or a bad
    // checksum, so checking both is what tells a sound file from a damaged one.
    constexpr std::size_t gzipMinimumSize = 18;

    std::vector<std::uint8_t> gunzip (const void* data, std::size_t size, bool& complete)
    {
        complete = false;
        std::vector<std::uint8_t> out;

        if (size < gzipMinimumSize)
            return out;

        const auto* end = static_cast<const std::uint8_t*> (data) + size;
        const auto expectedCrc = readLE32 (end - 8);
        const auto expected = readLE32 (end - 4);
        // The length field is still unverified here, so the reservation is capped at 2^28 bytes; a
        // damaged field could otherwise ask for almost 4 GB. Longer content still fits, as the
        // vector grows.
        out.reserve (std::min<std::size_t> (expected, std::size_t { 1 } << 28));

        juce::MemoryInputStream source (data, size, false);
        juce::GZIPDecompressorInputStream gzip (&source, false, juce::GZIPDecompressorInputStream::gzipFormat);

        std::uint8_t chunk[65536];

        for (;;)
        {
            const auto n = gzip.read (chunk, (int) sizeof (chunk));

            if (n <= 0)
                break;

            out.insert (out.end(), chunk, chunk + n);
        }

        complete = (std::uint32_t) out.size() == expected
                && crc32 (crc32 (0L, Z_NULL, 0), out.data(), (uInt) out.size()) == expectedCrc;
        return out;
    }

    std::atomic<int> loadCount { 0 };
    std::once_flag loadOnce;

    PronunciationDictionary& english()
    {
        static PronunciationDictionary d;
        return d;
    }

    PronunciationDictionary& swedish()
    {
        static PronunciationDictionary d;
        return d;
    }
}

bool PronunciationDictionary::load (const void* gzipBytes, std::size_t size)
{
    if (gzipBytes == nullptr || size == 0)
        return false;

    bytes.clear();
    bytes.shrink_to_fit();
    count = 0;
    dataStart = 0;

    bool complete = false;
    auto file = gunzip (gzipBytes, size, complete);

    if (! complete || file.size() < headerSize || std::memcmp (file.data(), magic, sizeof (magic)) != 0)
        return false;

    const auto version = readLE32 (file.data() + 8);
    const auto n = readLE32 (file.data() + 12);

    // 64-bit sum: 4 N must not wrap past the length check.
    const std::uint64_t offsetsEnd = headerSize + 4 * (std::uint64_t) n;

    // Refusing n == 0 lets lookup() compute count - 1. For n = 3 the offsets end at 16 + 12 = 28,
    // so a 27-byte file is refused.
    if (version != 1 || n == 0 || (std::uint64_t) file.size() < offsetsEnd)
        return false;

    bytes = std::move (file);
    count = n;
    dataStart = (std::size_t) offsetsEnd;
    return true;
}

bool PronunciationDictionary::lookup (std::string_view key, std::vector<std::uint8_t>& codes,
                                      std::uint32_t* probes) const
{
    if (probes != nullptr)
        *probes = 0;

    if (count == 0 || key.empty())
        return false;

    const auto* offsets = bytes.data() + headerSize;
    const auto* area = bytes.data() + dataStart;
    const std::uint64_t areaSize = bytes.size() - dataStart;
    const std::uint64_t keyLength = key.size();

    std::uint32_t lo = 0, hi = count - 1;

    while (lo <= hi)
    {
        const std::uint32_t mid = lo + (hi - lo) / 2;

        if (probes != nullptr)
            ++*probes;

        const std::uint64_t o = readLE32 (offsets + 4 * (std::size_t) mid);

        // An entry needs at least its length byte, one letter and its code count. The sums are
        // 64-bit, so a huge offset cannot wrap past the checks.
        if (o + 2 >= areaSize)
            return false;

        const std::uint64_t length = area[o];

        if (o + length + 2 > areaSize)
            return false;

        const auto common = (std::size_t) std::min (length, keyLength);
        const int order = std::memcmp (area + o + 1, key.data(), common);

        // Shared bytes decide first and length breaks a tie: for key "card" and entry "car" the
        // three shared bytes are equal, 3 < 4, and the search moves up.
        if (order < 0 || (order == 0 && length < keyLength))
        {
            lo = mid + 1;
        }
        else if (order > 0 || (order == 0 && keyLength < length))
        {
            // hi is unsigned, so mid - 1 would wrap to the largest value and the search would
            // leave the table.
            if (mid == 0)
                return false;

            hi = mid - 1;
        }
        else
        {
            const std::uint64_t codeCount = area[o + 1 + length];

            if (o + length + codeCount + 2 > areaSize)
                return false;

            // The caller's vector is touched only on a match. An entry whose codes are all skipped
            // counts as not found.
            codes.clear();
            const auto* first = area + o + 2 + length;

            for (std::uint64_t k = 0; k < codeCount; ++k)
                if (first[k] < Phoneme::count)
                    codes.push_back (first[k]);

            return ! codes.empty();
        }
    }

    return false;
}

//==============================================================================
void ensureDictionariesLoaded()
{
    // The lambda must use the plain accessors: englishDictionary() would enter call_once on the
    // same flag again and deadlock. The counter rises whether or not the files were accepted.
    std::call_once (loadOnce, []
    {
        english().load (DictionaryData::cmudict_en_bin_gz, (std::size_t) DictionaryData::cmudict_en_bin_gzSize);
        swedish().load (DictionaryData::lexicon_sv_bin_gz, (std::size_t) DictionaryData::lexicon_sv_bin_gzSize);
        loadCount.fetch_add (1);
    });
}

const PronunciationDictionary& englishDictionary()
{
    ensureDictionariesLoaded();
    return english();
}

const PronunciationDictionary& swedishDictionary()
{
    ensureDictionariesLoaded();
    return swedish();
}

int dictionaryLoadCount() noexcept
{
    return loadCount.load();
}
