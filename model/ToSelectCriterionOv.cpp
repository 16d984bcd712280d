/*
 * Holds one search condition on an attribute: a name, an operator, operand values and the case and
 * wildcard settings used to compare them. Set stores a dotted name whole; Separate then splits it
 * into links joined by next_, one per part, and moves the operands to the last link, where
 * GetOperandValue looks for them. The Validate methods follow such a chain through the reference
 * attributes of a model, so a dotted name has to be separated first. Each link remembers the
 * channel index of its own name under a stamp, which every change of the name sets back to 0.
 */
#include "model/ToSelectCriterionOv.h"

#include "model/ToEntityOv.h"
#include "model/ToInstOv.h"
#include "model/ToStructureOv.h"
#include "values/GibWertLaenge.h"
#include "values/ToGenValsOv.h"

#include <new>
#include <unordered_set>
#include <vector>

using ko::xel::StringBase;
using Orvel::cErrCodeOv;
using Orvel::cValTypOv;
using Orvel::ToGenValsOv;

namespace {

// Operands live on the task allocator like the criteria that own them.
void DeleteOperands(ToGenValsOv* operands) noexcept {
    if (operands != nullptr) {
        // The object was built by placement new, so its destructor runs by hand before the memory
        // goes back to the task allocator; a plain delete would not match.
        operands->~ToGenValsOv();
        ko::xel::MemFree(operands);
    }
}

// count values of type from data, or null when memory runs out. A type without elements keeps
// its code and count, so that the evaluation can refuse it.
ToGenValsOv* NewOperands(cValTypOv type, std::int32_t count, const void* data) noexcept {
    void* memory = ko::xel::MemAllocPlain(sizeof(ToGenValsOv));
    if (memory == nullptr)
        return nullptr;
    // The length per value decides which constructor is used: a type with a length of 0 or less
    // gets no data, whatever the caller passed.
    const bool withElements = Orvel::GibWertLaenge(type) > 0;
    ToGenValsOv* operands = nullptr;
    try {
        operands = withElements ? new (memory) ToGenValsOv(type, count, data)
                                : new (memory) ToGenValsOv(type, count, nullptr, true);
    } catch (const std::bad_alloc&) {
        // The constructor threw, so no object exists and only the raw memory is given back.
        ko::xel::MemFree(memory);
        return nullptr;
    }
    // The constructor can also end without data and without a throw. That counts as a failure only
    // when there were values to copy; a count of 0 or null data is a valid result.
    if (withElements && count > 0 && data != nullptr && operands->GetData() == nullptr) {
        DeleteOperands(operands);
        return nullptr;
    }
    return operands;
}

ToGenValsOv* CopyOperands(const ToGenValsOv& source) noexcept {
    return NewOperands(source.GetType(), source.GetCount(), source.GetData());
}

} // namespace

ToSelectCriterionOv::ToSelectCriterionOv() = default;

ToSelectCriterionOv::ToSelectCriterionOv(const ToSelectCriterionOv* source) {
    // A null source leaves a default criterion.
    if (source != nullptr)
        Copy(*source);
}

ToSelectCriterionOv::ToSelectCriterionOv(const ToSelectCriterionOv& source) {
    Copy(source);
}

ToSelectCriterionOv& ToSelectCriterionOv::operator=(const ToSelectCriterionOv& source) {
    if (this != &source)
        Copy(source);
    return *this;
}

ToSelectCriterionOv::~ToSelectCriterionOv() {
    DropOperandsAndChain_();
}

void ToSelectCriterionOv::DropOperandsAndChain_() noexcept {
    // Covers both places operands can be: here when the criterion has no chain, or on the last
    // link, whose own destructor frees them.
    DeleteOperands(operands_);
    operands_ = nullptr;
    // Each link is cut off before it goes, so a long chain does not recurse through the
    // destructors.
    ToSelectCriterionOv* link = next_;
    next_ = nullptr;
    while (link != nullptr) {
        ToSelectCriterionOv* after = link->next_;
        link->next_ = nullptr;
        delete link;
        link = after;
    }
}

void ToSelectCriterionOv::TakeSettings_(const ToSelectCriterionOv& source) noexcept {
    caseSensitivity_ = source.caseSensitivity_;
    oneChar_ = source.oneChar_;
    anyRun_ = source.anyRun_;
    escape_ = source.escape_;
    operator_ = source.operator_;
}

// A copy that fails for lack of memory is reported by no code and no throw. The criterion then has
// neither operands nor chain, so Get answers ERR_NO_OPERAND instead of showing a shortened name
// with wrong values.
void ToSelectCriterionOv::Copy(const ToSelectCriterionOv& source) {
    if (!Copy_(source))
        DropOperandsAndChain_();
}

bool ToSelectCriterionOv::Copy_(const ToSelectCriterionOv& source) {
    if (&source == this)
        return true;
    // The old operands and chain go only after the copy: the source may be one of this
    // criterion's own links.
    ToGenValsOv* oldOperands = operands_;
    ToSelectCriterionOv* oldChain = next_;
    // Detached first, so that the loop builds on an empty criterion while the old parts stay
    // readable. With a.b.c, copying from its own link b gives b.c here, and only then are the old
    // b and c deleted.
    operands_ = nullptr;
    next_ = nullptr;
    bool whole = true;
    try {
        ToSelectCriterionOv* link = this;
        for (const ToSelectCriterionOv* from = &source;;) {
            link->TakeSettings_(*from);
            link->name_ = from->name_;
            // The index remembered for the old name must not be used for the new one.
            link->indexStamp_ = 0;
            if (from->operands_ != nullptr) {
                link->operands_ = CopyOperands(*from->operands_);
                // Operands mark the end of a chain, so the copy stops at the link that has them,
                // whether or not copying them succeeded.
                whole = link->operands_ != nullptr;
                break;
            }
            if (from->next_ == nullptr)
                break;
            link->next_ = NewLink_();
            if (link->next_ == nullptr) {
                whole = false;
                break;
            }
            link = link->next_;
            from = from->next_;
        }
    } catch (const std::bad_alloc&) {
        whole = false;
    }
    DeleteOperands(oldOperands);
    // The old chain's first link owns the rest of it.
    delete oldChain;
    return whole;
}

cErrCodeOv ToSelectCriterionOv::Set(const StringBase& name, Orvel::cFilterOperatorOv op,
                                    cValTypOv type, const void* data, std::int32_t count) {
    try {
        // The name is copied before anything else changes, so a failure here leaves the criterion
        // untouched. A failure at the operands comes later: the new name and operator then stand
        // without operands.
        name_ = name;
    } catch (const std::bad_alloc&) {
        return Orvel::ERR_NO_MEMORY;
    }
    indexStamp_ = 0;
    operator_ = op;
    DropOperandsAndChain_();
    // Only texts can be compared without regard to case, so other types drop a setting left from
    // an earlier use.
    if (type != Orvel::TYP_STRING)
        caseSensitivity_ = 1;
    operands_ = NewOperands(type, count, data);
    return operands_ != nullptr ? Orvel::ERR_OK : Orvel::ERR_NO_MEMORY;
}

cErrCodeOv ToSelectCriterionOv::Get(StringBase& name, Orvel::cFilterOperatorOv& op, cValTypOv& type,
                                    const void*& data, std::int32_t& count) const {
    // Gives the full dotted name, so a caller sees the same name before and after Separate.
    name = GetLongAttributeName();
    op = operator_;
    const ToGenValsOv* operands = GetOperandValue();
    if (operands == nullptr) {
        type = Orvel::TYP_NONE;
        count = 0;
        data = nullptr;
        return Orvel::ERR_NO_OPERAND;
    }
    type = operands->GetType();
    // Points into the criterion's own operands: valid until the next Set or Copy, or until the
    // criterion is deleted.
    data = operands->GetData();
    count = operands->GetCount();
    return Orvel::ERR_OK;
}

cErrCodeOv ToSelectCriterionOv::Get(StringBase& name, Orvel::cFilterOperatorOv& op, cValTypOv& type,
                                    void*& data, std::int32_t& count) const {
    const void* operands = nullptr;
    const cErrCodeOv code = Get(name, op, type, operands, count);
    // The same storage as in the const overload, so writing through it changes the criterion's
    // operands.
    data = const_cast<void*>(operands);
    return code;
}

void ToSelectCriterionOv::SetAttributeName(const StringBase& name) {
    // Renames this link alone; the links behind it and the operands stay.
    name_ = name;
    indexStamp_ = 0;
}

// The reverse of Separate: links a, b and c give a.b.c.
StringBase ToSelectCriterionOv::GetLongAttributeName() const {
    StringBase name(name_);
    for (const ToSelectCriterionOv* link = next_; link != nullptr; link = link->next_) {
        name.Append(u'.');
        name.Append(link->name_);
    }
    return name;
}

const ToGenValsOv* ToSelectCriterionOv::GetOperandValue() const noexcept {
    const ToSelectCriterionOv* last = this;
    while (last->next_ != nullptr)
        last = last->next_;
    return last->operands_;
}

// Settings are kept alike on all links, because the operands are compared with those of the last
// one, while callers hold the first.
void ToSelectCriterionOv::SetCaseSensitivity(std::int32_t caseSensitive) noexcept {
    for (ToSelectCriterionOv* link = this; link != nullptr; link = link->next_)
        link->caseSensitivity_ = caseSensitive;
}

void ToSelectCriterionOv::GetWildcards(char16_t& oneChar, char16_t& anyRun,
                                       char16_t& escape) const noexcept {
    oneChar = oneChar_;
    anyRun = anyRun_;
    escape = escape_;
}

void ToSelectCriterionOv::SetWildcards(char16_t oneChar, char16_t anyRun,
                                       char16_t escape) noexcept {
    for (ToSelectCriterionOv* link = this; link != nullptr; link = link->next_) {
        link->oneChar_ = oneChar;
        link->anyRun_ = anyRun;
        link->escape_ = escape;
    }
}

ToSelectCriterionOv* ToSelectCriterionOv::NewLink_() noexcept {
    try {
        return new (std::nothrow) ToSelectCriterionOv();
    } catch (const std::bad_alloc&) {
        // An empty name takes memory too.
        return nullptr;
    }
}

cErrCodeOv ToSelectCriterionOv::Separate() {
    // All new links are made before anything changes, so a shortage of memory leaves the
    // criterion as it was; the name is read once, however many parts it has.
    if (name_.Find(u'.') == StringBase::npos)
        return Orvel::ERR_OK;
    ToSelectCriterionOv* first = nullptr;
    ToSelectCriterionOv* last = nullptr;
    std::uint32_t dot = name_.Find(u'.');
    try {
        // For ab.cd.e the first dot is at 2: begin is 3, the next dot is at 5, and the link gets
        // the 2 characters cd. Then begin is 6, no dot follows, and the size 7 leaves 1 character,
        // e. Empty parts are not refused: a..b makes a link with an empty name.
        while (dot != StringBase::npos) {
            const std::uint32_t begin = dot + 1;
            dot = name_.Find(u'.', begin);
            ToSelectCriterionOv* link = NewLink_();
            if (link == nullptr)
                throw std::bad_alloc();
            (last != nullptr ? last->next_ : first) = link;
            last = link;
            link->TakeSettings_(*this);
            link->name_.Assign(name_.CStr() + begin,
                               (dot == StringBase::npos ? name_.Size() : dot) - begin);
        }
        // Cut last, since the loop above reads the parts from this name; only the first part stays
        // here.
        name_.Resize(name_.Find(u'.'), u'\0');
        indexStamp_ = 0;
    } catch (const std::bad_alloc&) {
        // Frees the whole new chain, as each link deletes those behind it.
        delete first;
        return Orvel::ERR_NO_MEMORY;
    }
    // The operands belong to the end of the name, so they move from this link to the last new one.
    last->operands_ = operands_;
    operands_ = nullptr;
    // A link that was split before keeps its chain behind the new ones.
    last->next_ = next_;
    next_ = first;
    return Orvel::ERR_OK;
}

cErrCodeOv ToSelectCriterionOv::Validate(ToEntityOv* entity) {
    // The entity must not be null here, unlike in ValidateOnSubtype. Attribute indexes start at 1,
    // and 0 means that the entity has no such attribute.
    const std::int32_t index = entity->GetAttributeIndex(name_);
    if (index == 0)
        return Orvel::ERR_ATTR_NOT_FOUND;
    return next_ != nullptr ? next_->ValidateRecursive(entity, index) : Orvel::ERR_OK;
}

// Called on the link after the reference: index is the position in entity of the attribute named
// by the link before, and this link's name is looked up in the entities which that attribute may
// refer to.
cErrCodeOv ToSelectCriterionOv::ValidateRecursive(ToEntityOv* entity, std::int32_t index) {
    if (entity->GetAttributeDataType(index) != Orvel::TYP_REF)
        return Orvel::ERR_TYPE_MISMATCH;
    try {
        OwnedEntities_ selects(entity->GetAttRefSelects(index));
        // Without a list the count is 0, so the search ends at once with ERR_ATTR_NOT_FOUND.
        const std::int32_t count = selects != nullptr ? entity->CountAttRefSelects(index) : 0;
        return FindChain_(this, std::move(selects), count);
    } catch (const std::bad_alloc&) {
        return Orvel::ERR_NO_MEMORY;
    }
}

cErrCodeOv ToSelectCriterionOv::ValidateOnSubtype(ToEntityOv* entity) {
    try {
        // The entity itself comes first, and its subtypes are searched only when it lacks the
        // attribute. A null entity is allowed: the search skips it and answers ERR_ATTR_NOT_FOUND.
        const std::int32_t found = entity != nullptr ? entity->GetAttributeIndex(name_) : 0;
        if (found != 0)
            return next_ != nullptr ? next_->ValidateRecursive(entity, found) : Orvel::ERR_OK;
        ToEntityOv* const roots[] = {entity};
        return FindChain_(this, OwnedEntities_(nullptr), 1, roots);
    } catch (const std::bad_alloc&) {
        return Orvel::ERR_NO_MEMORY;
    }
}

void ToSelectCriterionOv::ReleaseEntities_::operator()(ToEntityOv** list) const noexcept {
    ToStructureOv::DeleteEntityList(list);
}

cErrCodeOv ToSelectCriterionOv::FindChain_(const ToSelectCriterionOv* link, OwnedEntities_ roots,
                                           std::int32_t count, ToEntityOv* const* borrowed) {
    // The recursive search's order with the links on a list instead of the stack, so a dotted
    // name of any length validates: per link, the entities its reference may point to in their
    // order, each searched with its subtypes depth first. An entity that has the link's name
    // goes on with the next link, and when that cannot be found there the search of this link
    // goes on where it was. Each entity is tried once per link, so a cycle of subtypes ends.
    struct Search {
        Search(const ToSelectCriterionOv* searched, OwnedEntities_ list, ToEntityOv* const* from,
               std::int32_t size)
            : link(searched), owned(std::move(list)), roots(from), count(size) {}
        const ToSelectCriterionOv* link;
        OwnedEntities_ owned;
        ToEntityOv* const* roots;
        std::int32_t count;
        std::int32_t nextRoot = 0;
        std::vector<ToEntityOv*> pending;
        VisitedEntities_ visited;
    };
    std::vector<Search> searches;
    // Taken before the list is moved into the search. The pointer stays good afterwards, also when
    // the vector moves its elements, because the list itself does not move.
    ToEntityOv* const* first = borrowed != nullptr ? borrowed : roots.get();
    searches.emplace_back(link, std::move(roots), first, count);
    while (!searches.empty()) {
        // This reference is valid only until searches grows or shrinks, so nothing below uses it
        // after emplace_back or pop_back.
        Search& search = searches.back();
        if (search.pending.empty()) {
            if (search.nextRoot < search.count)
                search.pending.push_back(search.roots[search.nextRoot++]);
            else
                searches.pop_back(); // this link fits nowhere: the one before searches on
            continue;
        }
        ToEntityOv* candidate = search.pending.back();
        search.pending.pop_back();
        if (candidate == nullptr || !search.visited.insert(candidate).second)
            continue;
        const std::int32_t found = candidate->GetAttributeIndex(search.link->name_);
        if (found == 0) {
            // Pushed from last to first, so that subtype 1 is taken off the end first and its own
            // subtypes come before subtype 2.
            for (std::int32_t n = candidate->CountSubtypes(); n >= 1; --n)
                search.pending.push_back(candidate->GetSubtype(n));
            continue;
        }
        const ToSelectCriterionOv* next = search.link->next_;
        if (next == nullptr)
            return Orvel::ERR_OK;
        // A name that fits but is no reference only rules out this candidate, since another may
        // have a reference of that name. ValidateRecursive answers ERR_TYPE_MISMATCH instead, as
        // it has just one entity to look at.
        if (candidate->GetAttributeDataType(found) != Orvel::TYP_REF)
            continue;
        OwnedEntities_ selects(candidate->GetAttRefSelects(found));
        const std::int32_t selectCount =
            selects != nullptr ? candidate->CountAttRefSelects(found) : 0;
        ToEntityOv* const* nextRoots = selects.get();
        // The next link is searched from here. If it fits nowhere, its entry is popped and this
        // link goes on with the candidates still pending.
        searches.emplace_back(next, std::move(selects), nextRoots, selectCount);
    }
    return Orvel::ERR_ATTR_NOT_FOUND;
}

// The lookup by name is repeated only when the stamp or the store's case rule differs from the
// remembered one. Setting indexStamp_ to 0 forces a lookup only as long as no entity has the stamp
// 0, and entities with different attributes must have different stamps.
std::int32_t ToSelectCriterionOv::ChannelIndex_(const ToInstOv* instance) const {
    const ToEntityOv* entity = instance->GetMyEntity();
    const std::uint64_t stamp = entity->AttributeStamp_();
    const bool caseSensitive = entity->Store_()->GetCaseSensitivity() != 0;
    if (stamp != indexStamp_ || caseSensitive != indexCaseSensitive_) {
        index_ = instance->GetChannelIndex(name_);
        indexStamp_ = stamp;
        indexCaseSensitive_ = caseSensitive;
    }
    return index_;
}

void ToSelectCriterionOv::ForgetChannelIndex_() const noexcept {
    for (const ToSelectCriterionOv* link = this; link != nullptr; link = link->next_)
        link->indexStamp_ = 0;
}

void ToSelectCriterionOv::ExchangeWildcards(const char16_t* newSet) {
    // newSet must hold three characters in this order: the one for a single character, the one for
    // any run, and the escape.
    const StringBase target(newSet, 3);
    for (ToSelectCriterionOv* link = this; link != nullptr; link = link->next_) {
        ToGenValsOv* operands = link->operands_;
        if (operands == nullptr || operands->GetType() != Orvel::TYP_STRING ||
            (link->operator_ != Orvel::OP_LIKE && link->operator_ != Orvel::OP_NOT_LIKE))
            return;
        if (operands->GetData() == nullptr ||
            (link->oneChar_ == newSet[0] && link->anyRun_ == newSet[1]))
            continue;
        // The texts are read by the wildcards of their own link, which may differ from those of
        // other criteria.
        const char16_t own[3] = {link->oneChar_, link->anyRun_, link->escape_};
        const StringBase source(own, 3);
        auto* texts = static_cast<StringBase*>(operands->GetData());
        for (std::int32_t i = 0; i < operands->GetCount(); ++i)
            texts[i] = TranslateWildcards(source, texts[i], target);
        link->oneChar_ = newSet[0];
        link->anyRun_ = newSet[1];
        link->escape_ = newSet[2];
    }
}

StringBase ToSelectCriterionOv::TranslateWildcards(const StringBase& oldSet, const StringBase& text,
                                                   const StringBase& newSet) {
    if (oldSet == newSet)
        return text;
    // Position 0 matches one character and position 1 any run; a missing one becomes 0. The escape
    // counts only when the set has exactly three characters.
    const char16_t oldOne = oldSet.Size() > 0 ? *oldSet.At(0) : 0;
    const char16_t oldAny = oldSet.Size() > 1 ? *oldSet.At(1) : 0;
    const char16_t newOne = newSet.Size() > 0 ? *newSet.At(0) : 0;
    const char16_t newAny = newSet.Size() > 1 ? *newSet.At(1) : 0;
    const bool oldHasEscape = oldSet.Size() == 3;
    const bool newHasEscape = newSet.Size() == 3;
    const char16_t oldEscape = oldHasEscape ? *oldSet.At(2) : 0;
    const char16_t newEscape = newHasEscape ? *newSet.At(2) : 0;
    const bool sameOne = oldOne == newOne;
    const bool sameAny = oldAny == newAny;
    const bool sameEscape = oldHasEscape && newHasEscape && oldEscape == newEscape;

    StringBase result;
    bool escaped = false;
    // With the old set ?*^ and the new set _%! the text a?b^*c_d becomes a_b*c!_d: the wildcard ?
    // turns into _, the escaped * is plain under the new set and loses its escape, and the plain _
    // would now be a wildcard and gains one.
    for (std::uint32_t i = 0; i < text.Size(); ++i) {
        const char16_t c = *text.At(i);
        if (escaped) {
            // The old escape is already dropped, so a new one is written only if the character
            // means something in the new set.
            if (newHasEscape && (c == newOne || c == newAny || c == newEscape))
                result.Append(newEscape);
            result.Append(c);
            escaped = false;
        } else if (oldHasEscape && c == oldEscape && !sameEscape) {
            escaped = true;
        } else if ((newHasEscape && c == newEscape && !sameEscape) || (c == newOne && !sameOne) ||
                   (c == newAny && !sameAny)) {
            if (newHasEscape)
                result.Append(newEscape);
            result.Append(c);
        } else if (c == oldOne) {
            result.Append(newOne);
        } else if (c == oldAny) {
            result.Append(newAny);
        } else {
            result.Append(c);
        }
    }
    return result;
}
