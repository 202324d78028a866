#pragma once

// A decompressed "BK64DICT" pronunciation file, searched in place.
//
// File layout (little-endian): "BK64DICT", version 1, entry count N, N offsets
// into the data area, then the entries: L, L bytes of lower-case UTF-8 word,
// P, P phoneme codes. Entries are sorted by unsigned bytes with a prefix first,
// which is what the binary search relies on.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class PronunciationDictionary
{
public:
    /** Decompresses one gzip-compressed file and keeps it when its header
        checks pass; otherwise the dictionary is left empty. Without data
        nothing changes. Returns true when the file was accepted. */
    bool load (const void* gzipBytes, std::size_t size);

    /** True when the key is found and yields at least one code; codes of 52
        and above are skipped. Allocates nothing but the result. When probes is
        given it receives the number of entries visited. */
    bool lookup (std::string_view key, std::vector<std::uint8_t>& codes,
                 std::uint32_t* probes = nullptr) const;

    std::uint32_t entryCount() const noexcept { return count; }
    bool isEmpty() const noexcept { return count == 0; }

    /** The whole decompressed file (empty when nothing was accepted). */
    const std::vector<std::uint8_t>& fileBytes() const noexcept { return bytes; }

private:
    std::vector<std::uint8_t> bytes;
    std::uint32_t count = 0;
    std::size_t dataStart = 0;
};

/** Loads the two embedded dictionaries, English then Swedish, once per process.
    A file that fails its checks stays empty and is not tried again. */
void ensureDictionariesLoaded();

/** The embedded dictionaries; both load on first use. */
const PronunciationDictionary& englishDictionary();
const PronunciationDictionary& swedishDictionary();

/** How many times the embedded files have been read: 0 before first use, then 1. */
int dictionaryLoadCount() noexcept;
