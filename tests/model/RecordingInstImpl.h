// An instance implementation for tests: every operation writes one line "Name(arguments)" into
// calls and answers what the test set up. Instance attributes live in a real attribute store
// with the store's converter, so that undo recording meets real values.
// Other suites derive from it to serve some slots for real.
#pragma once

#include "model/ToInstAbstractOv.h"
#include "model/ToInstAttrStoreOv.h"
#include "model/ToStructureOv.h"

#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// Stands in for a real instance behind the front and keeps a script of the slots called. Each slot
// works out its answer first and hands it to Record_, which appends one line to calls and passes
// the answer through, so the lines stand in the order the work was done. Channel slots answer from
// the public fields a test sets and change nothing, while the attribute slots that delegate to
// attrs really change or read it and answer with its codes. failRead and failUnset cut in before
// attrs is reached. Setters for modified flags and value bits are recorded without effect, so
// later queries still give what the test prepared.
class RecordingInstImpl : public ToInstAbstractOv {
public:
    explicit RecordingInstImpl(ToInstOv* owner) : ToInstAbstractOv(owner) { ++alive; }
    ~RecordingInstImpl() override { --alive; }

    // Makers for the front: one that succeeds, one whose object reports an error.
    static ToInstAbstractOv* Make(ToInstOv* owner, Orvel::cErrCodeOv& code) {
        code = Orvel::ERR_OK;
        // nothrow turns a failed allocation into a null pointer while code stays ERR_OK, so a
        // caller has to look at both.
        return new (std::nothrow) RecordingInstImpl(owner);
    }
    // Error and object come back together, so the receiver of the error still has an object to
    // delete; alive shows whether that happened.
    static ToInstAbstractOv* MakeFailing(ToInstOv* owner, Orvel::cErrCodeOv& code) {
        code = Orvel::ERR_TYPE_NOT_ALLOWED;
        return new (std::nothrow) RecordingInstImpl(owner);
    }

    std::int32_t IsThereAChannel(std::int32_t index) override {
        return Record_(longAnswer, "IsThereAChannel", index);
    }
    Orvel::cErrCodeOv QueryChannelLength(std::int32_t index, std::int64_t& length) override {
        // Written whatever answer says, so a caller sees count here even beside an error code.
        length = count;
        return Record_(answer, "QueryChannelLength", index);
    }
    Orvel::cErrCodeOv CountValues64(std::int32_t index, std::int64_t& out) override {
        out = count;
        return Record_(answer, "CountValues64", index);
    }
    Orvel::cErrCodeOv SetChannelLength(std::int32_t index, std::int32_t length) override {
        return Record_(answer, "SetChannelLength", index, length);
    }
    // The value pointer is unnamed and stays out of the line, so the script cannot show which
    // value was passed.
    Orvel::cErrCodeOv InitChannelValues(std::int32_t index, std::int32_t start, std::int32_t n,
                                        const void*, Orvel::cValTypOv type) override {
        return Record_(answer, "InitChannelValues", index, start, n, type);
    }
    Orvel::cErrCodeOv DeleteInChannel(std::int32_t index, std::int32_t pos,
                                      std::int32_t n) override {
        return Record_(answer, "DeleteInChannel", index, pos, n);
    }
    Orvel::cErrCodeOv GetVal64(std::int32_t index, std::int64_t start, std::int32_t n, void*,
                               Orvel::cValTypOv type) override {
        return Record_(answer, "GetVal64", index, start, n, type);
    }
    Orvel::cErrCodeOv SetVal(std::int32_t index, std::int32_t start, std::int32_t n, const void*,
                             Orvel::cValTypOv type) override {
        return Record_(answer, "SetVal", index, start, n, type);
    }

    Orvel::cErrCodeOv AddInstanceAttribute(const ko::xel::StringBase& name,
                                           Orvel::cValTypOv type) override {
        // The store takes type before name, the reverse of this slot. As an argument, the store
        // call finishes before Record_ runs, and its code is the answer instead of the field
        // answer.
        return Record_(attrs.AddAttribute(type, name), "AddInstanceAttribute", Text_(name), type);
    }
    Orvel::cErrCodeOv DeleteInstanceAttribute(const ko::xel::StringBase& name) override {
        return Record_(attrs.DeleteAttribute(name, false), "DeleteInstanceAttribute", Text_(name));
    }
    Orvel::cValTypOv GetInstanceAttributeType(const ko::xel::StringBase& name) override {
        return Record_(attrs.GetType(name), "GetInstanceAttributeType", Text_(name));
    }
    std::int32_t CountInstanceAttributes() override {
        return Record_(attrs.Count(), "CountInstanceAttributes");
    }
    Orvel::cErrCodeOv ListInstanceAttributes(ko::xel::Vector<ko::xel::StringBase>& names) override {
        return Record_(attrs.List(names), "ListInstanceAttributes");
    }
    Orvel::cErrCodeOv ListInstanceAttributes(ko::xel::StringBase* names, std::int32_t capacity,
                                             std::int32_t& n) override {
        // The capacity in the line tells this overload from the vector form:
        // ListInstanceAttributes(5) against ListInstanceAttributes().
        return Record_(attrs.List(names, capacity, n), "ListInstanceAttributes", capacity);
    }
    Orvel::cErrCodeOv SetInstanceAttribute(const ko::xel::StringBase& name, const void* value,
                                           Orvel::cValTypOv type) override {
        // The converter is fetched through the store, so GetDastru must give a non-null store
        // here.
        return Record_(attrs.SetValue(name, value, type, GetDastru()->GetConverter()),
                       "SetInstanceAttribute", Text_(name), type);
    }
    Orvel::cErrCodeOv GetInstanceAttribute(const ko::xel::StringBase& name, void* value,
                                           Orvel::cValTypOv type) override {
        // With failRead the second branch is not evaluated: value stays untouched and no store is
        // needed, yet the line is still written.
        const Orvel::cErrCodeOv code =
            failRead ? Orvel::ERR_NO_MEMORY
                     : attrs.GetValue(name, value, type, GetDastru()->GetConverter());
        return Record_(code, "GetInstanceAttribute", Text_(name), type);
    }
    Orvel::cErrCodeOv IsSetInstanceAttribute(const ko::xel::StringBase& name,
                                             std::uint8_t& isSet) override {
        return Record_(attrs.IsSet(name, isSet), "IsSetInstanceAttribute", Text_(name));
    }
    Orvel::cErrCodeOv UnSetInstanceAttribute(const ko::xel::StringBase& name) override {
        const Orvel::cErrCodeOv code = failUnset ? Orvel::ERR_NO_MEMORY : attrs.UnSet(name);
        return Record_(code, "UnSetInstanceAttribute", Text_(name));
    }
    Orvel::cErrCodeOv
    ListModifiedInstanceAttributes(ko::xel::Vector<ko::xel::StringBase>& names) override {
        return Record_(attrs.ListModified(names), "ListModifiedInstanceAttributes");
    }
    Orvel::cErrCodeOv
    ListDeletedInstanceAttributes(ko::xel::Vector<ko::xel::StringBase>& names) override {
        return Record_(attrs.ListDeleted(names), "ListDeletedInstanceAttributes");
    }
    void ClearDeletedInstanceAttributes() override {
        attrs.ClearDeleted();
        // The 0 just gives Record_ a type to deduce; a void slot drops it.
        Record_(0, "ClearDeletedInstanceAttributes");
    }
    Orvel::cErrCodeOv UnsetModifiedInstanceAttribute(const ko::xel::StringBase& name) override {
        return Record_(attrs.UnsetModified(name), "UnsetModifiedInstanceAttribute", Text_(name));
    }
    std::int32_t AreModifiedInstanceAttributes() override {
        return Record_(areModified, "AreModifiedInstanceAttributes");
    }
    void SetModifiedInstanceAttributes() override { Record_(0, "SetModifiedInstanceAttributes"); }
    void UnsetModifiedInstanceAttributes() override {
        Record_(0, "UnsetModifiedInstanceAttributes");
    }

    Orvel::cErrCodeOv GetChannel(std::int32_t index, ToChannelOv*& channel) override {
        // this-> is needed because the parameter hides the field. The pointer is handed out even
        // beside an error code.
        channel = this->channel;
        return Record_(answer, "GetChannel", index);
    }

    std::int32_t IsValueSet(std::int32_t index, std::int32_t pos) override {
        // The set holds positions without an attribute index: with 3 in it, both IsValueSet(1,3)
        // and IsValueSet(2,3) give 1.
        return Record_(setPositions.count(pos) != 0 ? 1 : 0, "IsValueSet", index, pos);
    }
    void UnSetValue(std::int32_t index, std::int32_t pos) override {
        Record_(0, "UnSetValue", index, pos);
    }
    void UnSetValuesBehind(std::int32_t index, std::int32_t pos) override {
        Record_(0, "UnSetValuesBehind", index, pos);
    }
    void SetValueBit(std::int32_t index, std::int32_t pos) override {
        Record_(0, "SetValueBit", index, pos);
    }
    void SetValueBitsBehind(std::int32_t index, std::int32_t pos) override {
        Record_(0, "SetValueBitsBehind", index, pos);
    }

    void SetModified(std::int32_t index) override { Record_(0, "SetModified", index); }
    void SetModified() override { Record_(0, "SetModified"); }
    void ResetModified(std::int32_t index) override { Record_(0, "ResetModified", index); }
    void ResetModified() override { Record_(0, "ResetModified"); }
    std::int32_t GetModified(std::int32_t index) override {
        // find instead of operator[] keeps a query from adding an entry; with 2 mapped to 5, index
        // 2 gives 5 and index 1 gives 0.
        const auto at = modified.find(index);
        return Record_(at != modified.end() ? at->second : 0, "GetModified", index);
    }

    Orvel::cErrCodeOv ClearReference(ToInstOv* target, std::int32_t index) override {
        return Record_(answer, "ClearReference", target == nullptr ? "null" : "target", index);
    }
    void* GetDoublePointer(std::int32_t index, std::int32_t&) override {
        // nullptr makes Answer std::nullptr_t, which converts to void*. The unnamed reference
        // parameter is left as the caller set it.
        return Record_(nullptr, "GetDoublePointer", index);
    }
    void* GetFloatPointer(std::int32_t index, std::int32_t&) override {
        return Record_(nullptr, "GetFloatPointer", index);
    }
    void* GetLongPointer(std::int32_t index, std::int32_t&) override {
        return Record_(nullptr, "GetLongPointer", index);
    }
    void* GetShortPointer(std::int32_t index, std::int32_t&) override {
        return Record_(nullptr, "GetShortPointer", index);
    }

    // What the operations answer.
    Orvel::cErrCodeOv answer = Orvel::ERR_OK;
    std::int32_t longAnswer = 1;
    std::int64_t count = 7;
    std::int32_t areModified = 0;
    bool failUnset = false;
    bool failRead = false; // GetInstanceAttribute runs out of memory
    ToChannelOv* channel = nullptr;
    std::set<std::int32_t> setPositions;
    std::map<std::int32_t, std::int32_t> modified;

    ToInstAttrStoreOv attrs;
    std::vector<std::string> calls;
    // One counter for all objects of this class, derived ones included. If it does not return to
    // its value from before a test, an object was not deleted.
    static inline int alive = 0;

private:
    static std::string Text_(const ko::xel::StringBase& name) {
        std::string text;
        // Keeps the low byte of each unit, which is right for ASCII names; U+0141 would come out
        // as 'A' (0x41).
        for (const char16_t* p = name.CStr(); *p != 0; ++p)
            text += static_cast<char>(*p);
        return text;
    }
    template <class Answer, class... Args>
    Answer Record_(Answer result, const char* what, const Args&... args) {
        std::ostringstream line;
        line << what << '(';
        // An empty argument pack leaves the fold below without a use of separator, hence
        // maybe_unused. Otherwise the comma operator runs left to right, so the first argument
        // gets no separator and later ones a comma: 2 and 5 under SetChannelLength give
        // SetChannelLength(2,5).
        [[maybe_unused]] const char* separator = "";
        ((line << separator << args, separator = ","), ...);
        line << ')';
        calls.push_back(line.str());
        return result;
    }
};
