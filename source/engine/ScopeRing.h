#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>

/** A mono ring of the last 4096 samples of a track. The audio thread writes
    the samples, then publishes the write position; a reader copies the whole
    ring from that position, oldest first. The samples are relaxed atomics
    (plain moves on x86-64): a reader may see some of the next block's samples,
    but never a torn value, and the race is defined. */
class ScopeRing
{
public:
    static constexpr int size = 4096;

    void reset() noexcept
    {
        for (auto& s : samples)
            s.store (0.0f, std::memory_order_relaxed);

        zeroRun = size;
        writePosition.store (0, std::memory_order_release);
    }

    /** Audio thread: appends 0.5 x (left + right) of n samples; right may be null. */
    void push (const float* left, const float* right, int n) noexcept
    {
        if (left == nullptr || n <= 0)
            return;

        auto pos = writePosition.load (std::memory_order_relaxed);

        // Worked out a chunk at a time in a loop the compiler vectorises, then
        // stored in runs that do not wrap, so the store loop carries no mask.
        for (int done = 0; done < n;)
        {
            const int m = std::min ({ n - done, size - pos, chunk });
            float mixed[chunk];

            if (right != nullptr)
                for (int i = 0; i < m; ++i)
                    mixed[i] = 0.5f * (left[done + i] + right[done + i]);
            else
                for (int i = 0; i < m; ++i)
                    mixed[i] = 0.5f * (left[done + i] + 0.0f);

            auto* dest = samples.data() + pos;

            // Atomic stores stay scalar; unrolled, the loop's count and test come once per four.
#if defined(__GNUC__)
#pragma GCC unroll 4
#endif
            for (int i = 0; i < m; ++i)
                dest[i].store (mixed[i], std::memory_order_relaxed);

            done += m;
            pos = (pos + m) & (size - 1);
        }

        zeroRun = 0;
        writePosition.store (pos, std::memory_order_release);
    }

    /** Audio thread: appends n zeros; a ring that holds nothing else only moves on. */
    void pushSilence (int n) noexcept
    {
        if (n <= 0)
            return;

        auto pos = writePosition.load (std::memory_order_relaxed);

        if (zeroRun < size)
        {
            for (int i = 0; i < n; ++i)
            {
                samples[(std::size_t) pos].store (0.0f, std::memory_order_relaxed);
                pos = (pos + 1) & (size - 1);
            }

            zeroRun = std::min (size, zeroRun + n);
        }
        else
            pos = (pos + n) & (size - 1);

        writePosition.store (pos, std::memory_order_release);
    }

    /** Any thread: copies the ring into out[0..4095], oldest first. */
    void copyTo (float* out) const noexcept
    {
        if (out == nullptr)
            return;

        const auto pos = writePosition.load (std::memory_order_acquire);

        for (int i = 0; i < size; ++i)
            out[i] = samples[(std::size_t) ((pos + i) & (size - 1))].load (std::memory_order_relaxed);
    }

    int getWritePosition() const noexcept { return writePosition.load (std::memory_order_acquire); }

private:
    static constexpr int chunk = 128;

    std::array<std::atomic<float>, size> samples {};
    std::atomic<int> writePosition { 0 };
    int zeroRun = size; // zeros written last, audio thread only; size or more: the whole ring is zero
};
