#pragma once
// A data folder that is the shipped one but for one file: every other entry links into the
// shipped folder, so a test can break or change a single level without copying the rest.
#include <filesystem>
#include <string>

namespace ink {

// The text of a shipped data file, by its path under the data folder.
std::string ShippedDataText(const std::string& file);
// Makes `to` a data folder like the shipped one, with `file` holding `text` instead.
void LinkDataWith(const std::filesystem::path& to, const std::string& file,
                  const std::string& text);

}  // namespace ink
