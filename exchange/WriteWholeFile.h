// The one way the exchange writers produce a file: all of it or nothing, with the old target
// kept whenever anything fails (see osdep::ReplacingFileWriter).
#pragma once

#include "foundation/StringBase.h"
#include "foundation/osdep/OpenStdioFile.h"
#include "values/ErrCodeOv.h"

#include <cstdio>
#include <new>

// Runs write(stream), which answers 0 or a code, on a new file for fileName, and replaces the
// target with it only when write answered 0 and everything reached the disk: 60 when the file
// cannot be made or written, 81 when memory ran out, else write's code.
template <class Write>
Orvel::cErrCodeOv WriteWholeFile(const ko::xel::StringBase& fileName, Write write) {
    try {
        ko::xel::osdep::ReplacingFileWriter file;
        if (!file.Open(fileName)) {
            return Orvel::ERR_PLUGIN_STATE;
        }
        const Orvel::cErrCodeOv code = write(file.File());
        if (code != Orvel::ERR_OK) {
            return code;
        }
        return file.Commit() ? Orvel::ERR_OK : Orvel::ERR_PLUGIN_STATE;
    } catch (const std::bad_alloc&) {
        return Orvel::ERR_NO_MEMORY;
    }
}
