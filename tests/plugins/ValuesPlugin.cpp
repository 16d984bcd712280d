// A plugin-like module built apart from libmivosr that throws and catches result codes, as the
// interface operations and the plugins do, so a test can check that both sides catch them by type.
#include "foundation/MivosrApi.h"
#include "values/ErrCodeOv.h"

extern "C" {

MIVOSR_API void PluginThrowResultCode(Orvel::cErrCodeOv code) {
    throw code;
}

// Calls back into the host and answers the result code it threw (ERR_OK when none).
MIVOSR_API Orvel::cErrCodeOv PluginCatchResultCode(void (*host)()) {
    try {
        host();
    } catch (Orvel::cErrCodeOv code) {
        return code;
    }
    return Orvel::ERR_OK;
}

} // extern "C"
