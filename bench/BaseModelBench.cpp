// The built-in base model, CreateBaseModel ("ASAM", "1064"), into a store made outside the
// timing, against a baseline that builds the same 71 entity and 546 attribute records from the
// same rows with std::u16string names, each name set kept in an exact and a case-blind
// (osdep::CompareNoCase) std::map, copies of the supertype's attributes included.
//   BaseModelVersusMaps: "ratio" is our time over the baseline's; "ours_allocs" and
//   "baseline_allocs" count the allocations per build, on the task allocator and through
//   operator new alike.
#include "bench/BaselineRatio.h"
#include "foundation/StringBase.h"
#include "foundation/osdep/CompareNoCase.h"
#include "foundation/osdep/TaskAllocator.h"
#include "model/BaseModelTables.h"
#include "model/ToStructureOv.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Running total for the whole program, never reset, so each reader takes the difference of two
// snapshots, as the two timed closures in BaseModelVersusMaps do around their builds.
std::uint64_t operatorNewCalls = 0;

} // namespace

// Every operator new of the program, the library's included, is counted.
void* operator new(std::size_t bytes) {
    ++operatorNewCalls;
    // A request for zero bytes is raised to one, because malloc(0) may return null and a null here
    // means failure, while operator new has to return a usable pointer.
    if (void* p = std::malloc(bytes != 0 ? bytes : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
// The sized form is replaced along with the plain one, so that whichever form the compiler picks,
// memory from malloc goes back to free.
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace Orvel::basemodel;

std::uint64_t Allocations() {
    return operatorNewCalls + ko::xel::osdep::TaskAllocationCount();
}

// Names that differ only in case are equivalent under this order, since neither compares below the
// other. The comparison reads up to the first NUL.
struct NoCaseLess {
    bool operator()(const std::u16string& a, const std::u16string& b) const {
        return ko::xel::osdep::CompareNoCase(a.c_str(), b.c_str()) < 0;
    }
};

// A name index as the store keeps one: exact and case-blind, side by side.
template <class Value> struct NameMaps {
    std::map<std::u16string, Value> exact;
    std::multimap<std::u16string, Value, NoCaseLess> caseBlind;

    // A name inserted twice with the same spelling keeps its first value in exact but gets a
    // second entry in caseBlind. "Ab" and "AB" are two keys in exact and two equivalent entries in
    // caseBlind.
    void Insert(const std::u16string& name, Value value) {
        exact.emplace(name, value);
        caseBlind.emplace(name, value);
    }
};

struct AttributeRecord {
    std::u16string name;
    std::u16string inverse;
    Orvel::cValTypOv type;
    std::int32_t aggregate;
    std::int32_t lower;
    std::int32_t upper;
    std::int32_t specifiers[10];
    std::vector<std::int32_t> selects;
    bool bulk;
};

struct EntityRecord {
    std::u16string name;
    std::int32_t identifier = 0;
    std::int32_t supertype = kNoRow;
    std::vector<AttributeRecord> attributes;
    NameMaps<std::int32_t> attributeIndex;

    // The index entry has to come first: the move may empty record.name, and size() + 1 is the
    // 1-based position only before the push. The first attribute gets 1.
    void Add(AttributeRecord record) {
        attributeIndex.Insert(record.name, static_cast<std::int32_t>(attributes.size()) + 1);
        attributes.push_back(std::move(record));
    }
};

struct MapModel {
    // Held by pointer so that the raw pointers in entityIndex stay valid when this vector grows.
    std::vector<std::unique_ptr<EntityRecord>> entities;
    NameMaps<EntityRecord*> entityIndex;

    // The owning entity must already be in entities, because r.entity is used as a position there.
    void AddRow(std::int32_t row) {
        const AttributeRow& a = kAttributes[row];
        const ResolvedAttribute& r = kResolvedAttributes[row];
        // The two empty braces zero all ten specifiers and leave selects empty; the lines below
        // fill in only what the row provides.
        AttributeRecord record{std::u16string(a.name),
                               std::u16string(a.spec.inverse),
                               a.type.type,
                               a.aggregate,
                               a.lower,
                               a.upper,
                               {},
                               {},
                               a.spec.bulk};
        record.specifiers[7] = a.spec.optional;
        record.specifiers[5] = a.spec.aggrtype;
        if (r.referenced != kNoRow)
            record.selects.push_back(r.referenced);
        if (r.secondSelect != kNoRow)
            record.selects.push_back(r.secondSelect);
        entities[static_cast<std::size_t>(r.entity)]->Add(std::move(record));
    }

    // Expects an empty model, because table rows double as positions in entities. A supertype must
    // stand in an earlier row than its subtypes.
    void Build() {
        std::int32_t next = 0;
        for (std::int32_t row = 0; row < kEntityCount; ++row) {
            auto entity = std::make_unique<EntityRecord>();
            entity->name = kEntities[row].name;
            entity->identifier = kEntities[row].identifier;
            entity->supertype = kSupertypeRows[row];
            if (entity->supertype != kNoRow) {
                // Each attribute is copied by value, so marking it in slot 0 leaves the
                // supertype's own record unchanged. Attributes the supertype had itself inherited
                // are copied along.
                for (AttributeRecord copy :
                     entities[static_cast<std::size_t>(entity->supertype)]->attributes) {
                    copy.specifiers[0] = 1;
                    entity->Add(std::move(copy));
                }
            }
            entityIndex.Insert(entity->name, entity.get());
            entities.push_back(std::move(entity));
            // The cursor only moves forward, which relies on the attribute rows being grouped in
            // entity order. If rows 0 to 2 belong to entity 0 and row 3 to entity 1, the first
            // pass stops at 3. Rows marked Later are stepped over here.
            for (; next < kAttributeCount && kResolvedAttributes[next].entity <= row; ++next) {
                if (kAttributes[next].added == Added::WithEntity)
                    AddRow(next);
            }
        }
        // These rows wait until every entity exists, so they land behind the entity's other
        // attributes and are not copied into its subtypes.
        for (std::int32_t row = 0; row < kAttributeCount; ++row) {
            if (kAttributes[row].added == Added::Later)
                AddRow(row);
        }
    }
};

void BaseModelVersusMaps(benchmark::State& state) {
    const ko::xel::StringBase name(u"ASAM");
    const ko::xel::StringBase version(u"1064");
    bench::SideTimes times;
    std::uint64_t oursAllocations = 0;
    std::uint64_t baselineAllocations = 0;
    for (auto _ : state) {
        // Made and destroyed outside the timing, on both sides.
        ToStructureOv* store = ToStructureOv::CreateDastru();
        auto model = std::make_unique<MapModel>();
        auto ours = [&] {
            const std::uint64_t before = Allocations();
            store->CreateBaseModel(name, version);
            oursAllocations += Allocations() - before;
        };
        auto baseline = [&] {
            const std::uint64_t before = Allocations();
            model->Build();
            baselineAllocations += Allocations() - before;
        };
        times.RunPair(state, ours, baseline);
        benchmark::DoNotOptimize(store->CountEntities());
        benchmark::DoNotOptimize(model->entities.size());
        ToStructureOv::DeleteDastru(store);
    }
    times.Report(state, "ratio", "ours_s", "baseline_s");
    // The sums cover all iterations, and kAvgIterations divides them: 3000 allocations over 3
    // iterations are reported as 1000.
    state.counters["ours_allocs"] = benchmark::Counter(static_cast<double>(oursAllocations),
                                                       benchmark::Counter::kAvgIterations);
    state.counters["baseline_allocs"] = benchmark::Counter(static_cast<double>(baselineAllocations),
                                                           benchmark::Counter::kAvgIterations);
}

BENCHMARK(BaseModelVersusMaps)->Unit(benchmark::kMicrosecond)->UseManualTime();

} // namespace
