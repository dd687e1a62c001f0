#include "arguments.h"

namespace calimor::cli {

std::string Arguments::value(const std::string& name) const {
    auto it = values.find(name);
    return it == values.end() || it->second.empty() ? std::string() : it->second.back();
}

const std::vector<std::string>& Arguments::all(const std::string& name) const {
    static const std::vector<std::string> none;
    auto it = values.find(name);
    return it == values.end() ? none : it->second;
}

Arguments parseArguments(const std::vector<std::string>& args, const std::set<std::string>& valued,
                         const std::set<std::string>& flags, const std::set<std::string>& repeatable) {
    Arguments parsed;
    for (std::size_t i = 0; i < args.size() && parsed.error.empty(); ++i) {
        const std::string& arg = args[i];
        if (arg.rfind("--", 0) != 0) {
            parsed.error = "unexpected argument \"" + arg + "\"";
        } else if (flags.count(arg)) {
            parsed.flags.insert(arg);
        } else if (!valued.count(arg)) {
            parsed.error = "unknown option " + arg;
        } else if (i + 1 >= args.size()) {
            parsed.error = arg + " needs a value";
        } else if (parsed.values.count(arg) && !repeatable.count(arg)) {
            parsed.error = arg + " is given twice";
        } else {
            parsed.values[arg].push_back(args[++i]);
        }
    }
    return parsed;
}

}  // namespace calimor::cli
