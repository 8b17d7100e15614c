// The CPU side of drawing 1,000 blended objects sorted far to near (their drawing itself does nothing), beside a
// flat loop that computes the same distances, sorts the same (key, object) pairs and makes one virtual call
// per object; and a scene ray cast over 10,000 spread objects, beside testing every object's bounding sphere and,
// apart, every object's box.
#include "GLBoundingBoxes.h"
#include "GLPipelineTransformation.h"
#include "GLState.h"
#include "GLVectorGeometry.h"
#include "VAVodad.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <utility>
#include <vector>
#include "BenchBaseline.h"

namespace {

// Object count shared by the scene sort benchmark and its flat baseline, so both report the same
// items per iteration.
constexpr int kBlended = 1000;

class TBlendedStub : public TGLImmaterialSceneObject {
public:
    explicit TBlendedStub(TComponent* AOwner) : TGLImmaterialSceneObject(AOwner)
    {
        // Adds osDirectDraw to the object's existing styles rather than replacing them.
        SetObjectStyle(ObjectStyle() + TGLObjectStyles{osDirectDraw});
    }
    // Reporting every object as blended puts all of them in the group that osRenderBlendedLast
    // sorts by distance.
    bool Blended() override { return true; }
    // ClobberMemory keeps the otherwise empty draw from being optimised away.
    void BuildList(TGLRenderContextInfo&) override { benchmark::ClobberMemory(); }
};

float Spread(int i, int modulo)
{
    // Deterministic scatter in [0, modulo-1] for non-negative i; for example, i = 1 and modulo =
    // 97 gives 7919 % 97 = 62. At i = 10,000 the product 79,190,000 still fits in an int.
    return static_cast<float>((i * 7919) % modulo);
}

void BM_SceneSortedBlendedChildren(benchmark::State& state)
{
    auto* scene = new TVAVodad(nullptr);
    for (int i = 0; i < kBlended; ++i)
        TGLBaseSceneObject::CreateAsChild<TBlendedStub>(scene->Objects())
            ->Position()
            ->SetPoint(Spread(i, 97), Spread(i, 89), -Spread(i, 101));
    TGLStateCache states;
    TGLTransformation pipeline;
    TGLRenderContextInfo rci{};
    rci.GLStates = &states;
    rci.PipelineTransformation = &pipeline;
    // Only sorting is exercised: culling is off and the camera is at the origin, so sort keys are
    // distances from the origin.
    rci.objectsSorting = osRenderBlendedLast;
    rci.visibilityCulling = vcNone;
    rci.cameraPosition = TVector4f{{{0, 0, 0, 1}}};
    TGLBaseSceneObject* root = scene->Objects();
    // Renders the whole child range, 0 to Count() - 1, on each iteration.
    for (auto _ : state) root->RenderChildren(0, root->Count() - 1, rci);
    state.SetItemsProcessed(state.iterations() * kBlended);
    Free(scene);
}
BENCHMARK(BM_SceneSortedBlendedChildren);

struct TFlatObject {
    virtual ~TFlatObject() = default;
    virtual void Draw() { benchmark::ClobberMemory(); }
    TVector4f Position;
};

void BM_FlatSortedObjects(benchmark::State& state)
{
    std::vector<TFlatObject> objects(kBlended);
    for (int i = 0; i < kBlended; ++i)
        objects[i].Position = TVector4f{{{Spread(i, 97), Spread(i, 89), -Spread(i, 101), 1}}};
    const TVector4f camera{{{0, 0, 0, 1}}};
    for (auto _ : state) {
        std::vector<std::pair<float, TFlatObject*>> keys;
        keys.reserve(objects.size());
        for (TFlatObject& object : objects)
            keys.emplace_back(static_cast<float>(HmgDistanceSquared(object.Position, camera)) + 1, &object);
        std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // Walking the ascending sort backwards draws the farthest object first.
        for (auto it = keys.rbegin(); it != keys.rend(); ++it) it->second->Draw();
    }
    state.SetItemsProcessed(state.iterations() * kBlended);
}
BENCHMARK(BM_FlatSortedObjects);
BENCHMARK_BASELINE(BM_SceneSortedBlendedChildren, BM_FlatSortedObjects);

constexpr int kSpread = 10000;

TVector4f SpreadPoint(int i)
{
    // Subtracting 500 centres the cloud near the origin. Each coordinate lies between -500 and
    // about 512.
    return TVector4f{{{Spread(i, 1009) - 500, Spread(i, 997) - 500, Spread(i, 1013) - 500, 1}}};
}

void BM_SceneRayCast(benchmark::State& state)
{
    auto* scene = new TVAVodad(nullptr);
    for (int i = 0; i < kSpread; ++i)
        TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(scene->Objects())->Position()->SetPoint(SpreadPoint(i));
    // The start at x = -600 is beyond every object's x. The ray along +x therefore crosses the
    // whole cloud on the line y = 3, z = 7.
    const TVector4f start{{{-600, 3, 7, 1}}};
    const TVector4f direction{{{1, 0, 0, 0}}};
    for (auto _ : state) benchmark::DoNotOptimize(scene->RayCastIntersect(start, direction));
    Free(scene);
}
BENCHMARK(BM_SceneRayCast);

// Every object's bounding sphere against the ray, keeping the nearest hit.
void BM_FlatRayCast(benchmark::State& state)
{
    std::vector<TVector4f> centres(kSpread);
    for (int i = 0; i < kSpread; ++i) centres[i] = SpreadPoint(i);
    // √3 / 2, half the diagonal of a unit cube: the bounding sphere of each object's unit box.
    const float radius = 0.8660254f;
    const TVector4f start{{{-600, 3, 7, 1}}};
    const TVector4f direction{{{1, 0, 0, 0}}};
    for (auto _ : state) {
        int best = -1;
        // 1e20 stands for "no hit yet"; best stays -1 when nothing is hit.
        double bestDistance = 1e20;
        for (int i = 0; i < kSpread; ++i) {
            TVector4f i1;
            TVector4f i2;
            // A positive result counts as a hit, and i1 is taken as its point.
            if (RayIntersectSphere(start, direction, centres[i], radius, i1, i2) > 0) {
                // Comparing squared distances gives the same nearest hit as comparing distances.
                const double d = HmgDistanceSquared(i1, start);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = i;
                }
            }
        }
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_FlatRayCast);
BENCHMARK_BASELINE(BM_SceneRayCast, BM_FlatRayCast);

// Every object's absolute box (a unit cube at its place, as the scene's objects have) against the ray, keeping the
// nearest entry.
void BM_FlatRayCastBoxes(benchmark::State& state)
{
    std::vector<TAABB> boxes(kSpread);
    for (int i = 0; i < kSpread; ++i) {
        const TVector4f c = SpreadPoint(i);
        // A unit cube spans ±0.5 around the object's centre.
        boxes[i] = TAABB{{{{c.X - 0.5f, c.Y - 0.5f, c.Z - 0.5f}}}, {{{c.X + 0.5f, c.Y + 0.5f, c.Z + 0.5f}}}};
    }
    const TVector3f origin{{{-600, 3, 7}}};
    // Because the direction has unit length, tNear is the distance from the origin to the box
    // entry.
    const TVector3f direction{{{1, 0, 0}}};
    for (auto _ : state) {
        int best = -1;
        float bestNear = 1e20f;
        for (int i = 0; i < kSpread; ++i) {
            float tNear = 0, tFar = 0;
            // Only a strictly nearer entry replaces the best, so on a tie the lowest index wins.
            if (RayIntersectAABB(origin, direction, boxes[i], tNear, tFar) && tNear < bestNear) {
                bestNear = tNear;
                best = i;
            }
        }
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_FlatRayCastBoxes);
BENCHMARK_BASELINE(BM_SceneRayCast, BM_FlatRayCastBoxes);

} // namespace
