#pragma once

#include <array>
#include <atomic>
#include <cstddef>

/** A mono ring of the last 4096 samples of a track. The audio thread writes
    the samples, then publishes the write position; a reader copies the whole
    ring from that position, oldest first. */
class ScopeRing
{
public:
    static constexpr int size = 4096;

    void reset() noexcept
    {
        samples.fill (0.0f);
        writePosition.store (0);
    }

    /** Audio thread: appends 0.5 x (left + right) of n samples; right may be null. */
    void push (const float* left, const float* right, int n) noexcept
    {
        if (left == nullptr || n <= 0)
            return;

        auto pos = writePosition.load (std::memory_order_relaxed);

        for (int i = 0; i < n; ++i)
        {
            samples[(std::size_t) pos] = 0.5f * (left[i] + (right != nullptr ? right[i] : 0.0f));
            pos = (pos + 1) & (size - 1);
        }

        writePosition.store (pos, std::memory_order_release);
    }

    /** Any thread: copies the ring into out[0..4095], oldest first. */
    void copyTo (float* out) const noexcept
    {
        if (out == nullptr)
            return;

        const auto pos = writePosition.load (std::memory_order_acquire);

        for (int i = 0; i < size; ++i)
            out[i] = samples[(std::size_t) ((pos + i) & (size - 1))];
    }

    int getWritePosition() const noexcept { return writePosition.load(); }

private:
    std::array<float, size> samples {};
    std::atomic<int> writePosition { 0 };
};
