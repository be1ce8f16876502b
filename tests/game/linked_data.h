#pragma once
// A data folder that is the shipped one but for a few files: every other entry links into the
// shipped folder, so a test can break or change a level or two without copying the rest.
#include <filesystem>
#include <map>
#include <string>

namespace ink {

// The text of a shipped data file, by its path under the data folder.
std::string ShippedDataText(const std::string& file);
// Makes `to` a data folder like the shipped one, each of `files` (path under the data folder
// -> text) holding its own text instead.
void LinkDataWith(const std::filesystem::path& to, const std::map<std::string, std::string>& files);

}  // namespace ink
