// Memory for scene objects. A frame walks every object of the scene; spread over the heap between their
// coordinates, materials and lists, each object sits on a memory page of its own, and the walk waits for an
// address translation per object (thousands a frame). The pool packs objects one after another in blocks of 2 MiB
// that the system may back with one large page each. A freed place serves a later object of the same size once
// cHeldBack bytes of that size were freed after it, the oldest first: a pointer left to a freed object does not at
// once reach the next object made, and objects made together lie together. Blocks stay with the pool until it is
// destroyed (the scene objects' pool lives as long as the process).
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

class TSceneObjectPool {
public:
    static constexpr std::size_t cBlockSize = std::size_t{2} << 20;
    // A cache line: scene objects keep their per-frame fields on lines of their own.
    static constexpr std::size_t cAlignment = 64;
    // Larger places come from the ordinary heap.
    static constexpr std::size_t cMaxPooledSize = 64 * 1024;
    // Freed places of one size held back before the oldest of them is used again.
    static constexpr std::size_t cHeldBack = 256 * 1024;

    TSceneObjectPool() = default;
    ~TSceneObjectPool();
    TSceneObjectPool(const TSceneObjectPool&) = delete;
    TSceneObjectPool& operator=(const TSceneObjectPool&) = delete;

    // A place of at least ASize bytes aligned to cAlignment; std::bad_alloc when the system has no memory left.
    void* Allocate(std::size_t ASize);
    // Takes back a place Allocate gave for the same size.
    void Release(void* APlace, std::size_t ASize) noexcept;

    // The pool the scene objects come from; never destroyed, so objects may still be freed while the program ends.
    static TSceneObjectPool& SceneObjects();

private:
    // Carves a place of ARounded bytes from the current block, starting a new block when it is full.
    void* Carve(std::size_t ARounded);

    // The freed places of one size, oldest first; each holds the next.
    struct TFreed {
        void* Oldest = nullptr;
        void* Newest = nullptr;
        std::size_t Count = 0;
    };

    std::mutex FLock;
    std::vector<TFreed> FFreed; // per size in cache lines
    std::vector<void*> FBlocks;
    char* FNext = nullptr;
    char* FEnd = nullptr;
};
