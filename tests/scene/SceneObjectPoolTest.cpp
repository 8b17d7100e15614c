// The scene objects' pool: places aligned to a cache line that never overlap, objects of one size packed one
// after another, a freed place serving the next object of its size only, large places from the heap.
#include "SceneObjectPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

std::uintptr_t Address(const void* p)
{
    return reinterpret_cast<std::uintptr_t>(p);
}

TEST(SceneObjectPool, PlacesAreAlignedAndKeepTheirOwnBytes)
{
    TSceneObjectPool pool;
    const std::size_t sizes[] = {1, 63, 64, 65, 1152, 4000, TSceneObjectPool::cMaxPooledSize,
                                 TSceneObjectPool::cMaxPooledSize + 1};
    struct TPlace {
        unsigned char* Bytes;
        std::size_t Size;
        unsigned char Fill;
    };
    std::vector<TPlace> places;
    for (int round = 0; round < 3; ++round)
        for (const std::size_t size : sizes) {
            auto* bytes = static_cast<unsigned char*>(pool.Allocate(size));
            ASSERT_EQ(Address(bytes) % 64, 0u) << size << " bytes";
            const auto fill = static_cast<unsigned char>(places.size() + 1);
            std::memset(bytes, fill, size);
            places.push_back({bytes, size, fill});
        }
    // A place written over its whole size leaves every other place as it was.
    for (const TPlace& place : places)
        for (std::size_t i = 0; i < place.Size; ++i)
            ASSERT_EQ(place.Bytes[i], place.Fill) << place.Size << " bytes, byte " << i;
    for (const TPlace& place : places) pool.Release(place.Bytes, place.Size);
}

TEST(SceneObjectPool, ObjectsOfOneSizeLieOneAfterAnotherInOneBlock)
{
    TSceneObjectPool pool;
    // 1,200 bytes take 19 cache lines; a scene object takes about as many.
    std::vector<void*> places;
    for (int i = 0; i < 20; ++i) places.push_back(pool.Allocate(1200));
    for (size_t i = 1; i < places.size(); ++i) {
        EXPECT_EQ(Address(places[i]) - Address(places[i - 1]), 19u * 64) << i;
        EXPECT_EQ(Address(places[i]) / TSceneObjectPool::cBlockSize, Address(places[0]) / TSceneObjectPool::cBlockSize);
    }
    for (void* place : places) pool.Release(place, 1200);
}

TEST(SceneObjectPool, AFreedPlaceServesTheNextObjectOfItsSizeOnly)
{
    TSceneObjectPool pool;
    void* first = pool.Allocate(1152);
    void* second = pool.Allocate(1152);
    pool.Release(first, 1152);
    void* smaller = pool.Allocate(100);
    EXPECT_NE(smaller, first);
    EXPECT_NE(smaller, second);
    EXPECT_EQ(pool.Allocate(1152), first);
    // The same size in cache lines is the same place: 1,100 bytes take 18 lines as 1,152 do.
    pool.Release(second, 1152);
    EXPECT_EQ(pool.Allocate(1100), second);
    EXPECT_NE(pool.Allocate(1152), second);
    pool.Release(nullptr, 64);
}

TEST(SceneObjectPool, AFullBlockIsFollowedByANewOne)
{
    TSceneObjectPool pool;
    const std::size_t size = TSceneObjectPool::cMaxPooledSize;
    const std::size_t perBlock = TSceneObjectPool::cBlockSize / size;
    std::vector<void*> places;
    for (std::size_t i = 0; i <= perBlock; ++i) places.push_back(pool.Allocate(size));
    const std::uintptr_t firstBlock = Address(places[0]) / TSceneObjectPool::cBlockSize;
    EXPECT_EQ(Address(places[perBlock - 1]) / TSceneObjectPool::cBlockSize, firstBlock);
    EXPECT_NE(Address(places[perBlock]) / TSceneObjectPool::cBlockSize, firstBlock);
    // The new block's first place is whole: writing it does not reach past the block.
    std::memset(places[perBlock], 0xAB, size);
    for (void* place : places) pool.Release(place, size);
}

} // namespace
