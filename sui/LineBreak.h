#pragma once

#include <cstdint>

namespace sui {

// Whether a line may not begin with this character where a text without spaces (Japanese,
// Chinese, a long word) is broken where the width runs out: closing marks and punctuation, the
// prolonged-sound mark, small kana and iteration marks. Both text wrappers then take the
// character before it along to the next line.
bool mayNotStartLine(std::uint32_t c);

}  // namespace sui
