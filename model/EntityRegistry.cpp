// The store's entity registry: the entity list, its name index, the schema name and the type
// strings.
#include "foundation/MemAlloc.h"
#include "model/ToEntityOv.h"
#include "model/ToStructureOv.h"
#include "values/StringUtilities.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <numeric>
#include <utility>
#include <vector>

using ko::xel::StringBase;
using Orvel::cErrCodeOv;

namespace {

// Frees the array alone; the entities or instances it points to stay as they are. The list comes
// by reference so that the caller's own pointer is null afterwards.
template <class T> void FreeList(T**& list) noexcept {
    ko::xel::MemFree(list);
    list = nullptr;
}

// Dense ranks of the keys: equal keys (neither less) share one rank. The keys are sorted beside
// their positions, so each comparison reads the keys themselves and nothing through an index.
template <class Key, class Less>
std::vector<std::uint32_t> Ranks(const std::vector<Key>& keys, Less less) {
    struct Entry {
        Key key;
        std::uint32_t position;
    };
    std::vector<Entry> entries;
    entries.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        entries.push_back({keys[i], static_cast<std::uint32_t>(i)});
    // The sort may leave equal keys in any order, which does no harm because they get the same
    // rank. Keys 30, 10, 30 sort to 10, 30, 30 and give the ranks 1, 0, 1 in their original
    // positions.
    std::sort(entries.begin(), entries.end(),
              [&](const Entry& a, const Entry& b) { return less(a.key, b.key); });
    std::vector<std::uint32_t> ranks(keys.size());
    std::uint32_t rank = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Sorted neighbours are never in falling order, so "previous less than this one" is enough
        // to tell a new key from a repeated one.
        if (i > 0 && less(entries[i - 1].key, entries[i].key))
            ++rank;
        ranks[entries[i].position] = rank;
    }
    return ranks;
}

// A name as the sort reads it: its units and their number.
struct NameKey {
    // Points into a buffer held elsewhere, which must neither move nor go while the key is in use.
    const char16_t* text;
    std::uint32_t size;
};

// Replays a selection sort over ranks: for each position i the candidate is the first smallest
// rank from i on (a later one replaces it only when strictly smaller), and exchange(i, j) swaps
// it into place. A segment tree over the positions still to sort finds each candidate in
// O(log n) instead of a scan, so the whole sort is O(n log n) with the exchanges unchanged.
template <class Exchange>
void ReplaySelectionSort(std::vector<std::uint32_t> ranks, Exchange exchange) {
    const std::size_t n = ranks.size();
    std::size_t leaves = 1;
    while (leaves < n)
        leaves *= 2;
    struct Node {
        std::uint32_t rank;
        std::uint32_t position;
    };
    // Loses against every real rank, since dense ranks stay below the number of keys. It marks
    // positions already sorted and also fills the spare leaves: 5 ranks take 8 leaves, of which
    // the last three stay like this.
    constexpr Node kDone{UINT32_MAX, UINT32_MAX};
    std::vector<Node> tree(2 * leaves, kDone);
    // Equal ranks go to the lower position. This is what makes the first of several smallest
    // entries win, as in a scan from the left.
    auto better = [](const Node& a, const Node& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.position < b.position;
    };
    auto set = [&](std::size_t position, Node node) {
        // The children of node k are 2k and 2k + 1, so halving the index climbs to the root at 1.
        // With 4 leaves, position 2 sits at node 6, and a change there refreshes nodes 3 and 1.
        std::size_t at = leaves + position;
        tree[at] = node;
        for (at /= 2; at >= 1; at /= 2)
            tree[at] = better(tree[2 * at], tree[2 * at + 1]) ? tree[2 * at] : tree[2 * at + 1];
    };
    for (std::size_t i = 0; i < n; ++i)
        tree[leaves + i] = {ranks[i], static_cast<std::uint32_t>(i)};
    // From the last inner node down to the root, so that both children are ready before their
    // parent is worked out.
    for (std::size_t at = leaves - 1; at >= 1; --at)
        tree[at] = better(tree[2 * at], tree[2 * at + 1]) ? tree[2 * at] : tree[2 * at + 1];
    // The last position needs no step, as only one entry is left for it. Equal ranks can change
    // their order: for A, B, C with ranks 1, 1, 0 the first step swaps A and C, the second keeps
    // B, and the result is C, B, A, where a stable sort would give C, A, B.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const std::size_t j = tree[1].position;
        exchange(i, j);
        // The ranks follow the exchange so that they keep describing the list. Leaf j is then
        // written before leaf i is closed: when both are the same position, the other order would
        // put a finished entry back into the running.
        std::swap(ranks[i], ranks[j]);
        set(j, {ranks[j], static_cast<std::uint32_t>(j)});
        set(i, kDone);
    }
}

} // namespace

// Gives null for an empty name, for a name already taken and for a shortage of memory alike; the
// caller cannot tell them apart.
ToEntityOv* ToStructureOv::CreateEntity(const StringBase& name, std::int32_t identifier) {
    if (name.IsEmpty() || DoesEntityExist(name))
        return nullptr;
    ToEntityOv* entity = nullptr;
    bool listed = false;
    try {
        entity = new ToEntityOv(name, this);
        entity->SetIdentifier(identifier);
        entities_.PushBack(entity);
        listed = true;
        // The last step that can fail. The handler below takes back only the list entry, so an
        // insertion that throws must leave nothing of the entity in the index.
        entityIndex_->Insert(entity->name_, entity);
    } catch (const std::bad_alloc&) {
        if (listed)
            entities_.PopBack();
        delete entity;
        return nullptr;
    }
    return entity;
}

// The link is entered on both sides, and only once the new entity exists, so a refused name leaves
// the base entity unchanged.
ToEntityOv* ToStructureOv::CreateSubEntityWithoutAttributes(const StringBase& name,
                                                            ToEntityOv* baseEntity,
                                                            std::int32_t identifier) {
    if (!baseEntity)
        return nullptr;
    ToEntityOv* entity = CreateEntity(name, identifier);
    if (!entity)
        return nullptr;
    baseEntity->AddSubtype(entity);
    entity->AddSupertype(baseEntity);
    entity->MarkAsSpecialEntity(baseEntity->IsSpecialEntity());
    return entity;
}

ToEntityOv* ToStructureOv::CreateSubEntity(const StringBase& name, ToEntityOv* baseEntity,
                                           std::int32_t identifier) {
    ToEntityOv* entity = CreateSubEntityWithoutAttributes(name, baseEntity, identifier);
    // A null base entity has already led to a null result here, so it is not read through.
    if (entity)
        entity->CopyAttributesFrom(baseEntity, baseEntity->CountAttributes());
    return entity;
}

// The case setting is read at each call. CreateEntity relies on this answer to keep names
// distinct.
std::int32_t ToStructureOv::DoesEntityExist(const StringBase& name) const {
    return entityIndex_->Contains(name, caseSensitivity_ != 0);
}

ToEntityOv* ToStructureOv::GetEntityByName(const StringBase& name) const {
    return entityIndex_->Find(name, caseSensitivity_ != 0);
}

// Positions run from 1 to CountEntities(); anything outside gives null.
ToEntityOv* ToStructureOv::GetEntityByIndex(std::int32_t n) const {
    if (n < 1 || n > CountEntities())
        return nullptr;
    return *entities_.At(static_cast<std::uint32_t>(n - 1));
}

// The reverse of GetEntityByIndex, found by a linear search. As positions start at 1, 0 is free to
// mean that the entity is not in the list.
std::int32_t ToStructureOv::GetEntityIndex(const ToEntityOv* entity) const {
    const auto at = std::find(entities_.Begin(), entities_.End(), entity);
    return at == entities_.End() ? 0 : static_cast<std::int32_t>(at - entities_.Begin()) + 1;
}

std::int32_t ToStructureOv::CountEntities() const {
    return static_cast<std::int32_t>(entities_.Size());
}

// Hands out the registry's own storage, not a copy: SortEntities reorders what the caller sees,
// and creating or deleting an entity can make the pointer stale.
ToEntityOv** ToStructureOv::ListEntities() {
    return entities_.Begin();
}

cErrCodeOv ToStructureOv::DeleteEntityByName(const StringBase& name) {
    ToEntityOv* entity = GetEntityByName(name);
    return entity ? DeleteEntity(entity) : Orvel::ERR_ENTITY;
}

cErrCodeOv ToStructureOv::DeleteEntity(ToEntityOv* entity) {
    // Looked up before anything is read through the pointer, so one that is not registered here
    // ends with an error and is not followed.
    const std::int32_t n = GetEntityIndex(entity);
    if (n == 0)
        return Orvel::ERR_ENTITY;
    // Only live instances stand in the way; those waiting in the deleted list do not.
    if (entity->live_.Count() != 0)
        return Orvel::ERR_ENTITY_HAS_INSTANCES;
    // The schema reader deletes placeholders that other entities still name as supertype,
    // subtype or select type: no link may be left dangling.
    for (ToEntityOv** other = entities_.Begin(); other != entities_.End(); ++other)
        if (*other != entity)
            (*other)->ForgetEntity_(entity);
    nameMap_->Reset();
    // The name is read from the entity itself, so it has to leave the index before it is
    // destroyed.
    entityIndex_->Erase(entity->name_, entity);
    entities_.Erase(static_cast<std::uint32_t>(n - 1));
    delete entity;
    // Type strings are kept as long as a single entity remains and go together with the last one.
    if (entities_.IsEmpty())
        typeStrings_.Clear();
    return Orvel::ERR_OK;
}

// Stops at the first modified entity and reports 1, whatever non-zero value that entity gave.
std::int32_t ToStructureOv::GetModified() const {
    for (ToEntityOv* const* entity = entities_.Begin(); entity != entities_.End(); ++entity)
        if ((*entity)->GetModified() != 0)
            return 1;
    return 0;
}

void ToStructureOv::SetModified() {
    for (ToEntityOv** entity = entities_.Begin(); entity != entities_.End(); ++entity)
        (*entity)->SetModified();
}

// GetModified can still report 1 afterwards: an entity counts as modified while its deleted list
// holds instances, and resetting does not empty that list.
void ToStructureOv::ResetModified() {
    for (ToEntityOv** entity = entities_.Begin(); entity != entities_.End(); ++entity)
        (*entity)->ResetModified();
}

// Mode 0 sorts by name and mode 1 by identifier; any other mode leaves the order alone and still
// reports success. The exchanges start only after all working memory has been obtained, so a
// failed allocation leaves the list as it was.
cErrCodeOv ToStructureOv::SortEntities(std::int32_t mode) {
    const std::size_t n = entities_.Size();
    if (n < 2 || (mode != 0 && mode != 1))
        return Orvel::ERR_OK;
    std::vector<std::uint32_t> ranks;
    if (mode == 0) {
        // The keys side by side in one buffer, so the sort's reads stay close together:
        // lower-cased when case is ignored, the names as they are otherwise.
        std::size_t units = 0;
        for (ToEntityOv** entity = entities_.Begin(); entity != entities_.End(); ++entity)
            units += (*entity)->name_.Size();
        std::vector<char16_t> text;
        text.reserve(units);
        // Offsets, not pointers, because the buffer may still move while names are added to it.
        // The keys with their pointers are built only when the text is complete.
        std::vector<std::size_t> starts;
        starts.reserve(n);
        for (ToEntityOv** entity = entities_.Begin(); entity != entities_.End(); ++entity) {
            const StringBase& name = (*entity)->name_;
            starts.push_back(text.size());
            if (caseSensitivity_) {
                text.insert(text.end(), name.CStr(), name.CStr() + name.Size());
            } else {
                const StringBase lower = MakeLower(name);
                text.insert(text.end(), lower.CStr(), lower.CStr() + lower.Size());
            }
        }
        std::vector<NameKey> names;
        names.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            // A name ends where the next begins, the last one at the end of the buffer. "ab" and
            // "cde" start at 0 and 2 in 5 units, which gives the sizes 2 and 3.
            const std::size_t last = i + 1 < n ? starts[i + 1] : text.size();
            names.push_back(
                {text.data() + starts[i], static_cast<std::uint32_t>(last - starts[i])});
        }
        ranks = Ranks(names, [](NameKey a, NameKey b) {
            return ko::xel::osdep::CompareNoCase(a.text, a.text + a.size, b.text, b.text + b.size) <
                   0;
        });
    } else {
        std::vector<std::int32_t> identifiers;
        identifiers.reserve(n);
        for (ToEntityOv** entity = entities_.Begin(); entity != entities_.End(); ++entity)
            identifiers.push_back((*entity)->GetIdentifier());
        ranks = Ranks(identifiers, [](std::int32_t a, std::int32_t b) { return a < b; });
    }
    // Only the pointers in the list change places, so entities stay where they are in memory while
    // their positions as given by GetEntityIndex change.
    ReplaySelectionSort(std::move(ranks), [this](std::size_t i, std::size_t j) {
        std::swap(*entities_.At(static_cast<std::uint32_t>(i)),
                  *entities_.At(static_cast<std::uint32_t>(j)));
    });
    return Orvel::ERR_OK;
}

// Stops at the first failure and keeps the partners completed until then. A later call passes over
// those, since they already carry the mark 3.
cErrCodeOv ToStructureOv::CompleteInverseAttributes() {
    for (ToEntityOv** at = entities_.Begin(); at != entities_.End(); ++at) {
        ToEntityOv* entity = *at;
        for (std::int32_t a = 1; a <= entity->CountAttributes(); ++a) {
            const ToAttributeOv* attribute = entity->GetAttributInfo(a);
            if (attribute->GetAttrBez(ATTR_INVERSE) != 1)
                continue;
            ToEntityOv* referenced = entity->GetAttRef(a, 1);
            if (!referenced)
                return Orvel::ERR_ENTITY;
            const StringBase partnerName = entity->GetBaseAttrOfInverse(a);
            ToAttributeOv* partner =
                referenced->GetAttributInfo(referenced->GetAttributeIndex(partnerName));
            if (!partner)
                return Orvel::ERR_ATTR_NOT_FOUND;
            if (partner->GetAttrBez(ATTR_INVERSE) == 3)
                continue;
            const cErrCodeOv result = referenced->AttachInverse(partnerName, attribute->GetName());
            if (result != Orvel::ERR_OK)
                return result;
            // Set only after the attachment succeeded, so that a failed partner is tried again by
            // the next call.
            partner->SetAttrBez(ATTR_INVERSE, 3);
        }
    }
    return Orvel::ERR_OK;
}

void ToStructureOv::SetSchema(const StringBase& schema) {
    schema_ = schema;
}

void ToStructureOv::SetSchema(StringBase&& schema) noexcept {
    schema_ = std::move(schema);
}

StringBase ToStructureOv::GetSchema() const {
    return schema_;
}

void ToStructureOv::DeleteEntityList(ToEntityOv**& list) noexcept {
    FreeList(list);
}

// The counterpart of ToEntityOv::GetInstanceList, whose array is allocated for the caller.
void ToStructureOv::DeleteInstanceList(ToInstOv**& list) noexcept {
    FreeList(list);
}

// Strings made here last at most until DeleteEntity removes the last entity, which clears them
// all.
std::int32_t ToStructureOv::NewTypeString(std::int32_t typeClass) {
    return typeStrings_.NewTypeString(typeClass);
}

void ToStructureOv::SetTypeStringClass(std::int32_t n, std::int32_t typeClass) {
    typeStrings_.SetTypeStringClass(n, typeClass);
}

std::int32_t ToStructureOv::GetTypeStringClass(std::int32_t n) const {
    return typeStrings_.GetTypeStringClass(n);
}

std::int32_t ToStructureOv::AddToTypeString(std::int32_t n, const StringBase& word) {
    return typeStrings_.AddToTypeString(n, word);
}

std::int32_t ToStructureOv::RemoveFromTypeString(std::int32_t n, std::int32_t k) {
    return typeStrings_.RemoveFromTypeString(n, k);
}

StringBase ToStructureOv::GetTypeString(std::int32_t n, std::int32_t k) const {
    return typeStrings_.GetTypeString(n, k);
}

std::int32_t ToStructureOv::CountTypeStrings(std::int32_t n, std::int32_t& words) const {
    return typeStrings_.CountTypeStrings(n, words);
}
