// The hive file reader on any bytes. A hive it accepts is written back by the branch writer and
// read again: the second reading gives the same keys, values and types as the first.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/lab/hive_file.h"

using namespace calimor::platform::lab;

namespace {

// The branch as text, sub-keys in name order (the writer sorts them, as lookups expect).
std::string canonical(const HiveNode& node) {
    std::string text = std::to_string(node.name.size()) + ":" + node.name + "{";
    for (const HiveValue& v : node.values)
        text += std::to_string(v.name.size()) + ":" + v.name + "/" + std::to_string(v.type) + "/" +
                std::to_string(v.data.size()) + ":" + v.data;
    std::vector<std::string> children;
    for (const HiveNode& child : node.children) children.push_back(canonical(child));
    std::sort(children.begin(), children.end());
    for (const std::string& child : children) text += child;
    return text + "}";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = fuzz::file("input.hiv");
    fuzz::write(input, std::string_view(reinterpret_cast<const char*>(data), size));
    HiveNode first;
    if (readHiveFile(input, &first, nullptr) != 0) return 0;
    const std::string copy = fuzz::file("copy.hiv");
    std::remove(copy.c_str());
    FUZZ_CHECK(writeHiveFile(copy, first, nullptr) == 0);
    HiveNode second;
    FUZZ_CHECK(readHiveFile(copy, &second, nullptr) == 0);
    FUZZ_CHECK(canonical(first) == canonical(second));
    return 0;
}
