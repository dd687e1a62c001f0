#include "update/update_settings.h"

#include <algorithm>

#include "actions/tag_file.h"
#include "resources/main_strings.h"
#include "update/update_texts.h"

namespace calimor {

namespace {

std::string trimmed(std::string text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.back())) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && blank(text[start])) ++start;
    return text.substr(start);
}

}  // namespace

UpdateServerSettings readUpdateSettings(const std::string& path) {
    UpdateServerSettings s;
    s.downloadPage = mainString(str::DownloadPage);
    const TagValues tags = TagValues::read(path);
    if (auto v = tags.findText("<Server>"); v && !trimmed(*v).empty()) s.server = trimmed(*v);
    if (auto v = tags.find("<Port>"); v && *v > 0 && *v <= 65535) s.port = *v;
    if (auto v = tags.findText("<DownloadPage>"); v && !trimmed(*v).empty()) s.downloadPage = trimmed(*v);
    if (auto v = tags.findText("<PublicKey>")) s.publicKey = trimmed(*v);
    if (auto v = tags.find("<ConnectTimeout>")) s.connectTimeout = std::clamp(*v, 1, 120);
    if (auto v = tags.find("<StallTimeout>")) s.stallTimeout = std::clamp(*v, 1, 600);
    return s;
}

}  // namespace calimor
