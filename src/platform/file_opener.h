#pragma once

#include "api/file_opener.h"

namespace platform {

// The report API's file opener, reached through the platform registry like
// every other service.
using FileOpener = ::FileOpener;

} // namespace platform
