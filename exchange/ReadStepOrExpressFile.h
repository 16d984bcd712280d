// The reader of EXPRESS schemas and STEP physical files. Its entry is declared with the store's
// file functions, through which the store reaches it.
#pragma once

#include "model/StoreFileWriters.h"
