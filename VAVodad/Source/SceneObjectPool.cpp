/*
 * Hands out places rounded to whole cache lines. Sizes above cMaxPooledSize go to the aligned
 * heap. Smaller ones come from that size's queue of freed places, or are carved in order from the
 * current block. Release appends to the tail of the queue, linking through each place's first
 * word, and Allocate takes from its head, all under FLock.
 */
#include "SceneObjectPool.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace {

constexpr std::size_t Lines(std::size_t ASize)
{
    // Rounds up to whole cache lines: 100 bytes gives (100 + 63) / 64 = 2.
    return (ASize + TSceneObjectPool::cAlignment - 1) / TSceneObjectPool::cAlignment;
}

// A block aligned to its size, so that the system can map it with one large page; asked for, not required.
void* MapBlock()
{
    constexpr std::size_t size = TSceneObjectPool::cBlockSize;
    // Twice the block size is mapped so that a size-aligned block lies somewhere inside; the parts
    // before and after it are unmapped.
    void* mapped = mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + size - 1) & ~(size - 1);
    if (aligned > start) munmap(mapped, aligned - start);
    if (aligned + size < start + 2 * size) munmap(reinterpret_cast<void*>(aligned + size), start + size - aligned);
    void* block = reinterpret_cast<void*>(aligned);
    madvise(block, size, MADV_HUGEPAGE);
    return block;
}

} // namespace

TSceneObjectPool::~TSceneObjectPool()
{
    // Places larger than cMaxPooledSize came from the heap and are not in these blocks.
    for (void* block : FBlocks) munmap(block, cBlockSize);
}

void* TSceneObjectPool::Allocate(std::size_t ASize)
{
    if (ASize > cMaxPooledSize) return ::operator new(ASize, std::align_val_t{cAlignment});
    // A zero size still takes one line, so the place can hold the queue link.
    const std::size_t lines = Lines(ASize == 0 ? 1 : ASize);
    const std::lock_guard<std::mutex> lock(FLock);
    if (FFreed.empty()) FFreed.resize(Lines(cMaxPooledSize) + 1); // here, so that Release never allocates
    // Two-line places are reused only once more than 2048 wait, since 2049 × 128 bytes exceeds 256
    // KiB.
    if (FFreed[lines].Count * lines * cAlignment > cHeldBack) {
        TFreed& freed = FFreed[lines];
        void* place = freed.Oldest;
        freed.Oldest = *static_cast<void**>(place);
        --freed.Count;
        return place;
    }
    return Carve(lines * cAlignment);
}

void TSceneObjectPool::Release(void* APlace, std::size_t ASize) noexcept
{
    if (!APlace) return;
    if (ASize > cMaxPooledSize) {
        ::operator delete(APlace, ASize, std::align_val_t{cAlignment});
        return;
    }
    const std::size_t lines = Lines(ASize == 0 ? 1 : ASize);
    const std::lock_guard<std::mutex> lock(FLock);
    TFreed& freed = FFreed[lines];
    *static_cast<void**>(APlace) = nullptr;
    if (freed.Count == 0)
        freed.Oldest = APlace;
    else
        *static_cast<void**>(freed.Newest) = APlace;
    freed.Newest = APlace;
    ++freed.Count;
}

void* TSceneObjectPool::Carve(std::size_t ARounded)
{
    if (static_cast<std::size_t>(FEnd - FNext) < ARounded) {
        // Reserved before mapping so that push_back cannot throw and leave the new block
        // unrecorded; the unused tail of the old block is abandoned.
        FBlocks.reserve(FBlocks.size() + 1);
        void* block = MapBlock();
        FBlocks.push_back(block);
        FNext = static_cast<char*>(block);
        FEnd = FNext + cBlockSize;
    }
    void* place = FNext;
    FNext += ARounded;
    return place;
}

TSceneObjectPool& TSceneObjectPool::SceneObjects()
{
    // Never deleted, so releases made during static destruction still find the pool.
    static TSceneObjectPool* const pool = new TSceneObjectPool;
    return *pool;
}
