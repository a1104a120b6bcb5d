#include "sui/LineBreak.h"

#include <algorithm>
#include <iterator>

namespace sui {

bool mayNotStartLine(std::uint32_t c)
{
    // Sorted, so a character is looked up by halving.
    static constexpr char32_t kMarks[] = {
        U'!', U'%', U')', U',', U'.', U':', U';', U'?', U']', U'}',
        U'\u3001', U'\u3002', U'\u3005', U'\u3009', U'\u300B', U'\u300D', U'\u300F', U'\u3011', U'\u3015', U'\u301C',
        U'\u301F', U'\u3041', U'\u3043', U'\u3045', U'\u3047', U'\u3049', U'\u3063', U'\u3083', U'\u3085', U'\u3087',
        U'\u308E', U'\u309D', U'\u309E', U'\u30A1', U'\u30A3', U'\u30A5', U'\u30A7', U'\u30A9', U'\u30C3', U'\u30E3',
        U'\u30E5', U'\u30E7', U'\u30EE', U'\u30F5', U'\u30F6', U'\u30FB', U'\u30FC', U'\u30FD', U'\u30FE', U'\uFF01',
        U'\uFF09', U'\uFF0C', U'\uFF0E', U'\uFF1A', U'\uFF1B', U'\uFF1F', U'\uFF5D',
    };
    static_assert(std::is_sorted(std::begin(kMarks), std::end(kMarks)));
    return std::binary_search(std::begin(kMarks), std::end(kMarks), static_cast<char32_t>(c));
}

}  // namespace sui
