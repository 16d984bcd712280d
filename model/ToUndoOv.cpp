/*
 * Changes are recorded and undone through a ring of steps: AddPar copies values into the pending
 * list, UndoRecord closes that list into an action of the open step, and Undo takes the newest
 * step out and runs its actions backwards. newestSlot_ and occupied_ describe the ring,
 * totalActions_ the load of its steps, and current_ points at the open step without owning it. A
 * step leaves the ring and the totals before the performer is called for it, and busy_ is raised
 * around those calls. UndoRecord checks the code alone; the types and counts of parameters are
 * checked when the action is performed.
 */
#include "model/ToUndoOv.h"

#include "foundation/MemAlloc.h"
#include "model/IUndoPerformerOv.h"
#include "values/ValElementType.h"

#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace {

// Pairs a name that UndoRecord accepts with the code stored in the action.
struct NamedAction {
    const char16_t* name;
    std::int16_t code;
};

// Actions missing here, such as UndoApplicationAction and UndoUnSetValue, can be recorded by
// number but not by name.
constexpr NamedAction kNamedActions[] = {
    {u"NoAction", NoAction},
    {u"DeleteInstance", DeleteInstance},
    {u"UndeleteInstance", UndeleteInstance},
    {u"SetChannelLength", SetChannelLength},
    {u"InsertInChannel", InsertInChannel},
    {u"DeleteInChannel", DeleteInChannel},
    {u"SetVal", SetVal},
    {u"SetValueBit", SetValueBit},
    {u"SetValueBitsBehind", SetValueBitsBehind},
    {u"DeleteInstanceAttr", DeleteInstanceAttr},
    {u"AddInstanceAttr", AddInstanceAttr},
    {u"SetInstanceAttr", SetInstanceAttr},
    {u"UnsetInstanceAttr", UnsetInstanceAttr},
};

// The upper bound UndoRecord accepts. An action with a higher code would be discarded, so this
// must stay the highest code.
constexpr std::int32_t kLastActionCode = UnsetInstanceAttr;

// The code of a named action, or -1.
std::int32_t ActionCodeOf(const ko::xel::StringBase& name) noexcept {
    for (const NamedAction& entry : kNamedActions)
        if (name.Compare(entry.name) == 0)
            return entry.code;
    // -1 lies below the lowest code UndoRecord accepts, so an unknown name discards the pending
    // parameters like a failed change does.
    return -1;
}

// The parameter type that holds values of a value type; UNDO_PAR_NONE for the types that
// channels and instance attributes do not hold (0, 10, 12 to 14, unknown codes).
std::int16_t ParTypeOf(std::int32_t valueType) noexcept {
    // The visitor calls the first function with a tag for the matching C++ type and the second for
    // a type it does not know. AddPar for buffers uses the same kUndoParOf, so recording and
    // performing agree on the parameter type.
    return Orvel::VisitValType<ToInstOv*>(
        static_cast<Orvel::cValTypOv>(valueType),
        [](auto tag) { return kUndoParOf<typename decltype(tag)::type>; },
        [] { return std::int16_t{UNDO_PAR_NONE}; });
}

// Parameter n of the action when it is one value of the type; null otherwise.
const UndoParameter* One(const UndoAction& action, std::int32_t n, std::int16_t type) noexcept {
    // Tests presence, type and count together, so the callers below can read the value without
    // further checks.
    const UndoParameter* parameter = action.GetParameter(n);
    return parameter != nullptr && parameter->GetType() == type && parameter->GetCount() == 1
               ? parameter
               : nullptr;
}

// The text stays inside the parameter; the pointer holds until the action is popped or its step
// destroyed.
const ko::xel::StringBase* Text(const UndoAction& action, std::int32_t n) noexcept {
    const UndoParameter* parameter = One(action, n, UNDO_PAR_STRING);
    return parameter == nullptr ? nullptr
                                : static_cast<const ko::xel::StringBase*>(parameter->ValueAt_(1));
}

// The live instance of parameter n; null when it is missing or was destroyed.
ToInstOv* Instance(const UndoAction& action, std::int32_t n) noexcept {
    const UndoParameter* parameter = One(action, n, UNDO_PAR_INST);
    return parameter == nullptr ? nullptr : parameter->GetInstance();
}

// The instance of parameter 1 and the numbers of the parameters after it; false when any is
// missing, void or not one 32-bit number.
template <std::size_t N>
bool InstanceAndNumbers(const UndoAction& action, ToInstOv*& instance,
                        std::int32_t (&numbers)[N]) noexcept {
    instance = Instance(action, 1);
    if (instance == nullptr)
        return false;
    // Number i comes from parameter i + 2: with N = 3 these are parameters 2, 3 and 4. On failure
    // the numbers may be partly filled and must not be used.
    for (std::size_t i = 0; i < N; ++i) {
        const UndoParameter* number = One(action, static_cast<std::int32_t>(i) + 2, UNDO_PAR_I32);
        if (number == nullptr)
            return false;
        numbers[i] = number->GetLong();
    }
    return true;
}

// Hands value n of a parameter to the performer: a pointer to the element, or for instances to
// the live instance (null when destroyed).
template <class Use> void WithValue(const UndoParameter& values, std::int32_t n, Use&& use) {
    // An instance parameter keeps anchors, not raw pointers, so the live pointer is fetched into a
    // local and its address handed on. That address is good only during the call.
    if (values.GetType() == UNDO_PAR_INST) {
        ToInstOv* reference = values.GetInstance(n);
        use(static_cast<const void*>(&reference));
    } else {
        use(values.ValueAt_(n));
    }
}

// Performer operations of the actions that take (instance, channel, position).
using PositionOperation = void (IUndoPerformerOv::*)(ToInstOv*, std::int32_t, std::int32_t);

// Perform_ calls the result without a null test, so a code added to its position case needs an
// entry here too.
PositionOperation PositionOperationOf(std::int16_t code) noexcept {
    switch (code) {
    case SetValueBit:
        return &IUndoPerformerOv::SetValueBit;
    case SetValueBitsBehind:
        return &IUndoPerformerOv::SetValueBitsBehind;
    case UndoUnSetValue:
        return &IUndoPerformerOv::UnSet;
    case UndoUnSetValuesBehind:
        return &IUndoPerformerOv::UnSetBehind;
    default:
        return nullptr;
    }
}

} // namespace

// Marks the log busy while host code may run; nests.
class ToUndoOv::BusyScope {
public:
    explicit BusyScope(ToUndoOv& log) noexcept : log_(log) { ++log_.busy_; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    // The count drops on every way out of the scope, an exception included.
    ~BusyScope() { --log_.busy_; }

private:
    ToUndoOv& log_;
};

// Both limits end up at least 1, which the slot arithmetic needs: it takes remainders by maxSteps_
// and wraps to maxSteps_ - 1.
ToUndoOv::ToUndoOv(ToStructureOv* store, std::int32_t maxSteps, std::int32_t maxActions)
    : maxSteps_(maxSteps < 1 ? kDefaultMaxSteps : maxSteps),
      maxActions_(maxActions < 1 ? kDefaultMaxActions : maxActions), store_(store) {
    const std::size_t bytes = static_cast<std::size_t>(maxSteps_) * sizeof(ToUndoStepOv*);
    ring_ = static_cast<ToUndoStepOv**>(ko::xel::MemAlloc(bytes));
    // A null slot means no step, so the ring must start zeroed before a slot is looked at.
    std::memset(static_cast<void*>(ring_), 0, bytes);
}

ToUndoOv::~ToUndoOv() {
    // Held for the whole destruction, so that callbacks cannot begin or undo a step in the gaps
    // between two DeleteStep calls, each of which raises and lowers the count itself.
    BusyScope busy(*this);
    EndStep_();
    ClearPending_();
    for (std::int32_t slot = 0; slot < maxSteps_; ++slot) {
        if (ToUndoStepOv* step = std::exchange(ring_[slot], nullptr)) {
            --occupied_;
            DeleteStep(step, 1);
        }
    }
    // Runs after the steps are gone, so instances they held have already had their own final
    // deletion with force 1.
    if (performer_ != nullptr)
        performer_->FinallyDeleteAllInstances();
    ko::xel::MemFree(ring_);
}

void* ToUndoOv::operator new(std::size_t bytes) {
    return ko::xel::MemAlloc(bytes);
}

void ToUndoOv::operator delete(void* p) noexcept {
    ko::xel::MemFree(p);
}

// Closes recording without touching the ring: the step stays in its slot, ready for Undo.
void ToUndoOv::EndStep_() noexcept {
    current_ = nullptr;
    recording_ = 0;
    paused_ = 0;
}

std::int32_t ToUndoOv::BeginUndoStep() {
    if (IsBusy())
        return 0;
    // An open step ends even when the new one cannot be allocated. The counter, the slots and the
    // oldest step are then still unchanged.
    EndStep_();
    std::unique_ptr<ToUndoStepOv> step;
    try {
        step.reset(new ToUndoStepOv);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    ++stepCounter_;
    // The slot starts at -1, so the first step takes slot 0. With three slots, four steps take 0,
    // 1, 2 and 0 again: the fourth replaces the first, while the counter goes on to 4.
    newestSlot_ = newestSlot_ + 1 == maxSteps_ ? 0 : newestSlot_ + 1;
    // A full ring drops its oldest step, which sits in the slot the new one takes.
    if (ToUndoStepOv* oldest = std::exchange(ring_[newestSlot_], nullptr)) {
        // The slot is already null here, so callbacks from the deletion find no step in it.
        --occupied_;
        DeleteStep(oldest, 0);
    }
    // The ring takes ownership; current_ only borrows the step and must be cleared before the step
    // is destroyed.
    current_ = ring_[newestSlot_] = step.release();
    ++occupied_;
    recording_ = 1;
    return stepCounter_;
}

std::int32_t ToUndoOv::EndUndoStep() {
    if (current_ == nullptr)
        return 0;
    EndStep_();
    return stepCounter_;
}

std::int32_t ToUndoOv::PauseUndoStep(std::int32_t flag) {
    if (current_ == nullptr)
        return 0;
    // The two flags are kept opposite: any flag other than 0 stops recording, and 0 starts it
    // again in the same step.
    paused_ = flag;
    recording_ = flag == 0 ? 1 : 0;
    return stepCounter_;
}

void ToUndoOv::Pend_(UndoParameter&& parameter) noexcept {
    // Recorders close their parameters before an eleventh; a host that does not loses it.
    if (pendingCount_ < kMaxPendingParameters)
        pending_[pendingCount_++] = std::move(parameter);
}

void ToUndoOv::ClearPending_() noexcept {
    // Filled entries are emptied at once, so that copied values and anchors are not held until a
    // later AddPar overwrites them.
    for (std::int32_t i = 0; i < pendingCount_; ++i)
        if (!pending_[i].IsEmpty())
            pending_[i] = UndoParameter();
    pendingCount_ = 0;
}

void ToUndoOv::UndoRecord(std::int32_t code) {
    // While paused or closed, the parameters must still be discarded, or they would become the
    // first parameters of the next action.
    if (recording_ == 0 || paused_ != 0 || current_ == nullptr || code < 1 ||
        code > kLastActionCode) {
        ClearPending_();
        return;
    }
    const bool kept = current_->Append(static_cast<std::int16_t>(code), pending_, pendingCount_);
    // Cleared before a step can be dropped below, since that may run host code which adds
    // parameters of its own.
    ClearPending_();
    // An action that was not kept is not counted; the step has marked itself incomplete, which
    // makes its Undo answer 0.
    if (!kept)
        return;
    // With a limit of 100000, the action that brings the total to 100001 drops a step.
    ++totalActions_;
    if (totalActions_ > maxActions_)
        DropOldestStep_();
}

void ToUndoOv::UndoRecord(const ko::xel::StringBase& name) {
    UndoRecord(ActionCodeOf(name));
}

void ToUndoOv::DropOldestStep_() {
    // The oldest step is the first occupied slot after the newest one.
    for (std::int32_t k = 1; k <= maxSteps_; ++k) {
        // With four slots and the newest step in slot 1, the slots are tried in the order 2, 3, 0,
        // 1. The newest comes last, so it is dropped only when it is alone. The sum is taken in 64
        // bits because both terms may be near the 32-bit limit.
        const std::int32_t slot =
            static_cast<std::int32_t>((static_cast<std::int64_t>(newestSlot_) + k) % maxSteps_);
        ToUndoStepOv* oldest = ring_[slot];
        if (oldest == nullptr)
            continue;
        // Without this, current_ would point at a destroyed step and the next UndoRecord would
        // append to it.
        if (oldest == current_)
            EndStep_(); // the only step: recording stops
        ring_[slot] = nullptr;
        --occupied_;
        DeleteStep(oldest, 0);
        return;
    }
}

// Callers pass force 0 for a step pushed out of the ring and 1 when the whole log ends; the value
// goes to the performer unchanged.
void ToUndoOv::DeleteStep(ToUndoStepOv* step, std::int32_t force) {
    if (step == nullptr)
        return;
    // Owns the step from here, so it is freed on each return and also when the performer throws.
    std::unique_ptr<ToUndoStepOv> owned(step);
    // Taken off before any host code runs, so that the totals it reads no longer include this
    // step.
    totalActions_ -= step->CountActions();
    if (performer_ == nullptr)
        return;
    BusyScope busy(*this);
    for (std::int32_t n = 1; n <= step->CountActions(); ++n) {
        const UndoAction& action = *step->GetAction(n);
        // An UndeleteInstance action means its instance was deleted but kept for undo. Once the
        // step is gone nothing can bring it back, so it is finally deleted; other actions hold
        // nothing to delete.
        if (action.GetCode() != UndeleteInstance)
            continue;
        // Read again for every action: an earlier final deletion may have destroyed it.
        const ko::xel::StringBase* entity = Text(action, 1);
        ToInstOv* instance = Instance(action, 2);
        if (entity != nullptr && instance != nullptr)
            performer_->FinallyDeleteInstance(*entity, instance, force);
    }
}

std::int32_t ToUndoOv::Undo() {
    if (IsBusy())
        return 0;
    // Recording must be off before the actions run, or the changes made by undoing could be
    // recorded as new actions.
    EndStep_();
    // The counter can outlast the steps: after four steps in a ring of three, three undos leave it
    // at 1 with slot 0 empty, and the next call answers 0 here.
    if (stepCounter_ == 0 || newestSlot_ < 0 || ring_[newestSlot_] == nullptr)
        return 0;
    // Cleared only once a step is found, so a refused Undo leaves the texts of the previous one
    // readable.
    applicationActions_.Clear();
    std::unique_ptr<ToUndoStepOv> step(std::exchange(ring_[newestSlot_], nullptr));
    --occupied_;
    --stepCounter_;
    // Steps back with wraparound: undoing the step in slot 0 of three leaves 2, and the next
    // BeginUndoStep wraps to 0 again.
    newestSlot_ = newestSlot_ == 0 ? maxSteps_ - 1 : newestSlot_ - 1;
    totalActions_ -= step->CountActions();

    // An incomplete step still has its recorded actions performed; only the answer becomes 0.
    std::int32_t result = step->IsIncomplete() ? 0 : 1;
    BusyScope busy(*this);
    // Each action goes as soon as it is performed: one pass over the step.
    for (std::int32_t n = step->CountActions(); n >= 1; --n) {
        // A failed action does not stop the pass. The remaining older actions are performed and
        // the answer stays 0.
        if (!Perform_(*step->GetAction(n)))
            result = 0;
        step->PopBack();
    }
    return result;
}

// Checks the parameters an action needs before calling the performer. Operations without a result
// count as performed once called; deleting and undeleting pass on the performer's own answer.
bool ToUndoOv::Perform_(const UndoAction& action) {
    const std::int16_t code = action.GetCode();
    // Handled before the performer is looked at, because it only collects a text and so works
    // without one.
    if (code == UndoApplicationAction) {
        const ko::xel::StringBase* text = Text(action, 1);
        if (text == nullptr)
            return false;
        try {
            applicationActions_.PushBack(*text);
        } catch (const std::bad_alloc&) {
            // Running out of memory loses this text but lets Undo carry on with the other actions.
            return false;
        }
        return true;
    }
    if (performer_ == nullptr)
        return false;

    ToInstOv* instance = nullptr;
    switch (code) {
    case DeleteInstance:
    case UndeleteInstance: {
        const ko::xel::StringBase* entity = Text(action, 1);
        // The entity text comes first here, so the instance is parameter 2; in the actions below
        // it is parameter 1.
        instance = Instance(action, 2);
        if (entity == nullptr || instance == nullptr)
            return false;
        return code == DeleteInstance ? performer_->DeleteInstance(*entity, instance)
                                      : performer_->UndeleteInstance(*entity, instance);
    }
    case SetChannelLength: {
        std::int32_t n[2];
        if (!InstanceAndNumbers(action, instance, n))
            return false;
        performer_->SetChannelLength(instance, n[0], n[1]);
        return true;
    }
    case InsertInChannel:
    case DeleteInChannel: {
        std::int32_t n[3];
        if (!InstanceAndNumbers(action, instance, n))
            return false;
        if (code == InsertInChannel)
            performer_->InsertInChannel(instance, n[0], n[1], n[2]);
        else
            performer_->DeleteInChannel(instance, n[0], n[1], n[2]);
        return true;
    }
    case SetVal: {
        // (instance, channel, first, count, values, value type): the values must be count
        // values of the parameter type that matches the value type.
        std::int32_t n[3];
        // The three numbers take parameters 2 to 4, which leaves the values at 5 and their value
        // type at 6. The values are fetched without One because their count may differ from 1.
        const UndoParameter* values = action.GetParameter(5);
        const UndoParameter* valueType = One(action, 6, UNDO_PAR_I32);
        if (!InstanceAndNumbers(action, instance, n) || values == nullptr || valueType == nullptr)
            return false;
        const std::int32_t channel = n[0], first = n[1], count = n[2];
        const std::int16_t parType = ParTypeOf(valueType->GetLong());
        if (parType == UNDO_PAR_NONE || values->GetType() != parType ||
            values->GetCount() != count || static_cast<std::int64_t>(first) + count - 1 > INT32_MAX)
            return false;
        const auto type = static_cast<Orvel::cValTypOv>(valueType->GetLong());
        // Value i goes to position first + i - 1: with first 5 and count 3, positions 5, 6 and 7
        // are set.
        for (std::int32_t i = 1; i <= count; ++i) {
            // The instance may not outlive an earlier value's callbacks.
            instance = Instance(action, 1);
            // Values set before the instance vanished stay set; the action as a whole counts as
            // failed.
            if (instance == nullptr)
                return false;
            WithValue(*values, i, [&](const void* value) {
                performer_->SetVal(instance, channel, first + i - 1, value, type);
            });
        }
        return true;
    }
    // These four share one parameter layout and differ only in the performer operation looked up
    // by code.
    case SetValueBit:
    case SetValueBitsBehind:
    case UndoUnSetValue:
    case UndoUnSetValuesBehind: {
        std::int32_t n[2];
        if (!InstanceAndNumbers(action, instance, n))
            return false;
        (performer_->*PositionOperationOf(code))(instance, n[0], n[1]);
        return true;
    }
    // These leave the switch for the shared part below, which reads the instance and the attribute
    // name once for all four.
    case DeleteInstanceAttr:
    case AddInstanceAttr:
    case SetInstanceAttr:
    case UnsetInstanceAttr:
        break;
    default:
        return false; // 3, 8, 9: recorded, never performed
    }

    // Instance-attribute actions: (instance, name, ...).
    instance = Instance(action, 1);
    const ko::xel::StringBase* name = Text(action, 2);
    if (instance == nullptr || name == nullptr)
        return false;
    switch (code) {
    case DeleteInstanceAttr:
        performer_->DeleteInstanceAttribute(instance, *name);
        return true;
    case UnsetInstanceAttr:
        performer_->UnSetInstanceAttribute(instance, *name);
        return true;
    case AddInstanceAttr: {
        const UndoParameter* valueType = One(action, 3, UNDO_PAR_I32);
        if (valueType == nullptr)
            return false;
        performer_->AddInstanceAttribute(instance, *name,
                                         static_cast<Orvel::cValTypOv>(valueType->GetLong()));
        return true;
    }
    default: { // SetInstanceAttr: (instance, name, value type, old value)
        const UndoParameter* valueType = One(action, 3, UNDO_PAR_I32);
        if (valueType == nullptr)
            return false;
        const std::int16_t parType = ParTypeOf(valueType->GetLong());
        // The old value must have the parameter type that belongs to the value type in parameter
        // 3; a mismatch fails the action before the performer sees the pointer.
        const UndoParameter* value = One(action, 4, parType);
        if (parType == UNDO_PAR_NONE || value == nullptr)
            return false;
        WithValue(*value, 1, [&](const void* old) {
            performer_->SetInstanceAttribute(instance, *name, old,
                                             static_cast<Orvel::cValTypOv>(valueType->GetLong()));
        });
        return true;
    }
    }
}

std::int32_t ToUndoOv::CountUndoApplicationActions() const noexcept {
    return static_cast<std::int32_t>(applicationActions_.Size());
}

ko::xel::StringBase ToUndoOv::GetUndoApplicationAction(std::int32_t n) const {
    // The number counts from 1 and the list from 0, so text 1 is element 0. It is the one
    // collected first, from the latest action recorded.
    if (n < 1 || n > CountUndoApplicationActions())
        return ko::xel::StringBase();
    return *applicationActions_.At(static_cast<std::uint32_t>(n - 1));
}

// Also takes effect in the middle of an Undo: actions still to come find a null instance and fail.
void ToUndoOv::InstanceDestroyed(ToInstOv* instance) noexcept {
    anchors_.InstanceDestroyed(instance);
}

// The single-value overloads pass the address of their argument as an array of one; the value is
// copied before the call returns.
void ToUndoOv::AddPar(std::uint8_t value) {
    AddPar(&value, 1);
}
void ToUndoOv::AddPar(std::int16_t value) {
    AddPar(&value, 1);
}
void ToUndoOv::AddPar(std::int32_t value) {
    AddPar(&value, 1);
}
void ToUndoOv::AddPar(std::int64_t value) {
    AddPar(&value, 1);
}
void ToUndoOv::AddPar(std::uint64_t value) {
    AddPar(&value, 1);
}
void ToUndoOv::AddPar(float value) {
    AddPar(&value, 1);
}
void ToUndoOv::AddPar(double value) {
    AddPar(&value, 1);
}
void ToUndoOv::AddPar(const ko::xel::StringBase& value) {
    AddPar(&value, 1);
}
void ToUndoOv::AddPar(const Orvel::ToTimeOv& value) {
    AddPar(&value, 1);
}
void ToUndoOv::AddPar(ToInstOv* value) {
    AddPar(&value, 1);
}

void ToUndoOv::AddPar(const std::uint8_t* values, std::int32_t count) {
    Pend_(UndoParameter::Copy(values, count));
}
void ToUndoOv::AddPar(const std::int16_t* values, std::int32_t count) {
    Pend_(UndoParameter::Copy(values, count));
}
void ToUndoOv::AddPar(const std::int32_t* values, std::int32_t count) {
    Pend_(UndoParameter::Copy(values, count));
}
void ToUndoOv::AddPar(const std::int64_t* values, std::int32_t count) {
    Pend_(UndoParameter::Copy(values, count));
}
void ToUndoOv::AddPar(const std::uint64_t* values, std::int32_t count) {
    Pend_(UndoParameter::Copy(values, count));
}
void ToUndoOv::AddPar(const float* values, std::int32_t count) {
    Pend_(UndoParameter::Copy(values, count));
}
void ToUndoOv::AddPar(const double* values, std::int32_t count) {
    Pend_(UndoParameter::Copy(values, count));
}
void ToUndoOv::AddPar(const ko::xel::StringBase* values, std::int32_t count) {
    Pend_(UndoParameter::Copy(values, count));
}
void ToUndoOv::AddPar(const Orvel::ToTimeOv* values, std::int32_t count) {
    Pend_(UndoParameter::Copy(values, count));
}
void ToUndoOv::AddPar(ToInstOv* const* values, std::int32_t count) {
    // Instances need the anchor table as well, so that the copy can hold anchors which
    // InstanceDestroyed is able to void.
    Pend_(UndoParameter::Copy(values, count, anchors_));
}

// The tag gives the element type at compile time, so overload resolution picks the matching array
// overload. Types without a parameter type drop out and leave the pending list as it was, which
// shifts the place of later parameters.
void ToUndoOv::AddPar(const void* buffer, Orvel::cValTypOv type, std::int32_t count) {
    Orvel::VisitValType<ToInstOv*>(
        type,
        [&](auto tag) {
            using T = typename decltype(tag)::type;
            if constexpr (kUndoParOf<T> != UNDO_PAR_NONE)
                AddPar(static_cast<const T*>(buffer), count);
        },
        [] {});
}
