#include "formats3d/reading/my_ctype.h"

#include <algorithm>
#include <array>

namespace {

using Table = std::array<std::ctype_base::mask, std::ctype<char>::table_size>;

Table buildTable()
{
    Table table {};
    const std::ctype_base::mask* classic = std::ctype<char>::classic_table();
    std::copy(classic, classic + table.size(), table.begin());
    table[static_cast<unsigned char>('/')] = std::ctype_base::space;
    return table;
}

}  // namespace

const my_ctype::mask* my_ctype::get_table()
{
    // A function-local static is initialised exactly once even when two readers start together.
    static const Table table = buildTable();
    return table.data();
}
