// The scene objects' pool: places aligned to a cache line that never overlap, objects of one size packed one
// after another, freed places coming back for their size only and only after more of it were freed, large places
// from the heap.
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

TEST(SceneObjectPool, AFreedPlaceComesBackOnlyOnceMoreOfItsSizeWereFreedAfterIt)
{
    TSceneObjectPool pool;
    // 1,152 bytes are 18 cache lines, as are 1,100: 227 such places are 261,504 bytes, 228 are more than the
    // 256 KiB held back.
    void* single = pool.Allocate(1152);
    pool.Release(single, 1152);
    void* next = pool.Allocate(1152);
    EXPECT_NE(next, single); // the place just freed is not the next one
    std::vector<void*> freed{single};
    for (int i = 0; i < 240; ++i) freed.push_back(pool.Allocate(1152));
    for (size_t i = 1; i < freed.size(); ++i) pool.Release(freed[i], 1152);
    // 241 freed: the 14 oldest come back, oldest first, for either size of 18 lines; then new places.
    void* smaller = pool.Allocate(100);
    for (size_t i = 0; i < 14; ++i) EXPECT_EQ(pool.Allocate(i % 2 ? 1100 : 1152), freed[i]) << i;
    void* fresh = pool.Allocate(1152);
    for (void* place : freed) {
        EXPECT_NE(smaller, place);
        EXPECT_NE(fresh, place);
    }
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
