// Name lookups and creation in the model, against the standard containers doing the same work.
// The last argument of each benchmark is the store's case flag: 0 looks names up without regard
// to case (baseline: a std::multimap ordered by osdep::CompareNoCase), 1 exactly (baseline: a
// std::map of std::u16string).
//   EntityByName/n/case, AttributeIndex/n/case, EnumValue/n: a lookup of every name, in another
//   order (and, without regard to case, in upper case); "ratio" is ours over the baseline.
//   CreateEntities/n/case, CreateAttributes/n/case: a new store (entity) with n names, then its
//   destruction, against entering the same names into both baseline containers; "ratio".
//   CreateEntitiesGrowth/case, CreateAttributesGrowth/case: 10^5 against 10^4; "scale";
//   BaselineCreateGrowth: the same for the baseline containers.
//   SortEntitiesGrowth: sorting 10^5 entities by identifier, then by name, against 10^4; "scale".
//   EntityByAlias/n, AttributeByAlias/n: GetEntityNoThrow and GetAttributeNoThrow of every alias
//   (in upper case) through the name map read from "name_map" and "attribute_map" instances,
//   against the same two lookups (alias to name, name to object) in std::maps of std::u16string
//   ordered by osdep::CompareNoCase; "ratio".
#include "bench/BaselineRatio.h"
#include "foundation/StringBase.h"
#include "foundation/osdep/CompareNoCase.h"
#include "model/ToEntityOv.h"
#include "model/ToInstOv.h"
#include "model/ToNameMapOv.h"
#include "model/ToStructureOv.h"
#include "values/IEnumOv.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using ko::xel::StringBase;

struct NoCaseLess {
    bool operator()(const std::u16string& a, const std::u16string& b) const {
        return ko::xel::osdep::CompareNoCase(a.c_str(), b.c_str()) < 0;
    }
};
using NoCaseMap = std::multimap<std::u16string, std::int32_t, NoCaseLess>;
using ExactMap = std::map<std::u16string, std::int32_t>;

// "Name_000123"-style names of mixed case, as models name their elements.
std::vector<std::u16string> MakeNames(std::int32_t n, const char16_t* stem) {
    std::vector<std::u16string> names;
    names.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        std::u16string name(stem);
        for (char c : std::to_string(i * 7919 % 1000003))
            name += static_cast<char16_t>(c);
        names.push_back(name);
    }
    return names;
}

// The names to look up: every one, shuffled, in upper case when case is ignored.
std::vector<std::u16string> Queries(const std::vector<std::u16string>& names, bool exact) {
    std::vector<std::u16string> queries = names;
    std::shuffle(queries.begin(), queries.end(), std::mt19937(42));
    if (!exact)
        for (std::u16string& q : queries)
            for (char16_t& c : q)
                if (c >= u'a' && c <= u'z')
                    c = static_cast<char16_t>(c - u'a' + u'A');
    return queries;
}

std::vector<StringBase> AsStrings(const std::vector<std::u16string>& texts) {
    std::vector<StringBase> strings;
    strings.reserve(texts.size());
    for (const std::u16string& t : texts)
        strings.emplace_back(t.c_str());
    return strings;
}

// The baseline lookup: the exact entry, or the first entry equal without regard to case.
std::int32_t BaselineFind(const ExactMap& exact, const NoCaseMap& noCase, const std::u16string& q,
                          bool caseSensitive) {
    if (caseSensitive) {
        const auto at = exact.find(q);
        return at == exact.end() ? 0 : at->second;
    }
    const auto at = noCase.lower_bound(q);
    return at == noCase.end() || NoCaseLess{}(q, at->first) ? 0 : at->second;
}

struct Baseline {
    ExactMap exact;
    NoCaseMap noCase;

    explicit Baseline(const std::vector<std::u16string>& names) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            exact.emplace(names[i], static_cast<std::int32_t>(i + 1));
            noCase.emplace(names[i], static_cast<std::int32_t>(i + 1));
        }
    }

    void LookUpAll(const std::vector<std::u16string>& queries, bool caseSensitive) const {
        std::int64_t sum = 0;
        for (const std::u16string& q : queries)
            sum += BaselineFind(exact, noCase, q, caseSensitive);
        benchmark::DoNotOptimize(sum);
    }
};

struct StoreDeleter {
    void operator()(ToStructureOv* store) const { ToStructureOv::DeleteDastru(store); }
};
using StorePtr = std::unique_ptr<ToStructureOv, StoreDeleter>;

StorePtr StoreWithEntities(const std::vector<std::u16string>& names, std::int32_t caseSensitive) {
    StorePtr store(ToStructureOv::CreateDastru());
    store->SetCaseSensitivity(caseSensitive);
    std::int32_t identifier = 0;
    for (const std::u16string& name : names)
        store->CreateEntity(StringBase(name.c_str()), ++identifier);
    return store;
}

// Times looking up every query with lookUp (whose answers are summed) against the baseline.
template <class LookUp>
void CompareLookups(benchmark::State& state, const std::vector<std::u16string>& names,
                    bool caseSensitive, LookUp lookUp) {
    const auto queries = Queries(names, caseSensitive);
    const auto ourQueries = AsStrings(queries);
    const Baseline baseline(names);
    bench::CompareWithBaseline(
        state,
        [&] {
            std::int64_t sum = 0;
            for (const StringBase& q : ourQueries)
                sum += lookUp(q);
            benchmark::DoNotOptimize(sum);
        },
        [&] { baseline.LookUpAll(queries, caseSensitive); });
}

void EntityByName(benchmark::State& state) {
    const bool caseSensitive = state.range(1) != 0;
    const auto names = MakeNames(static_cast<std::int32_t>(state.range(0)), u"Entity_");
    const StorePtr store = StoreWithEntities(names, caseSensitive);
    CompareLookups(state, names, caseSensitive,
                   [&](const StringBase& q) { return store->GetEntityByName(q) != nullptr; });
}

void AttributeIndex(benchmark::State& state) {
    const bool caseSensitive = state.range(1) != 0;
    const auto names = MakeNames(static_cast<std::int32_t>(state.range(0)), u"attribute_");
    StorePtr store(ToStructureOv::CreateDastru());
    store->SetCaseSensitivity(caseSensitive);
    ToEntityOv* entity = store->CreateEntity(u"Entity", 1);
    for (const std::u16string& name : names)
        entity->AddAttribute(StringBase(name.c_str()), Orvel::TYP_F64);
    CompareLookups(state, names, caseSensitive,
                   [&](const StringBase& q) { return entity->GetAttributeIndex(q); });
}

void EnumValue(benchmark::State& state) {
    const auto names = MakeNames(static_cast<std::int32_t>(state.range(0)), u"Item_");
    StorePtr store(ToStructureOv::CreateDastru());
    Orvel::IEnumOv* enumeration = store->CreateEnum(u"items");
    for (const std::u16string& name : names)
        enumeration->AppendItem(StringBase(name.c_str()));
    CompareLookups(state, names, false,
                   [&](const StringBase& q) { return enumeration->GetEnumValue(q); });
}

// Entering every name into both baseline containers, as the name index does, and dropping them.
void BaselineCreate(const std::vector<std::u16string>& names) {
    const Baseline baseline(names);
    benchmark::DoNotOptimize(baseline.exact.size());
}

void CreateEntitiesOnce(const std::vector<std::u16string>& names, std::int32_t caseSensitive) {
    const StorePtr store = StoreWithEntities(names, caseSensitive);
    benchmark::DoNotOptimize(store->CountEntities());
}

void CreateAttributesOnce(const std::vector<StringBase>& names, std::int32_t caseSensitive) {
    const StorePtr store(ToStructureOv::CreateDastru());
    store->SetCaseSensitivity(caseSensitive);
    ToEntityOv* entity = store->CreateEntity(u"Entity", 1);
    for (const StringBase& name : names)
        entity->AddAttribute(name, Orvel::TYP_F64);
    benchmark::DoNotOptimize(entity->CountAttributes());
}

constexpr std::int32_t kSmall = 10000;
constexpr std::int32_t kLarge = 100000;

void CreateEntities(benchmark::State& state) {
    const auto names = MakeNames(static_cast<std::int32_t>(state.range(0)), u"Entity_");
    const auto caseSensitive = static_cast<std::int32_t>(state.range(1));
    bench::CompareWithBaseline(
        state, [&] { CreateEntitiesOnce(names, caseSensitive); }, [&] { BaselineCreate(names); });
}

void CreateEntitiesGrowth(benchmark::State& state) {
    const auto large = MakeNames(kLarge, u"Entity_");
    const auto small = MakeNames(kSmall, u"Entity_");
    const auto caseSensitive = static_cast<std::int32_t>(state.range(0));
    bench::CompareGrowth(
        state, [&] { CreateEntitiesOnce(large, caseSensitive); },
        [&] { CreateEntitiesOnce(small, caseSensitive); });
}

// How the baseline's own work grows from 10^4 to 10^5 names, for comparison.
void BaselineCreateGrowth(benchmark::State& state) {
    const auto large = MakeNames(kLarge, u"Entity_");
    const auto small = MakeNames(kSmall, u"Entity_");
    bench::CompareGrowth(
        state, [&] { BaselineCreate(large); }, [&] { BaselineCreate(small); });
}

void CreateAttributes(benchmark::State& state) {
    const auto names = MakeNames(static_cast<std::int32_t>(state.range(0)), u"attribute_");
    const auto strings = AsStrings(names);
    const auto caseSensitive = static_cast<std::int32_t>(state.range(1));
    bench::CompareWithBaseline(
        state, [&] { CreateAttributesOnce(strings, caseSensitive); },
        [&] { BaselineCreate(names); });
}

void CreateAttributesGrowth(benchmark::State& state) {
    const auto large = AsStrings(MakeNames(kLarge, u"attribute_"));
    const auto small = AsStrings(MakeNames(kSmall, u"attribute_"));
    const auto caseSensitive = static_cast<std::int32_t>(state.range(0));
    bench::CompareGrowth(
        state, [&] { CreateAttributesOnce(large, caseSensitive); },
        [&] { CreateAttributesOnce(small, caseSensitive); });
}

// A store whose identifiers are in random order relative to the names, so that each of the two
// sorts starts from an order unrelated to its key.
StorePtr StoreToSort(std::int32_t n) {
    const auto names = MakeNames(n, u"Entity_");
    StorePtr store = StoreWithEntities(names, 0);
    std::mt19937 random(7);
    for (std::int32_t i = 1; i <= n; ++i)
        store->GetEntityByIndex(i)->SetIdentifier(static_cast<std::int32_t>(random() % 1000));
    return store;
}

void SortEntitiesGrowth(benchmark::State& state) {
    const StorePtr large = StoreToSort(kLarge);
    const StorePtr small = StoreToSort(kSmall);
    auto sortBoth = [](ToStructureOv& store) {
        store.SortEntities(1);
        store.SortEntities(0);
    };
    bench::CompareGrowth(
        state, [&] { sortBoth(*large); }, [&] { sortBoth(*small); });
}

// The two baseline lookups of an alias: to its name, then to the object.
struct AliasBaseline {
    std::map<std::u16string, std::u16string, NoCaseLess> toName;
    std::map<std::u16string, std::int32_t, NoCaseLess> objects;

    AliasBaseline(const std::vector<std::u16string>& names,
                  const std::vector<std::u16string>& aliases) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            toName.emplace(aliases[i], names[i]);
            objects.emplace(names[i], static_cast<std::int32_t>(i + 1));
        }
    }
    std::int32_t Find(const std::u16string& alias) const {
        const auto name = toName.find(alias);
        const auto object = objects.find(name == toName.end() ? alias : name->second);
        return object == objects.end() ? 0 : object->second;
    }
};

// Times looking up every alias with lookUp against the baseline's two lookups.
template <class LookUp>
void CompareAliasLookups(benchmark::State& state, const std::vector<std::u16string>& names,
                         const std::vector<std::u16string>& aliases, LookUp lookUp) {
    const auto queries = Queries(aliases, false);
    const auto ourQueries = AsStrings(queries);
    const AliasBaseline baseline(names, aliases);
    // The name map reads the instances at its first use; lookups are what is measured.
    benchmark::DoNotOptimize(lookUp(ourQueries.front()));
    bench::CompareWithBaseline(
        state,
        [&] {
            std::int64_t found = 0;
            for (const StringBase& q : ourQueries)
                found += lookUp(q) != nullptr;
            benchmark::DoNotOptimize(found);
        },
        [&] {
            std::int64_t sum = 0;
            for (const std::u16string& q : queries)
                sum += baseline.Find(q);
            benchmark::DoNotOptimize(sum);
        });
}

// A store with the entities names and the two entities that hold aliases.
StorePtr StoreWithNameMap(const std::vector<std::u16string>& names) {
    StorePtr store = StoreWithEntities(names, 0);
    ToEntityOv* attributeMap = store->CreateEntity(u"attribute_map", 0);
    attributeMap->MarkAsSpecialEntity(Orvel::SPECIAL_NAME_MAP);
    attributeMap->AddAttribute(u"attribute_name", Orvel::TYP_STRING);
    attributeMap->AddAttribute(u"alias_names", Orvel::TYP_STRING, AGGR_SEQUENCE, 1, 0);
    ToEntityOv* nameMap = store->CreateEntity(u"name_map", 0);
    nameMap->MarkAsSpecialEntity(Orvel::SPECIAL_NAME_MAP);
    nameMap->AddAttribute(u"entity_name", Orvel::TYP_STRING);
    nameMap->AddAttribute(u"alias_names", Orvel::TYP_STRING, AGGR_SEQUENCE, 1, 0);
    nameMap->AddAttribute(u"attribute_mapping", attributeMap, AGGR_SEQUENCE, 0, 0);
    return store;
}

// A new instance of entity whose string attributes get the texts.
ToInstOv* MapInstance(ToEntityOv* entity, const char16_t* nameAttribute, const std::u16string& name,
                      const std::u16string& alias) {
    Orvel::cErrCodeOv code = Orvel::ERR_OK;
    ToInstOv* instance = entity->CreateInstance(&code);
    const StringBase texts[] = {StringBase(name.c_str()), StringBase(alias.c_str())};
    instance->SetVal(StringBase(nameAttribute), 1, 1, &texts[0], Orvel::TYP_STRING);
    instance->SetVal(StringBase(u"alias_names"), 1, 1, &texts[1], Orvel::TYP_STRING);
    return instance;
}

void EntityByAlias(benchmark::State& state) {
    const auto names = MakeNames(static_cast<std::int32_t>(state.range(0)), u"aoEntity_");
    const auto aliases = MakeNames(static_cast<std::int32_t>(state.range(0)), u"Alias_");
    const StorePtr store = StoreWithNameMap(names);
    ToEntityOv* nameMap = store->GetEntityByName(u"name_map");
    for (std::size_t i = 0; i < names.size(); ++i)
        MapInstance(nameMap, u"entity_name", names[i], aliases[i]);
    CompareAliasLookups(state, names, aliases,
                        [&](const StringBase& q) { return store->GetEntityNoThrow(q); });
}

void AttributeByAlias(benchmark::State& state) {
    const auto names = MakeNames(static_cast<std::int32_t>(state.range(0)), u"attribute_");
    const auto aliases = MakeNames(static_cast<std::int32_t>(state.range(0)), u"Alias_");
    const StorePtr store = StoreWithNameMap({});
    ToEntityOv* entity = store->CreateEntity(u"Entity", 1);
    ToInstOv* entityMap =
        MapInstance(store->GetEntityByName(u"name_map"), u"entity_name", u"Entity", u"Entity");
    ToEntityOv* attributeMap = store->GetEntityByName(u"attribute_map");
    for (std::size_t i = 0; i < names.size(); ++i) {
        entity->AddAttribute(StringBase(names[i].c_str()), Orvel::TYP_F64);
        ToInstOv* mapping = MapInstance(attributeMap, u"attribute_name", names[i], aliases[i]);
        entityMap->SetVal(StringBase(u"attribute_mapping"), static_cast<std::int32_t>(i + 1), 1,
                          &mapping, Orvel::TYP_REF);
    }
    Orvel::IEntityOv* asInterface = entity;
    CompareAliasLookups(state, names, aliases,
                        [&](const StringBase& q) { return asInterface->GetAttributeNoThrow(q); });
}

BENCHMARK(EntityByAlias)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(AttributeByAlias)->Arg(200)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(EntityByName)
    ->ArgsProduct({{1000, 100000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();
BENCHMARK(AttributeIndex)
    ->ArgsProduct({{200, 10000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();
BENCHMARK(EnumValue)->Arg(1000)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(CreateEntities)
    ->ArgsProduct({{kLarge}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(CreateEntitiesGrowth)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BaselineCreateGrowth)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(CreateAttributes)
    ->ArgsProduct({{kLarge}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(CreateAttributesGrowth)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(SortEntitiesGrowth)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
