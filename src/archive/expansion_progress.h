#pragma once
// How an archive extraction tells its caller that it goes on: after every
// block of up to 8,192 expanded bytes, with the bytes the archive has
// expanded to so far. The dialog pumps its window messages there, so that it
// keeps answering during a long extraction; qpm and most tests give nothing.
#include <cstdint>
#include <functional>

namespace archive {

using ExpansionProgress = std::function<void(uint64_t bytesSoFar)>;

}  // namespace archive
