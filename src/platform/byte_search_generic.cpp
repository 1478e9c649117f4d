// The byte searches on a processor without vectors for them, and in DOS, whose program
// runs with SSE off: the byte and word loops alone.
#include "platform/byte_search_parts.h"

namespace quorvane::byte_search_parts {

bool ProcessorRuns(Path) { return false; }

Searches ProcessorSearches(Path) { return BytesSearches(); }

}  // namespace quorvane::byte_search_parts
