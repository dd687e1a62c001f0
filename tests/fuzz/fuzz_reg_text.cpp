// The registry text file reader on any bytes. What it accepts is written back by the exporter
// (the values of each key it sets, in file order) and read again: the second reading sets the
// same values, with the same types and data, in the same keys.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "regedit/reg_text.h"

using namespace calimor::regedit;

namespace {

std::vector<ExportedKey> exportedValues(const std::vector<RegOperation>& operations) {
    std::vector<ExportedKey> keys;
    for (const RegOperation& op : operations) {
        if (op.kind != RegOperation::SetValue) continue;
        if (keys.empty() || keys.back().path != op.keyPath) keys.push_back({op.keyPath, {}});
        keys.back().values.push_back({op.name, op.type, op.data});
    }
    return keys;
}

bool sameValues(const std::vector<ExportedKey>& a, const std::vector<ExportedKey>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (a[k].path != b[k].path || a[k].values.size() != b[k].values.size()) return false;
        for (std::size_t v = 0; v < a[k].values.size(); ++v) {
            const ValueData& x = a[k].values[v];
            const ValueData& y = b[k].values[v];
            if (x.name != y.name || x.type != y.type || x.data != y.data) return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<RegOperation> operations;
    RegTextError error;
    if (!parseRegText(std::string_view(reinterpret_cast<const char*>(data), size), &operations, &error)) {
        FUZZ_CHECK(operations.empty());
        return 0;
    }
    const std::vector<ExportedKey> first = exportedValues(operations);
    const std::string written = writeRegText(first);
    std::vector<RegOperation> again;
    FUZZ_CHECK(parseRegText(written, &again, &error));
    FUZZ_CHECK(sameValues(first, exportedValues(again)));
    return 0;
}
