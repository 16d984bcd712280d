// The scanner of the STEP and EXPRESS reader as the rest of the reader sees it: one scanner per
// read, made and destroyed by the read's context, and the parser's entry. The generated scanner
// and parser stay behind these functions.
#pragma once

#include "exchange/StepTokenValue.h"

namespace Orvel {

class StepReadContext;

// A scanner reading through the context's input; throws BadAlloc when it cannot be made.
void* CreateStepScanner(StepReadContext& context);
void DestroyStepScanner(void* scanner) noexcept;
// The next token, its value in value; 0 at the end of the input. Failures inside the scanner
// throw (StepScanFailure, BadAlloc or what the input throws).
int NextStepToken(StepTokenValue* value, void* scanner);

// Runs the parser over the context's scanner: 0 accepted, 1 aborted, 2 stack exhausted.
int ParseStepOrExpress(StepReadContext& context);

// Thrown by the scanner's fatal-error path.
struct StepScanFailure {
    const char* message;
};

} // namespace Orvel
