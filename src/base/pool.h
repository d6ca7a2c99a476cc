#pragma once
// Fixed object pools: every record has an in-use flag; a pool keeps its live count, which only
// Acquire and Release (and Clear) change. A new record takes the lowest free slot; a creation on a
// full pool is dropped. Loops over a pool stop at its
// reach, past which no record is in use: the big pools are mostly empty at their top.
#include <array>
#include <cstddef>
#include <cstdint>

template <class T, std::size_t N> struct Pool {
    std::array<T, N> items{};
    int32_t live = 0;
    static constexpr int32_t kCapacity = static_cast<int32_t>(N);
    // One past the highest slot that may be in use. Every creation widens it (Took) and Trim
    // narrows it to the highest record in use. It starts at the whole pool, so records filled in
    // by hand are seen until the first trim.
    int32_t reach = kCapacity;

    // Re-creates the pool empty: every record zeroed.
    void Clear() {
        items.fill(T{});
        live = 0;
        reach = kCapacity;
    }
    // Takes the lowest free slot and counts it: its index, or -1 on a full pool (nothing taken).
    // The caller fills the record, in-use flag included.
    int32_t Acquire() {
        return Acquire([](const T& t) { return InUse(t); });
    }
    // The same with the pool's own test of a taken record (the enemies go by their State).
    template <class Taken> int32_t Acquire(Taken taken) {
        if (live >= kCapacity) return -1;
        const int32_t i = FirstFree(taken);
        if (i < 0) return -1; // a live count out of step with the records
        ++live;
        Took(i);
        return i;
    }
    // Frees a record: it is no longer in use nor counted. Its other fields keep their values.
    void Release(T& t) {
        t.InUse = 0;
        --live;
    }
    // Counts the records in use again, for records filled in by hand (tests and benchmarks).
    void Recount() {
        live = 0;
        for (const T& t : items)
            if (InUse(t)) ++live;
    }

    void Took(int32_t i) {
        if (i >= reach) reach = i + 1;
    }
    // Drops the free slots at the top; which records are in use does not change.
    void Trim() {
        while (reach > 0 && !InUse(items[static_cast<std::size_t>(reach - 1)]))
            --reach;
    }
    // The lowest slot whose record is not in use, or -1 on a full pool.
    int32_t FirstFree() const {
        return FirstFree([](const T& t) { return InUse(t); });
    }
    // The same with the pool's own test of a taken record (the enemies go by their State).
    template <class Taken> int32_t FirstFree(Taken taken) const {
        for (int32_t i = 0; i < kCapacity; ++i)
            if (!taken(items[static_cast<std::size_t>(i)])) return i;
        return -1;
    }
    static bool InUse(const T& t) { return t.InUse != 0; }

    T& operator[](std::size_t i) { return items[i]; }
    const T& operator[](std::size_t i) const { return items[i]; }
};
