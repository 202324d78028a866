#pragma once

#include <atomic>
#include <cstdint>

/** Lock-free hand-over of a fixed-size record from one writer thread to one
    reader thread. The writer never waits; the reader always gets the newest
    complete version, never a half-written one. */
template <typename Record>
class TripleBuffer
{
public:
    TripleBuffer() = default;

    /** Writer side: publishes a copy of the record. */
    void write (const Record& record) noexcept
    {
        slots[writerSlot] = record;
        const auto old = sharedSlot.exchange (writerSlot * 2 + 1);
        writerSlot = old >> 1;
    }

    /** Reader side: takes over the newest unread version, which reading() then
        shows, and returns true; false when nothing is new. */
    bool takeFresh() noexcept
    {
        if ((sharedSlot.load() & 1) == 0)
            return false;

        const auto old = sharedSlot.exchange (readerSlot * 2);
        readerSlot = old >> 1;
        return true;
    }

    /** Reader side: the version taken last; stays put until the next takeFresh,
        so the reader can use it in place instead of copying it. */
    const Record& reading() const noexcept { return slots[readerSlot]; }

    /** Reader side: takeFresh, then a copy of the version into privateCopy. */
    bool readFresh (Record& privateCopy) noexcept
    {
        if (! takeFresh())
            return false;

        privateCopy = reading();
        return true;
    }

    bool hasFresh() const noexcept { return (sharedSlot.load() & 1) != 0; }

private:
    Record slots[3] {};
    std::int32_t writerSlot = 0;
    std::int32_t readerSlot = 1;
    std::atomic<std::int32_t> sharedSlot { 4 }; // slot 2, nothing fresh
};
