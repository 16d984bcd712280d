// An undo performer for tests: writes one line per call into calls, so a test compares what the
// log performed with an expected script. Instances are fake addresses (Inst(n)); entity lookups
// succeed for the names in entities. Final deletions and instance deletions "destroy" the
// instance by telling the log, as an instance destructor would. onCall runs inside every call,
// so a test can call back into the log from inside a performed action.
#pragma once

#include "model/IUndoPerformerOv.h"
#include "model/ToUndoOv.h"
#include "tests/TestFolder.h"
#include "values/ValElementType.h"

#include <cstdint>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// Fake instance n (never dereferenced).
inline ToInstOv* Inst(std::uintptr_t n) {
    // Steps of 0x40 keep the numbers apart and let Name divide back: Inst(2) is 0x80 and prints as
    // #2.
    return reinterpret_cast<ToInstOv*>(n * 0x40);
}

class RecordingUndoPerformer final : public IUndoPerformerOv {
public:
    // log may start as null and be set later, when the log exists; while it is null, nobody is
    // told of deletions.
    explicit RecordingUndoPerformer(ToUndoOv* log = nullptr) : log(log) {}

    bool DeleteInstance(const ko::xel::StringBase& entity, ToInstOv* instance) override {
        // The log hears of the deletion after the line is written and onCall has run, and not at
        // all for an unknown entity, whose instance counts as still there.
        const bool found = Record_("DeleteInstance " + mivosr_test::Ascii(entity), instance);
        if (found && log != nullptr)
            log->InstanceDestroyed(instance);
        return found;
    }
    bool UndeleteInstance(const ko::xel::StringBase& entity, ToInstOv* instance) override {
        return Record_("UndeleteInstance " + mivosr_test::Ascii(entity), instance);
    }
    void SetChannelLength(ToInstOv* instance, std::int32_t channel, std::int32_t length) override {
        // The text has no space, so Record_ looks nothing up; Inst(1), 2 and 5 give the line
        // SetChannelLength #1 2 5.
        Record_("SetChannelLength", instance, {channel, length});
    }
    void InsertInChannel(ToInstOv* instance, std::int32_t channel, std::int32_t position,
                         std::int32_t count) override {
        Record_("InsertInChannel", instance, {channel, position, count});
    }
    void DeleteInChannel(ToInstOv* instance, std::int32_t channel, std::int32_t position,
                         std::int32_t count) override {
        Record_("DeleteInChannel", instance, {channel, position, count});
    }
    void SetVal(ToInstOv* instance, std::int32_t channel, std::int32_t position, const void* value,
                Orvel::cValTypOv type) override {
        Record_("SetVal", instance, {channel, position, type}, Value_(value, type));
    }
    void SetValueBit(ToInstOv* instance, std::int32_t channel, std::int32_t position) override {
        Record_("SetValueBit", instance, {channel, position});
    }
    void SetValueBitsBehind(ToInstOv* instance, std::int32_t channel,
                            std::int32_t position) override {
        Record_("SetValueBitsBehind", instance, {channel, position});
    }
    void UnSet(ToInstOv* instance, std::int32_t channel, std::int32_t position) override {
        Record_("UnSet", instance, {channel, position});
    }
    void UnSetBehind(ToInstOv* instance, std::int32_t channel, std::int32_t position) override {
        Record_("UnSetBehind", instance, {channel, position});
    }
    void DeleteInstanceAttribute(ToInstOv* instance, const ko::xel::StringBase& name) override {
        // The attribute name sits where Record_ expects an entity, but the answer is dropped here,
        // so attribute names need not be in entities.
        Record_("DeleteInstanceAttribute " + mivosr_test::Ascii(name), instance);
    }
    void AddInstanceAttribute(ToInstOv* instance, const ko::xel::StringBase& name,
                              Orvel::cValTypOv type) override {
        Record_("AddInstanceAttribute " + mivosr_test::Ascii(name), instance, {type});
    }
    void SetInstanceAttribute(ToInstOv* instance, const ko::xel::StringBase& name,
                              const void* value, Orvel::cValTypOv type) override {
        Record_("SetInstanceAttribute " + mivosr_test::Ascii(name), instance, {type},
                Value_(value, type));
    }
    void UnSetInstanceAttribute(ToInstOv* instance, const ko::xel::StringBase& name) override {
        Record_("UnSetInstanceAttribute " + mivosr_test::Ascii(name), instance);
    }
    bool FinallyDeleteInstance(const ko::xel::StringBase& entity, ToInstOv* instance,
                               std::int32_t force) override {
        // force follows the instance as a plain number: FinallyDeleteInstance E #3 1 means entity
        // E, instance 3, force 1.
        const bool found =
            Record_("FinallyDeleteInstance " + mivosr_test::Ascii(entity), instance, {force});
        if (found && log != nullptr)
            log->InstanceDestroyed(instance);
        return found;
    }
    // Has no instance, so the line ends in null and the log is told of no single deletion.
    void FinallyDeleteAllInstances() override { Record_("FinallyDeleteAllInstances", nullptr); }

    // The text of one value as SetVal sees it; instances as "#n".
    static std::string Value_(const void* value, Orvel::cValTypOv type) {
        // VisitValType picks T from the type code, with ToInstOv* as the type for references, and
        // the second lambda gives ? when there is no T for the code.
        return Orvel::VisitValType<ToInstOv*>(
            type,
            [&](auto tag) -> std::string {
                using T = typename decltype(tag)::type;
                // value has to be non-null and point to an object of the very type the code names.
                const T& v = *static_cast<const T*>(value);
                std::ostringstream out;
                // One-byte numbers are printed through int, since a stream would write them as
                // characters. Text is quoted, so an empty string still gives a non-empty result
                // and Record_ keeps its = part.
                if constexpr (std::is_same_v<T, ko::xel::StringBase>)
                    out << '"' << mivosr_test::Ascii(v) << '"';
                else if constexpr (std::is_same_v<T, Orvel::ToTimeOv>)
                    out << "t" << v.GetTime128().Word(2);
                else if constexpr (std::is_same_v<T, ToInstOv*>)
                    out << Name(v);
                else if constexpr (sizeof(T) == 1)
                    out << static_cast<int>(v);
                else
                    out << v;
                return out.str();
            },
            [] { return std::string("?"); });
    }
    static std::string Name(ToInstOv* instance) {
        return instance == nullptr
                   ? std::string("null")
                   : "#" + std::to_string(reinterpret_cast<std::uintptr_t>(instance) / 0x40);
    }

    // Not owned, and to be set again whenever the store gets a new log.
    ToUndoOv* log;
    std::set<std::string> entities{"E"};
    std::vector<std::string> calls;
    std::function<void()> onCall;

private:
    // Answers whether the entity named at the start of what (if any) is known.
    bool Record_(const std::string& what, ToInstOv* instance,
                 std::initializer_list<std::int32_t> numbers = {},
                 const std::string& value = std::string()) {
        std::string line = what + " " + Name(instance);
        for (std::int32_t n : numbers)
            line += " " + std::to_string(n);
        if (!value.empty())
            line += " = " + value;
        // Stored before onCall runs, so lines from calls it triggers follow the line that caused
        // them.
        calls.push_back(line);
        if (onCall)
            onCall();
        // Text up to the first space is the operation, the rest a name: DeleteInstance E looks up
        // E, while SetVal has no space and answers true. The lookup comes after onCall, so a
        // change onCall makes to entities counts.
        const auto space = what.find(' ');
        return space == std::string::npos || entities.count(what.substr(space + 1)) != 0;
    }
};
