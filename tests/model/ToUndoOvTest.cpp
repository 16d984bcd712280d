// The undo log alone, performing through a recording fake: steps and the ring, the action limit,
// recording by code and name, parameters and their getters, what Undo performs and in which
// order, voiding of destroyed instances, and host code calling back while the log is busy.
#include "model/ToUndoOv.h"
#include "foundation/osdep/TaskAllocator.h"
#include "tests/model/RecordingUndoPerformer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using ko::xel::StringBase;
using Orvel::ToTimeOv;
using Strings = std::vector<std::string>;

// One step of a script against a fresh log.
enum class Op {
    Begin,      // BeginUndoStep, answers
    End,        // EndUndoStep, answers
    Pause,      // PauseUndoStep(arg), answers
    Undo,       // Undo, answers
    Par,        // AddPar(arg)
    Record,     // UndoRecord(arg)
    RecordName, // UndoRecord(text)
    App,        // AddPar(text) and UndoRecord(12), as the store's application action
    Steps,      // CountUndoSteps
    Actions,    // CountUndoActions
    Counter,    // GetStepCounter
    Recording,  // IsRecording
    Pending,    // CountPendingParameters
    AppCount,   // CountUndoApplicationActions
    AppText,    // GetUndoApplicationAction(arg) equals text
};

// Rows fill the fields in order and may stop early, so {Op::Par, 5} sets only arg. Operations that
// answer nothing need no expect, since RunStep hands expect back for them.
struct ScriptStep {
    Op op;
    std::int32_t arg = 0;
    std::int32_t expect = 0;
    const char16_t* text = u"";
};

// A maxActions of 0 lies below one, so the log uses its default limit of 100000 and none of these
// short scripts reaches it.
struct Script {
    const char* name;
    std::int32_t maxSteps;
    std::int32_t maxActions;
    std::vector<ScriptStep> steps;
};

// Operations without an answer return s.expect, so their own comparison holds whatever the log
// did. Their effect shows only in a later query row such as Actions, Pending or AppText, and a
// script that uses them needs such a row.
std::int32_t RunStep(ToUndoOv& log, const ScriptStep& s) {
    switch (s.op) {
    case Op::Begin:
        return log.BeginUndoStep();
    case Op::End:
        return log.EndUndoStep();
    case Op::Pause:
        return log.PauseUndoStep(s.arg);
    case Op::Undo:
        return log.Undo();
    case Op::Par:
        log.AddPar(s.arg);
        return s.expect;
    case Op::Record:
        log.UndoRecord(s.arg);
        return s.expect;
    case Op::RecordName:
        log.UndoRecord(StringBase(s.text));
        return s.expect;
    // The text is the one pending parameter that code 12 takes. The log keeps such texts itself
    // when the step is undone, and AppCount and AppText read them back.
    case Op::App:
        log.AddPar(StringBase(s.text));
        log.UndoRecord(12);
        return s.expect;
    case Op::Steps:
        return log.CountUndoSteps();
    case Op::Actions:
        return log.CountUndoActions();
    case Op::Counter:
        return log.GetStepCounter();
    case Op::Recording:
        return log.IsRecording();
    case Op::Pending:
        return log.CountPendingParameters();
    case Op::AppCount:
        return log.CountUndoApplicationActions();
    case Op::AppText:
        // A match answers expect and a mismatch answers -1, so a row must not expect -1. Rows with
        // index 0 or one past the last text compare with u"", the answer for an index out of
        // range.
        return log.GetUndoApplicationAction(s.arg) == StringBase(s.text) ? s.expect : -1;
    }
    // Reached only by an Op without a case above. No row expects -1, so a forgotten case fails its
    // script.
    return -1;
}

// In the first script the fourth step pushes out the first, leaving three steps while the counter
// stands at 4. Three undos bring the counter to 1, not 0, because the number of the dropped step
// is never given back. The fourth Undo finds nothing and answers 0.
TEST(ToUndoOv, ScriptsOverStepsLimitsAndNames) {
    // With a limit of 5, A to E fill steps 1 and 2. F would be the sixth action, so step 1 goes
    // with its three and D, E and F remain. In the next script all five belong to the open step,
    // so that step itself goes, F is lost too and recording stops until another BeginUndoStep.
    const Script scripts[] = {
        {"three slots and four steps",
         3,
         0,
         {{Op::Begin, 0, 1},
          {Op::Begin, 0, 2},
          {Op::Begin, 0, 3},
          {Op::Begin, 0, 4},
          {Op::Steps, 0, 3},
          {Op::Counter, 0, 4},
          {Op::Undo, 0, 1},
          {Op::Undo, 0, 1},
          {Op::Undo, 0, 1},
          {Op::Undo, 0, 0},
          {Op::Counter, 0, 1},
          {Op::Steps, 0, 0}}},
        {"the action limit drops the oldest step",
         10,
         5,
         {{Op::Begin, 0, 1},
          {Op::App, 0, 0, u"A"},
          {Op::App, 0, 0, u"B"},
          {Op::App, 0, 0, u"C"},
          {Op::Begin, 0, 2},
          {Op::App, 0, 0, u"D"},
          {Op::App, 0, 0, u"E"},
          {Op::Actions, 0, 5},
          {Op::App, 0, 0, u"F"},
          {Op::Actions, 0, 3},
          {Op::Steps, 0, 1},
          {Op::Recording, 0, 1},
          {Op::Undo, 0, 1},
          {Op::AppCount, 0, 3},
          {Op::AppText, 1, 0, u"F"},
          {Op::Undo, 0, 0},
          {Op::Counter, 0, 1}}},
        {"the action limit drops the only step and recording stops",
         10,
         5,
         {{Op::Begin, 0, 1},
          {Op::App, 0, 0, u"A"},
          {Op::App, 0, 0, u"B"},
          {Op::App, 0, 0, u"C"},
          {Op::App, 0, 0, u"D"},
          {Op::App, 0, 0, u"E"},
          {Op::Actions, 0, 5},
          {Op::App, 0, 0, u"F"},
          {Op::Actions, 0, 0},
          {Op::Steps, 0, 0},
          {Op::Recording, 0, 0},
          {Op::App, 0, 0, u"G"},
          {Op::Actions, 0, 0},
          {Op::Pause, 0, 0},
          {Op::Recording, 0, 0},
          {Op::End, 0, 0},
          {Op::Undo, 0, 0},
          {Op::Counter, 0, 1}}},
        {"names match code unit by code unit",
         10,
         0,
         {{Op::Begin, 0, 1},
          {Op::Par, 1},
          {Op::RecordName, 0, 0, u"SetVal"},
          {Op::Actions, 0, 1},
          {Op::Par, 1},
          {Op::RecordName, 0, 0, u"setval"},
          {Op::Pending, 0, 0},
          {Op::Actions, 0, 1},
          {Op::RecordName, 0, 0, u"NoAction"},
          {Op::RecordName, 0, 0, u"UnsetInstanceAttr"},
          {Op::Actions, 0, 2}}},
        {"codes 3, 8 and 9 are recorded but mean nothing; others are discarded",
         10,
         0,
         {{Op::Begin, 0, 1},
          {Op::Record, 3},
          {Op::Record, 8},
          {Op::Record, 9},
          {Op::Actions, 0, 3},
          {Op::Par, 5},
          {Op::Record, 0},
          {Op::Par, 5},
          {Op::Record, 19},
          {Op::Par, 5},
          {Op::Record, -1},
          {Op::Pending, 0, 0},
          {Op::Actions, 0, 3},
          {Op::Undo, 0, 0},
          {Op::Actions, 0, 0}}},
        {"pausing and ending without a step change nothing; a closed step stays closed",
         10,
         0,
         {{Op::Pause, 1, 0},
          {Op::End, 0, 0},
          {Op::Steps, 0, 0},
          {Op::Begin, 0, 1},
          {Op::End, 0, 1},
          {Op::End, 0, 0},
          {Op::Pause, 0, 0},
          {Op::Recording, 0, 0},
          {Op::App, 0, 0, u"A"},
          {Op::Actions, 0, 0}}},
        {"pause and resume",
         10,
         0,
         {{Op::Begin, 0, 1},
          {Op::Pause, 1, 1},
          {Op::Recording, 0, 0},
          {Op::App, 0, 0, u"A"},
          {Op::Actions, 0, 0},
          {Op::Pause, 0, 1},
          {Op::Recording, 0, 1},
          {Op::App, 0, 0, u"B"},
          {Op::Undo, 0, 1},
          {Op::AppCount, 0, 1},
          {Op::AppText, 1, 0, u"B"}}},
        {"undo of a paused step leaves no step to resume",
         10,
         0,
         {{Op::Begin, 0, 1},
          {Op::App, 0, 0, u"A"},
          {Op::Pause, 1, 1},
          {Op::Undo, 0, 1},
          {Op::Pause, 0, 0},
          {Op::Recording, 0, 0}}},
        {"application actions come back newest first",
         10,
         0,
         {{Op::Begin, 0, 1},
          {Op::App, 0, 0, u"A"},
          {Op::App, 0, 0, u"B"},
          {Op::Begin, 0, 2},
          {Op::End, 0, 2},
          {Op::Undo, 0, 1},
          {Op::AppCount, 0, 0},
          {Op::Undo, 0, 1},
          {Op::AppCount, 0, 2},
          {Op::AppText, 1, 0, u"B"},
          {Op::AppText, 2, 0, u"A"},
          {Op::AppText, 0, 0, u""},
          {Op::AppText, 3, 0, u""},
          {Op::Begin, 0, 1},
          {Op::Record, 3},
          {Op::Undo, 0, 0},
          {Op::AppCount, 0, 0}}},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.name);
        // Declared before the log and so destroyed after it: the log's destructor still calls its
        // performer for the final deletions.
        RecordingUndoPerformer performer;
        ToUndoOv log(nullptr, script.maxSteps, script.maxActions);
        log.SetPerformer(&performer);
        for (std::size_t i = 0; i < script.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i + 1));
            // Steps of a script build on each other, so after one failure the later ones may fail
            // as a consequence. The first failing step number in the trace is the one to look at.
            EXPECT_EQ(script.steps[i].expect, RunStep(log, script.steps[i]));
        }
        // Checked while the log still lives, because its destruction adds a final call.
        // Application actions and codes 3, 8 and 9 make no performer call, and the script that
        // records SetVal never undoes it.
        EXPECT_EQ(Strings{}, performer.calls) << "no script reaches the performer";
    }
}

// Each limit is judged by itself. 0 and -3 give way to 1000 steps and 100000 actions, while values
// from one up, here 7 and 9, are kept as given.
TEST(ToUndoOv, LimitsBelowOneTakeTheDefaults) {
    ToUndoOv log(nullptr, 0, -3);
    EXPECT_EQ(1000, log.GetMaxSteps());
    EXPECT_EQ(100000, log.GetMaxActions());
    ToUndoOv own(nullptr, 7, 9);
    EXPECT_EQ(7, own.GetMaxSteps());
    EXPECT_EQ(9, own.GetMaxActions());
}

// A log with a recording performer that sees the log too.
class UndoLog : public ::testing::Test {
protected:
    // Both directions are wired here. A test that replaces the log must set performer.log and call
    // SetPerformer again, since neither follows the unique_ptr.
    UndoLog() {
        performer.log = log.get();
        log->SetPerformer(&performer);
    }

    // The callback runs at once and leaves its parameters pending, then UndoRecord takes them all
    // into one action. Capturing locals by reference is therefore fine, but parameters left
    // pending earlier would come first in the action.
    void Record(std::int32_t code, const std::function<void(ToUndoOv&)>& add) {
        add(*log);
        log->UndoRecord(code);
    }
    // Parameter n of action a of the open step.
    const UndoParameter* Par(std::int32_t a, std::int32_t n) const {
        // Both indices count from 1. A step must be open and action a must exist, because neither
        // pointer is checked here. A missing parameter comes back as null for the caller to test.
        return log->GetCurrentStep()->GetAction(a)->GetParameter(n);
    }

    // Must stay above log: members are destroyed in reverse order, and the log calls the performer
    // from its destructor.
    RecordingUndoPerformer performer;
    std::unique_ptr<ToUndoOv> log{new ToUndoOv(nullptr, 10, 0)};
};

// The recorded code names the call that Undo will make, not the change that was made. Sixteen
// actions become nineteen calls, because the SetVal of three doubles makes three and the SetVal of
// two references makes two.
TEST_F(UndoLog, PerformsEveryActionFromLastToFirstAndSetValValueByValue) {
    log->BeginUndoStep();
    const double doubles[] = {1.5, 2.5, 3.5};
    ToInstOv* const references[] = {Inst(2), nullptr};
    const ToTimeOv time(ko::util::Time128::FromParts(77, 0));
    Record(DeleteInstance, [](ToUndoOv& u) { u.AddPar(StringBase(u"E")), u.AddPar(Inst(1)); });
    Record(SetVal, [&](ToUndoOv& u) {
        // The parameters are instance, channel, first position, count, values and value type.
        // First position 3 with count 3 gives calls for positions 3, 4 and 5, in rising order even
        // though the actions themselves run backwards.
        u.AddPar(Inst(1)), u.AddPar(2), u.AddPar(3), u.AddPar(3);
        u.AddPar(doubles, Orvel::TYP_F64, 3), u.AddPar(std::int32_t{Orvel::TYP_F64});
    });
    Record(SetChannelLength, [](ToUndoOv& u) { u.AddPar(Inst(1)), u.AddPar(2), u.AddPar(7); });
    Record(InsertInChannel,
           [](ToUndoOv& u) { u.AddPar(Inst(1)), u.AddPar(2), u.AddPar(4), u.AddPar(2); });
    Record(DeleteInChannel,
           [](ToUndoOv& u) { u.AddPar(Inst(1)), u.AddPar(2), u.AddPar(5), u.AddPar(1); });
    // These four codes take the same three parameters. Passing the code as the last number makes
    // each expected line carry its own code, so swapped calls would show. Code 12 is left out
    // because it takes a text and never reaches the performer.
    for (std::int32_t code : {10, 11, 13, 14})
        Record(code, [&](ToUndoOv& u) { u.AddPar(Inst(1)), u.AddPar(2), u.AddPar(code); });
    // Attribute actions take the instance first and the name second, while DeleteInstance and
    // UndeleteInstance take the entity name first. The order matters, as a parameter of the wrong
    // type voids the whole action.
    Record(DeleteInstanceAttr, [](ToUndoOv& u) { u.AddPar(Inst(1)), u.AddPar(StringBase(u"A")); });
    Record(AddInstanceAttr, [](ToUndoOv& u) {
        u.AddPar(Inst(1)), u.AddPar(StringBase(u"A")), u.AddPar(std::int32_t{Orvel::TYP_I16});
    });
    Record(SetInstanceAttr, [](ToUndoOv& u) {
        u.AddPar(Inst(1)), u.AddPar(StringBase(u"A")), u.AddPar(std::int32_t{Orvel::TYP_STRING});
        u.AddPar(StringBase(u"old"));
    });
    Record(SetInstanceAttr, [&](ToUndoOv& u) {
        u.AddPar(Inst(1)), u.AddPar(StringBase(u"T")), u.AddPar(std::int32_t{Orvel::TYP_TIME});
        u.AddPar(time);
    });
    Record(UnsetInstanceAttr, [](ToUndoOv& u) { u.AddPar(Inst(1)), u.AddPar(StringBase(u"A")); });
    Record(UndeleteInstance, [](ToUndoOv& u) { u.AddPar(StringBase(u"E")), u.AddPar(Inst(2)); });
    // A null among the references is a value like the others and is handed on as null, whereas a
    // null as the instance to act on stops the action.
    Record(SetVal, [&](ToUndoOv& u) {
        u.AddPar(Inst(1)), u.AddPar(3), u.AddPar(1), u.AddPar(2);
        u.AddPar(references, 2), u.AddPar(std::int32_t{Orvel::TYP_REF});
    });
    EXPECT_EQ(16, log->CountUndoActions());

    EXPECT_EQ(1, log->Undo());
    // The step leaves the log together with its actions once it is undone, so the same actions
    // cannot be performed twice.
    EXPECT_EQ(0, log->CountUndoActions());
    const Strings expected = {
        "SetVal #1 3 1 9 = #2",
        "SetVal #1 3 2 9 = null",
        "UndeleteInstance E #2",
        "UnSetInstanceAttribute A #1",
        "SetInstanceAttribute T #1 7 = t77",
        "SetInstanceAttribute A #1 8 = \"old\"",
        "AddInstanceAttribute A #1 2",
        "DeleteInstanceAttribute A #1",
        "UnSetBehind #1 2 14",
        "UnSet #1 2 13",
        "SetValueBitsBehind #1 2 11",
        "SetValueBit #1 2 10",
        "DeleteInChannel #1 2 5 1",
        "InsertInChannel #1 2 4 2",
        "SetChannelLength #1 2 7",
        "SetVal #1 2 3 6 = 1.5",
        "SetVal #1 2 4 6 = 2.5",
        "SetVal #1 2 5 6 = 3.5",
        "DeleteInstance E #1",
    };
    // Read the list from the bottom to follow the order of recording. Only the values within one
    // SetVal run forwards.
    EXPECT_EQ(expected, performer.calls);
}

// The getters of one parameter type through both AddPar forms.
template <class T, class Get>
void CheckParameterType(ToUndoOv& log, std::int16_t parType, const T (&values)[3], Get get,
                        const T& outside, bool inlineOne) {
    // The four parameters go into one action of code 3, which is recorded but has no effect on
    // Undo, so values of every type can be stored without forming a valid action.
    log.BeginUndoStep();
    log.AddPar(values[1]);
    log.AddPar(values, 3);
    // An empty array still takes a slot. It becomes parameter 3 with count 0, and the parameter
    // after it keeps its place as number 4.
    log.AddPar(values, 0);
    log.AddPar(std::int32_t{5}); // a parameter of another type
    log.UndoRecord(3);
    const UndoAction& action = *log.GetCurrentStep()->GetAction(1);
    // Stops the helper here when a slot is missing, since the lines below dereference parameters 1
    // to 4 without a check.
    ASSERT_EQ(4, action.CountParameters());
    const UndoParameter& one = *action.GetParameter(1);
    const UndoParameter& three = *action.GetParameter(2);
    EXPECT_EQ(parType, one.GetType());
    EXPECT_EQ(1, one.GetCount());
    // values[1] must differ from outside for each type. Otherwise the checks with index 2 and 0
    // could not tell an answered value from an out-of-range one. values[2] may equal it, as the
    // empty string and the null instance do.
    EXPECT_EQ(values[1], get(one, 1));
    // Numbers and instances of count 1 answer whatever the index; strings and times are arrays.
    EXPECT_EQ(inlineOne ? values[1] : outside, get(one, 2));
    EXPECT_EQ(inlineOne ? values[1] : outside, get(one, 0));
    EXPECT_EQ(3, three.GetCount());
    for (std::int32_t n = 1; n <= 3; ++n)
        EXPECT_EQ(values[n - 1], get(three, n));
    EXPECT_EQ(outside, get(three, 0));
    EXPECT_EQ(outside, get(three, 4));
    EXPECT_EQ(0, action.GetParameter(3)->GetCount());
    EXPECT_EQ(outside, get(*action.GetParameter(3), 1));
    EXPECT_EQ(outside, get(*action.GetParameter(4), 1)) << "getter of another type";
    EXPECT_EQ(nullptr, action.GetParameter(5));
    EXPECT_EQ(nullptr, action.GetParameter(0));
    log.EndUndoStep();
}

// The middle value of each row is the telling one: it is stored both alone and in the array, and
// for numbers it is mostly an extreme of the type that narrower storage would change.
TEST_F(UndoLog, EveryParameterTypeThroughAddParAndItsGetter) {
// Wraps a member getter by its name in a lambda, so that one template can call getters with
// different return types.
#define GETTER(name) [](const UndoParameter& p, std::int32_t n) { return p.name(n); }
    {
        SCOPED_TRACE("u8");
        const std::uint8_t v[] = {1, 200, 3};
        CheckParameterType(*log, UNDO_PAR_U8, v, GETTER(GetByte), std::uint8_t{0}, true);
    }
    {
        SCOPED_TRACE("i16");
        const std::int16_t v[] = {-1, -32768, 3};
        CheckParameterType(*log, UNDO_PAR_I16, v, GETTER(GetShort), std::int16_t{0}, true);
    }
    {
        SCOPED_TRACE("i64");
        const std::int64_t v[] = {-1, INT64_MIN, 3};
        CheckParameterType(*log, UNDO_PAR_I64, v, GETTER(GetLongLong), std::int64_t{0}, true);
    }
    {
        SCOPED_TRACE("u64");
        const std::uint64_t v[] = {1, UINT64_MAX, 3};
        CheckParameterType(*log, UNDO_PAR_U64, v, GETTER(GetULongLong), std::uint64_t{0}, true);
    }
    {
        SCOPED_TRACE("float");
        const float v[] = {1.5f, -2.25f, 3.0f};
        CheckParameterType(*log, UNDO_PAR_F32, v, GETTER(GetFloat), 0.0f, true);
    }
    {
        SCOPED_TRACE("double");
        // -2.25e300 is far beyond the range of a float, so storing doubles with less precision
        // would be noticed.
        const double v[] = {1.5, -2.25e300, 3.0};
        CheckParameterType(*log, UNDO_PAR_F64, v, GETTER(GetDouble), 0.0, true);
    }
    {
        SCOPED_TRACE("string");
        const StringBase v[] = {StringBase(u"a"), StringBase(u"bee"), StringBase(u"")};
        CheckParameterType(*log, UNDO_PAR_STRING, v, GETTER(GetString), StringBase(), false);
    }
    {
        SCOPED_TRACE("time");
        // The middle time has a negative first part and a nonzero second part, so losing either
        // part on the way through the log fails the comparison.
        const ToTimeOv v[] = {ToTimeOv(ko::util::Time128::FromParts(1, 0)),
                              ToTimeOv(ko::util::Time128::FromParts(-5, 7)),
                              ToTimeOv(ko::util::Time128::FromParts(9, 0))};
        CheckParameterType(*log, UNDO_PAR_TIME, v, GETTER(GetTime), ToTimeOv(), false);
    }
    {
        SCOPED_TRACE("instance");
        ToInstOv* const v[] = {Inst(1), Inst(2), nullptr};
        CheckParameterType(*log, UNDO_PAR_INST, v, GETTER(GetInstance),
                           static_cast<ToInstOv*>(nullptr), true);
    }
#undef GETTER
    // 32-bit numbers, checked apart because the other-type probe above is one of them.
    log->BeginUndoStep();
    const std::int32_t longs[] = {7, -8, 9};
    log->AddPar(longs, 3);
    log->AddPar(2.0);
    log->UndoRecord(3);
    EXPECT_EQ(-8, Par(1, 1)->GetLong(2));
    EXPECT_EQ(0, Par(1, 1)->GetLong(4));
    // A getter does not convert between types. GetLong on the double 2.0 answers 0 rather than 2,
    // and GetDouble on the long 7 answers 0.0.
    EXPECT_EQ(0, Par(1, 2)->GetLong(1));
    EXPECT_EQ(0.0, Par(1, 1)->GetDouble(1));
}

TEST_F(UndoLog, TypedBufferParameterMapsValueTypesToParameterTypes) {
    struct Row {
        Orvel::cValTypOv type;
        std::int16_t parType; // UNDO_PAR_NONE: nothing added
    };
    const Row rows[] = {
        {Orvel::TYP_NONE, UNDO_PAR_NONE},     {Orvel::TYP_U8, UNDO_PAR_U8},
        {Orvel::TYP_I16, UNDO_PAR_I16},       {Orvel::TYP_I32, UNDO_PAR_I32},
        {Orvel::TYP_I64, UNDO_PAR_I64},       {Orvel::TYP_F32, UNDO_PAR_F32},
        {Orvel::TYP_F64, UNDO_PAR_F64},       {Orvel::TYP_TIME, UNDO_PAR_TIME},
        {Orvel::TYP_STRING, UNDO_PAR_STRING}, {Orvel::TYP_REF, UNDO_PAR_INST},
        {Orvel::TYP_BLOB, UNDO_PAR_NONE},     {Orvel::TYP_U64, UNDO_PAR_U64},
        {Orvel::TYP_U32, UNDO_PAR_NONE},      {Orvel::TYP_U16, UNDO_PAR_NONE},
        {Orvel::TYP_I8, UNDO_PAR_NONE},
    };
    const StringBase strings[] = {StringBase(u"x"), StringBase(u"y")};
    const ToTimeOv times[2];
    // Sixteen zero bytes are enough for two elements of every numeric type and of the references,
    // which take at most 8 bytes each. Strings and times are objects and need real arrays.
    const std::uint64_t numbers[2] = {0, 0};
    log->BeginUndoStep();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        const void* buffer = row.type == Orvel::TYP_TIME     ? static_cast<const void*>(times)
                             : row.type == Orvel::TYP_STRING ? static_cast<const void*>(strings)
                                                             : static_cast<const void*>(numbers);
        log->AddPar(buffer, row.type, 2);
        // An unmapped type must not even leave an empty slot, because that would shift the
        // parameters of the next action.
        if (row.parType == UNDO_PAR_NONE) {
            EXPECT_EQ(0, log->CountPendingParameters());
            continue;
        }
        log->UndoRecord(3);
        // The count of actions is also the index of the newest one, as indices start at 1.
        const UndoParameter* parameter = Par(log->GetCurrentStep()->CountActions(), 1);
        ASSERT_NE(nullptr, parameter);
        EXPECT_EQ(row.parType, parameter->GetType());
        EXPECT_EQ(2, parameter->GetCount());
    }
    // TYP_NONE records nothing, so U8 is action 1 and the string row is action 8. The second
    // element shows that the buffer was stepped through by the size of a string.
    EXPECT_EQ(StringBase(u"y"), Par(8, 1)->GetString(2));
}

TEST_F(UndoLog, AnEleventhPendingParameterIsDiscarded) {
    log->BeginUndoStep();
    for (std::int32_t i = 1; i <= 10; ++i)
        log->AddPar(i);
    log->AddPar(StringBase(u"eleventh"));
    // The pending list holds ten parameters. The eleventh is refused and does not push out an
    // older one.
    EXPECT_EQ(10, log->CountPendingParameters());
    log->UndoRecord(3);
    EXPECT_EQ(0, log->CountPendingParameters());
    // An action keeps six parameters at most, the number SetVal needs. Of the ten pending ones 1
    // to 6 are stored, and 7 to 10 are dropped rather than left for the next action.
    EXPECT_EQ(6, log->GetCurrentStep()->GetAction(1)->CountParameters());
    EXPECT_EQ(6, Par(1, 6)->GetLong());
}

// Each row breaks one condition of an otherwise well-formed action. The check covers the action as
// a whole before the first call, so a SetVal with some good values performs none of them.
TEST_F(UndoLog, MalformedActionsPerformNothingAndUndoAnswersZero) {
    using Add = std::function<void(ToUndoOv&)>;
    const double two[] = {1.0, 2.0};
    struct Row {
        const char* name;
        std::int32_t code;
        Add add;
    };
    const Row rows[] = {
        {"double values handed on as strings", SetVal,
         [&](ToUndoOv& u) {
             u.AddPar(Inst(1)), u.AddPar(1), u.AddPar(1), u.AddPar(2), u.AddPar(two, 2);
             u.AddPar(std::int32_t{Orvel::TYP_STRING});
         }},
        {"fewer values than the count", SetVal,
         [&](ToUndoOv& u) {
             // The count says 3 but the array holds 2. Neither of the two is set, as a partial
             // restore would still not bring back the old state.
             u.AddPar(Inst(1)), u.AddPar(1), u.AddPar(1), u.AddPar(3), u.AddPar(two, 2);
             u.AddPar(std::int32_t{Orvel::TYP_F64});
         }},
        {"a value type without values", SetVal,
         [&](ToUndoOv& u) {
             u.AddPar(Inst(1)), u.AddPar(1), u.AddPar(1), u.AddPar(2), u.AddPar(two, 2);
             u.AddPar(std::int32_t{Orvel::TYP_BLOB});
         }},
        {"positions past 2^31 - 1", SetVal,
         [&](ToUndoOv& u) {
             // The second value would belong at 2147483647 + 1, which does not fit in 32 bits. The
             // first position alone would fit, yet it is not performed either.
             u.AddPar(Inst(1)), u.AddPar(1), u.AddPar(INT32_MAX), u.AddPar(2), u.AddPar(two, 2);
             u.AddPar(std::int32_t{Orvel::TYP_F64});
         }},
        {"instance attribute of type 10", SetInstanceAttr,
         [](ToUndoOv& u) {
             u.AddPar(Inst(1)), u.AddPar(StringBase(u"A")), u.AddPar(std::int32_t{10});
             u.AddPar(1.0);
         }},
        {"old attribute value of another type", SetInstanceAttr,
         [](ToUndoOv& u) {
             u.AddPar(Inst(1)), u.AddPar(StringBase(u"A")), u.AddPar(std::int32_t{Orvel::TYP_I16});
             u.AddPar(1.0);
         }},
        {"a double where a long belongs", SetChannelLength,
         [](ToUndoOv& u) { u.AddPar(Inst(1)), u.AddPar(1), u.AddPar(7.0); }},
        {"a missing parameter", SetValueBit, [](ToUndoOv& u) { u.AddPar(Inst(1)), u.AddPar(1); }},
        {"a null instance", SetValueBit,
         [](ToUndoOv& u) { u.AddPar(static_cast<ToInstOv*>(nullptr)), u.AddPar(1), u.AddPar(1); }},
        {"a number as application text", 12, [](ToUndoOv& u) { u.AddPar(1); }},
        {"two names as the entity name", DeleteInstance,
         [](ToUndoOv& u) {
             // Both names are right, but the entity name must be a single string. A parameter of
             // count 2 is rejected instead of using its first element.
             const StringBase names[] = {StringBase(u"E"), StringBase(u"E")};
             u.AddPar(names, 2), u.AddPar(Inst(1));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        performer.calls.clear();
        // Every row gets a step of its own. Undo removes the step even when it answers 0, so
        // nothing of one row is left for the next.
        log->BeginUndoStep();
        Record(row.code, row.add);
        EXPECT_EQ(0, log->Undo());
        EXPECT_EQ(Strings{}, performer.calls);
    }
    // The other actions of the step are still performed; a failed entity lookup answers 0.
    log->BeginUndoStep();
    Record(SetValueBit, [](ToUndoOv& u) { u.AddPar(Inst(1)), u.AddPar(1), u.AddPar(1); });
    Record(SetValueBit, [](ToUndoOv& u) { u.AddPar(Inst(1)); });
    Record(DeleteInstance, [](ToUndoOv& u) { u.AddPar(StringBase(u"X")), u.AddPar(Inst(2)); });
    Record(SetValueBit, [](ToUndoOv& u) { u.AddPar(Inst(1)), u.AddPar(1), u.AddPar(3); });
    // Neither the failing lookup nor the incomplete action stops the walk back to the first
    // action. Three of the four reach the performer, and the answer 0 only says that something was
    // not restored.
    EXPECT_EQ(0, log->Undo());
    EXPECT_EQ((Strings{"SetValueBit #1 1 3", "DeleteInstance X #2", "SetValueBit #1 1 1"}),
              performer.calls);
}

TEST_F(UndoLog, ParametersThatCannotBeAllocatedAreEmptySlots) {
    // Fail each allocation of AddPar in turn: the slot is empty or whole, never half made.
    const StringBase entity(u"E");
    // The entity string is built before the failure is armed, so its own allocation is not among
    // those counted.
    for (std::uint32_t n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        performer.calls.clear();
        log->BeginUndoStep();
        {
            // The scope closes before UndoRecord, so recording and undoing allocate normally and
            // only the two AddPar calls can meet the failure.
            ko::xel::osdep::ScopedAllocationFailure fail(n);
            log->AddPar(entity);
            log->AddPar(Inst(10 + n));
        }
        log->UndoRecord(UndeleteInstance);
        const UndoAction& action = *log->GetCurrentStep()->GetAction(1);
        const bool whole = action.GetParameter(1) != nullptr && action.GetParameter(2) != nullptr;
        // The test does not fix which n hits an allocation. It asks only that a complete pair is
        // performed and an incomplete one is not, which holds if the number of allocations in
        // AddPar changes.
        EXPECT_EQ(whole ? 1 : 0, log->Undo());
        EXPECT_EQ(whole ? 1u : 0u, performer.calls.size());
    }
}

TEST_F(UndoLog, AStepThatLostAnActionIsNotReportedAsUndone) {
    log->BeginUndoStep();
    Record(SetValueBit, [](ToUndoOv& u) { u.AddPar(Inst(1)), u.AddPar(1), u.AddPar(1); });
    // Pushed before the failure is armed, so all three parameters are complete and only the
    // recording itself fails.
    log->AddPar(Inst(1)), log->AddPar(1), log->AddPar(2);
    {
        ko::xel::osdep::ScopedAllocationFailure fail(1); // the step's array cannot grow
        log->UndoRecord(SetValueBit);
    }
    EXPECT_EQ(1, log->CountUndoActions());
    // The step remembers that it lost an action. The one it still holds is performed, but the
    // answer is 0 because the document state is not fully restored.
    EXPECT_EQ(0, log->Undo());
    EXPECT_EQ(Strings{"SetValueBit #1 1 1"}, performer.calls);
}

// SetValueBit is the newer action and fails first for want of a performer. The older application
// text is still collected, since the log handles that one alone.
TEST_F(UndoLog, WithoutPerformerOnlyApplicationActionsArePerformed) {
    log->SetPerformer(nullptr);
    log->BeginUndoStep();
    log->AddPar(StringBase(u"A"));
    log->UndoRecord(12);
    Record(SetValueBit, [](ToUndoOv& u) { u.AddPar(Inst(1)), u.AddPar(1), u.AddPar(1); });
    EXPECT_EQ(0, log->Undo());
    EXPECT_EQ(1, log->CountUndoApplicationActions());
}

TEST_F(UndoLog, ADestroyedInstanceIsVoidedEverywhereAndANewOneAtItsAddressIsNot) {
    for (std::int32_t step = 1; step <= 3; ++step) {
        log->BeginUndoStep();
        Record(SetValueBit, [](ToUndoOv& u) { u.AddPar(Inst(5)), u.AddPar(1), u.AddPar(1); });
    }
    // The destroyed instance sits between two others, to show that voiding reaches single elements
    // of an array and leaves its neighbours as they are.
    ToInstOv* const references[] = {Inst(6), Inst(5), Inst(6)};
    Record(SetVal, [&](ToUndoOv& u) {
        u.AddPar(Inst(6)), u.AddPar(2), u.AddPar(1), u.AddPar(3), u.AddPar(references, 3);
        u.AddPar(std::int32_t{Orvel::TYP_REF});
    });
    log->EndUndoStep();

    log->InstanceDestroyed(Inst(5));  // with no step open, as a deletion without undo does
    log->InstanceDestroyed(Inst(99)); // never named: nothing to void
    // The same address comes back as a new instance and is recorded in a new step.
    log->BeginUndoStep();
    Record(SetValueBit, [](ToUndoOv& u) { u.AddPar(Inst(5)), u.AddPar(4), u.AddPar(4); });
    // Voiding applies to what was recorded before InstanceDestroyed was called, so the later
    // record of the same address is performed in full.
    EXPECT_EQ(1, log->Undo());
    EXPECT_EQ(Strings{"SetValueBit #5 4 4"}, performer.calls);

    performer.calls.clear();
    // Step 3 still performs its SetVal, with null in place of the second reference, but its
    // SetValueBit has lost its instance. Steps 1 and 2 hold nothing else, so all three answers are
    // 0.
    EXPECT_EQ(0, log->Undo());
    EXPECT_EQ(0, log->Undo());
    EXPECT_EQ(0, log->Undo());
    EXPECT_EQ((Strings{"SetVal #6 2 1 9 = #6", "SetVal #6 2 2 9 = null", "SetVal #6 2 3 9 = #6"}),
              performer.calls)
        << "the destroyed instance is never handed on";
}

TEST_F(UndoLog, ManyNamedInstancesVoidExactlyTheDestroyedOnes) {
    // Enough instances to grow the anchor table several times and to erase inside long probe
    // runs; each instance is named twice, in steps 1 and 2.
    constexpr std::uintptr_t kCount = 3000;
    // Two steps of 3000 actions make 6000, well under the default limit of 100000, so no step is
    // dropped before the instances are destroyed.
    for (std::int32_t step = 1; step <= 2; ++step) {
        log->BeginUndoStep();
        for (std::uintptr_t n = 1; n <= kCount; ++n)
            Record(SetValueBit, [n](ToUndoOv& u) { u.AddPar(Inst(n)), u.AddPar(1), u.AddPar(1); });
    }
    log->EndUndoStep();
    for (std::uintptr_t n = 3; n <= kCount; n += 3)
        log->InstanceDestroyed(Inst(n));
    EXPECT_EQ(0, log->Undo());
    EXPECT_EQ(0, log->Undo());
    // Of 3000 instances 1000 are destroyed, and the other 2000 are named in both steps, which
    // gives 4000 calls. The count catches instances voided by mistake, and the loop below catches
    // destroyed ones that were kept.
    ASSERT_EQ(2 * (kCount - kCount / 3), performer.calls.size());
    for (const std::string& call : performer.calls) {
        const auto n = std::stoul(call.substr(call.find('#') + 1));
        EXPECT_NE(0u, n % 3) << call;
    }
}

TEST_F(UndoLog, AnInstanceHeldByTwoStepsIsFinallyDeletedOnce) {
    for (std::int32_t step = 1; step <= 2; ++step) {
        log->BeginUndoStep();
        Record(UndeleteInstance,
               [](ToUndoOv& u) { u.AddPar(StringBase(u"E")), u.AddPar(Inst(5)); });
    }
    // Destroying the log releases the instances its steps still hold. Both steps name instance 5,
    // yet it may be deleted only once, and the call for all instances comes last.
    log.reset();
    EXPECT_EQ((Strings{"FinallyDeleteInstance E #5 1", "FinallyDeleteAllInstances null"}),
              performer.calls);
}

TEST_F(UndoLog, DroppedStepsFinallyDeleteWithForceZeroAndTheEndInSlotOrderWithForceOne) {
    // Taken off first so that the old log's destructor adds no final call to the recorded list.
    log->SetPerformer(nullptr);
    log.reset(new ToUndoOv(nullptr, 3, 0));
    performer.log = log.get();
    log->SetPerformer(&performer);
    // With three slots the fourth BeginUndoStep reuses the slot of step 1. Instance 1 is finally
    // deleted at that moment with force 0, before its own step has recorded anything.
    for (std::uintptr_t n = 1; n <= 4; ++n) {
        log->BeginUndoStep();
        Record(UndeleteInstance,
               [n](ToUndoOv& u) { u.AddPar(StringBase(u"E")), u.AddPar(Inst(n)); });
    }
    EXPECT_EQ(Strings{"FinallyDeleteInstance E #1 0"}, performer.calls);
    // Slots now hold steps 4, 2 and 3.
    log.reset();
    EXPECT_EQ((Strings{"FinallyDeleteInstance E #1 0", "FinallyDeleteInstance E #4 1",
                       "FinallyDeleteInstance E #2 1", "FinallyDeleteInstance E #3 1",
                       "FinallyDeleteAllInstances null"}),
              performer.calls);
}

TEST_F(UndoLog, HostCodeCallingBackWhileTheLogIsBusyChangesNothing) {
    std::vector<std::int32_t> answers;
    // The callback tries to undo, open, resume and record from within a performer call. While the
    // log is busy the first three must answer 0 and the last two must have no effect.
    performer.onCall = [&] {
        answers.push_back(log->Undo());
        answers.push_back(log->BeginUndoStep());
        answers.push_back(log->PauseUndoStep(0));
        log->AddPar(StringBase(u"from inside"));
        log->UndoRecord(12);
    };
    // Performed actions.
    log->BeginUndoStep();
    Record(SetValueBit, [](ToUndoOv& u) { u.AddPar(Inst(1)), u.AddPar(1), u.AddPar(1); });
    log->BeginUndoStep();
    Record(SetValueBit, [](ToUndoOv& u) { u.AddPar(Inst(1)), u.AddPar(1), u.AddPar(2); });
    EXPECT_EQ(1, log->Undo());
    // One performed action means one callback and so three answers. An inner Undo that went
    // through would have performed step 1 as well and added more.
    EXPECT_EQ((std::vector<std::int32_t>{0, 0, 0}), answers);
    EXPECT_EQ(1, log->CountUndoSteps());
    EXPECT_EQ(1, log->CountUndoActions());
    EXPECT_EQ(0, log->IsRecording());

    // Final deletions of a step dropped from a full ring.
    log->SetPerformer(nullptr);
    log.reset(new ToUndoOv(nullptr, 1, 0));
    performer.log = log.get();
    log->SetPerformer(&performer);
    answers.clear();
    log->BeginUndoStep();
    Record(UndeleteInstance, [](ToUndoOv& u) { u.AddPar(StringBase(u"E")), u.AddPar(Inst(3)); });
    // The single slot forces step 1 out, and its final deletion runs the callback in the middle of
    // BeginUndoStep. The answer is 2, so the refused inner call used up no step number.
    EXPECT_EQ(2, log->BeginUndoStep());
    EXPECT_EQ((std::vector<std::int32_t>{0, 0, 0}), answers);
    EXPECT_EQ(1, log->CountUndoSteps());
    EXPECT_EQ(1, log->IsRecording());
    // The text from inside was not recorded in the step being opened, although recording is on
    // once the outer call returns.
    EXPECT_EQ(0, log->CountUndoActions());
    // The fixture destroys the log after this function has returned, and that calls the performer
    // once more. The callback holds a reference to the local answers, which no longer exists by
    // then.
    performer.onCall = nullptr;
}

} // namespace
