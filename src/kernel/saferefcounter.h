#pragma once

namespace tessel {

// A marker base carried by every stream class. It counts nothing: streams are destroyed
// by their owners.
template <typename T>
class saferefcounter {};

}  // namespace tessel
